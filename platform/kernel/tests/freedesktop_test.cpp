/*
 * Checks the functions that put text, paths and command lines into desktop entries and XML, that
 * find the base directories, and that replace a file. DisplayValue and ExecValue run from tables,
 * whose rows give an input and the exact text expected for it. The directory test changes the
 * environment of the whole process, which later tests share. The file tests work in scratch
 * directories, and one of them swaps the write system call for a failing one.
 */
#include "platform/freedesktop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/syscalls.h"
#include "testsupport/files.h"

namespace {

namespace freedesktop = platform::freedesktop;
using freedesktop::ExecArgument;

struct TextCase {
    // Becomes the suffix of the test's name, so it must be unique in its table and hold letters
    // and digits only.
    const char* name;
    std::string text;
    std::string value;
};

class DisplayValue : public ::testing::TestWithParam<TextCase> {};

TEST_P(DisplayValue, IsEscapedAsAStringOfADesktopEntry) {
    EXPECT_EQ(freedesktop::DisplayValue(GetParam().text), GetParam().value);
}

// A blank at either end is written \s, since readers ignore plain blanks after the equals sign;
// inner blanks stay. Control characters without an escape of their own count as blanks: a, 0x01,
// b, 0x7f is "a b " and so ends as "a b\s". The lone byte 0xe9 is not UTF-8 and becomes U+FFFD,
// the bytes EF BF BD.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayValue,
    ::testing::Values(TextCase{"Plain", "Tressil", "Tressil"},
                      TextCase{"KeySyntaxIsText", "x=y;z[a]%f#", "x=y;z[a]%f#"},
                      TextCase{"Newline", "one\nExec=/bin/sh", "one\\nExec=/bin/sh"},
                      TextCase{"TabAndReturn", "a\tb\rc", "a\\tb\\rc"},
                      TextCase{"Backslash", "a\\nb", "a\\\\nb"},
                      TextCase{"BlanksAtTheEnds", " mid dle ", "\\smid dle\\s"},
                      TextCase{"OtherControls",
                               "a\x01"
                               "b\x7f",
                               "a b\\s"},
                      TextCase{"NotUtf8", "caf\xe9", "caf\xEF\xBF\xBD"},
                      TextCase{"Utf8", "Caf\xC3\xA9", "Caf\xC3\xA9"}),
    [](const auto& info) { return std::string(info.param.name); });

// DisplayValue substitutes what it cannot write, but PathValue returns false: a path with a
// character replaced would name another file. Newline and backslash have escapes and pass.
TEST(PathValue, CarriesWhatAStringCanAndRefusesTheRest) {
    std::string value;
    ASSERT_TRUE(freedesktop::PathValue("/opt/a b\nc\\d=e;f", value));
    EXPECT_EQ(value, "/opt/a b\\nc\\\\d=e;f");
    EXPECT_FALSE(freedesktop::PathValue("/opt/a\x01", value));
    EXPECT_FALSE(freedesktop::PathValue("/opt/caf\xe9", value));
    EXPECT_FALSE(freedesktop::PathValue("", value));
}

struct ExecCase {
    const char* name;
    std::string program;
    std::vector<ExecArgument> arguments;
    std::string value;  // as it stands in the file
};

class ExecValue : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecValue, QuotesEachWordByTheRulesOfTheExecKey) {
    std::string value;
    ASSERT_TRUE(freedesktop::ExecValue(GetParam().program, GetParam().arguments, value));
    EXPECT_EQ(value, GetParam().value);
}

// The flag makes the argument the %f field code, which the launcher replaces with the file. With
// false the text is literal, so "%f" comes out as %%f.
const ExecArgument FILE_ARGUMENT{"", true};

// Two escapes lie on top of each other. Quoting puts a backslash before a dollar sign, double
// quote, backtick or backslash; the string escape then doubles each backslash. So $ ends as \\$
// and one backslash as four, while a newline gets only the string escape. A percent sign in the
// program's path puts "nice -n 0 --" in front, which makes the path an argument instead of the
// first word.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExecValue,
    ::testing::Values(
        ExecCase{"Plain", "/opt/tressil/tressil", {FILE_ARGUMENT}, "/opt/tressil/tressil %f"},
        ExecCase{"BareName", "tressil", {FILE_ARGUMENT}, "tressil %f"},
        ExecCase{"Blank", "/opt/my apps/tressil", {FILE_ARGUMENT}, "\"/opt/my apps/tressil\" %f"},
        ExecCase{"PercentInAnArgument", "/opt/t", {{"%f", false}}, "/opt/t %%f"},
        ExecCase{"PercentInTheProgram", "/opt/100%/t", {}, "nice -n 0 -- /opt/100%%/t"},
        ExecCase{"PercentQuoted", "/opt/a b%/t", {}, "nice -n 0 -- \"/opt/a b%%/t\""},
        ExecCase{"Dollar", "/opt/$HOME/t", {}, "\"/opt/\\\\$HOME/t\""},
        ExecCase{"Quote", "/opt/a\"b", {}, "\"/opt/a\\\\\"b\""},
        ExecCase{"Backtick", "/opt/`id`", {}, "\"/opt/\\\\`id\\\\`\""},
        ExecCase{"Backslash", "/opt/a\\b", {}, "\"/opt/a\\\\\\\\b\""},
        ExecCase{"Semicolon", "/opt/a;b", {{"x;rm -rf ~", false}}, "\"/opt/a;b\" \"x;rm -rf ~\""},
        ExecCase{"Newline", "/opt/a\nb", {}, "\"/opt/a\\nb\""},
        ExecCase{"EqualsNeedsNothing", "/opt/a=b", {}, "/opt/a=b"},
        ExecCase{"EmptyArgument", "/p", {{"", false}}, "/p \"\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExecValue, RefusesWhatNoExecLineCanCarry) {
    // A refusal must leave the output alone, so this value has to survive all four calls.
    std::string value = "kept";
    EXPECT_FALSE(freedesktop::ExecValue("bin/tressil", {}, value)) << "relative with a directory";
    EXPECT_FALSE(freedesktop::ExecValue("", {}, value));
    EXPECT_FALSE(freedesktop::ExecValue("/opt/a\x01", {}, value));
    EXPECT_FALSE(freedesktop::ExecValue("/opt/t", {{"caf\xe9", false}}, value));
    EXPECT_EQ(value, "kept");
}

TEST(XmlText, EscapesMarkupAndDropsWhatXmlCannotHold) {
    EXPECT_EQ(freedesktop::XmlText("<a href=\"x\">&'</a>"),
              "&lt;a href=&quot;x&quot;&gt;&amp;&apos;&lt;/a&gt;");
    // The literal is split because b is a hex digit and would be read as part of \x01. Tab and
    // newline are legal in XML 1.0 and stay; 0x01 is not and becomes a blank.
    EXPECT_EQ(freedesktop::XmlText("a\x01"
                                   "b\tc\nd"),
              "a b\tc\nd");
    EXPECT_EQ(freedesktop::XmlText("\xff"), "\xEF\xBF\xBD");
}

TEST(NamePart, StandsForItsTextAloneInFileNameCharacters) {
    EXPECT_EQ(freedesktop::NamePart("Tressil Tools"), "tressil-tools");
    // A blank takes the hyphen, so a hyphen itself is written as an underscore and its hex code,
    // _2d. The underscore that marks such codes becomes _5f.
    EXPECT_EQ(freedesktop::NamePart("a-b.c/d_e"), "a_2db_2ec_2fd_5fe");
    EXPECT_EQ(freedesktop::NamePart("UUEncodedFile"), "uuencodedfile");
    // Every text of up to three characters from a small alphabet that could
    // run together (case aside): no two give the same part.
    const std::string alphabet = "a -_2.f/";
    std::set<std::string> parts;
    std::set<std::string> texts;
    for (char a : alphabet) {
        for (char b : alphabet) {
            for (char c : alphabet) {
                for (const std::string& text :
                     {std::string{a}, std::string{a, b}, std::string{a, b, c}}) {
                    // Short texts come round again for each c, and a repeat would fail the insert
                    // below as a false clash. The alphabet's 2 and f imitate a code: "/" gives
                    // _2f, while the text "_2f" gives _5f2f.
                    if (texts.insert(text).second) {
                        const std::string part = freedesktop::NamePart(text);
                        EXPECT_EQ(part.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-"),
                                  std::string::npos);
                        EXPECT_TRUE(parts.insert(part).second) << text << " -> " << part;
                    }
                }
            }
        }
    }
}

TEST(BaseDirectories, FollowTheVariablesAndIgnoreRelativeOnes) {
    testsupport::ScratchDirectory scratch;
    const std::string data = std::getenv("XDG_DATA_HOME");
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    const std::string home = std::getenv("HOME") == nullptr ? "" : std::getenv("HOME");
    setenv("HOME", scratch.path().c_str(), 1);
    setenv("XDG_DATA_HOME", scratch.File("d").c_str(), 1);
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    // These checks are EXPECT, not ASSERT: leaving early would skip the lines that put the
    // variables back.
    EXPECT_EQ(freedesktop::DataHome(), scratch.File("d"));
    EXPECT_EQ(freedesktop::ConfigHome(), scratch.File(".config"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(freedesktop::DataHome(), scratch.File(".local/share"));
    // The trailing slash goes, the relative entry is dropped and the order stays.
    setenv("XDG_DATA_DIRS", "/usr/share/:relative:/opt/share", 1);
    EXPECT_EQ(freedesktop::DataDirs(), (std::vector<std::string>{"/usr/share", "/opt/share"}));
    unsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(freedesktop::DataDirs(),
              (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
}

TEST(ReplaceFile, MakesItsFolderAndWritesTheWhole) {
    testsupport::ScratchDirectory scratch;
    const std::string path = scratch.File("a/b/c.desktop");
    ASSERT_TRUE(freedesktop::ReplaceFile(path, "[Desktop Entry]\n"));
    EXPECT_EQ(testsupport::ReadFile(path), "[Desktop Entry]\n");
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    ASSERT_EQ(stat(scratch.File("a/b").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u) << "a folder of the user's own";
    EXPECT_FALSE(freedesktop::ReplaceFile(scratch.File("a/b/c.desktop/x"), "x"))
        << "a file where a folder must be";
}

TEST(ReplaceFile, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
    testsupport::ScratchDirectory scratch;
    const std::string path = scratch.File("mimeapps.list");
    ASSERT_TRUE(testsupport::WriteFile(path, "old"));
    platform::SysCalls calls = platform::RealSysCalls();
    calls.write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    {
        // The failing write is in force only inside this block; the other calls in the table stay
        // real.
        platform::ScopedSysCalls full(calls);
        EXPECT_FALSE(freedesktop::ReplaceFile(path, "new contents"));
    }
    EXPECT_EQ(testsupport::ReadFile(path), "old");
    // A temporary file left by the failed attempt would show up as a second entry.
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"mimeapps.list"});
}

}  // namespace
