/*
 * Drives MakeOutFile from the proposed name to an open output handle and checks what happens on
 * the way: the save dialog, the overwrite question, the numbered name beside an input that is
 * still open, and the error boxes. A test queues dialog answers and a message box answer in the
 * fixture, makes the call, then looks at the recorded requests, the name buffer, which is both
 * proposal and result, and the files on disk. Settings are global, so they are reset around each
 * test. A handle that was obtained is written and closed before its file is read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "jobcore/jobstate.h"
#include "jobcore/outputs.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "platform/automation.h"
#include "platform/commdlg.h"
#include "platform/user.h"
#include "testsupport/files.h"

namespace {

using platform::automation::FileDialogAnswer;
using platform::automation::FileDialogKind;
using platform::automation::FileDialogRequest;
using platform::automation::MessageBoxRequest;
using platform::automation::ScopedFileDialogHandler;
using platform::automation::ScopedMessageBoxHandler;
using testsupport::ReadFile;
using testsupport::ScratchDirectory;
using testsupport::WriteFile;

using Filters = std::vector<std::pair<std::string, std::string>>;

// Tests set fields such as usedefaultnames in the global settings; without the reset on both
// sides, one test's choice would change the path taken by the next.
class OutFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSettings();
        ASSERT_FALSE(dir_.path().empty());
    }
    void TearDown() override { ResetSettings(); }

    // Answers the save dialog with the queued answers in turn (Cancel when
    // they run out) and the message boxes with `boxAnswer_`.
    int Make(char (&name)[PATH_TEXT_SIZE], codec::Operation operation, bool ask) {
        // The handlers last for this call alone, while the requests are copied into members, so a
        // test can inspect them afterwards and repeated calls add to the same lists.
        ScopedFileDialogHandler dialogs([this](const FileDialogRequest& request) {
            dialogRequests_.push_back(request);
            if (answers_.empty()) {
                return FileDialogAnswer::Cancel();
            }
            FileDialogAnswer answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
        ScopedMessageBoxHandler boxes([this](const MessageBoxRequest& request) {
            boxes_.push_back(request);
            return boxAnswer_;
        });
        return MakeOutFile(nullptr, name, operation, ask);
    }

    // Writes through the handle and closes it, so the file's content shows
    // that this is the file that was created.
    void WriteAndClose(int handle, const char* text) {
        // A fatal assertion leaves just this helper, so after a bad handle the calling test still
        // runs on to its own checks.
        ASSERT_GE(handle, 0);
        EXPECT_EQ(KVPUTS(static_cast<int16_t>(handle), text), static_cast<int16_t>(strlen(text)));
        EXPECT_EQ(CloseOutFile(handle), 0);
    }

    // Entering the directory makes it the current one, so a bare name such as console.uue resolves
    // inside it.
    ScratchDirectory dir_{ScratchDirectory::Enter::Yes};
    std::deque<FileDialogAnswer> answers_;
    std::vector<FileDialogRequest> dialogRequests_;
    std::vector<MessageBoxRequest> boxes_;
    int boxAnswer_ = IDYES;
};

TEST_F(OutFile, EncodeSaveDialogHasItsFiltersTitleAndOption) {
    char name[PATH_TEXT_SIZE];
    SetText(name, "PROG.UUE");
    std::string chosen = dir_.File("chosen.uue");
    // The chosen path differs from the proposed PROG.UUE, so the checks below can tell which of
    // the two ended up in the buffer and on disk.
    answers_.push_back(FileDialogAnswer::Choose({chosen}));
    int handle = Make(name, codec::Operation::Encode, true);
    ASSERT_EQ(dialogRequests_.size(), 1u);
    const FileDialogRequest& r = dialogRequests_[0];
    EXPECT_EQ(r.kind, FileDialogKind::Save);
    EXPECT_EQ(r.title, "Encode Output To");
    // The comparison covers order too: filterIndex counts from 1, so the value 1 selects the first
    // pair, which takes in both *.UUE and *.XXE.
    EXPECT_EQ(r.filters, (Filters{{"Encoded Files", "*.UUE;*.XXE"},
                                  {"UU Encoded Files", "*.UUE"},
                                  {"XX Encoded Files", "*.XXE"},
                                  {"MIME Encoded Files", "*.MME"},
                                  {"BINHEX Encoded Files", "*.HQX"}}));
    EXPECT_EQ(r.filterIndex, 1);
    EXPECT_EQ(r.proposedName, "PROG.UUE");
    // The flags are compared whole, so OFN_OVERWRITEPROMPT must be absent: MakeOutFile puts the
    // overwrite question itself, and the dialog would ask a second time.
    EXPECT_EQ(r.flags, static_cast<DWORD>(OFN_HIDEREADONLY));
    EXPECT_STREQ(name, chosen.c_str());
    WriteAndClose(handle, "begin 644 PROG\n");
    EXPECT_EQ(ReadFile(chosen), "begin 644 PROG\n");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(OutFile, DecodeSaveDialogOffersAllFiles) {
    char name[PATH_TEXT_SIZE];
    SetText(name, "picture.gif");
    answers_.push_back(FileDialogAnswer::Choose({dir_.File("picture.gif")}));
    WriteAndClose(Make(name, codec::Operation::Decode, true), "GIF89a");
    ASSERT_EQ(dialogRequests_.size(), 1u);
    EXPECT_EQ(dialogRequests_[0].title, "Decode Output To");
    EXPECT_EQ(dialogRequests_[0].filters, (Filters{{"All Files", "*.*"}}));
    EXPECT_EQ(ReadFile(dir_.File("picture.gif")), "GIF89a");
}

TEST_F(OutFile, WrittenFilesAreNotTranslated) {
    char name[PATH_TEXT_SIZE];
    SetText(name, dir_.File("lines.txt").c_str());
    int handle = Make(name, codec::Operation::Decode, false);
    ASSERT_GE(handle, 0);
    // The text mixes a bare line feed with a carriage return pair. With translation on, one of the
    // two would be changed, so the six characters must come back exactly although the file type is
    // text.
    EXPECT_EQ(KVGETCRLF(static_cast<int16_t>(handle)), 0);
    EXPECT_EQ(KVGETFTYPE(static_cast<int16_t>(handle)), KV_FTYPE_TEXT);
    WriteAndClose(handle, "a\nb\r\nc");
    EXPECT_EQ(ReadFile(dir_.File("lines.txt")), "a\nb\r\nc");
}

TEST_F(OutFile, DefaultNamesSkipTheDialogButStillAskBeforeReplacing) {
    // With ask true this setting alone removes the dialog. The box still appears because out.uue
    // already exists and is not open as an input.
    TheSettings().usedefaultnames = 1;
    std::string path = dir_.File("out.uue");
    WriteFile(path, "old content");
    char name[PATH_TEXT_SIZE];
    SetText(name, path.c_str());
    boxAnswer_ = IDYES;
    int handle = Make(name, codec::Operation::Encode, true);
    EXPECT_TRUE(dialogRequests_.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Overwrite Existing " + path);
    EXPECT_EQ(boxes_[0].caption, "Tressil");
    EXPECT_EQ(boxes_[0].style, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION));
    // Three characters replace eleven: had the old file been opened without truncation, the tail
    // of its content would follow the new text.
    WriteAndClose(handle, "new");
    EXPECT_EQ(ReadFile(path), "new");
}

TEST_F(OutFile, WithoutAskingAnExistingFileIsReplacedSilently) {
    std::string path = dir_.File("out.uue");
    WriteFile(path, "old content that is longer");
    char name[PATH_TEXT_SIZE];
    SetText(name, path.c_str());
    // With ask false and overwriteexisting left at its reset value, neither the dialog nor the box
    // may appear, though the file exists.
    int handle = Make(name, codec::Operation::Encode, false);
    EXPECT_TRUE(dialogRequests_.empty());
    EXPECT_TRUE(boxes_.empty());
    WriteAndClose(handle, "new");
    EXPECT_EQ(ReadFile(path), "new");
}

TEST_F(OutFile, AFileOpenForReadingIsNeverReplaced) {
    // Encoding NAME.uue proposes NAME.uue: the input stays, the output is
    // numbered beside it, whether or not anyone is asked.
    for (bool ask : {false, true}) {
        // Default names keep the dialog out of the pass with ask true, so both passes reach the
        // check for an open file with the same name.
        TheSettings().usedefaultnames = 1;
        std::string path = dir_.File("same.uue");
        WriteFile(path, "the input");
        // The input stays open across the call to Make. That is what sets this case apart from the
        // tests above, where an existing file that is closed gets replaced.
        int16_t input = KVLOPEN(path.c_str(), 0, 0);
        ASSERT_GE(input, 0);
        char name[PATH_TEXT_SIZE];
        SetText(name, path.c_str());
        int handle = Make(name, codec::Operation::Encode, ask);
        // The number goes before the extension, same.uue becoming same-1.uue, and the caller's
        // buffer is rewritten, so the caller learns the real output name.
        EXPECT_EQ(std::string(name), dir_.File("same-1.uue"));
        EXPECT_TRUE(boxes_.empty());
        WriteAndClose(handle, "the output");
        EXPECT_EQ(KVCLOSE(input), 0);
        EXPECT_EQ(ReadFile(path), "the input");
        EXPECT_EQ(ReadFile(dir_.File("same-1.uue")), "the output");
        // Without this removal the second pass would find same-1.uue taken and move on to
        // same-2.uue.
        RemoveFile(dir_.File("same-1.uue").c_str());
    }
}

TEST_F(OutFile, ANumberedNameSkipsFilesThatExist) {
    std::string path = dir_.File("in");
    WriteFile(path, "input");
    // The first candidate is taken by a file that is not open. Although ask is false, which lets a
    // requested name be replaced, a numbered candidate must not be: the search goes from in-1 to
    // in-2. With no extension the number simply ends the name.
    WriteFile(dir_.File("in-1"), "someone else's");
    int16_t input = KVLOPEN(path.c_str(), 0, 0);
    ASSERT_GE(input, 0);
    char name[PATH_TEXT_SIZE];
    SetText(name, path.c_str());
    WriteAndClose(Make(name, codec::Operation::Decode, false), "out");
    EXPECT_EQ(std::string(name), dir_.File("in-2"));
    EXPECT_EQ(KVCLOSE(input), 0);
    EXPECT_EQ(ReadFile(dir_.File("in-1")), "someone else's");
    EXPECT_EQ(ReadFile(path), "input");
}

TEST_F(OutFile, OverwriteSettingReplacesWithoutTheQuestion) {
    // This setting removes the question but not the dialog, so one dialog request and no box are
    // expected, unlike usedefaultnames, which does the reverse.
    TheSettings().overwriteexisting = 1;
    std::string path = dir_.File("out.uue");
    WriteFile(path, "old");
    answers_.push_back(FileDialogAnswer::Choose({path}));
    char name[PATH_TEXT_SIZE] = "out.uue";
    int handle = Make(name, codec::Operation::Encode, true);
    EXPECT_EQ(dialogRequests_.size(), 1u);
    EXPECT_TRUE(boxes_.empty());
    WriteAndClose(handle, "new");
    EXPECT_EQ(ReadFile(path), "new");
}

// The parameter is the button that answers the overwrite question; No and Cancel must have the
// same outcome.
class DeclinedOverwrite : public OutFile, public ::testing::WithParamInterface<int> {};

TEST_P(DeclinedOverwrite, LeavesTheFileAsItWasAndCancels) {
    std::string path = dir_.File("keep.bin");
    // The length is given because the text starts with a NUL and would otherwise be empty.
    // Fourteen characters are written out, and the fifteenth is the literal's own terminator.
    std::string content("\0\1\2 binary \r\n\xff", 15);
    WriteFile(path, content);
    // The inode is kept to compare later: a file deleted and written again with the same bytes
    // would pass the content check but would normally have another inode.
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    // Both ways to the question: after the dialog, and with default names.
    for (int defaultNames = 0; defaultNames <= 1; ++defaultNames) {
        TheSettings().usedefaultnames = static_cast<std::int16_t>(defaultNames);
        // In the second pass no dialog is shown, so this answer stays in the queue unused.
        answers_.push_back(FileDialogAnswer::Choose({path}));
        boxAnswer_ = GetParam();
        char name[PATH_TEXT_SIZE];
        SetText(name, path.c_str());
        EXPECT_EQ(Make(name, codec::Operation::Decode, true), OUTFILE_CANCELLED);
        EXPECT_EQ(ReadFile(path), content);
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
    }
    // The lists are not cleared between passes, so two boxes mean one question on each path.
    EXPECT_EQ(boxes_.size(), 2u);
    // The listing also rules out a leftover temporary file or a numbered neighbour such as
    // keep-1.bin.
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"keep.bin"});
}

INSTANTIATE_TEST_SUITE_P(Answers, DeclinedOverwrite, ::testing::Values(IDNO, IDCANCEL),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == IDNO ? std::string("No") : std::string("Cancel");
                         });

TEST_F(OutFile, CancelledDialogCreatesNothing) {
    char name[PATH_TEXT_SIZE] = "proposed.uue";
    // No answer was queued, so the handler returns Cancel. The proposed name must survive in the
    // buffer.
    EXPECT_EQ(Make(name, codec::Operation::Encode, true), OUTFILE_CANCELLED);
    EXPECT_EQ(dialogRequests_.size(), 1u);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_STREQ(name, "proposed.uue");
    EXPECT_TRUE(dir_.Entries().empty());
}

TEST_F(OutFile, InvalidNameIsToldAndTheDialogComesBackWithAllFiles) {
    char name[PATH_TEXT_SIZE] = "proposed.uue";
    // The escape ends at the n, which is no hex digit, so exactly one control character sits
    // between bad and name.
    const std::string typed = "bad\x01name.uue";
    answers_.push_back(FileDialogAnswer::InvalidName(typed));
    answers_.push_back(FileDialogAnswer::Choose({dir_.File("good.uue")}));
    int handle = Make(name, codec::Operation::Encode, true);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Invalid file name: " + typed);
    EXPECT_EQ(boxes_[0].style, static_cast<UINT>(MB_ICONEXCLAMATION));
    ASSERT_EQ(dialogRequests_.size(), 2u);
    EXPECT_EQ(dialogRequests_[0].proposedName, "proposed.uue");
    // After a refused name the dialog proposes the pattern *.* in place of the original name,
    // while the title still follows the operation.
    EXPECT_EQ(dialogRequests_[1].proposedName, "*.*");
    EXPECT_EQ(dialogRequests_[1].title, "Encode Output To");
    WriteAndClose(handle, "x");
    EXPECT_STREQ(name, dir_.File("good.uue").c_str());
}

TEST_F(OutFile, RepeatedInvalidNamesAskEachTime) {
    char name[PATH_TEXT_SIZE] = "p.uue";
    answers_.push_back(FileDialogAnswer::InvalidName("one\x02"));
    answers_.push_back(FileDialogAnswer::InvalidName("two\x03"));
    // Then the dialog is cancelled (no answers left).
    EXPECT_EQ(Make(name, codec::Operation::Encode, true), OUTFILE_CANCELLED);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "Invalid file name: two\x03");
    // Two refused names and the final cancel make three requests, but the cancel itself brings up
    // no box.
    EXPECT_EQ(dialogRequests_.size(), 3u);
}

TEST_F(OutFile, PatternRefusedAsANameEndsTheQuestions) {
    // Nobody typed over the pattern and it is refused again: asking once more
    // could never end, so the output is given up.
    char name[PATH_TEXT_SIZE] = "p.uue";
    answers_.push_back(FileDialogAnswer::InvalidName("bad\x01"));
    // Five refusals are queued but one is used: the bad name takes request one, the pattern
    // request two, and then the call stops. The spare answers show that it stopped by itself and
    // not because the queue ran dry into Cancel.
    for (int i = 0; i < 5; ++i) {
        answers_.push_back(FileDialogAnswer::InvalidName("*.*"));
    }
    EXPECT_EQ(Make(name, codec::Operation::Encode, true), OUTFILE_CANCELLED);
    EXPECT_EQ(dialogRequests_.size(), 2u);
    EXPECT_EQ(boxes_.size(), 2u);
}

TEST_F(OutFile, OtherDialogErrorsAreReportedAndCancel) {
    // A chosen name longer than the 129-byte buffer: the dialog fails with
    // FNERR_BUFFERTOOSMALL.
    char name[PATH_TEXT_SIZE] = "p.uue";
    // The path is at least 200 characters long, so it cannot fit the name buffer. The error must
    // leave p.uue in place rather than a shortened path.
    answers_.push_back(FileDialogAnswer::Choose({dir_.File(std::string(200, 'L'))}));
    EXPECT_EQ(Make(name, codec::Operation::Encode, true), OUTFILE_CANCELLED);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "MakeOutFile(): Common Dialog Error " + std::to_string(FNERR_BUFFERTOOSMALL) + "!");
    EXPECT_EQ(boxes_[0].style, static_cast<UINT>(MB_ICONHAND));
    EXPECT_STREQ(name, "p.uue");
    EXPECT_TRUE(dir_.Entries().empty());
}

TEST_F(OutFile, FileThatCannotBeCreatedIsToldAndFails) {
    // The parent directories do not exist, so creation fails. Even with ask false the failure is
    // shown in a box, and the result differs from a cancel.
    std::string path = dir_.File("no/such/dir/out.uue");
    char name[PATH_TEXT_SIZE];
    SetText(name, path.c_str());
    EXPECT_EQ(Make(name, codec::Operation::Encode, false), OUTFILE_FAILED);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Can't Write to " + path + ".");
    EXPECT_EQ(boxes_[0].style, static_cast<UINT>(MB_ICONHAND));
    EXPECT_EQ(boxes_[0].caption, "Tressil");
}

TEST_F(OutFile, ConsoleTakesTheProposedName) {
    // No file dialog handler: the layer's console behaviour answers.
    char name[PATH_TEXT_SIZE] = "console.uue";
    // Calls MakeOutFile directly, because Make would install the handlers this test has to do
    // without.
    int handle = MakeOutFile(nullptr, name, codec::Operation::Encode, true);
    WriteAndClose(handle, "c");
    EXPECT_EQ(ReadFile(dir_.File("console.uue")), "c");
}

}  // namespace
