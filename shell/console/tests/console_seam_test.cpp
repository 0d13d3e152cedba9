// The job seam over the terminal, without a terminal: messages as report
// lines, questions answered with their defaults (which the report says), and
// the report's own words for the engines' known messages.
#include "console/console_seam.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "jobcore/job_notes.h"
#include "jobcore/questions.h"
#include "jobcore/services.h"

namespace {

using console::ReportedMessage;
using console::TheConsole;

// The console's state outlives a test, so the fixture sets the fields its tests rely on before
// each one instead of trusting what the last one left.
class ConsoleSeamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TheConsole().askOnTerminal = false;
        TheConsole().level = console::ReportLevel::Normal;
        TheConsole().subject = "in.uue";
        ClearJobNotes(true);
    }
    void TearDown() override {
        TheConsole().subject.clear();
        ClearJobNotes(true);
    }
    // GoogleTest builds a new fixture for each test, so this member exists before SetUp runs and
    // is destroyed only after TearDown.
    ScopedJobSeam seam_{console::ConsoleJobSeam()};
};

TEST_F(ConsoleSeamTest, MessagesAreReportLinesAboutTheInput) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessage(nullptr, MB_ICONHAND, "Unexpected EOF (%s).", "PREPAREHEADER"), IDOK);
    // With no subject, the name and its colon drop out of the line; the CR LF in the text becomes
    // one blank.
    TheConsole().subject.clear();
    ShowMessage(nullptr, MB_ICONHAND, "File %s is missing.\r\nPlease re-install", "/p/H");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "tressil: in.uue: Unexpected EOF (PREPAREHEADER).\n"
              "tressil: File /p/H is missing. Please re-install\n");
}

TEST_F(ConsoleSeamTest, WithoutATerminalAQuestionTakesItsDefaultAndSaysSo) {
    ::testing::internal::CaptureStderr();
    // Without an MB_DEFBUTTON flag the first button is the default, so Yes; MB_DEFBUTTON2 below
    // picks the second of Yes and No, so No. The question mark comes from the report, as neither
    // text has one.
    EXPECT_EQ(
        ShowMessage(nullptr, MB_YESNOCANCEL | MB_ICONQUESTION, "Overwrite Existing %s", "pic.jpg"),
        IDYES);
    EXPECT_EQ(ShowMessage(nullptr, MB_YESNO | MB_DEFBUTTON2, "Sure"), IDNO);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "tressil: in.uue: Overwrite Existing pic.jpg? Yes (the default; no terminal to ask)\n"
              "tressil: in.uue: Sure? No (the default; no terminal to ask)\n");
    // The capture has already been read, so from here on only the answers are checked, not what is
    // printed.
    EXPECT_EQ(AskAboutLine(nullptr, "Line 3: Invalid UU Encoded Data!"), IDC_SKIPLINE);
    EXPECT_EQ(AskRetryFormat(nullptr, "no header"), RETRY_ABORT);
    char name[PATH_TEXT_SIZE] = "kept.bin";
    EXPECT_EQ(TheJobSeam().askOutputName(nullptr, name, codec::Operation::Decode),
              NameChoice::Chosen);
    EXPECT_STREQ(name, "kept.bin");
}

TEST_F(ConsoleSeamTest, QuietKeepsOnlyProblemsAndVerboseAddsDetails) {
    // The icon decides what passes: MB_OK alone carries none and counts as a detail,
    // MB_ICONINFORMATION is dropped here but shown at Normal, and MB_ICONEXCLAMATION gets through
    // even at Quiet.
    TheConsole().level = console::ReportLevel::Quiet;
    ::testing::internal::CaptureStderr();
    ShowMessage(nullptr, MB_OK, "BinHex Header Information: a detail");
    ShowMessage(nullptr, MB_ICONINFORMATION, "for the record");
    ShowMessage(nullptr, MB_ICONEXCLAMATION, "a problem");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tressil: in.uue: a problem\n");
    TheConsole().level = console::ReportLevel::Normal;
    ::testing::internal::CaptureStderr();
    ShowMessage(nullptr, MB_OK, "a detail");
    ShowMessage(nullptr, MB_ICONINFORMATION, "for the record");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tressil: in.uue: for the record\n");
    TheConsole().level = console::ReportLevel::Verbose;
    ::testing::internal::CaptureStderr();
    ShowMessage(nullptr, MB_OK, "a detail");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tressil: in.uue: a detail\n");
}

struct WordsCase {
    const char* text;
    // Handed to ReportedMessage as an argument, so no case depends on the real errno.
    int error;
    const char* reported;
};

TEST_F(ConsoleSeamTest, KnownMessagesInTheReportsWords) {
    // The total 7 and the list "2, 4" become "missing parts 2, 4 of 7"; a single number takes
    // "part", and ENOENT adds no cause there. After a failed call the closing full stop or
    // exclamation mark gives way to a colon and the cause; with error 0 it stays.
    const WordsCase cases[] = {
        {"Total Parts Required: 7.\r\nMissing Parts: 2, 4", 0,
         "missing parts 2, 4 of 7; nothing written"},
        {"Total Parts Required: 3.\r\nMissing Parts: 3", ENOENT,
         "missing part 3 of 3; nothing written"},
        // A message about a failed call says its cause.
        {"Can't Write to out/x.uue.", EACCES, "Can't Write to out/x.uue: permission denied"},
        {"Tried to write 100 bytes; actually wrote 10 bytes!", ENOSPC,
         "Tried to write 100 bytes; actually wrote 10 bytes: no space left on device"},
        {"Line 7: Read Failure of x.uue!", EIO,
         "Line 7: Read Failure of x.uue: input/output error"},
        {"Can't Write to x.", 0, "Can't Write to x."},
        // Others keep their words, whatever errno held.
        {"Missing 'begin' and 'end' Statements in x.", ENOENT,
         "Missing 'begin' and 'end' Statements in x."},
    };
    for (const WordsCase& c : cases) {
        EXPECT_EQ(ReportedMessage(c.text, c.error), c.reported) << c.text;
    }
    // The scratch file of standard output is named as such.
    NoteOutputMade("/tmp/~TR1.TMP", true);
    // The noted path is replaced inside a message too, even with a full stop directly behind it.
    EXPECT_EQ(ReportedMessage("Can't Write to /tmp/~TR1.TMP.", ENOSPC),
              "Can't Write to standard output: no space left on device");
    EXPECT_EQ(console::ShownName("/tmp/~TR1.TMP"), "standard output");
}

TEST_F(ConsoleSeamTest, OutputNamesAreShownFromWhereTheRunStarted) {
    TheConsole().startDirectory = "/work/here";
    EXPECT_EQ(console::ShownName("/work/here/pic.jpg"), "pic.jpg");
    EXPECT_EQ(console::ShownName("/work/here/sub/pic.jpg"), "sub/pic.jpg");
    // Sharing the leading text is not enough: "/work/here" is followed by "p", not a slash, so the
    // file lies outside that directory and keeps its full path.
    EXPECT_EQ(console::ShownName("/work/herepic.jpg"), "/work/herepic.jpg");
    EXPECT_EQ(console::ShownName("/elsewhere/pic.jpg"), "/elsewhere/pic.jpg");
    // The root already ends in a slash, unlike the directory above, so it is a case of its own.
    TheConsole().startDirectory = "/";
    EXPECT_EQ(console::ShownName("/pic.jpg"), "pic.jpg");
    // Neither SetUp nor TearDown resets this field, so a value left here would reach later tests.
    TheConsole().startDirectory.clear();
}

}  // namespace
