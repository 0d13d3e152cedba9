// The script store: sections, keys, limits and messages of the parser, and
// the requests that read and change the tables.
#include "setup/script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/syscalls.h"
#include "testsupport/files.h"

namespace {

using setup::ScriptRequest;

// Emptied by SetUp but not by a parse, so a test that parses twice sees the messages of both.
std::vector<std::string> gMessages;

// The text is copied into a string here, so the parser may reuse its buffer once the hook returns.
void Record(const char* text) {
    gMessages.push_back(text);
}

// Lines joined with CR LF, as the script has them.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // The last line gets its CR LF too. Tests about a missing line end therefore pass their
        // text to ParseScript directly.
        text += line + "\r\n";
    }
    return text;
}

// The parser's tables and hooks are shared by the whole process. Each test fills the tables with
// Parse and then reads them back through ScriptRequest.
class Script : public ::testing::Test {
  protected:
    void SetUp() override {
        gMessages.clear();
        setup::SetParseHooks(setup::ParseHooks{Record, nullptr, nullptr});
    }
    // Default hooks go back in, so a parse outside this fixture does not call Record or the hooks
    // a test installed itself.
    void TearDown() override { setup::SetParseHooks(setup::ParseHooks{}); }

    // The joined text is a temporary that dies when this returns. Later requests can therefore use
    // nothing but what the parser copied into its tables.
    bool Parse(const std::vector<std::string>& lines) {
        return setup::ParseScript(Lines(lines).c_str());
    }
    // The result code is dropped and the buffer starts uninitialised, so this suits requests that
    // write a text even when they fail, as the text requests do with an index outside their table.
    std::string Text(int request, WORD index = 0) {
        char buffer[setup::SCRIPT_TEXT_SIZE];
        ScriptRequest(request, index, buffer);
        return buffer;
    }
};

// A small script of every section.
const std::vector<std::string> SMALL = {
    "; a comment before any section",
    "[Application]",
    "AppName = Tressil ",
    "DefDir=~/.local/opt/tressil",
    "SpaceNeeded=123456",
    "DefPMGroup= TRESSIL.GRP , Tressil Tools ",
    "[Disks]",
    "1=Disk One",
    "2=Disk Two",
    "[Dirs]",
    "1=.",
    "2=doc",
    "[Files]",
    "Tressil program, tressi_, 1, 1, 391120, c s",
    "Help file,TRESSIL.HL_,2,2,38311,c o1",
    "Readme,README,1,1,10",
    "[PM Info]",
    "tressil,Tressil",
    "TRESSIL.HLP,Help,tressil,2",
    "[Options]",
    "1=Help File",
    "[End]",
    "anything after the end is not read",
};

TEST_F(Script, ReadsEverySection) {
    ASSERT_TRUE(Parse(SMALL));
    EXPECT_TRUE(gMessages.empty());
    // The script has blanks on both sides of the equals sign and after the name. They are not part
    // of the value.
    EXPECT_EQ(Text(setup::REQ_APP_NAME), "Tressil");
    EXPECT_EQ(Text(setup::REQ_DEF_DIR), "~/.local/opt/tressil");
    EXPECT_EQ(ScriptRequest(setup::REQ_SPACE_NEEDED, 0, nullptr), 123456);
    // The one DefPMGroup value is split at its comma, file first and group name second, and each
    // part is trimmed.
    EXPECT_EQ(Text(setup::REQ_GROUP_FILE), "TRESSIL.GRP");
    EXPECT_EQ(Text(setup::REQ_GROUP_NAME), "Tressil Tools");
    EXPECT_EQ(ScriptRequest(setup::REQ_DISK_COUNT, 0, nullptr), 2);
    // Requests take an index from 0, not the number in the script: index 1 is the line "2=Disk
    // Two".
    EXPECT_EQ(Text(setup::REQ_DISK_LABEL, 1), "Disk Two");
    EXPECT_EQ(ScriptRequest(setup::REQ_DIR_COUNT, 0, nullptr), 2);
    EXPECT_EQ(Text(setup::REQ_DIR_PATH, 1), "doc");
    // Fatal, because the checks below read files 0 and 1.
    ASSERT_EQ(ScriptRequest(setup::REQ_FILE_COUNT, 0, nullptr), 3);
    EXPECT_EQ(Text(setup::REQ_FILE_DESCRIPTION, 0), "Tressil program");
    EXPECT_EQ(Text(setup::REQ_FILE_NAME, 0), "tressi_");
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_SIZE, 0, nullptr), 391120);
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_COMPRESSED, 0, nullptr), 1);
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_TIME_CHECK, 0, nullptr), 1);
    // The flags "c o1" put the help file under option 1. The program's "c s" names no option,
    // which leaves it under option 0.
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_OPTION, 1, nullptr), 1);
    char path[setup::SCRIPT_TEXT_SIZE];
    // The index going in counts from 0, but the value coming back is the script's own number: file
    // 1 gives 2, and the path of directory 2 is copied to the buffer.
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_DIR, 1, path), 2);
    EXPECT_STREQ(path, "doc");
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_DIR, 1, nullptr), 2) << "the buffer is optional";
    char label[setup::SCRIPT_TEXT_SIZE];
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_DISK, 1, label), 2);
    EXPECT_STREQ(label, "Disk Two");
    EXPECT_EQ(ScriptRequest(setup::REQ_ITEM_COUNT, 0, nullptr), 2);
    EXPECT_EQ(ScriptRequest(setup::REQ_OPTION_COUNT, 0, nullptr), 2) << "the built-in one counts";
}

// The file line refers to disk 1 and directory 1 before either section has appeared, and the parse
// still succeeds. Sections may come in any order.
TEST_F(Script, SectionsAndKeysMatchInAnyCase) {
    ASSERT_TRUE(Parse({"[APPLICATION]", "appname=lower", "[files]", "a,b,1,1,5", "[dirs]", "1=.",
                       "[DISKS]", "1=x", "[pm info]", "b,B", "[OPTIONS]", "3=three", "[end]"}));
    EXPECT_EQ(Text(setup::REQ_APP_NAME), "lower");
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_COUNT, 0, nullptr), 1);
    EXPECT_EQ(ScriptRequest(setup::REQ_ITEM_COUNT, 0, nullptr), 1);
    EXPECT_EQ(ScriptRequest(setup::REQ_OPTION_COUNT, 0, nullptr), 2);
}

// A bracketed line with text after it does not open its section, so the key below "[Application]
// extra" is dropped like those of an unknown section. Neither is an error.
TEST_F(Script, BlankLinesCommentsAndUnknownSectionsAreSkipped) {
    ASSERT_TRUE(Parse({" \t ", "[Application]", "   ; AppName=commented", "\t", "AppName=Real",
                       "[Somewhere Else]", "AppName=ignored", "[Application] extra",
                       "AppName=ignored too", "[End]"}));
    EXPECT_EQ(Text(setup::REQ_APP_NAME), "Real");
}

TEST_F(Script, AFileWithFourCommasIsOfTheBuiltInOption) {
    ASSERT_TRUE(Parse({"[Disks]", "1=d", "[Dirs]", "1=.", "[Files]", "plain,file,1,1,7", "[End]"}));
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_OPTION, 0, nullptr), 0);
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_COMPRESSED, 0, nullptr), 0);
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_TIME_CHECK, 0, nullptr), 0);
    // Selected without any call to SetOptionSelected: options start out selected.
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_SELECTED, 0, nullptr), 1);
    char text[setup::SCRIPT_TEXT_SIZE];
    EXPECT_EQ(ScriptRequest(setup::REQ_OPTION_DESCRIPTION, 0, text), 1);
    // This text comes from the parser, as the script here has no [Options] section.
    EXPECT_STREQ(text, "Minimum Installation");
}

// The first two results are compared as numbers, so they must be exactly 0 or 1. The last is the
// option number the file belongs to.
struct FlagsCase {
    const char* flags;
    int compressed;
    int timeCheck;
    int option;
};

// Script is already a googletest Test, so the parameter comes in through WithParamInterface.
// TestWithParam would add a second Test base.
class ScriptFlags : public Script, public ::testing::WithParamInterface<FlagsCase> {};

// Letters count in either case and in any order. "O7cS" gives option 7, compressed and time check,
// although the script defines no option 7, and in "zq s" the unknown letters are passed over.
TEST_P(ScriptFlags, AreReadLetterByLetter) {
    const FlagsCase& c = GetParam();
    ASSERT_TRUE(Parse({"[Disks]", "1=d", "[Dirs]", "1=.", "[Files]",
                       std::string("f,n,1,1,7,") + c.flags, "[End]"}));
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_COMPRESSED, 0, nullptr), c.compressed);
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_TIME_CHECK, 0, nullptr), c.timeCheck);
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_OPTION, 0, nullptr), c.option);
}

// "ox" has no digit after the letter and gives option 0. The empty case leaves a fifth comma with
// nothing behind it, which is still a good line.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptFlags,
                         ::testing::Values(FlagsCase{"s o2", 0, 1, 2}, FlagsCase{"C", 1, 0, 0},
                                           FlagsCase{"O7cS", 1, 1, 7}, FlagsCase{"ox", 0, 0, 0},
                                           FlagsCase{"zq s", 0, 1, 0}, FlagsCase{"", 0, 0, 0}));

TEST_F(Script, DirectoryMarkersNameThePlatformsDirectories) {
    const char* home = std::getenv("HOME");
    // Copied into a string because the pointer from getenv may not survive the setenv below.
    const std::string saved = home == nullptr ? "" : home;
    setenv("HOME", "/home/someone", 1);
    // Where this is set, the XDG rules put user data there instead of under HOME, and the expected
    // paths would not hold.
    unsetenv("XDG_DATA_HOME");
    const bool parsed =
        Parse({"[Dirs]", "3=!whatever follows", "4=@", "5=(x", "6=)", "7=/opt/x", "[End]"});
    // The environment belongs to the process, so HOME is put back before the first assertion,
    // which could leave the test early.
    if (home != nullptr) {
        setenv("HOME", saved.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    ASSERT_TRUE(parsed);
    // HOME has its old value again by now, so the expected path shows that markers are resolved
    // during the parse and not when the directory is asked for.
    EXPECT_EQ(Text(setup::REQ_DIR_PATH, 0), "/home/someone/.local/lib");
    EXPECT_EQ(Text(setup::REQ_DIR_PATH, 1), "/home/someone/.local/lib");
    EXPECT_EQ(Text(setup::REQ_DIR_PATH, 2), "/home/someone/.local/share");
    EXPECT_EQ(Text(setup::REQ_DIR_PATH, 3), "/home/someone/.local/share");
    EXPECT_EQ(Text(setup::REQ_DIR_PATH, 4), "/opt/x");
    // Looks up the script's number and returns the index: number 3 is the first line, index 0.
    EXPECT_EQ(ScriptRequest(setup::REQ_DIR_BY_NUMBER, 3, nullptr), 0);
}

// Without a comma the value is dropped as a whole, yet the line is not reported as bad and the
// parse goes on.
TEST_F(Script, AGroupWithoutACommaLeavesBothEmpty) {
    ASSERT_TRUE(Parse({"[Application]", "DefPMGroup=Tressil Tools", "[End]"}));
    EXPECT_EQ(Text(setup::REQ_GROUP_NAME), "");
    EXPECT_EQ(Text(setup::REQ_GROUP_FILE), "");
}

// Both lines stay in the table, at indexes 0 and 2, and the lookup by number prefers the later
// one. A number that no line has gives -1.
TEST_F(Script, TheLaterOfTwoDisksWithOneNumberIsFound) {
    ASSERT_TRUE(Parse({"[Disks]", "1=first", "2=other", "1=second", "[End]"}));
    EXPECT_EQ(ScriptRequest(setup::REQ_DISK_BY_NUMBER, 1, nullptr), 2);
    EXPECT_EQ(ScriptRequest(setup::REQ_DISK_BY_NUMBER, 2, nullptr), 1);
    EXPECT_EQ(ScriptRequest(setup::REQ_DISK_BY_NUMBER, 9, nullptr), -1);
}

struct LimitCase {
    const char* name;
    const char* section;
    int limit;  // lines that fill the table
    const char* message;
};

void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.name;
}

class ScriptLimits : public Script, public ::testing::WithParamInterface<LimitCase> {
  protected:
    // Builds a script that gets `count` further lines in the tested section. Numbering starts at 2
    // because disk 1 and directory 1 are already there, and the file lines need both.
    std::vector<std::string> WithLines(int count) {
        const LimitCase& c = GetParam();
        // For the disk and directory cases the section is opened a second time. Its lines then add
        // to the table instead of starting it again.
        std::vector<std::string> lines = {"[Disks]", "1=d", "[Dirs]", "1=.", c.section};
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i + 2);
            if (std::string(c.section) == "[Files]") {
                lines.push_back("file " + n + ",f" + n + ",1,1,10");
            } else if (std::string(c.section) == "[PM Info]") {
                lines.push_back("p" + n + ",caption");
            } else {
                lines.push_back(n + "=entry " + n);
            }
        }
        lines.push_back("[End]");
        return lines;
    }
};

TEST_P(ScriptLimits, OneLineBelowTheLimitParsesAndTheLimitFails) {
    const LimitCase& c = GetParam();
    // The first disk and directory lines count for their tables.
    const int already = std::string(c.section) == "[Disks]" || std::string(c.section) == "[Dirs]";
    // A table holds one entry less than its limit. For 16 disks, 14 lines join the first one and
    // 15 parse; with 15 lines the sixteenth disk stops the parse. For files, 511 parse and 512 do
    // not.
    EXPECT_TRUE(Parse(WithLines(c.limit - 1 - already)));
    EXPECT_TRUE(gMessages.empty());
    EXPECT_FALSE(Parse(WithLines(c.limit - already)));
    // The first parse left the list empty and nothing clears it in between, so this one message is
    // from the failing parse.
    ASSERT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(gMessages[0], c.message);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Tables, ScriptLimits,
    ::testing::Values(LimitCase{"SixteenDisks", "[Disks]", 16, "Too Many Disks!"},
                      LimitCase{"SixtyFourDirectories", "[Dirs]", 64, "Too Many Directories!"},
                      LimitCase{"FiveHundredTwelveFiles", "[Files]", 512, "Too Many Files!"},
                      LimitCase{"ThirtyTwoItems", "[PM Info]", 32, "Too Many ICONs!"},
                      // Seven options of the script's own parse; the eighth fills
                      // the table beside the built-in one.
                      LimitCase{"EightOptions", "[Options]", 8, "Too Many Installation Options!"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadLineCase {
    const char* name;
    const char* section;
    const char* line;
};

void PrintTo(const BadLineCase& c, std::ostream* out) {
    *out << c.name;
}

class ScriptBadLine : public Script, public ::testing::WithParamInterface<BadLineCase> {};

// The line goes in with two blanks before it and a tab after it, and the message must show it
// without them. The parse stops there, so there is exactly one message.
TEST_P(ScriptBadLine, StopsTheParseWithTheLineAsItWasRead) {
    const BadLineCase& c = GetParam();
    EXPECT_FALSE(Parse({"[Disks]", "1=d", "[Dirs]", "1=.", c.section,
                        std::string("  ") + c.line + "\t", "[End]"}));
    ASSERT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(gMessages[0], std::string("Bad Line:\r\n") + c.line);
}

// A file line needs at least four commas. The last three cases have them and fail on their values:
// a name too long for the table, and a 7 that is the number of no directory or disk.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptBadLine,
    ::testing::Values(BadLineCase{"ApplicationWithoutEquals", "[Application]", "AppName Tressil"},
                      BadLineCase{"DiskWithoutEquals", "[Disks]", "2 second disk"},
                      BadLineCase{"DirWithoutEquals", "[Dirs]", "2 doc"},
                      BadLineCase{"OptionWithoutEquals", "[Options]", "1 Help"},
                      BadLineCase{"FileWithThreeCommas", "[Files]", "desc,name,1,1"},
                      BadLineCase{"FileWithoutCommas", "[Files]", "just a name"},
                      BadLineCase{"ItemWithoutComma", "[PM Info]", "tressil"},
                      BadLineCase{"FileNameTooLongToKeep", "[Files]",
                                  "d,a-name-that-is-much-longer-than-any-name-the-store-keeps-"
                                  "whole-for-a-file,1,1,9"},
                      BadLineCase{"FileWithoutItsDirectory", "[Files]", "d,name,7,1,9"},
                      BadLineCase{"FileWithoutItsDisk", "[Files]", "d,name,1,7,9"}),
    [](const auto& info) { return std::string(info.param.name); });

// The line has 252 characters, within the length a line may have, and is bad for its single comma.
// The message drops the last ten x's and the ",1".
TEST_F(Script, ALongBadLineIsShownUpToTwoHundredFortyCharacters) {
    const std::string line = std::string(250, 'x') + ",1";
    EXPECT_FALSE(Parse({"[Files]", line, "[End]"}));
    ASSERT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(gMessages[0], "Bad Line:\r\n" + std::string(240, 'x'));
}

TEST_F(Script, ALineOfMoreThan255CharactersIsBad) {
    // Eight characters of key and equals sign and 250 of value make 258, over the 255 a line may
    // have.
    EXPECT_FALSE(Parse({"[Application]", "AppName=" + std::string(250, 'a'), "[End]"}));
    ASSERT_EQ(gMessages.size(), 1u);
    // rfind from position 0 tests for a prefix. Where the shown line is cut is left open here.
    EXPECT_EQ(gMessages[0].rfind("Bad Line:\r\nAppName=aaa", 0), 0u);
}

// A long display text is shortened and the parse succeeds, unlike a long file name, which makes
// its line bad. The test needs limits of no more than 60 and 80 characters.
TEST_F(Script, DisplayTextsAreCutToTheirWidths) {
    ASSERT_TRUE(Parse({"[Application]", "AppName=" + std::string(60, 'n'), "[Disks]",
                       "1=" + std::string(80, 'l'), "[End]"}));
    EXPECT_EQ(Text(setup::REQ_APP_NAME), std::string(setup::APP_NAME_MAX, 'n'));
    EXPECT_EQ(Text(setup::REQ_DISK_LABEL, 0), std::string(setup::DISK_LABEL_MAX, 'l'));
}

TEST_F(Script, ATextWithoutTheEndIsBadAndTheEndNeedsNoLineEnd) {
    EXPECT_FALSE(setup::ParseScript("[Application]\r\nAppName=x\r\n"));
    EXPECT_TRUE(gMessages.empty()) << "the caller says the script is bad";
    // A lone CR at the very end is neither a line end nor an [End], and the parse must stop there
    // without success.
    EXPECT_FALSE(setup::ParseScript("[Application]\r\nAppName=x\r"));
    EXPECT_TRUE(setup::ParseScript("[Application]\r\nAppName=x\r\n[End]"));
    EXPECT_EQ(Text(setup::REQ_APP_NAME), "x");
    // Lines end in CR LF: a script with LF alone is one long line.
    EXPECT_FALSE(setup::ParseScript("[Application]\nAppName=x\n[End]\n"));
}

// The second script is empty but for its end, so anything left from SMALL would show. The one
// option that remains is the built-in one.
TEST_F(Script, AParseStartsFromNothing) {
    ASSERT_TRUE(Parse(SMALL));
    ASSERT_TRUE(Parse({"[End]"}));
    EXPECT_EQ(Text(setup::REQ_APP_NAME), "");
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_COUNT, 0, nullptr), 0);
    EXPECT_EQ(ScriptRequest(setup::REQ_OPTION_COUNT, 0, nullptr), 1);
}

TEST_F(Script, RequestsFindByNameWithoutRegardToCase) {
    ASSERT_TRUE(Parse(SMALL));
    // The request takes a writable buffer, so names are passed in arrays of the full text size and
    // not as literals.
    char name[setup::SCRIPT_TEXT_SIZE] = "TRESSIL.hl_";
    // Gives 1 where REQ_FILE_DIR gives the script's number 2 for the same file. The two results
    // must not be mixed up.
    EXPECT_EQ(ScriptRequest(setup::REQ_DIR_OF_NAME, 0, name), 1);
    char missing[setup::SCRIPT_TEXT_SIZE] = "nothing";
    EXPECT_EQ(ScriptRequest(setup::REQ_DIR_OF_NAME, 0, missing), -1);
    EXPECT_EQ(ScriptRequest(setup::REQ_NAME_SELECTED, 0, missing), 0);

    char program[setup::SCRIPT_TEXT_SIZE];
    // The item names "tressil" while the table still has "tressi_", so no file matches. The name
    // is copied to the buffer even so.
    EXPECT_EQ(ScriptRequest(setup::REQ_ITEM_PROGRAM, 0, program), -1) << "not a file of the table";
    EXPECT_STREQ(program, "tressil");
    // The expanded name goes into the table, and the item finds it then.
    char expanded[setup::SCRIPT_TEXT_SIZE] = "tressil";
    ScriptRequest(setup::REQ_SET_FILE_NAME, 0, expanded);
    EXPECT_EQ(Text(setup::REQ_FILE_NAME, 0), "tressil");
    EXPECT_EQ(ScriptRequest(setup::REQ_ITEM_PROGRAM, 0, program), 0);
    EXPECT_EQ(Text(setup::REQ_ITEM_CAPTION, 0), "Tressil");

    char icon[setup::SCRIPT_TEXT_SIZE];
    EXPECT_EQ(ScriptRequest(setup::REQ_ITEM_ICON, 0, icon), MAKELONG(0, 0));
    EXPECT_STREQ(icon, "tressil") << "no icon file: the program's";
    // The icon number from the item's fourth field is in the high word. The 2 there makes the
    // result 2 x 65536, or 131072.
    EXPECT_EQ(ScriptRequest(setup::REQ_ITEM_ICON, 1, icon), MAKELONG(0, 2));
    EXPECT_STREQ(icon, "tressil");
    // With two items, index 5 is outside the table: the result is -1 and the old text in the
    // buffer is cleared.
    EXPECT_EQ(ScriptRequest(setup::REQ_ITEM_ICON, 5, icon), -1);
    EXPECT_STREQ(icon, "");
}

TEST_F(Script, OptionsAreSelectedByNumber) {
    ASSERT_TRUE(Parse(SMALL));
    char text[setup::SCRIPT_TEXT_SIZE];
    EXPECT_EQ(ScriptRequest(setup::REQ_OPTION_DESCRIPTION, 1, text), 1);
    EXPECT_STREQ(text, "Help File");
    // An option that is not in the script gives 0 but still fills the buffer, so the caller has a
    // text to show.
    EXPECT_EQ(ScriptRequest(setup::REQ_OPTION_DESCRIPTION, 4, text), 0);
    EXPECT_STREQ(text, "No description!");
    EXPECT_EQ(ScriptRequest(setup::REQ_OPTION_SELECTED, 1, nullptr), 1);
    EXPECT_EQ(ScriptRequest(setup::REQ_OPTION_SELECTED, 4, nullptr), 0);
    setup::SetOptionSelected(1, false);
    EXPECT_EQ(ScriptRequest(setup::REQ_OPTION_SELECTED, 1, nullptr), 0);
    // A file has no selection of its own: it follows its option, whether asked for by index or by
    // name.
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_SELECTED, 1, nullptr), 0);
    char name[setup::SCRIPT_TEXT_SIZE] = "tressil.hl_";
    EXPECT_EQ(ScriptRequest(setup::REQ_NAME_SELECTED, 0, name), 0);
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_SELECTED, 0, nullptr), 1) << "option 0 stays";
    setup::SetOptionSelected(1, true);
    EXPECT_EQ(ScriptRequest(setup::REQ_NAME_SELECTED, 0, name), 1);
}

TEST_F(Script, IndexesOutsideTheirTablesGiveNothing) {
    ASSERT_TRUE(Parse(SMALL));
    for (int request : {setup::REQ_DISK_LABEL, setup::REQ_DIR_PATH, setup::REQ_FILE_NAME,
                        setup::REQ_FILE_DESCRIPTION, setup::REQ_ITEM_CAPTION}) {
        // The buffer starts with a text so that the check below can tell a cleared buffer from one
        // that was left alone. Index 600 is beyond the largest table, which has a limit of 512.
        char text[setup::SCRIPT_TEXT_SIZE] = "untouched";
        EXPECT_EQ(ScriptRequest(request, 600, text), -1) << request;
        EXPECT_STREQ(text, "") << request;
    }
    // Three files have indexes 0 to 2, so 3 is the first one outside.
    EXPECT_EQ(ScriptRequest(setup::REQ_FILE_SIZE, 3, nullptr), -1);
    EXPECT_EQ(ScriptRequest(99, 0, nullptr), -1);
}

class ScriptLoad : public Script {
  protected:
    testsupport::ScratchDirectory scratch_;
    LONG Load(const std::string& path) {
        // The request takes a char pointer, so it gets the data of a local copy, which is writable
        // and ends in a null.
        std::string copy = path;
        return ScriptRequest(setup::REQ_LOAD, 0, copy.data());
    }
};

TEST_F(ScriptLoad, ResultsSayWhatWentWrong) {
    testsupport::WriteFile(scratch_.File("SETUP.INF"), Lines(SMALL));
    EXPECT_EQ(Load(scratch_.File("SETUP.INF")), setup::LOAD_DONE);
    EXPECT_EQ(Text(setup::REQ_APP_NAME), "Tressil");
    EXPECT_EQ(Load(scratch_.File("MISSING.INF")), setup::LOAD_CANNOT_OPEN);
    testsupport::WriteFile(scratch_.File("BAD.INF"), Lines({"[Files]", "no commas", "[End]"}));
    EXPECT_EQ(Load(scratch_.File("BAD.INF")), setup::LOAD_BAD_SCRIPT);

    platform::SysCalls calls = platform::RealSysCalls();
    // A lambda without captures, so it converts to the plain function pointer that calloc is.
    calls.calloc = [](size_t, size_t) -> void* { return nullptr; };
    platform::ScopedSysCalls noMemory(calls);
    // This same script loaded at the top of the test, so the failed allocation is the one thing
    // that differs.
    EXPECT_EQ(Load(scratch_.File("SETUP.INF")), setup::LOAD_NO_MEMORY);
}

TEST_F(ScriptLoad, AScriptIsReadUpTo32767Bytes) {
    std::vector<std::string> lines = {"[Application]", "AppName=long"};
    std::string text = Lines(lines);
    const std::string filler = "; filler filler filler filler filler filler filler\r\n";
    const std::string end = "[End]\r\n";
    // Stops when another filler line of 52 bytes and the 7 bytes of the end would pass the limit.
    // The finished text is thus less than 52 bytes short of it.
    while (text.size() + filler.size() + end.size() <= setup::SCRIPT_MAX_BYTES) {
        text += filler;
    }
    ASSERT_LE(text.size() + end.size(), setup::SCRIPT_MAX_BYTES);
    testsupport::WriteFile(scratch_.File("FITS.INF"), text + end);
    EXPECT_EQ(Load(scratch_.File("FITS.INF")), setup::LOAD_DONE);
    // The added comment line has 103 bytes, more than the space that was left, so the [End] starts
    // past the limit and is not read at all.
    testsupport::WriteFile(scratch_.File("LONG.INF"),
                           text + ";" + std::string(100, ' ') + "\r\n" + end);
    EXPECT_EQ(Load(scratch_.File("LONG.INF")), setup::LOAD_BAD_SCRIPT) << "its end is cut off";
}

TEST_F(Script, TheHourglassShowsWhileTheParseRuns) {
    // Static, so the lambdas below can count without a capture. They are set to zero each time
    // because statics keep their values when the test is repeated in one process.
    static int waits;
    static int ends;
    waits = 0;
    ends = 0;
    setup::SetParseHooks(setup::ParseHooks{Record, [] { ++waits; }, [] { ++ends; }});
    EXPECT_TRUE(Parse(SMALL));
    EXPECT_FALSE(Parse({"[Files]", "bad", "[End]"}));
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(ends, 2) << "the cursor comes back after a failure too";
}

}  // namespace
