// The job seam: the quiet table that answers when no person is there, the
// tables that tests and the shell put in force, and what the services make
// of them.
#include "jobcore/seam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobcore/jobstate.h"
#include "jobcore/questions.h"
#include "jobcore/services.h"
#include "seam_recorder.h"

namespace {

using jobtest::Question;
using jobtest::SeamRecorder;

TEST(QuietSeam, PrintsMessagesAndTakesEveryDefault) {
    // The quiet table is in force until this object goes at the end of the test.
    ScopedJobSeam quiet(QuietJobSeam());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessage(nullptr, MB_ICONHAND, "Can't Write to %s.", "x.uue"), IDOK);
    // Yes is the first button and so the default. The carriage return of the argument is dropped
    // on the way to stderr, where "a\r\nb" is printed as "a\nb".
    EXPECT_EQ(
        ShowMessage(nullptr, MB_YESNOCANCEL | MB_ICONQUESTION, "Overwrite Existing %s", "a\r\nb"),
        IDYES);
    // MB_DEFBUTTON2 makes the second button the default, which is No here.
    EXPECT_EQ(ShowMessage(nullptr, MB_YESNO | MB_DEFBUTTON2, "Sure?"), IDNO);
    // OK and Cancel are only two buttons, so a third default names none and the answer falls back
    // to the first, OK.
    EXPECT_EQ(ShowMessage(nullptr, MB_OKCANCEL | MB_DEFBUTTON3, "Past the buttons"), IDOK);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed,
              "Tressil: Can't Write to x.uue.\nTressil: Overwrite Existing a\nb\n"
              "Tressil: Sure?\nTressil: Past the buttons\n");
    EXPECT_EQ(AskAboutLine(nullptr, "bad line"), IDC_SKIPLINE);
    EXPECT_EQ(AskRetryFormat(nullptr, "no header"), RETRY_ABORT);
    EXPECT_EQ(AskEncodeOrDecode(nullptr), WHICHCODE_ENCODE);
    EXPECT_EQ(ReportProgress(50), 0);
    EXPECT_EQ(ProcessPendingMessages(4), 4);
    char name[PATH_TEXT_SIZE] = "kept.uue";
    // No service is in between here. The proposed name counts as chosen and stays in the buffer as
    // it was.
    EXPECT_EQ(TheJobSeam().askOutputName(nullptr, name, codec::Operation::Encode),
              NameChoice::Chosen);
    EXPECT_STREQ(name, "kept.uue");
}

TEST(ScopedSeam, PutsTheTableBeforeItBack) {
    {
        // Each recorder puts its own table in force while it lives, so the scopes must end in the
        // reverse order of their start.
        SeamRecorder outer;
        {
            SeamRecorder inner;
            ShowMessage(nullptr, MB_OK, "to the inner one");
            EXPECT_EQ(inner.MessageTexts(), std::vector<std::string>{"to the inner one"});
        }
        ShowMessage(nullptr, MB_OK, "to the outer one");
        EXPECT_EQ(outer.MessageTexts(), std::vector<std::string>{"to the outer one"});
    }
    // With both recorders gone the quiet table answers again, told by its function pointer.
    EXPECT_EQ(TheJobSeam().showMessage, QuietJobSeam().showMessage);
}

TEST(Services, PassWhatTheyComposeThroughTheSeam) {
    SeamRecorder seam;
    seam.answerMessage = [](const jobtest::SeamMessage&) { return IDNO; };
    seam.answerQuestion = [](const jobtest::SeamQuestion& question) {
        // The 7 has to come back unchanged from AskRetryFormat below, which shows that the service
        // passes the answer on.
        return question.kind == Question::RetryFormat ? 7 : IDC_DECODEALLLINES;
    };
    seam.progressAnswer = 1;
    EXPECT_EQ(ShowMessage(nullptr, MB_YESNO, "Part %d of %d", 2, 5), IDNO);
    // SetStatusText is not given the format. It takes it from the job, so this must be set first
    // to get "Type SimTel".
    TheJob().fileFormat = codec::FORMAT_SIMTEL;
    // The folders are cut from both paths: "/d/in.zip" is shown as "in.zip".
    SetStatusText(codec::Operation::Encode, codec::CodeMethod::UU, "/d/in.zip", "/d/IN2.uue", 2, 5);
    EXPECT_EQ(ReportProgress(42), 1);
    // AskEncodeOrDecode is given no text; its question carries this path of the job.
    SetText(TheJob().inputPath, "posting.txt");
    EXPECT_EQ(AskAboutLine(nullptr, "Line 3"), IDC_DECODEALLLINES);
    EXPECT_EQ(AskRetryFormat(nullptr, "Cannot Find"), 7);
    AskEncodeOrDecode(nullptr);
    ShowCancelButton();
    // The job is shared by all tests, so it is reset before the first ASSERT, which could leave
    // the test early. The recorder still holds its texts afterwards.
    ResetJobState();

    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.messages[0].text, "Part 2 of 5");
    EXPECT_EQ(seam.messages[0].style, MB_YESNO);
    EXPECT_EQ(seam.statuses, std::vector<std::string>{
                                 "UU Encode - Type SimTel - Part 2 of 5\r\nin.zip --> IN2.uue"});
    EXPECT_EQ(seam.progress, std::vector<int>{42});
    EXPECT_EQ(seam.QuestionTexts(Question::AboutLine), std::vector<std::string>{"Line 3"});
    EXPECT_EQ(seam.QuestionTexts(Question::RetryFormat), std::vector<std::string>{"Cannot Find"});
    EXPECT_EQ(seam.QuestionTexts(Question::EncodeOrDecode),
              std::vector<std::string>{"posting.txt"});
    EXPECT_EQ(seam.cancelButtonShown, 1);
}

// Cursors that can be told apart: the hourglass is one, the cursor shown
// before it another.
HCURSOR shown = nullptr;
HCURSOR Hourglass() {
    // The cursor from before is handed back, as the services need it for the later restore.
    HCURSOR before = shown;
    shown = reinterpret_cast<HCURSOR>(uintptr_t{0x600D});
    return before;
}
void Restore(HCURSOR cursor) {
    shown = cursor;
}

TEST(WaitCursor, KeepsTheCursorFromBeforeTheFirstHourglass) {
    JobSeam seam = QuietJobSeam();
    seam.showWaitCursor = Hourglass;
    seam.restoreCursor = Restore;
    ScopedJobSeam scoped(seam);
    HCURSOR arrow = reinterpret_cast<HCURSOR>(uintptr_t{0xA440});
    shown = arrow;
    BeginWaitCursor();
    // This second call must not take the hourglass for the cursor to go back to. One End is then
    // enough for both calls.
    BeginWaitCursor();
    EXPECT_NE(shown, arrow);
    EndWaitCursor();
    EXPECT_EQ(shown, arrow);
    // Forgotten after use: a second End changes nothing.
    HCURSOR cross = reinterpret_cast<HCURSOR>(uintptr_t{0xC055});
    shown = cross;
    EndWaitCursor();
    EXPECT_EQ(shown, cross);
}

}  // namespace
