// File names from the input: copied, found after "name=", and made safe.
#include "names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

#include <cstring>
#include <random>
#include <string>

#include "jobcore/settings.h"

namespace decoder {
namespace {

// Runs the text through SetName and then SanitizeFileName, which rewrites the buffer in place. The
// verdict goes out through `usable` only when the caller asks, because the returned name is set in
// either case.
std::string Sanitized(const std::string& text, bool* usable = nullptr) {
    NameBuffer name;
    SetName(name, text.c_str());
    const bool result = SanitizeFileName(name);
    if (usable != nullptr) {
        *usable = result;
    }
    return name;
}

// A plain name of a file in the current directory: no path separator, not
// "." or "..", not empty, made of name characters only.
::testing::AssertionResult IsPlainName(const char* name) {
    // The scan is bounded by the buffer size, so a buffer that lost its NUL gives a length above
    // NAME_LENGTH_MAX and fails below, instead of being read past its end.
    const size_t length = strnlen(name, NAME_BUFFER_SIZE);
    if (length == 0 || length > NAME_LENGTH_MAX) {
        return ::testing::AssertionFailure() << "length " << length;
    }
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        return ::testing::AssertionFailure() << "\"" << name << "\"";
    }
    // The two comparisons above stop at "..". This flag also catches "..." and longer runs, whose
    // characters all pass the class check.
    bool onlyDots = true;
    for (size_t i = 0; i < length; ++i) {
        if (FileNameCharClass(name[i]) != NAME_CHAR_NAME) {
            return ::testing::AssertionFailure()
                   << "character " << static_cast<int>(static_cast<unsigned char>(name[i]))
                   << " in \"" << name << "\"";
        }
        onlyDots = onlyDots && name[i] == '.';
    }
    if (onlyDots) {
        return ::testing::AssertionFailure() << "only dots: \"" << name << "\"";
    }
    return ::testing::AssertionSuccess();
}

// The expected class is worked out here from character ranges, apart from the code under test, for
// all 256 values. A blank, a comma, a double quote, NUL and the bytes from 0x80 up must come out
// as NAME_CHAR_OTHER, which the short-name rule turns into underscores.
TEST(FileNameCharClass, EveryByte) {
    const std::string nameExtras = "!#$%&()*-.^_`{}~@";
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        int expected = NAME_CHAR_OTHER;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            (c != 0 && nameExtras.find(ch) != std::string::npos)) {
            expected = NAME_CHAR_NAME;
        } else if (c == '/' || c == ':' || c == '\\') {
            expected = NAME_CHAR_PATH;
        }
        EXPECT_EQ(FileNameCharClass(ch), expected) << "byte " << c;
    }
}

// The slash passes because path characters have a class of their own, so a directory is still in
// the copied name and has to be removed later. The double quote at offset 9 ends the copy, and the
// returned pointer stands on it, not behind it.
TEST(CopyName, ModeOneStopsAtTheFirstCharacterOfClassZero) {
    NameBuffer name;
    const char* text = "dir/x.zip\" rest";
    EXPECT_EQ(CopyName(text, name, COPY_NAME_CHARS), text + 9);
    EXPECT_STREQ(name, "dir/x.zip");
}

// The comma and the quotes are copied in this mode. The copy ends at the CR, offset 9.
TEST(CopyName, ModeZeroStopsAtWhiteSpaceOnly) {
    NameBuffer name;
    const char* text = "x.zip,\"q\"\r\n";
    EXPECT_EQ(CopyName(text, name, COPY_NAME_TO_WHITE_SPACE), text + 9);
    EXPECT_STREQ(name, "x.zip,\"q\"");
}

// Both modes share the limit. The pointer comes back at offset 255 of 300, so a caller can tell
// that text was left over, and the copy is still terminated.
TEST(CopyName, StopsAfter255Bytes) {
    const std::string longName(300, 'a');
    NameBuffer name;
    EXPECT_EQ(CopyName(longName.c_str(), name, COPY_NAME_CHARS),
              longName.c_str() + NAME_LENGTH_MAX);
    EXPECT_EQ(std::string(name), std::string(NAME_LENGTH_MAX, 'a'));
    EXPECT_EQ(CopyName(longName.c_str(), name, COPY_NAME_TO_WHITE_SPACE),
              longName.c_str() + NAME_LENGTH_MAX);
}

// Searching for "name=" also finds the end of "filename=". Blanks and an opening quote before the
// value are skipped, and the closing quote ends it. The match is case-sensitive: "NAME=z" gives
// false and leaves the buffer as it was. True does not promise a name, since a bare "name=" gives
// true and an empty string.
TEST(ReadNameParameter, FindsNameOrFilenameAndPassesQuotes) {
    NameBuffer name;
    SetName(name, "before");
    EXPECT_TRUE(ReadNameParameter("Application/octet-stream; name=\"x.zip\"", name));
    EXPECT_STREQ(name, "x.zip");
    EXPECT_TRUE(ReadNameParameter("attachment; filename= \" y.gz\"", name));
    EXPECT_STREQ(name, "y.gz");
    SetName(name, "kept");
    EXPECT_FALSE(ReadNameParameter("attachment; NAME=z", name));
    EXPECT_STREQ(name, "kept");
    EXPECT_TRUE(ReadNameParameter("name=", name));
    EXPECT_STREQ(name, "");
}

// `output` is compared even when `usable` is false, because the buffer then has to hold the
// placeholder.
struct SanitizeCase {
    const char* input;
    const char* output;
    bool usable;
};

class SanitizeFileNameTest : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(SanitizeFileNameTest, GivesTheShortName) {
    bool usable = false;
    EXPECT_EQ(Sanitized(GetParam().input, &usable), GetParam().output);
    EXPECT_EQ(usable, GetParam().usable);
}

// In the first case only "x y.zip," is left after the last separator; the blank becomes an
// underscore, and the comma falls away as the fourth character of the extension. "abcdefghijkl"
// has no dot, so one takes the place of the "i". A name made only of replaced bytes, such as
// "___", still counts as usable.
INSTANTIATE_TEST_SUITE_P(
    Names, SanitizeFileNameTest,
    ::testing::Values(
        SanitizeCase{"dir/sub\\x y.zip,", "x_y.zip", true},
        SanitizeCase{"name.tar.gz", "name.tar.", true},
        SanitizeCase{"averylongname.text", "averylon.tex", true},
        SanitizeCase{"abcdefghijkl", "abcdefgh.jkl", true},
        SanitizeCase{"abcdefgh.jkl", "abcdefgh.jkl", true}, SanitizeCase{"x.zip", "x.zip", true},
        SanitizeCase{"../../x", "x", true}, SanitizeCase{"/etc/passwd", "passwd", true},
        SanitizeCase{"a\\b:c/d", "d", true}, SanitizeCase{"C:\\DOS\\EDIT.COM", "EDIT.COM", true},
        SanitizeCase{"\xE9t\xE9.txt", "_t_.txt", true}, SanitizeCase{"\x80\x81\xFF", "___", true},
        // Nothing usable is left: the placeholder name, and the caller is told.
        SanitizeCase{"", UNKNOWN_NAME, false}, SanitizeCase{".", UNKNOWN_NAME, false},
        SanitizeCase{"..", UNKNOWN_NAME, false}, SanitizeCase{"....", UNKNOWN_NAME, false},
        SanitizeCase{"x/..", UNKNOWN_NAME, false}, SanitizeCase{"x/", UNKNOWN_NAME, false},
        SanitizeCase{"/", UNKNOWN_NAME, false}));

// Each input is exactly 63 bytes long: 40 + 1 + 22 in the second, 62 + 1 in the third. The third
// has its only usable character in the last place, so the search for separators has to reach that
// far.
TEST(SanitizeFileName, LongNamesKeepTheEightThreeShape) {
    EXPECT_EQ(Sanitized(std::string(63, 'a')), "aaaaaaaa.aaa");
    EXPECT_EQ(Sanitized(std::string(40, 'b') + "." + std::string(22, 'c')), "bbbbbbbb.ccc");
    EXPECT_EQ(Sanitized(std::string(62, '/') + "z"), "z");
}

// The buffer holds no NUL at all, so code that looked for one before applying its own limit would
// run past the array.
TEST(SanitizeFileName, BuffersWithoutAnEndAreCutAt63) {
    NameBuffer name;
    std::memset(name, 'q', sizeof name);
    SanitizeFileName(name);
    EXPECT_STREQ(name, "qqqqqqqq.qqq");
}

// A name that has been through the rule once must not change when it goes through again. That
// includes the odd results, such as "name.tar." with its final dot, and the placeholder itself.
TEST(SanitizeFileName, IsIdempotent) {
    for (const char* text : {"x_y.zip", "name.tar.", "abcdefgh.jkl", UNKNOWN_NAME, "a...b"}) {
        EXPECT_EQ(Sanitized(text), text);
    }
}

// Whatever bytes a name holds, what comes out is a plain name in the current
// directory.
TEST(SanitizeFileName, AnyBytesGiveAPlainName) {
    // The seed is fixed, so a failing round comes back with the same bytes on the next run.
    std::mt19937 random(20240607);
    const std::string hostile = "./\\:.\x80 \"";
    for (int round = 0; round < 20000; ++round) {
        NameBuffer name;
        // At most one less than the buffer size, which leaves room for the NUL. Length 0 occurs
        // too, and so do lengths far beyond 63.
        const int length = static_cast<int>(random() % NAME_BUFFER_SIZE);
        for (int i = 0; i < length; ++i) {
            // Half of the characters from the ones that make paths and dot names.
            const unsigned pick = random();
            // The lowest bit picks the source and the other bits pick the character: 7 is odd and
            // gives hostile[3], the colon, while 6 is even and gives byte 1 + 3 = 4. Adding 1
            // keeps NUL out, so the name keeps its chosen length.
            name[i] = pick & 1 ? hostile[(pick >> 1) % hostile.size()]
                               : static_cast<char>(1 + (pick >> 1) % 255);
        }
        name[length] = '\0';
        const std::string before = name;
        // The result is ignored on purpose: a name found unusable is replaced by the placeholder,
        // and that has to be plain as well.
        SanitizeFileName(name);
        EXPECT_TRUE(IsPlainName(name)) << "from \"" << before << "\"";
    }
}

// --- Keep Long File Names ---------------------------------------------------

// A name as the decoder makes it usable with the setting on or off, from a
// text of any length (a MIME parameter may be longer than a line).
std::string Usable(const std::string& text, bool longNames) {
    // The setting is global to the process. It is put back to 1 before returning, whatever was
    // asked for, so a call with it off does not change the tests that follow.
    TheSettings().decodelongnames = longNames ? 1 : 0;
    NameBuffer name;
    FitName(text.c_str(), name);
    MakeNameUsable(name);
    TheSettings().decodelongnames = 1;
    return name;
}

struct NameCase {
    const char* what;
    std::string given;
    std::string kept;    // "Keep Long File Names" on
    std::string short_;  // off: the rule of 8 and 3 characters
};

// GoogleTest finds this by the type's namespace and prints the label in failures, instead of a
// dump of the structure's bytes.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.what;
}

class NameCases : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameCases, KeptWholeOrShortened) {
    const NameCase& c = GetParam();
    EXPECT_EQ(Usable(c.given, true), c.kept);
    EXPECT_EQ(Usable(c.given, false), c.short_);
    // Only the short form is checked for plainness. A kept name may hold blanks and UTF-8 bytes,
    // which FileNameCharClass does not count as name characters.
    EXPECT_TRUE(IsPlainName(Usable(c.given, false).c_str()));
}

const std::string E_ACUTE = "\xc3\xa9";
// 148 characters of two bytes make 296, and the extension makes 300. E_ACUTE must stay defined
// above, since objects in one source file are initialised in order.
const std::string LONG_UTF8 = [] {
    std::string text;
    while (text.size() < 296) {
        text += E_ACUTE;
    }
    return text + ".pdf";  // 300 bytes
}();

// For the 300-byte name, 255 less the 4 bytes of ".pdf" leaves 251, which would split a two-byte
// character, so 250 are kept. The short rule never reaches that extension and turns each byte it
// uses into an underscore.
INSTANTIATE_TEST_SUITE_P(
    Names, NameCases,
    ::testing::Values(NameCase{"plain", "x.zip", "x.zip", "x.zip"},
                      NameCase{"blank inside", "my scan.pdf", "my scan.pdf", "my_scan.pdf"},
                      NameCase{"UTF-8", "r" + E_ACUTE + "sum" + E_ACUTE + ".pdf",
                               "r" + E_ACUTE + "sum" + E_ACUTE + ".pdf", "r__sum__.pdf"},
                      NameCase{"long", "averylongname.text", "averylongname.text", "averylon.tex"},
                      NameCase{"relative path", "../../etc/passwd", "passwd", "passwd"},
                      NameCase{"absolute path", "/etc/passwd", "passwd", "passwd"},
                      NameCase{"DOS path", "C:\\DOCS\\x.txt", "x.txt", "x.txt"},
                      NameCase{"control",
                               "a\x01"
                               "b\x7f.txt",
                               "a_b_.txt", "a_b_.txt"},
                      NameCase{"only dots", "...", UNKNOWN_NAME, UNKNOWN_NAME},
                      NameCase{"dot dot", "..", UNKNOWN_NAME, UNKNOWN_NAME},
                      NameCase{"empty", "", UNKNOWN_NAME, UNKNOWN_NAME},
                      NameCase{"directory only", "dir/", UNKNOWN_NAME, UNKNOWN_NAME},
                      NameCase{"trailing dot", "name.", "name", "name."},
                      NameCase{"hidden", ".profile", ".profile", ".pro"},
                      NameCase{"300 bytes of UTF-8", LONG_UTF8,
                               LONG_UTF8.substr(0, 250) + ".pdf",  // 254 bytes: no character is cut
                               // Short: only the first 63 bytes count, as they always did.
                               "________.___"}),
    [](const ::testing::TestParamInfo<NameCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "UTF-8"
        // becomes "UTF_8". The labels must still differ after this replacement.
        std::string name;
        for (char ch : std::string(info.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

// A name cut to 255 bytes keeps its extension and never ends inside a
// character, whatever the length of the characters before it.
TEST(FitName, CutsOnACharacterBoundaryAndKeepsTheExtension) {
    for (const std::string& character : {std::string("a"), E_ACUTE, std::string("\xe2\x82\xac"),
                                         std::string("\xf0\x9f\x93\xb7")}) {
        // ".jpeg" takes 5 of the 255 bytes, so 250 remain for the head and the lengths run from
        // just fitting to well over. With the three-byte character the head stops at 249 bytes, 83
        // characters; with the four-byte one at 248.
        for (size_t length = 250; length < 270; ++length) {
            std::string text;
            while (text.size() + character.size() <= length) {
                text += character;
            }
            text += ".jpeg";
            NameBuffer name;
            FitName(text.c_str(), name);
            const std::string fitted = name;
            EXPECT_LE(fitted.size(), static_cast<size_t>(NAME_LENGTH_MAX));
            EXPECT_EQ(fitted.substr(fitted.size() - 5), ".jpeg");
            const std::string head = fitted.substr(0, fitted.size() - 5);
            EXPECT_EQ(head.size() % character.size(), 0u) << head.size();
            EXPECT_EQ(text.compare(0, head.size(), head), 0);
            // A text within the limit must come back untouched, so fitting may not shorten more
            // than it has to.
            if (text.size() <= static_cast<size_t>(NAME_LENGTH_MAX)) {
                EXPECT_EQ(fitted, text);
            }
        }
    }
}

}  // namespace
}  // namespace decoder
