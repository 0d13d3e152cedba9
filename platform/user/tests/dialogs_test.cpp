// Dialogs from templates: the dialog manager's keys, mnemonics, the
// initialisation parameter, controls read and set by id, and the console's
// answers.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/user.h"
#include "support.h"

namespace {

using platform::automation::ClickButton;
using platform::automation::PressKey;
using platform::automation::ScopedDialogHandler;

// None of these ids equals IDOK (1) or IDCANCEL (2), so a recorded command shows whether a button
// was pressed or the dialog manager made the command on its own.
constexpr int ID_TEXT = 601;
constexpr int ID_SKIP = 602;
constexpr int ID_OTHER = 603;
constexpr int ID_ABORT = 200;

constexpr DWORD PUSH = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD DEFPUSH = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;

// The ampersands make S, L and A the mnemonics. Skip has the default style, and its id is what a
// plain Enter ends with; the static control has no tab stop, so it takes no keyboard focus.
const DialogControl kAskControls[] = {
    {"static", "", ID_TEXT, WS_CHILD | WS_VISIBLE | SS_CENTER, 6, 6, 294, 58},
    {"button", "&Skip This Line", ID_SKIP, DEFPUSH, 6, 70, 90, 14},
    {"button", "Take This &Line", ID_OTHER, PUSH, 100, 70, 90, 14},
    {"button", "&Abort", ID_ABORT, PUSH, 200, 70, 60, 14},
};
const DialogTemplate kAsk{"Question",
                          WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                          0,
                          0,
                          306,
                          100,
                          "MS Sans Serif",
                          8,
                          kAskControls};

// Answers as a dialog of the program does: OK and its own default mean the
// same, Cancel and Abort too.
struct AskState {
    // The procedure gets no context pointer, so what it sees goes through this global record,
    // which SetUp resets before each test.
    std::string textAtInit;
    LPARAM param = 0;
    // The whole wParam is kept: the control id in the low word, the notification code in the high
    // word.
    std::vector<WPARAM> commands;
};
AskState gAsk;

// Two commands share each of the answers ID_SKIP and ID_ABORT, so the dialog's result cannot tell
// IDOK from the Skip button or IDCANCEL from Abort. Tests that care look at the recorded commands
// instead.
INT_PTR AskProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            gAsk.param = lParam;
            // The parameter is either zero or the address of a text. Zero must not be used as a
            // string; the static control then keeps its empty text from the template.
            if (lParam != 0) {
                SetDlgItemText(dialog, ID_TEXT, reinterpret_cast<const char*>(lParam));
            }
            // TRUE leaves the initial focus to the dialog manager; FALSE would say that the
            // procedure had set it.
            return TRUE;
        case WM_COMMAND:
            // Recorded before the notification code is looked at, so commands that the procedure
            // then ignores are in the list too.
            gAsk.commands.push_back(wParam);
            if (HIWORD(wParam) != BN_CLICKED) {
                return FALSE;
            }
            switch (LOWORD(wParam)) {
                case IDOK:
                case ID_SKIP:
                    EndDialog(dialog, ID_SKIP);
                    return TRUE;
                case IDCANCEL:
                case ID_ABORT:
                    EndDialog(dialog, ID_ABORT);
                    return TRUE;
                case ID_OTHER:
                    EndDialog(dialog, ID_OTHER);
                    return TRUE;
                default:
                    return FALSE;
            }
        default:
            return FALSE;
    }
}

// Gives each test a fresh record and an owner window for its dialogs. The owner is a recording
// window, so messages that reach it can be read back from the log, as the help tests do.
class Dialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        gAsk = AskState{};
        owner_ = usertest::MakeRecordingWindow();
    }
    void TearDown() override { DestroyWindow(owner_); }

    // DialogBoxParam blocks until the dialog ends, so whatever a test does to the dialog has to be
    // handed over beforehand as a handler. The act must end the dialog, directly or by pressing
    // something that AskProc answers. The text is passed as an address and outlives the blocking
    // call.
    INT_PTR Ask(std::function<void(HWND)> act, const char* text = "Line 7: Invalid data") {
        // Registered before the dialog opens and removed on return, so a later dialog in the same
        // test does not meet this handler.
        ScopedDialogHandler handler(std::move(act));
        return DialogBoxParam(kAsk, owner_, AskProc, reinterpret_cast<LPARAM>(text));
    }

    HWND owner_ = nullptr;
};

struct KeyCase {
    // Becomes the suffix of the test's name, so it must be unique in the list and made of letters
    // and digits.
    const char* name;
    UINT vk;
    UINT modifiers;
    // The value given to EndDialog, which may differ from the id in the command: Escape records
    // IDCANCEL (2) but ends with ID_ABORT (200).
    INT_PTR expected;
    WPARAM command;  // the WM_COMMAND the key made
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase; without it a failing case would be printed as raw bytes.
void PrintTo(const KeyCase& key, std::ostream* out) {
    *out << key.name;
}

class DialogKeys : public Dialogs, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DialogKeys, KeyAnswersAsTheDialogManagerSays) {
    const KeyCase& key = GetParam();
    INT_PTR result =
        Ask([&](HWND dialog) { EXPECT_TRUE(PressKey(dialog, key.vk, key.modifiers)); });
    EXPECT_EQ(result, key.expected);
    // An assertion that stops the test, because front() on an empty vector is undefined.
    ASSERT_FALSE(gAsk.commands.empty());
    // The first command tells apart the paths that share a result. BN_CLICKED is 0, so for Enter
    // the value is simply 602, where IDOK would have given 1.
    EXPECT_EQ(gAsk.commands.front(), key.command);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeys,
    ::testing::Values(
        // Enter presses the default push button (not IDOK) while no other
        // push button has the focus.
        KeyCase{"EnterPressesTheDefaultButton", VK_RETURN, 0, ID_SKIP,
                MAKEWPARAM(ID_SKIP, BN_CLICKED)},
        KeyCase{"EscapeSendsCancel", VK_ESCAPE, 0, ID_ABORT, MAKEWPARAM(IDCANCEL, BN_CLICKED)},
        KeyCase{"AltMnemonicClicksItsButton", 'L', FALT, ID_OTHER,
                MAKEWPARAM(ID_OTHER, BN_CLICKED)},
        KeyCase{"AltMnemonicOfAnotherButton", 'A', FALT, ID_ABORT,
                MAKEWPARAM(ID_ABORT, BN_CLICKED)}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(Dialogs, InitDialogGetsTheParameterAndControlsAreReadById) {
    // Copied out of the handler because the control is gone once the dialog has ended.
    std::string shown;
    INT_PTR result = Ask([&](HWND dialog) {
        char text[128];
        GetDlgItemText(dialog, ID_TEXT, text, sizeof text);
        shown = text;
        EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog, ID_SKIP)), ID_SKIP);
        EXPECT_EQ(GetParent(GetDlgItem(dialog, ID_SKIP)), dialog);
        EXPECT_EQ(platform::automation::FindChild(dialog, ID_ABORT), GetDlgItem(dialog, ID_ABORT));
        // This click also ends the dialog; without it the handler would return with the dialog
        // still open.
        EXPECT_TRUE(ClickButton(dialog, ID_ABORT));
    });
    EXPECT_EQ(result, ID_ABORT);
    EXPECT_EQ(shown, "Line 7: Invalid data");
    EXPECT_NE(gAsk.param, 0);
}

TEST_F(Dialogs, EnterPressesThePushButtonThatHasTheFocus) {
    INT_PTR result = Ask([](HWND dialog) {
        // Moves the focus off the default button first, so the answer 603 cannot be the default's
        // 602.
        SetFocus(GetDlgItem(dialog, ID_OTHER));
        PressKey(dialog, VK_RETURN);
    });
    EXPECT_EQ(result, ID_OTHER);
}

TEST_F(Dialogs, ADisabledButtonCannotBeClicked) {
    INT_PTR result = Ask([](HWND dialog) {
        EnableWindow(GetDlgItem(dialog, ID_OTHER), FALSE);
        EXPECT_FALSE(ClickButton(dialog, ID_OTHER));
        // Checked inside the handler, since the click on Skip below adds a command of its own.
        EXPECT_TRUE(gAsk.commands.empty());
        EXPECT_TRUE(ClickButton(dialog, ID_SKIP));
    });
    EXPECT_EQ(result, ID_SKIP);
}

// The frame's close request comes to the procedure as a command with IDCANCEL, so closing and
// Escape end with the same answer. Exactly one command is expected.
TEST_F(Dialogs, ClosingTheFrameSendsCancel) {
    INT_PTR result = Ask([](HWND dialog) { SendMessage(dialog, WM_CLOSE, 0, 0); });
    EXPECT_EQ(result, ID_ABORT);
    ASSERT_EQ(gAsk.commands.size(), 1u);
    EXPECT_EQ(LOWORD(gAsk.commands[0]), IDCANCEL);
}

TEST_F(Dialogs, WithoutADefaultButtonEnterSendsOk) {
    static const DialogControl controls[] = {
        {"button", "Go", ID_OTHER, PUSH, 10, 10, 40, 14},
    };
    static const DialogTemplate plain{"Plain", WS_POPUP | WS_CAPTION, 0, 0, 100, 40, nullptr, 0,
                                      controls};
    ScopedDialogHandler handler([](HWND dialog) {
        // The focus is on the only push button, so Enter presses it; with the
        // focus taken away, Enter is IDOK.
        SetFocus(nullptr);
        // Clears the default id, so that Enter has no button to fall back on.
        SendMessage(dialog, DM_SETDEFID, 0, 0);
        SetFocus(dialog);
        PressKey(dialog, VK_RETURN);
    });
    INT_PTR result = DialogBoxParam(plain, owner_, AskProc, 0);
    // This template has no control with ID_SKIP, so 602 can come only from the IDOK case of
    // AskProc.
    EXPECT_EQ(result, ID_SKIP) << "IDOK, which the procedure answers like its default";
}

// No handler is registered here, so nothing in the test presses a button. The answer has to come
// from console mode itself, which picks the template's default button.
TEST_F(Dialogs, InConsoleModeWithoutAHandlerTheDefaultButtonAnswers) {
    ASSERT_TRUE(IsConsoleMode());
    INT_PTR result = DialogBoxParam(kAsk, owner_, AskProc, 0);
    EXPECT_EQ(result, ID_SKIP);
}

// Never calls EndDialog and leaves commands unhandled. With it a dialog ends through the test's
// handler or, when there is none, through the platform's own way out.
INT_PTR StubbornProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

TEST_F(Dialogs, InConsoleModeADialogThatWillNotEndIsClosed) {
    INT_PTR result = DialogBox(kAsk, owner_, StubbornProc);
    // The same value that a dialog that cannot be created returns, so a caller cannot tell the two
    // apart by the result.
    EXPECT_EQ(result, -1);
}

// One control of an unregistered class is enough to make the whole dialog fail with -1, rather
// than open without that control.
TEST_F(Dialogs, UnknownControlClassFailsTheDialog) {
    static const DialogControl controls[] = {
        {"nosuchclass", "", 1, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10},
    };
    static const DialogTemplate broken{"Broken", WS_POPUP, 0, 0, 50, 50, nullptr, 0, controls};
    EXPECT_EQ(DialogBox(broken, owner_, AskProc), -1);
}

TEST_F(Dialogs, DialogUnitsAreTheDesktopFontsWhateverFontTheTemplateNames) {
    const LONG base = GetDialogBaseUnits();
    ASSERT_GT(LOWORD(base), 0);
    ASSERT_GT(HIWORD(base), 0);
    std::vector<RECT> mapped;
    ScopedDialogHandler handler([&](HWND dialog) {
        // A horizontal unit is a quarter of the base width and a vertical one an eighth of the
        // base height, so 4 by 8 units map to exactly the base values, with no rounding to allow
        // for.
        RECT units{0, 0, 4, 8};
        MapDialogRect(dialog, &units);
        mapped.push_back(units);
        EndDialog(dialog, 0);
    });
    static const DialogTemplate templates[] = {
        {"Eight", WS_POPUP, 0, 0, 100, 40, "MS Sans Serif", 8, {}},
        {"Twelve", WS_POPUP, 0, 0, 100, 40, "MS Sans Serif", 12, {}},
        {"System", WS_POPUP, 0, 0, 100, 40, "System", 10, {}},
        {"None", WS_POPUP, 0, 0, 100, 40, nullptr, 0, {}},
    };
    for (const DialogTemplate& tmpl : templates) {
        DialogBox(tmpl, owner_, StubbornProc);
    }
    // Shows that the handler ran once per template; with an empty list the loop below would pass
    // without checking anything.
    ASSERT_EQ(mapped.size(), std::size(templates));
    for (const RECT& units : mapped) {
        EXPECT_EQ(units.right, LOWORD(base));
        EXPECT_EQ(units.bottom, HIWORD(base));
    }
}

// CreateDialog returns at once and the caller owns the window. EndDialog merely hides such a
// dialog, so DestroyWindow is still needed to get rid of it.
TEST_F(Dialogs, ModelessDialogLivesUntilDestroyed) {
    static const DialogControl controls[] = {
        {"static", "Working", 103, WS_CHILD | WS_VISIBLE | SS_LEFT, 5, 5, 80, 10},
    };
    static const DialogTemplate progress{
        "Progress", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 100, 40, "System", 10, controls};
    HWND dialog = CreateDialog(progress, owner_, StubbornProc);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    SetDlgItemText(dialog, 103, "Copying");
    char text[32];
    GetDlgItemText(dialog, 103, text, sizeof text);
    EXPECT_STREQ(text, "Copying");
    EndDialog(dialog, 0);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_FALSE(IsWindowVisible(dialog));
    DestroyWindow(dialog);
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(Dialogs, GetDlgItemIntReadsDecimalText) {
    // A failed conversion gives 0, just as the text "0" would, so the translated flag is what
    // tells them apart. Spaces around the number are accepted, but a trailing letter, an empty
    // text, a minus sign in an unsigned read or a number above 4294967295 fails as a whole. A
    // signed -12 comes back as the UINT 4294967284.
    struct Case {
        const char* text;
        BOOL isSigned;
        UINT value;
        BOOL translated;
    };
    const Case cases[] = {
        {"60000", FALSE, 60000, TRUE},
        {"  4500 ", FALSE, 4500, TRUE},
        {"-12", TRUE, static_cast<UINT>(-12), TRUE},
        {"-12", FALSE, 0, FALSE},
        {"12x", FALSE, 0, FALSE},
        {"", FALSE, 0, FALSE},
        {"99999999999", FALSE, 0, FALSE},
    };
    ScopedDialogHandler handler([&](HWND dialog) {
        for (const Case& c : cases) {
            SetDlgItemText(dialog, ID_TEXT, c.text);
            // Neither TRUE nor FALSE, so a call that left the flag untouched would fail the
            // comparison.
            BOOL translated = 7;
            EXPECT_EQ(GetDlgItemInt(dialog, ID_TEXT, &translated, c.isSigned), c.value) << c.text;
            EXPECT_EQ(translated, c.translated) << c.text;
        }
        EndDialog(dialog, 0);
    });
    DialogBox(kAsk, owner_, AskProc);
}

}  // namespace

// --- where a dialog stands, its size, and F1 -----------------------------------

namespace {

struct Frame {
    RECT client{};
    // In screen coordinates, unlike the client rectangle, whose left and top are 0 and whose right
    // and bottom are therefore its size.
    RECT window{};
    HWND parent = nullptr;
};

// The dialog's place and size once it is shown, and its owner.
Frame FrameOf(HWND owner, const DialogTemplate& tmpl) {
    Frame frame;
    ScopedDialogHandler handler([&](HWND dialog) {
        // Lets waiting messages be handled first, so the rectangles are those of the dialog in its
        // final place.
        platform::automation::ProcessPending();
        GetClientRect(dialog, &frame.client);
        GetWindowRect(dialog, &frame.window);
        frame.parent = GetParent(dialog);
        EndDialog(dialog, 0);
    });
    DialogBox(tmpl, owner, StubbornProc);
    return frame;
}

// Shared edges count as inside: right and bottom are exclusive in a RECT, so a window whose right
// is 800 fits a screen 800 wide.
bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

}  // namespace

TEST_F(Dialogs, ADialogStandsCentredOverItsOwnerWhereverTheTemplatePutsIt) {
    // The position 40, 300 is there to be ignored; a dialog placed by its template would miss the
    // centre computed below.
    static const DialogTemplate offset{
        "Offset", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 40, 300, 100, 40, "MS Sans Serif", 8, {}};
    MoveWindow(owner_, 100, 80, 400, 300, TRUE);
    // The move has to be processed before the owner's rectangle is read and the dialog is placed
    // over it.
    usertest::Pump();
    RECT owner{};
    GetWindowRect(owner_, &owner);
    const Frame frame = FrameOf(owner_, offset);
    const int width = frame.window.right - frame.window.left;
    const int height = frame.window.bottom - frame.window.top;
    // Half of the spare room goes on either side: an owner at 100 that is 400 wide puts a dialog
    // 200 wide at 100 + (400 - 200) / 2 = 200.
    EXPECT_EQ(frame.window.left, owner.left + (owner.right - owner.left - width) / 2);
    EXPECT_EQ(frame.window.top, owner.top + (owner.bottom - owner.top - height) / 2);
    EXPECT_EQ(frame.parent, owner_);
}

TEST_F(Dialogs, ADialogOverAWindowAtTheScreensEdgeStaysWhollyOnTheScreen) {
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Bottom right, top left and top right. The owner is 300 wide, so at screen.right - 60 its
    // centre lies 90 pixels beyond the edge, and at -250 it lies at -100. Centring alone would put
    // the dialog partly off the screen, so it must be moved back.
    for (POINT corner : {POINT{screen.right - 60, screen.bottom - 40}, POINT{-250, -150},
                         POINT{screen.right - 60, 0}}) {
        MoveWindow(owner_, corner.x, corner.y, 300, 200, TRUE);
        usertest::Pump();
        const Frame frame = FrameOf(owner_, kAsk);
        EXPECT_TRUE(Inside(frame.window, screen))
            << frame.window.left << "," << frame.window.top << " " << frame.window.right << ","
            << frame.window.bottom << " over a window at " << corner.x << "," << corner.y;
    }
}

TEST_F(Dialogs, ADialogWithoutAnOwnerStandsOverTheProgramsWindow) {
    MoveWindow(owner_, 20, 30, 400, 300, TRUE);
    usertest::Pump();
    RECT owner{};
    GetWindowRect(owner_, &owner);
    static const DialogTemplate small{
        "Small", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 100, 40, "MS Sans Serif", 8, {}};
    // With a null owner the platform chooses the program's window itself, and GetParent reports
    // that window as if it had been passed in.
    const Frame frame = FrameOf(nullptr, small);
    EXPECT_EQ(frame.parent, owner_);
    const int centre = (frame.window.left + frame.window.right) / 2;
    // Both centres are halved as integers, and so is the room beside the dialog, hence the
    // tolerance of one pixel.
    EXPECT_NEAR(centre, (owner.left + owner.right) / 2, 1);
}

TEST_F(Dialogs, ADialogOfFixedLayoutKeepsItsSizeWhenTheDesktopDragsIt) {
    RECT before{};
    RECT after{};
    ScopedDialogHandler handler([&](HWND dialog) {
        GetClientRect(dialog, &before);
        // Growing and shrinking are both tried. The calls report success although the size is
        // held, so the client rectangle is what shows the outcome.
        EXPECT_TRUE(platform::automation::ResizeFromDesktop(dialog, before.right + 200,
                                                            before.bottom + 100));
        EXPECT_TRUE(platform::automation::ResizeFromDesktop(dialog, 20, 10));
        GetClientRect(dialog, &after);
        EndDialog(dialog, 0);
    });
    DialogBox(kAsk, owner_, StubbornProc);
    // Both rectangles start empty, so without this check the comparisons would also pass if the
    // handler had never run.
    EXPECT_GT(before.right, 0);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
}

namespace {

// Pairs of message and lParam. Both this list and the flag below outlive a test and SetUp does not
// reset them, so each help test sets them first.
std::vector<std::pair<UINT, LPARAM>> gHelpAsked;

// Answers WM_HELP itself when told to, else leaves it to the dialog manager.
bool gAnswerHelp = false;

// Everything except WM_HELP goes on to AskProc. The return value decides who gives the help: TRUE
// stops the request here, FALSE lets it travel on to the owner.
INT_PTR HelpProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HELP) {
        gHelpAsked.emplace_back(message, lParam);
        return gAnswerHelp ? TRUE : FALSE;
    }
    return AskProc(dialog, message, wParam, lParam);
}

}  // namespace

TEST_F(Dialogs, F1AsksTheDialogForHelpWithTheControlThatHasTheFocus) {
    gHelpAsked.clear();
    gAnswerHelp = true;
    HWND focus = nullptr;
    ScopedDialogHandler handler([&](HWND dialog) {
        focus = GetDlgItem(dialog, ID_OTHER);
        SetFocus(focus);
        EXPECT_TRUE(PressKey(dialog, VK_F1));
        EXPECT_TRUE(IsWindowVisible(dialog)) << "help leaves the dialog open";
        EndDialog(dialog, 0);
    });
    // Drops what the owner recorded before the dialog opened, so a WM_HELP found later belongs to
    // this key press.
    usertest::Log().clear();
    DialogBox(kAsk, owner_, HelpProc);
    ASSERT_EQ(gHelpAsked.size(), 1u);
    // Here lParam carries the window handle of the focused control itself, so it is compared with
    // the handle and not read as a structure.
    EXPECT_EQ(gHelpAsked[0].second, reinterpret_cast<LPARAM>(focus));
    EXPECT_TRUE(usertest::LogOf(WM_HELP).empty()) << "the dialog answered it";
}

TEST_F(Dialogs, HelpThatADialogDoesNotGiveGoesToItsOwner) {
    gHelpAsked.clear();
    gAnswerHelp = false;
    ScopedDialogHandler handler([&](HWND dialog) {
        EXPECT_TRUE(PressKey(dialog, VK_F1));
        EndDialog(dialog, 0);
    });
    usertest::Log().clear();
    DialogBox(kAsk, owner_, HelpProc);
    // The dialog is asked first even though it declines; the owner gets the request after that.
    EXPECT_EQ(gHelpAsked.size(), 1u);
    ASSERT_EQ(usertest::LogOf(WM_HELP).size(), 1u);
    EXPECT_EQ(usertest::LogOf(WM_HELP)[0].window, owner_);
}

TEST_F(Dialogs, ATextThatDoesNotFitItsPlaceGetsTheFreeRoomUpToItsNeighbour) {
    constexpr int ID_LONE = 701;
    constexpr int ID_HEMMED = 702;
    constexpr int ID_NEIGHBOUR = 703;
    // The first box has no control in its row: it ends at y 18 and the button starts at 22. The
    // second shares its row with the button at x 60, so from x 6 it can grow from 30 to at most 54
    // units. Both captions are too long for 30.
    static const DialogControl controls[] = {
        {"button", "&Overwrite Existing Files without Asking", ID_LONE,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 6, 6, 30, 12},
        {"button", "Use Default &File Names and more words", ID_HEMMED,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 6, 24, 30, 12},
        {"button", "Save", ID_NEIGHBOUR, PUSH, 60, 22, 40, 16},
    };
    static const DialogTemplate tight{
        "Tight", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 300, 50, "Helv", 8, controls};
    RECT lone{};
    RECT hemmed{};
    RECT neighbour{};
    // The size that both boxes have in the template, turned into pixels by the dialog while it is
    // open, so the results can be compared with window rectangles.
    RECT units{0, 0, 30, 12};
    ScopedDialogHandler handler([&](HWND dialog) {
        GetWindowRect(GetDlgItem(dialog, ID_LONE), &lone);
        GetWindowRect(GetDlgItem(dialog, ID_HEMMED), &hemmed);
        GetWindowRect(GetDlgItem(dialog, ID_NEIGHBOUR), &neighbour);
        MapDialogRect(dialog, &units);
        EndDialog(dialog, 0);
    });
    DialogBox(tight, owner_, StubbornProc);
    ASSERT_GT(units.right, 0);
    EXPECT_GT(lone.right - lone.left, units.right) << "a text with room beside it is widened";
    EXPECT_GT(hemmed.right - hemmed.left, units.right);
    // Equality is allowed because right is exclusive: the two controls then touch without
    // overlapping.
    EXPECT_LE(hemmed.right, neighbour.left) << "and never over the control beside it";
    EXPECT_EQ(lone.bottom - lone.top, units.bottom) << "its height stays";
}
