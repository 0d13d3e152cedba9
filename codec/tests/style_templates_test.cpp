// The template language of the posting styles' texts, and the rows that use
// it: every placeholder reads as its field, anything else in braces is
// refused, and every row of the table reads to its end.
#include "codec/style_templates.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "codec/file_formats.h"

namespace {

using codec::TemplateField;
using codec::TemplatePiece;

// Collects pieces until NextPiece returns false, which happens both at the end of the text and at
// a placeholder it refuses. The position in stoppedAt tells the two apart.
std::vector<TemplatePiece> Pieces(std::string_view text, size_t* stoppedAt = nullptr) {
    std::vector<TemplatePiece> pieces;
    size_t at = 0;
    TemplatePiece piece;
    while (codec::NextPiece(text, at, piece)) {
        pieces.push_back(piece);
    }
    if (stoppedAt != nullptr) {
        *stoppedAt = at;
    }
    return pieces;
}

// One placeholder and what it should parse to. In digits stands the zero-padded width and in most
// the longest length allowed; 0 means that the placeholder gave none.
struct PlaceholderCase {
    const char* text;
    TemplateField field;
    int digits;
    int most;
};

void PrintTo(const PlaceholderCase& c, std::ostream* out) {
    *out << c.text;
}

class Placeholders : public ::testing::TestWithParam<PlaceholderCase> {};

// The text is a single placeholder, so exactly one piece must come out, with no empty literal
// before or after it.
TEST_P(Placeholders, ReadAsTheirField) {
    const PlaceholderCase& c = GetParam();
    const std::vector<TemplatePiece> pieces = Pieces(c.text);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].field, c.field);
    EXPECT_EQ(pieces[0].digits, c.digits);
    EXPECT_EQ(pieces[0].most, c.most);
}

// A suffix either sets a number, as "{part:02}" sets digits to 2 and "{name:.12}" sets most to 12,
// or picks another field, as "{name:sh}" gives ShellName and "{method:lower}" gives MethodLower.
INSTANTIATE_TEST_SUITE_P(
    Codec, Placeholders,
    ::testing::Values(PlaceholderCase{"{eol}", TemplateField::LineEnd, 0, 0},
                      PlaceholderCase{"{name}", TemplateField::Name, 0, 0},
                      PlaceholderCase{"{name:sh}", TemplateField::ShellName, 0, 0},
                      PlaceholderCase{"{name:.12}", TemplateField::Name, 0, 12},
                      PlaceholderCase{"{held}", TemplateField::HeldName, 0, 0},
                      PlaceholderCase{"{stem}", TemplateField::Stem, 0, 0},
                      PlaceholderCase{"{stem:.8}", TemplateField::Stem, 0, 8},
                      PlaceholderCase{"{part}", TemplateField::Part, 0, 0},
                      PlaceholderCase{"{part:02}", TemplateField::Part, 2, 0},
                      PlaceholderCase{"{total:03}", TemplateField::Total, 3, 0},
                      PlaceholderCase{"{method}", TemplateField::MethodName, 0, 0},
                      PlaceholderCase{"{method:lower}", TemplateField::MethodLower, 0, 0},
                      PlaceholderCase{"{alphabet}", TemplateField::Alphabet, 0, 0},
                      PlaceholderCase{"{mime}", TemplateField::MimeLeadIn, 0, 0}));

class RefusedTemplates : public ::testing::TestWithParam<const char*> {};

// The three characters of "ab " are still read as a literal; then the position stays at 3, on the
// bad placeholder, and the " cd" behind it is not reached.
TEST_P(RefusedTemplates, StopAtTheBadPlaceholder) {
    const std::string text = std::string("ab ") + GetParam() + " cd";
    size_t stoppedAt = 0;
    const std::vector<TemplatePiece> pieces = Pieces(text, &stoppedAt);
    EXPECT_FALSE(codec::IsStyleTemplate(text));
    EXPECT_EQ(stoppedAt, 3u);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].text, "ab ");
}

// Near misses of the valid forms: a width without its leading zero, of zero or with two digits
// after the zero, a length without its dot or of zero, a suffix that belongs to another field,
// wrong case, and braces that are unpaired or nested.
INSTANTIATE_TEST_SUITE_P(Codec, RefusedTemplates,
                         ::testing::Values("{}", "{nam}", "{Name}", "{name", "}", "{part:2}",
                                           "{part:00}", "{part:012}", "{stem:8}", "{stem:.0}",
                                           "{stem:.x}", "{total:sh}", "{method:upper}", "{eol:02}",
                                           "{name:{eol}}", "{mime:lower}"));

TEST(StyleTemplates, LiteralTextAndPlaceholdersAlternate) {
    const std::vector<TemplatePiece> pieces = Pieces("Part {part} of {total:03}{eol}");
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces[0].field, TemplateField::Literal);
    EXPECT_EQ(pieces[0].text, "Part ");
    EXPECT_EQ(pieces[1].field, TemplateField::Part);
    EXPECT_EQ(pieces[2].text, " of ");
    EXPECT_EQ(pieces[3].field, TemplateField::Total);
    EXPECT_EQ(pieces[3].digits, 3);
    EXPECT_EQ(pieces[4].field, TemplateField::LineEnd);
    // An empty text is a valid template without pieces, which lets table rows without a header or
    // trailer pass the check below.
    EXPECT_TRUE(codec::IsStyleTemplate(""));
    EXPECT_TRUE(Pieces("").empty());
}

// What the engines need of every row: texts that read, and estimates, a
// header and a trailer for every style the encoder splits.
TEST(StyleRows, EveryEncodableStyleHasItsTextsAndEstimates) {
    // Runs up to and including FORMAT_COUNT, because the table has a closing row at that index
    // which must read as well.
    for (int id = 0; id <= codec::FORMAT_COUNT; ++id) {
        const codec::FileFormat& row = codec::FILE_FORMATS[id];
        // Adds the row's name to failures below, which would otherwise not say which row they
        // mean.
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(codec::IsStyleTemplate(row.writing.header));
        EXPECT_TRUE(codec::IsStyleTemplate(row.writing.trailer));
        // Estimates must be given for exactly these rows, and both texts must be filled in. Rows
        // with forEncode 0 must have neither text; the remaining rows only need texts that parse.
        const bool split = row.forEncode == 1 && row.multiPart;
        EXPECT_EQ(row.writing.estimates.given, split);
        if (split) {
            EXPECT_NE(std::string(row.writing.header), "");
            EXPECT_NE(std::string(row.writing.trailer), "");
        }
        if (row.forEncode == 0) {
            EXPECT_STREQ(row.writing.header, "");
            EXPECT_STREQ(row.writing.trailer, "");
        }
    }
}

TEST(StyleRows, OnlyTheStylesArePostingsInParts) {
    for (int id = 0; id < codec::FORMAT_COUNT; ++id) {
        // Depends on the order of the table: the rows up to FORMAT_SINGLE_FILE come first, and the
        // posting styles follow it. A new row has to go on the right side of that border.
        EXPECT_EQ(codec::FILE_FORMATS[id].multiPart, id > codec::FORMAT_SINGLE_FILE) << id;
    }
    EXPECT_FALSE(codec::FormatRow(-1).multiPart);
    // Compares addresses, so FormatRow must return a reference into the table and not a copy. The
    // index FORMAT_COUNT gives the closing row.
    EXPECT_EQ(&codec::FormatRow(codec::FORMAT_COUNT), &codec::FILE_FORMATS[codec::FORMAT_COUNT]);
    EXPECT_EQ(&codec::FormatRow(codec::FORMAT_SIMTEL), &codec::FILE_FORMATS[codec::FORMAT_SIMTEL]);
    // An id far outside the table still gives a usable row, with the general separator and no
    // trailer, so callers get defaults instead of reading past the end.
    EXPECT_EQ(codec::FormatRow(99).reading.separator, codec::SeparatorKind::General);
    EXPECT_EQ(codec::FormatRow(99).reading.trailer, codec::TrailerKind::None);
}

}  // namespace
