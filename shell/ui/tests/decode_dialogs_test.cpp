// The decode dialogs and the checksum details dialog, driven through the
// platform's automation as a person would: their texts, the answers of their
// buttons, Enter and Escape, and help that leaves them open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/file_formats.h"
#include "decode_context.h"
#include "decoder/decoder.h"
#include "jobcore/jobstate.h"
#include "jobcore/program.h"
#include "jobcore/settings.h"
#include "platform/automation.h"
#include "platform/gdi.h"
#include "platform/help.h"
#include "platform/user.h"
#include "shellui/checksum_dialog.h"
#include "shellui/decode_dialogs.h"

namespace shellui {
namespace {

namespace automation = platform::automation;
using decoder::DecodeContext;
using decoder::ListChecksumErrors;
using decoder::TheDecodeContext;

// Every test starts from the job state, part table and settings of a new run.
class DecoderTest : public ::testing::Test {
  protected:
    // The job state, settings and part table are shared by the whole test program, and gtest
    // builds a new fixture for each test. Resetting them here keeps what one test writes, such as
    // a part count of 3, from reaching the next.
    DecoderTest() {
        ResetJobState();
        ResetSettings();
        ClearPartTable();
    }
};

std::string Text(HWND dialog, int id) {
    // Starting from an empty string gives a defined result even if nothing is copied in. Text
    // beyond 1023 characters is cut to fit.
    char text[1024] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

std::string Caption(HWND dialog) {
    char text[256] = "";
    GetWindowText(dialog, text, sizeof text);
    return text;
}

class DialogsTest : public DecoderTest {
  protected:
    // The base constructor has already done its resets, so this path stays in force for the test
    // body. Run expects the help file in the same directory as the program. The record of help
    // calls is cleared because the tests count exactly one.
    DialogsTest() {
        SetProgramPaths("/opt/tressil/tressil");
        automation::ClearHelpCalls();
    }
    // Runs `show` with a handler that first asks for help (which must leave
    // the dialog open), then does `act`; answers show's result.
    template <typename Show, typename Act>
    int Run(Show show, Act act, const char* helpKey = nullptr) {
        // The handler has to be in place before show() is called, since show() returns only once
        // the dialog has been answered, and the answer comes from inside the handler.
        automation::ScopedDialogHandler handler([&](HWND dialog) {
            dialog_ = dialog;
            // The caption is read while the window exists; after show() returns it is too late.
            caption_ = Caption(dialog);
            if (helpKey != nullptr) {
                EXPECT_TRUE(automation::ClickButton(dialog, IDC_DECODE_HELP));
                // Messages the click left queued are handled first, so that a close they might
                // cause would be seen by the visibility check.
                automation::ProcessPending();
                EXPECT_TRUE(IsWindowVisible(dialog)) << "help closed the dialog";
            }
            act(dialog);
        });
        const int result = show();
        if (helpKey != nullptr) {
            const auto calls = automation::HelpCalls();
            // EXPECT is used because gtest's ASSERT macros need a function returning void and Run
            // returns int. The failure therefore doesn't stop here, and the test for an empty list
            // guards the indexing below.
            EXPECT_EQ(calls.size(), 1u);
            if (!calls.empty()) {
                EXPECT_EQ(calls[0].command, HELP_KEY);
                EXPECT_EQ(calls[0].key, helpKey);
                EXPECT_EQ(calls[0].helpFile, "/opt/tressil/TRESSIL.HLP");
            }
        }
        return result;
    }
    HWND dialog_ = nullptr;
    // Stays empty if no dialog came up, so a caption check fails in that case too.
    std::string caption_;
};

// One way of answering a dialog and the result it must give. The name becomes part of the gtest
// test name, so within a suite it must be unique and made of letters, digits or underscores.
struct Press {
    const char* name;
    int button;  // 0: Enter, -1: Escape
    int answer;
};

// WithParamInterface adds only GetParam(). TestWithParam would bring in a second ::testing::Test
// base beside the one DialogsTest already has.
class DecodeErrorDialog : public DialogsTest, public ::testing::WithParamInterface<Press> {};

TEST_P(DecodeErrorDialog, Answers) {
    std::string shown;
    const int answer =
        Run([] { return ShowDecodeErrorDialog(nullptr, "Input File: x\r\nLine 3: bad"); },
            [&](HWND dialog) {
                shown = Text(dialog, IDC_LINE_PROBLEM);
                if (GetParam().button > 0) {
                    automation::ClickButton(dialog, GetParam().button);
                } else {
                    automation::PressKey(dialog, GetParam().button == 0 ? VK_RETURN : VK_ESCAPE);
                }
            },
            "invalid data");
    EXPECT_EQ(answer, GetParam().answer);
    EXPECT_EQ(shown, "Input File: x\r\nLine 3: bad");
    EXPECT_EQ(caption_, "Decode Error");
}

// Enter shares 602 with Skip and Escape shares 200 with Abort, which pins down the default button
// and the cancelling one.
INSTANTIATE_TEST_SUITE_P(
    Buttons, DecodeErrorDialog,
    ::testing::Values(Press{"Skip", IDC_SKIPLINE, 602}, Press{"DecodeThis", IDC_DECODELINE, 603},
                      Press{"DecodeAll", IDC_DECODEALLLINES, 604},
                      Press{"SkipAll", IDC_SKIPALLLINES, 605}, Press{"Abort", IDC_ABORTDECODE, 200},
                      Press{"Enter", 0, 602}, Press{"Escape", -1, 200}),
    [](const ::testing::TestParamInfo<Press>& info) { return info.param.name; });

// The problem text is split at its blank line: what precedes it goes to the problem field, without
// the trailing line breaks, and what follows goes to the line field. The sample line holds quotes,
// a backquote and a backslash, which must come through unchanged.
TEST_F(DialogsTest, TheOffendingLineStandsInAFieldOfAFixedPitchFont) {
    const std::string problem =
        "Input File: x.uue\r\nLine 700: Invalid UU Encoded Data!\r\nInvalid encoded data byte "
        "(0x7e).\r\nOffending Line Follows:\r\n\r\nM''\"~`\\";
    std::string head;
    std::string line;
    LRESULT font = 0;
    bool lineShown = false;
    Run([&] { return ShowDecodeErrorDialog(nullptr, problem.c_str()); },
        [&](HWND dialog) {
            head = Text(dialog, IDC_LINE_PROBLEM);
            line = Text(dialog, IDC_OFFENDING_LINE);
            HWND field = GetDlgItem(dialog, IDC_OFFENDING_LINE);
            // The font and the visibility are asked for before Enter, as the field goes away with
            // the dialog.
            font = SendMessage(field, WM_GETFONT, 0, 0);
            lineShown = IsWindowVisible(field) != FALSE;
            automation::PressKey(dialog, VK_RETURN);
        });
    EXPECT_EQ(head,
              "Input File: x.uue\r\nLine 700: Invalid UU Encoded Data!\r\nInvalid encoded data "
              "byte (0x7e).\r\nOffending Line Follows:");
    EXPECT_EQ(line, "M''\"~`\\");
    EXPECT_EQ(font, reinterpret_cast<LRESULT>(GetStockObject(ANSI_FIXED_FONT)));
    EXPECT_TRUE(lineShown);
}

TEST_F(DialogsTest, AProblemWithoutALineShowsNoLineField) {
    // Starts as the opposite of the expected value, so the test fails if the handler never runs.
    bool lineShown = true;
    Run([] { return ShowDecodeErrorDialog(nullptr, "Input File: x\r\nLine 3: bad"); },
        [&](HWND dialog) {
            lineShown = IsWindowVisible(GetDlgItem(dialog, IDC_OFFENDING_LINE)) != FALSE;
            automation::PressKey(dialog, VK_RETURN);
        });
    EXPECT_FALSE(lineShown);
}

TEST_F(DialogsTest, DecodeErrorWithoutTextAnswersFalse) {
    // The dialog procedure is called directly with a zero lParam, so it gets no problem text and
    // no window is opened.
    EXPECT_EQ(ASKABOUTLINEDLG(nullptr, WM_INITDIALOG, 0, 0), FALSE);
}

class RetryDialog : public DialogsTest, public ::testing::WithParamInterface<Press> {};

TEST_P(RetryDialog, Answers) {
    std::string reason;
    std::vector<std::string> rows;
    const int answer = Run(
        [] { return ShowRetryDecodingDialog(nullptr, "Unable to Determine File Format for x."); },
        [&](HWND dialog) {
            reason = Text(dialog, IDC_RETRY_REASON);
            HWND list = GetDlgItem(dialog, IDC_RETRY_FORMATS);
            const int count = static_cast<int>(SendMessage(list, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                // CB_GETLBTEXT takes no buffer size, so this array must hold the longest format
                // name and its terminator.
                char row[64] = "";
                SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(row));
                rows.push_back(row);
            }
            if (GetParam().button == IDOK) {
                // Choose SimTel in the list, then Retry Decode.
                for (int i = 0; i < count; ++i) {
                    // The row is found by its text because a row's position need not equal its
                    // format number: the list has fewer rows than there are formats.
                    if (rows[static_cast<size_t>(i)] == "SimTel") {
                        SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
                    }
                }
            }
            if (GetParam().button > 0) {
                automation::ClickButton(dialog, GetParam().button);
            } else {
                automation::PressKey(dialog, GetParam().button == 0 ? VK_RETURN : VK_ESCAPE);
            }
        },
        "unknown multipart");
    EXPECT_EQ(answer, GetParam().answer);
    EXPECT_EQ(reason, "Unable to Determine File Format for x.");
    EXPECT_EQ(caption_, "Retry Decoding");
    // Stops the test here if the list was empty, since front() and back() need at least one row.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "Single File");
    EXPECT_EQ(rows.back(), codec::FormatName(codec::FORMAT_COUNT - 1));
    // Three format numbers have no row. If FORMAT_COUNT were 10, there would be 7 rows, the last
    // named for format 9.
    EXPECT_EQ(rows.size(), static_cast<size_t>(codec::FORMAT_COUNT - 3));
}

// Retry Decode answers with the number of the chosen format, while the other buttons give fixed
// values. Enter answers 0 like Abort, so pressing it does not start a retry.
INSTANTIATE_TEST_SUITE_P(Buttons, RetryDialog,
                         ::testing::Values(Press{"RetryDecode", IDOK, codec::FORMAT_SIMTEL},
                                           Press{"TryAll", IDC_TRYALLFORMATS, 1},
                                           Press{"Abort", IDCANCEL, 0}, Press{"Enter", 0, 0},
                                           Press{"Escape", -1, 0}),
                         [](const ::testing::TestParamInfo<Press>& info) {
                             return info.param.name;
                         });

class WhichCodeDialog : public DialogsTest, public ::testing::WithParamInterface<Press> {};

TEST_P(WhichCodeDialog, Answers) {
    SetText(TheJob().inputPath, "PICTURE.GIF");
    std::string question;
    const int answer =
        Run([] { return ShowEncodeOrDecodeDialog(nullptr, TheJob().inputPath); },
            [&](HWND dialog) {
                question = Text(dialog, IDC_WHICHCODE_QUESTION);
                if (GetParam().button > 0) {
                    automation::ClickButton(dialog, GetParam().button);
                } else {
                    automation::PressKey(dialog, GetParam().button == 0 ? VK_RETURN : VK_ESCAPE);
                }
            },
            "ask encode");
    EXPECT_EQ(answer, GetParam().answer);
    EXPECT_EQ(caption_, "Encode or Decode?");
    EXPECT_EQ(question,
              "PICTURE.GIF apparently cannot be decoded.\r\nYou may instead encode the file "
              "(choose Encode),\r\ncontinue trying to decode the file (choose Decode),\r\nor "
              "cancel the operation on this file (choose Cancel).");
}

// Enter gives 7, the same as Encode, so Encode is the default choice.
INSTANTIATE_TEST_SUITE_P(Buttons, WhichCodeDialog,
                         ::testing::Values(Press{"Encode", IDC_CHOOSEENCODE, 7},
                                           Press{"Decode", IDC_CHOOSEDECODE, 6},
                                           Press{"Cancel", IDCANCEL, 2}, Press{"Enter", 0, 7}),
                         [](const ::testing::TestParamInfo<Press>& info) {
                             return info.param.name;
                         });

// Sets up three differences and one agreeing pair, then checks the rows, the help button and the
// count. It installs its own handler because this dialog's help button has a different id from the
// one Run clicks.
TEST_F(DialogsTest, ChecksumDetailsListEveryDifference) {
    SetText(TheJob().inputPath, "POSTING.UUE");
    // Only the last component, X.ZIP, appears in the rows.
    SetText(TheJob().outputPath, "/tmp/out/X.ZIP");
    DecodeContext& c = TheDecodeContext();
    c.fileSizeExpected = 1000;
    c.fileSizeActual = 990;
    c.fileSumExpected = 12345;
    c.fileSumActual = 12;
    // Part 1 keeps its reset values and must produce no row.
    TheJob().partCount = 3;
    PartAt(2).expectedSum = 500;
    PartAt(2).actualSum = 501;
    PartAt(3).expectedSize = 70;
    PartAt(3).actualSize = 70;  // agrees: not listed
    std::vector<std::string> lines;
    std::string input;
    automation::ScopedDialogHandler handler([&](HWND dialog) {
        caption_ = Caption(dialog);
        input = Text(dialog, IDC_CHECKSUM_INPUT);
        HWND list = GetDlgItem(dialog, IDC_CHECKSUM_LIST);
        const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // LB_GETTEXT takes no buffer size either, so the array must be longer than any row.
            char line[256] = "";
            SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
            lines.push_back(line);
        }
        automation::ClickButton(dialog, 525);
        automation::ProcessPending();
        EXPECT_TRUE(IsWindowVisible(dialog));
        automation::PressKey(dialog, VK_RETURN);
    });
    EXPECT_EQ(DialogBox(ChecksumDialogTemplate(), nullptr, CHECKSUMDLG), 1);
    EXPECT_EQ(caption_, "TRESSIL Checksum Error Details");
    EXPECT_EQ(input, "POSTING.UUE");
    // Comparing whole vectors also checks the order, file rows before part rows, and that nothing
    // extra is listed. Checksums are padded to five places, so 12 is preceded by three more spaces
    // than 12345, while sizes are not padded.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Output File X.ZIP Size:\tExpected 1000\tCalculated 990",
                         "Output File X.ZIP Checksum:\tExpected 12345\tCalculated    12",
                         "Part 2 Checksum:\tExpected   500\tCalculated   501"}));
    // Passing nullptr still yields the number of differences: two for the output file and one for
    // part 2.
    EXPECT_EQ(ListChecksumErrors(nullptr), 3);
    const auto calls = automation::HelpCalls();
    // ASSERT ends the test before calls[0] is read from an empty list.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].key, "invalid checksum");
}

}  // namespace
}  // namespace shellui
