/*
 * Checks how groups of settings are read from and written to an INI file, and how the values
 * become numbers, texts and line ends. A read returns how many keys of the group were missing and
 * a write how many were refused, so 0 means that all went well. Settings and configuration path
 * are shared by the whole program; each test therefore starts from the defaults and puts them back
 * where it changed them. Most tests write a file, read a group, and compare the settings or the
 * bytes of the file.
 */
#include "jobcore/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "jobcore/program.h"
#include "testsupport/files.h"

namespace {

using testsupport::ReadFile;
using testsupport::ScratchDirectory;
using testsupport::WriteFile;

// Points the program at a configuration file in a scratch directory. The file does not exist until
// a test writes it, so a test can also begin without one.
class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSettings();
        SetText(TheProgram().configPath, config_.c_str());
    }
    void TearDown() override {
        // The scratch directory goes with the fixture, so the path must not outlive it.
        TheProgram().configPath[0] = '\0';
        ResetSettings();
    }

    // Must stay declared before config_, whose initializer asks it for the path.
    ScratchDirectory dir_;
    std::string config_ = dir_.File("TRESSIL.INI");
};

// The file as the three groups write it one after another: five general keys, five for encoding,
// six for decoding. A changed default or a key moved within its group shows up here.
const char ALL_DEFAULTS[] =
    "[TRESSIL]\n"
    "minimizewhenrun=0\n"
    "stayiconwhendone=0\n"
    "usedefaultnames=0\n"
    "overwriteexisting=0\n"
    "nostatusmessages=0\n"
    "encodetype=3\n"
    "encodecrlf=175\n"
    "encodeoutputsize=60000\n"
    "encodemethod=182\n"
    "encodechecksum=0\n"
    "decodejoin=1\n"
    "decodeautodetect=1\n"
    "decodetype=3\n"
    "decodetestchecksum=1\n"
    "decodemethod=181\n"
    "decodelongnames=1\n";

TEST_F(SettingsFile, WithoutAFileEveryKeyIsMissingAndTheDefaultsHold) {
    // Five is the number of keys in the group, so not one was found. The settings keep their
    // defaults, which the writes below then put into the file.
    EXPECT_EQ(ReadSettings(GeneralSettings()), 5);
    EXPECT_EQ(ReadSettings(EncodeSettings()), 5);
    EXPECT_EQ(ReadSettings(DecodeSettings()), 6);
    // Saving all three groups writes the defaults in their order.
    EXPECT_EQ(WriteSettings(GeneralSettings()), 0);
    EXPECT_EQ(WriteSettings(EncodeSettings()), 0);
    EXPECT_EQ(WriteSettings(DecodeSettings()), 0);
    EXPECT_EQ(ReadFile(config_), ALL_DEFAULTS);
}

TEST_F(SettingsFile, SavingOneGroupWithoutAFileWritesOneSectionOfItsFiveKeys) {
    EXPECT_EQ(WriteSettings(GeneralSettings()), 0);
    EXPECT_EQ(ReadFile(config_),
              "[TRESSIL]\n"
              "minimizewhenrun=0\n"
              "stayiconwhendone=0\n"
              "usedefaultnames=0\n"
              "overwriteexisting=0\n"
              "nostatusmessages=0\n");
}

TEST_F(SettingsFile, SavingOneGroupLeavesTheRestOfTheFileAsItWas) {
    // The section name is in another case than the one the program writes, one key has spaces
    // around its equals sign, and encodecrlf stands only in a foreign section.
    const std::string before =
        "; hand-written\r\n"
        "[Tressil]\r\n"
        "minimizewhenrun=1\r\n"
        "encodetype = 10\r\n"
        "decodemethod=180\r\n"
        "stray=x\r\n"
        "\r\n"
        "[Other]\r\n"
        "encodecrlf=1\r\n";
    WriteFile(config_, before);
    // Only encodetype is found. The encodecrlf under [Other] does not count, which leaves four of
    // the five keys missing.
    ASSERT_EQ(ReadSettings(EncodeSettings()), 4);
    TheSettings().encodetype = 12;
    TheSettings().encodeoutputsize = 123456;
    EXPECT_EQ(WriteSettings(EncodeSettings()), 0);
    // A key that was there is changed in its place and keeps its spacing. The four missing ones go
    // in after the last entry of the section, before the blank line, with the CRLF ends of the
    // file. The other section keeps its own encodecrlf=1.
    EXPECT_EQ(ReadFile(config_),
              "; hand-written\r\n"
              "[Tressil]\r\n"
              "minimizewhenrun=1\r\n"
              "encodetype = 12\r\n"
              "decodemethod=180\r\n"
              "stray=x\r\n"
              "encodecrlf=175\r\n"
              "encodeoutputsize=123456\r\n"
              "encodemethod=182\r\n"
              "encodechecksum=0\r\n"
              "\r\n"
              "[Other]\r\n"
              "encodecrlf=1\r\n");
}

TEST_F(SettingsFile, ValuesAreReadAsDecimalNumbersWithoutRangeCheck) {
    WriteFile(config_,
              "[TRESSIL]\n"
              "minimizewhenrun=  -12abc\n"
              "stayiconwhendone=abc\n"
              "usedefaultnames=70000\n"
              "overwriteexisting=\n"
              "encodetype=99\n"
              "encodeoutputsize=4294967297\n"
              "encodecrlf=176\n");
    // Differs from the default 0, so that a value left alone can be told from one that was reset.
    TheSettings().overwriteexisting = 7;
    // overwriteexisting is empty and nostatusmessages absent: both count as missing.
    EXPECT_EQ(ReadSettings(GeneralSettings()), 2);
    // Leading spaces are skipped and reading stops at the first character that is no digit.
    EXPECT_EQ(TheSettings().minimizewhenrun, -12);
    // Text without a number is read as 0 and is not counted as missing, unlike an empty value.
    EXPECT_EQ(TheSettings().stayiconwhendone, 0);
    EXPECT_EQ(TheSettings().usedefaultnames, 70000 - 65536);  // the low 16 bits
    EXPECT_EQ(TheSettings().overwriteexisting, 7);
    // The two missing keys are encodemethod and encodechecksum.
    EXPECT_EQ(ReadSettings(EncodeSettings()), 2);
    EXPECT_EQ(TheSettings().encodetype, 99);
    EXPECT_EQ(TheSettings().encodeoutputsize, 1);  // 2^32 + 1 in 32 bits
    // The 176 read into encodecrlf selects the lone line feed; the default gives CRLF.
    EXPECT_STREQ(EndOfLine(), "\n");
    EXPECT_EQ(EndOfLineLength(), 1);
}

TEST_F(SettingsFile, LoadingAtStartReadsAllThreeGroups) {
    WriteFile(config_, "[TRESSIL]\nnostatusmessages=1\nencodemethod=185\ndecodemethod=183\n");
    LoadSettings();
    EXPECT_EQ(TheSettings().nostatusmessages, 1);
    EXPECT_EQ(TheSettings().encodemethod, METHOD_BINHEX);
    EXPECT_EQ(TheSettings().decodemethod, METHOD_XX);
    // The file has no such key, so the default stays.
    EXPECT_EQ(TheSettings().encodeoutputsize, DEFAULT_OUTPUT_SIZE);
}

TEST_F(SettingsFile, EachLoadSeesTheFileAsItIsThen) {
    WriteFile(config_, "[TRESSIL]\nencodemethod=185\ndecodelongnames=0\n");
    LoadSettings();
    EXPECT_EQ(TheSettings().encodemethod, METHOD_BINHEX);
    EXPECT_EQ(TheSettings().decodelongnames, 0);
    // Another program's write between two runs.
    WriteFile(config_, "[TRESSIL]\nencodemethod=183\ndecodelongnames=1\n");
    LoadSettings();
    EXPECT_EQ(TheSettings().encodemethod, METHOD_XX);
    EXPECT_EQ(TheSettings().decodelongnames, 1);
    // Saved by the program and read back.
    TheSettings().encodemethod = METHOD_MIME;
    TheSettings().encodeoutputsize = 4500;
    ASSERT_EQ(WriteSettings(EncodeSettings()), 0);
    // Wipes the values in memory, so that what the next load finds can only come from the file.
    ResetSettings();
    LoadSettings();
    EXPECT_EQ(TheSettings().encodemethod, METHOD_MIME);
    EXPECT_EQ(TheSettings().encodeoutputsize, 4500);
    EXPECT_EQ(TheSettings().decodelongnames, 1);
    ResetSettings();
    EXPECT_EQ(ReadSettings(EncodeSettings()), 0);  // all five were written
    EXPECT_EQ(TheSettings().encodemethod, METHOD_MIME);
}

TEST_F(SettingsFile, RefusedWritesAreCounted) {
    SetText(TheProgram().configPath, dir_.File("no/such/dir/TRESSIL.INI").c_str());
    // The folder does not exist, so each of the six keys is refused and counted.
    EXPECT_EQ(WriteSettings(DecodeSettings()), 6);
    TheProgram().configPath[0] = '\0';
    // With an empty path there is no file at all: all five writes are refused, and the read below
    // finds all five keys missing.
    EXPECT_EQ(WriteSettings(GeneralSettings()), 5);
    EXPECT_EQ(ReadSettings(GeneralSettings()), 5);
}

TEST_F(SettingsFile, NegativeAndWideValuesRoundTrip) {
    TheSettings().encodetype = -5;
    // The smallest 32-bit number. It is written as a difference because 2147483648 does not fit an
    // int before the minus sign is applied.
    TheSettings().encodeoutputsize = -2147483647 - 1;
    EXPECT_EQ(WriteSettings(EncodeSettings()), 0);
    ResetSettings();
    EXPECT_EQ(ReadSettings(EncodeSettings()), 0);
    EXPECT_EQ(TheSettings().encodetype, -5);
    EXPECT_EQ(TheSettings().encodeoutputsize, -2147483647 - 1);
}

TEST_F(SettingsFile, TextEntriesAreCopiedAndCut) {
    char text[SETTING_TEXT_SIZE] = "start";
    std::int16_t number = 0;
    // Each entry ties a key to a variable and to the kind that says how to convert it. A table
    // made by hand is enough for both reading and writing.
    const SettingsEntry entries[] = {{"name", text, SettingKind::Text},
                                     {"number", &number, SettingKind::Int16}};
    // The count must match the entries of the array above.
    const SettingsGroup group = {entries, 2};
    EXPECT_EQ(WriteSettings(group), 0);
    EXPECT_EQ(ReadFile(config_), "[TRESSIL]\nname=start\nnumber=0\n");
    WriteFile(config_, "[TRESSIL]\nname=" + std::string(400, 'n') + "\nnumber=9\n");
    EXPECT_EQ(ReadSettings(group), 0);
    // The 400 characters are cut to the size of the buffer less one for the terminating null. A
    // cut text is not counted as missing, and the entry after it is still read.
    EXPECT_EQ(std::string(text), std::string(SETTING_TEXT_SIZE - 1, 'n'));
    EXPECT_EQ(number, 9);
}

TEST(EndOfLine, FollowsEncodecrlf) {
    ResetSettings();
    EXPECT_STREQ(EndOfLine(), "\r\n");
    EXPECT_EQ(EndOfLineLength(), 2);
    TheSettings().encodecrlf = EOL_LF;
    EXPECT_STREQ(EndOfLine(), "\n");
    EXPECT_EQ(EndOfLineLength(), 1);
    TheSettings().encodecrlf = EOL_CRLF;
    EXPECT_STREQ(EndOfLine(), "\r\n");
    ResetSettings();
}

TEST(DecimalValue, ReadsLikeTheLoader) {
    // A sign must be followed by its digits at once, so "- 5" gives 0. Numbers too wide keep their
    // low 32 bits: 2147483648 turns into the smallest negative number, and 99999999999 less 23
    // times 2^32 leaves 1215752191.
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0", 0},
        {"60000", 60000},
        {"  \t42", 42},
        {"+7", 7},
        {"-7", -7},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {" 4500 ", 4500},
        {"1048577", 1048577},
        {"2147483647", 2147483647},
        {"2147483648", -2147483647 - 1},
        {"99999999999", 1215752191},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecimalValue(c.text), c.value) << '"' << c.text << '"';
    }
    // A null pointer is read like an empty text.
    EXPECT_EQ(DecimalValue(nullptr), 0);
}

}  // namespace
