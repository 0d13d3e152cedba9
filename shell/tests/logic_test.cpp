// The program's rules that need no window: the choice between encoding and
// decoding, the limits of the queue, the report texts and the exit status of
// a command-line set. (The command line is the console's: its tests are in
// shell/console/tests.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobcore/jobstate.h"
#include "jobcore/outputs.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "platform/automation.h"
#include "shell/dispatch.h"
#include "shell/ids.h"
#include "shell/results.h"
#include "shell/startup.h"
#include "support.h"
#include "testsupport/files.h"

namespace {

using codec::CodeMethod;
using codec::Operation;
using platform::automation::MessageBoxRequest;
using platform::automation::ScopedMessageBoxHandler;

// The settings, the job state, the queue and the exit status are shared between tests, so each
// test starts from fresh ones and leaves fresh ones behind. Message boxes are caught by a handler,
// and the functions under test get a null window.
class ShellLogic : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSettings();
        ResetJobState();
        QueueClear();
        ResetExitStatus();
    }
    void TearDown() override {
        ResetSettings();
        ResetJobState();
        QueueClear();
        ResetExitStatus();
    }

    // Must stay in front of handler_: members are destroyed in reverse order, so the handler that
    // writes to this list is gone before the list is.
    std::vector<MessageBoxRequest> boxes_;
    ScopedMessageBoxHandler handler_{[this](const MessageBoxRequest& request) {
        boxes_.push_back(request);
        return IDOK;
    }};
};

// --- encode or decode -----------------------------------------------------------

struct MethodCase {
    int16_t decodemethod;
    Operation operation;
    // Wins over decodemethod: with it set, x.uue is encoded even under METHOD_UU.
    bool forceEncode;
    const char* name;
    // The message the file is to be handled with, WM_ENCODEFILE or WM_DECODEFILE.
    UINT answer;
    CodeMethod method;  // codeMethod afterwards (it starts as XX)
};

// MethodFromName gives two results: the message it returns and, for a decode, the method it leaves
// in the job state. By name, the extension decides without regard to case: x.Mm is decoded as
// MIME, but x.tar.uue has the extension .tar.uue and is encoded. By data, the answer is decode
// with Auto unless the operation was Encode. A fixed method such as METHOD_UU decodes whatever the
// name.
TEST_F(ShellLogic, MethodFromName) {
    const MethodCase cases[] = {
        {METHOD_BY_NAME, Operation::None, false, "PICTURES.UUE", WM_DECODEFILE, CodeMethod::UU},
        {METHOD_BY_NAME, Operation::None, false, "a/b/x.uu", WM_DECODEFILE, CodeMethod::UU},
        {METHOD_BY_NAME, Operation::None, false, "x.XXE", WM_DECODEFILE, CodeMethod::XX},
        {METHOD_BY_NAME, Operation::None, false, "x.b64", WM_DECODEFILE, CodeMethod::MIME},
        {METHOD_BY_NAME, Operation::None, false, "x.Mm", WM_DECODEFILE, CodeMethod::MIME},
        {METHOD_BY_NAME, Operation::None, false, "x.hex", WM_DECODEFILE, CodeMethod::BinHex},
        {METHOD_BY_NAME, Operation::None, false, "C:\\IN\\x.hqx", WM_DECODEFILE,
         CodeMethod::BinHex},
        {METHOD_BY_NAME, Operation::None, false, "x.ZIP", WM_ENCODEFILE, CodeMethod::XX},
        // The extension runs from the first '.' of the file's own name.
        {METHOD_BY_NAME, Operation::None, false, "x.tar.uue", WM_ENCODEFILE, CodeMethod::XX},
        // A '.' in a directory's name is no extension.
        {METHOD_BY_NAME, Operation::None, false, "dir.uue/README", WM_ENCODEFILE, CodeMethod::XX},
        {METHOD_BY_NAME, Operation::None, false, "dir.uue\\README", WM_ENCODEFILE, CodeMethod::XX},
        {METHOD_BY_NAME, Operation::None, false, "d:README", WM_ENCODEFILE, CodeMethod::XX},
        {METHOD_BY_DATA, Operation::None, false, "x.ZIP", WM_DECODEFILE, CodeMethod::Auto},
        {METHOD_BY_DATA, Operation::Decode, false, "x.ZIP", WM_DECODEFILE, CodeMethod::Auto},
        // After an Encode command, files that arrive are encoded.
        {METHOD_BY_DATA, Operation::Encode, false, "x.UUE", WM_ENCODEFILE, CodeMethod::XX},
        {METHOD_UU, Operation::None, false, "x.ZIP", WM_DECODEFILE, CodeMethod::UU},
        {METHOD_XX, Operation::None, false, "x.hqx", WM_DECODEFILE, CodeMethod::XX},
        {METHOD_MIME, Operation::None, false, "x", WM_DECODEFILE, CodeMethod::MIME},
        {METHOD_BINHEX, Operation::None, false, "x", WM_DECODEFILE, CodeMethod::BinHex},
        {METHOD_YENC, Operation::None, false, "x", WM_DECODEFILE, CodeMethod::YEnc},
        {METHOD_BY_NAME, Operation::None, false, "x.yenc", WM_DECODEFILE, CodeMethod::YEnc},
        {187, Operation::None, false, "x.uue", WM_ENCODEFILE, CodeMethod::XX},
        {METHOD_UU, Operation::None, true, "x.uue", WM_ENCODEFILE, CodeMethod::XX},
        {METHOD_BY_NAME, Operation::None, true, "x.uue", WM_ENCODEFILE, CodeMethod::XX},
    };
    for (const MethodCase& c : cases) {
        // Each row sets all its inputs again, as the call before may have changed codeMethod.
        // Starting from XX, an encode row that still finds XX shows that the method was left
        // alone; for rows that decode as XX only the answer tells anything.
        TheSettings().decodemethod = c.decodemethod;
        TheJob().operation = c.operation;
        TheJob().forceEncode = c.forceEncode;
        TheJob().codeMethod = CodeMethod::XX;
        EXPECT_EQ(MethodFromName(c.name), c.answer) << c.decodemethod << " " << c.name;
        EXPECT_EQ(TheJob().codeMethod, c.method) << c.decodemethod << " " << c.name;
    }
}

// --- the queue's limits -----------------------------------------------------------

TEST_F(ShellLogic, TheQueueTakesEveryNameOfALargeSet) {
    // The names run from F0 to F130. The checks at 127 and 130 lie on both sides of slot 128, so a
    // queue that ended there would be noticed.
    std::vector<std::string> names;
    for (int i = 0; i < 131; ++i) {
        names.push_back("F" + std::to_string(i));
    }
    EXPECT_EQ(QueueInputNames(nullptr, names), 0);
    EXPECT_EQ(TheFileQueue().count, 131);
    EXPECT_EQ(TheFileQueue().slots[127], "F127");
    EXPECT_EQ(TheFileQueue().slots[130], "F130");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ShellLogic, ANameThatDoesNotFitIsLeftOutRatherThanCut) {
    // The slash and 128 letters make 129 characters, one more than the message allows. The result
    // of the call, 1, is the number of names left out.
    const std::string longName = "/" + std::string(128, 'd');
    EXPECT_EQ(QueueInputNames(nullptr, {"A", longName, "B"}), 1);
    EXPECT_EQ(TheFileQueue().count, 2);
    // B follows A directly: a name that is left out makes no gap and does not stop the names
    // behind it.
    EXPECT_EQ(TheFileQueue().slots[1], "B");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("longer than 128 characters"), std::string::npos);
}

// --- the reports -----------------------------------------------------------------

struct ReportCase {
    // An int and not a JobResult, so that the table can hold codes such as 2 and -4, which are
    // reported as invalid. The loop casts it for the call.
    int result;
    Operation operation;
    CodeMethod method;
    int parts;
    bool apparently;
    // Goes at the end of the text as it stands, so it brings its own line breaks.
    const char* note;
    std::string text;  // "" for no report
    UINT icon;
};

// 0 is a success, -1 a failure, 1 a cancelled job, and -2 and -3 bring up no box. Part names are
// built from the output's name: 12 parts of FILE.uue run from FILE01.uue to FILE12.uue, padded to
// the width of the last number, while 2 parts need one digit. The ending follows the method, so in
// the XX row FILE.uue becomes FILE1.xxe and FILE2.xxe.
TEST_F(ShellLogic, ReportTexts) {
    const ReportCase cases[] = {
        {0, Operation::Encode, CodeMethod::UU, 1, false, "",
         "FILE.ZIP Successfully UU Encoded to\r\nFILE.uue", 0},
        {0, Operation::Decode, CodeMethod::XX, 1, false, "",
         "FILE.ZIP Successfully XX Decoded as\r\nFILE.uue", 0},
        {0, Operation::Decode, CodeMethod::UU, 1, true,
         "\r\n\r\nPossibly not all data included in decoding.",
         "FILE.ZIP Apparently UU Decoded as\r\nFILE.uue\r\n\r\n"
         "Possibly not all data included in decoding.",
         0},
        {0, Operation::Decode, CodeMethod::MIME, 3, false, "",
         "FILE.ZIP Successfully MIME Decoded 3 Parts\r\nas FILE.uue", 0},
        // An encode into several parts names the first and the last.
        {0, Operation::Encode, CodeMethod::UU, 12, false, "",
         "FILE.ZIP Successfully UU Encoded 12 Parts\r\nto FILE01.uue thru FILE12.uue", 0},
        {0, Operation::Encode, CodeMethod::XX, 2, false, "",
         "FILE.ZIP Successfully XX Encoded 2 Parts\r\nto FILE1.xxe thru FILE2.xxe", 0},
        {-1, Operation::Encode, CodeMethod::UU, 1, false, "", "Could not UU Encode FILE.ZIP",
         MB_ICONEXCLAMATION},
        {1, Operation::Decode, CodeMethod::BinHex, 1, false, "",
         "BinHex Decode of FILE.ZIP Aborted", MB_ICONINFORMATION},
        {-2, Operation::Encode, CodeMethod::UU, 1, false, "", "", 0},
        {-3, Operation::Decode, CodeMethod::UU, 1, false, "", "", 0},
        {2, Operation::Decode, CodeMethod::UU, 1, false, "", "Invalid Result Code 2", 0},
        {-4, Operation::Encode, CodeMethod::UU, 1, false, "", "Invalid Result Code -4", 0},
    };
    for (const ReportCase& c : cases) {
        // The list grows over the whole table, so it is emptied to make boxes_[0] this row's
        // report.
        boxes_.clear();
        SetText(TheJob().inputPath, "FILE.ZIP");
        SetText(TheJob().outputPath, "FILE.uue");
        SetText(TheJob().resultNote, c.note);
        TheJob().apparently = c.apparently;
        ReportResult(nullptr, static_cast<JobResult>(c.result), c.operation, c.method, c.parts);
        if (c.text.empty()) {
            EXPECT_TRUE(boxes_.empty()) << c.result;
            continue;
        }
        ASSERT_EQ(boxes_.size(), 1u) << c.text;
        EXPECT_EQ(boxes_[0].text, c.text);
        EXPECT_EQ(boxes_[0].style & MB_ICONMASK, c.icon) << c.text;
        EXPECT_EQ(boxes_[0].style & MB_TYPEMASK, static_cast<UINT>(MB_OK)) << c.text;
    }
}

// Reporting and clearing up go together: with reports turned off ReportResult leaves the
// unfinished output open, and once they are on again the same call removes it.
TEST_F(ShellLogic, NoStatusMessagesMeansNoReportAndNothingRemoved) {
    testsupport::ScratchDirectory dir(testsupport::ScratchDirectory::Enter::Yes);
    testsupport::WriteFile("OUT.uue", "kept");
    TheSettings().nostatusmessages = 1;
    SetText(TheJob().inputPath, "IN.BIN");
    SetText(TheJob().outputPath, "OUT.uue");
    char name[PATH_TEXT_SIZE] = "OUT.uue";
    // OUT.uue already exists and is not replaced at this point: the new output is a second file in
    // the directory, which is why two entries are expected below.
    const int unfinished = MakeOutFile(nullptr, name, Operation::Encode, false);
    ASSERT_GE(unfinished, 0);
    ReportResult(nullptr, JobResult::Failed, Operation::Encode, CodeMethod::UU, 1);
    ReportResult(nullptr, JobResult::Cancelled, Operation::Encode, CodeMethod::UU, 1);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(OpenOutFileCount(), 1);
    EXPECT_EQ(dir.Entries().size(), 2u);
    TheSettings().nostatusmessages = 0;
    // The output the job left unfinished goes; the file under its name was
    // never the job's and stays as it was.
    ReportResult(nullptr, JobResult::Failed, Operation::Encode, CodeMethod::UU, 1);
    EXPECT_EQ(OpenOutFileCount(), 0);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"OUT.uue"});
    EXPECT_EQ(testsupport::ReadFile("OUT.uue"), "kept");
}

// The empty queue makes this a menu job. There is no next file, so AfterJob returns false, and the
// exit status stays as it was.
TEST_F(ShellLogic, AMenuJobIsAlwaysReported) {
    SetText(TheJob().inputPath, "IN.BIN");
    SetText(TheJob().outputPath, "IN.uue");
    EXPECT_FALSE(AfterJob(nullptr, JobResult::Done, Operation::Encode));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_STREQ(TheJob().inputPath, "");
    EXPECT_EQ(SetExitStatus(), EXIT_ALL_DONE);
}

// The statuses rank from EXIT_ALL_DONE over EXIT_APPARENTLY and EXIT_CHECKSUM_ERRORS to
// EXIT_JOB_FAILED. A milder outcome does not undo a worse one: in the third set EXIT_JOB_FAILED
// comes second and still stands after EXIT_APPARENTLY.
TEST_F(ShellLogic, TheWorstOutcomeOfACommandLineSetIsItsStatus) {
    const std::vector<std::vector<ExitStatus>> sets = {
        {EXIT_ALL_DONE, EXIT_APPARENTLY, EXIT_ALL_DONE},
        {EXIT_APPARENTLY, EXIT_CHECKSUM_ERRORS},
        {EXIT_CHECKSUM_ERRORS, EXIT_JOB_FAILED, EXIT_APPARENTLY},
    };
    const ExitStatus expected[] = {EXIT_APPARENTLY, EXIT_CHECKSUM_ERRORS, EXIT_JOB_FAILED};
    for (size_t i = 0; i < sets.size(); ++i) {
        ResetExitStatus();
        for (ExitStatus s : sets[i]) {
            NoteSetOutcome(s);
        }
        EXPECT_EQ(SetExitStatus(), expected[i]) << i;
    }
}

// AfterJob answers whether another file waits. With two files queued, the first call leaves
// current at 1 and returns true; the second finds the set finished, returns false and asks the
// program to quit. forceEncode and outputOverride last for the whole set and are cleared with it.
TEST_F(ShellLogic, AfterTheLastFileOfACommandLineSetTheProgramCloses) {
    QueueAppend("A");
    QueueAppend("B");
    TheJob().forceEncode = true;
    SetText(TheJob().outputOverride, "OUT");
    EXPECT_TRUE(AfterJob(nullptr, JobResult::Done, Operation::Encode));
    EXPECT_FALSE(TheJob().quitRequested);
    EXPECT_EQ(TheFileQueue().current, 1);
    // A failure of the last file: still no report, and the set's status says
    // so.
    EXPECT_FALSE(AfterJob(nullptr, JobResult::Failed, Operation::Encode));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(TheJob().quitRequested);
    EXPECT_EQ(TheFileQueue().count, 0);
    EXPECT_FALSE(TheJob().forceEncode);
    EXPECT_STREQ(TheJob().outputOverride, "");
    EXPECT_EQ(SetExitStatus(), EXIT_JOB_FAILED);
}

// The same queue as above, but listMode turns the rules round: each failure gets its box and the
// program stays open. The flag is cleared with the set, so it does not carry over to the next one.
TEST_F(ShellLogic, ADroppedSetReportsEachFileAndLeavesTheProgramOpen) {
    QueueAppend("A");
    QueueAppend("B");
    TheJob().listMode = true;
    SetText(TheJob().inputPath, "A");
    EXPECT_TRUE(AfterJob(nullptr, JobResult::Failed, Operation::Encode));
    SetText(TheJob().inputPath, "B");
    EXPECT_FALSE(AfterJob(nullptr, JobResult::Failed, Operation::Encode));
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_FALSE(TheJob().quitRequested);
    EXPECT_FALSE(TheJob().listMode);
    // Only command-line sets make the exit status.
    EXPECT_EQ(SetExitStatus(), EXIT_ALL_DONE);
}

// --- start-up checks ---------------------------------------------------------------

TEST_F(ShellLogic, AnOldHandleLibraryIsRefusedWithItsMessage) {
    // 300 is the lowest version accepted and passes without a box; 299 is just below it.
    EXPECT_TRUE(CheckHandleLibrary(300));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(CheckHandleLibrary(299));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "Version 300 or higher of KAVRIL3.DLL is Required.\r\nPlease re-install Tressil "
              "or\r\nask the Tressil project for help.");
    EXPECT_EQ(boxes_[0].style & MB_ICONMASK, MB_ICONSTOP);
}

}  // namespace
