/*
 * Checks the table of file formats and the functions that look things up in it: a row's name by
 * id, its id by name, the lists offered for decoding and encoding, and the replacement for a row
 * that cannot be encoded. A format's id is its index in the table, so the tests walk ids as plain
 * integers. They share no state and can run in any order.
 */
#include "codec/file_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns a list of ids into names, so that a failed comparison prints readable text; just the first
// `count` entries of `ids` are read.
std::vector<std::string> NamesOf(const codec::FormatList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.count; ++i) {
        names.emplace_back(codec::FormatName(list.ids[i]));
    }
    return names;
}

TEST(FileFormats, RowsCarryTheirOwnIdsAndEndWithAnEmptyRow) {
    for (int id = 0; id < codec::FORMAT_COUNT; ++id) {
        EXPECT_EQ(codec::FILE_FORMATS[id].id, id);
        EXPECT_GT(std::strlen(codec::FILE_FORMATS[id].name), 0u) << id;
        // Strictly less, because the terminating zero must fit in the size too.
        EXPECT_LT(std::strlen(codec::FILE_FORMATS[id].name), size_t{codec::FORMAT_NAME_SIZE});
    }
    // The table holds one row more than FORMAT_COUNT, so this index is still inside it.
    EXPECT_STREQ(codec::FILE_FORMATS[codec::FORMAT_COUNT].name, "");
    EXPECT_EQ(codec::FILE_FORMATS[codec::FORMAT_COUNT].forDecode, 0);
    EXPECT_EQ(codec::FILE_FORMATS[codec::FORMAT_COUNT].forEncode, 0);
}

TEST(FileFormats, NamedRows) {
    EXPECT_STREQ(codec::FormatName(codec::FORMAT_TO_BE_DETERMINED), "To Be Determined");
    EXPECT_STREQ(codec::FormatName(codec::FORMAT_SINGLE_FILE), "Single File");
    EXPECT_STREQ(codec::FormatName(codec::FORMAT_SHAR), "UNIX shell (shar)");
    EXPECT_STREQ(codec::FormatName(codec::FORMAT_TRESSIL), "Tressil v2.3");
    EXPECT_STREQ(codec::FormatName(codec::FORMAT_QXZ), "Q.X.Z.");
    // An id just outside the rows on either side gives an empty string, not a null pointer.
    EXPECT_STREQ(codec::FormatName(-1), "");
    EXPECT_STREQ(codec::FormatName(codec::FORMAT_COUNT), "");
}

TEST(FormatLists, EncodeListLeavesOutTheStylesOnlyTheDecoderReads) {
    // The order matters as well as the names: the list follows the ids upwards from 3.
    const std::vector<std::string> expected = {
        "Single File",    "Comp.binaries",  "SimTel",         "Alt.binaries 1",
        "Alt.binaries 2", "Alt.binaries 3", "Alt.binaries 4", "UNIX shell (shar)",
        "X-File",         "TOVRIX v2.0",    "Tressil v2.3",   "POST V1.2.0",
        "xmitBin",        "bitftp",         "Q.X.Z."};
    EXPECT_EQ(NamesOf(codec::EncodeFormatList()), expected);
}

TEST(FormatLists, DecodeListShowsEveryRowFromThree) {
    const codec::FormatList list = codec::DecodeFormatList();
    // Fatal on a mismatch, so the loop does not run over a list of the wrong length.
    ASSERT_EQ(list.count, codec::FORMAT_COUNT - 3);
    for (int i = 0; i < list.count; ++i) {
        EXPECT_EQ(list.ids[i], i + 3);
    }
}

TEST(FormatLists, MembershipByRow) {
    // Starts below zero and runs past the closing row, so ids outside the table must be refused
    // too.
    for (int id = -2; id <= codec::FORMAT_COUNT + 1; ++id) {
        const bool listed = id >= 3 && id < codec::FORMAT_COUNT;
        const bool decoderOnly = id == codec::FORMAT_POST_201 || id == codec::FORMAT_AOL ||
                                 id == codec::FORMAT_SQUIRREL || id == codec::FORMAT_UUENVIEW ||
                                 id == codec::FORMAT_YENC || id == codec::FORMAT_MIME_PARTIAL;
        EXPECT_EQ(codec::InDecodeList(id), listed) << id;
        EXPECT_EQ(codec::InEncodeList(id), listed && !decoderOnly) << id;
    }
}

// The search goes upwards and starts again at Single File when it runs off the end; an encodable
// id gives itself.
TEST(FormatLists, AnUnencodableRowGivesTheNextEncodableOne) {
    for (int id = -2; id <= codec::FORMAT_COUNT + 1; ++id) {
        const int row = codec::EncodableFormat(id);
        EXPECT_TRUE(codec::InEncodeList(row)) << id;
        if (codec::InEncodeList(id)) {
            EXPECT_EQ(row, id);
        }
    }
    EXPECT_EQ(codec::EncodableFormat(codec::FORMAT_POST_201), codec::FORMAT_XMITBIN);
    // Two decoder-only rows end at the same format, so the search must be able to skip more than
    // one row.
    EXPECT_EQ(codec::EncodableFormat(codec::FORMAT_AOL), codec::FORMAT_QXZ);
    EXPECT_EQ(codec::EncodableFormat(codec::FORMAT_SQUIRREL), codec::FORMAT_QXZ);
    EXPECT_EQ(codec::EncodableFormat(1), codec::FORMAT_SINGLE_FILE);
    EXPECT_EQ(codec::EncodableFormat(codec::FORMAT_COUNT), codec::FORMAT_SINGLE_FILE);
}

TEST(FormatLists, TheModeRowsAreDecodeRowsButNeverListed) {
    EXPECT_EQ(codec::FILE_FORMATS[codec::FORMAT_TRY_ALL_TYPES].forDecode, 1);
    EXPECT_EQ(codec::FILE_FORMATS[codec::FORMAT_DECODE_MULTIPLE].forDecode, 1);
    EXPECT_FALSE(codec::InDecodeList(codec::FORMAT_TRY_ALL_TYPES));
    EXPECT_FALSE(codec::InDecodeList(codec::FORMAT_DECODE_MULTIPLE));
}

struct NameCase {
    const char* name;
    int id;
};

class FormatIdForNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(FormatIdForNameTest, ComparesExactly) {
    EXPECT_EQ(codec::FormatIdForName(GetParam().name), GetParam().id) << GetParam().name;
}

// A name that differs in case or by a trailing space is not found and gives 3, Single File. The
// empty name does the same and does not match the closing row.
INSTANTIATE_TEST_SUITE_P(Cases, FormatIdForNameTest,
                         testing::Values(NameCase{"To Be Determined", 0}, NameCase{"SimTel", 5},
                                         NameCase{"Tressil v2.3", 13}, NameCase{"Q.X.Z.", 20},
                                         NameCase{"simtel", 3}, NameCase{"SimTel ", 3},
                                         NameCase{"Unknown", 3}, NameCase{"", 3}));

// This also needs the names to be distinct: two rows with one name would get the same id back, and
// one of them would fail.
TEST(FormatIdForName, EveryRowReadsBackAsItself) {
    for (int id = 0; id < codec::FORMAT_COUNT; ++id) {
        EXPECT_EQ(codec::FormatIdForName(codec::FILE_FORMATS[id].name), id);
    }
}

}  // namespace
