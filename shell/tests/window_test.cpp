// The main window as start-up makes it: its children and their layout, its
// menus and keys, its colours, the progress message, the end of a session,
// the About box and the help window.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "jobcore/jobstate.h"
#include "jobcore/program.h"
#include "jobcore/services.h"
#include "platform/automation.h"
#include "platform/commdlg.h"
#include "platform/gdi.h"
#include "platform/help.h"
#include "platform/helpwindow.h"
#include "progressbar/voltan.h"
#include "shell/about.h"
#include "shell/ids.h"
#include "shell/mainwnd.h"
#include "shellui/config_dialogs.h"
#include "window_support.h"

namespace {

using platform::automation::FileDialogAnswer;
using platform::automation::FileDialogRequest;
using platform::automation::ScopedDialogHandler;
using platform::automation::ScopedFileDialogHandler;
using shelltest::ProgramWindow;

// Checks the main window, its commands, its colours, the About box and the help window by driving
// them in the test's own process. Most tests use the fixture that makes a fresh window, act on it
// through messages, keys or menu choices, pump the loop, and then read the result back from the
// windows or from the recorded help calls. Dialogs are met by scoped handlers that read them and
// close them, so that no modal loop waits for a user. This small rectangle type gives places on
// the window an equality and a readable form in failure messages.
struct Rect {
    int x, y, width, height;
    bool operator==(const Rect&) const = default;
};

// GoogleTest finds this by the argument's type and uses it in failure messages, for example
// "240,90 160x60".
void PrintTo(const Rect& r, std::ostream* out) {
    *out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

// A child's place in its parent's client area.
Rect PlaceOf(HWND parent, int id) {
    HWND child = GetDlgItem(parent, id);
    RECT frame;
    // The frame comes in screen coordinates. Just the origin needs converting; the size is a
    // difference and is the same in both systems.
    GetWindowRect(child, &frame);
    POINT origin{frame.left, frame.top};
    ScreenToClient(parent, &origin);
    return {origin.x, origin.y, frame.right - frame.left, frame.bottom - frame.top};
}

std::string MenuText(HMENU menu, UINT id) {
    // Starts empty, so an item that the menu does not have reads as "" and fails the comparison.
    char text[128] = "";
    GetMenuString(menu, id, text, sizeof text, MF_BYCOMMAND);
    return text;
}

struct LayoutCase {
    RECT client;
    Placement status, bar, cancel;
};

// The expected numbers follow from thirds, quarters and eighths of the client area, each rounded
// down. The status line takes height / 3 and the bar height / 4 at the bottom edge; the button
// starts at three eighths and is two eighths large. In the third case 100 / 8 = 12, so the
// button's x is 10 + 3 * 12 = 46 and its width 24. With 7, 7 / 8 = 0 and the button vanishes,
// while the bar still gets 7 / 4 = 1. The case that starts at 10, 20 shows that the area's origin
// is added.
TEST(MainLayout, FollowsTheRuleWithIntegerDivision) {
    const LayoutCase cases[] = {
        {{0, 0, 640, 240}, {0, 0, 640, 80}, {0, 180, 640, 60}, {240, 90, 160, 60}},
        {{0, 0, 7, 7}, {0, 0, 7, 2}, {0, 6, 7, 1}, {0, 0, 0, 0}},
        {{10, 20, 110, 120}, {10, 20, 100, 33}, {10, 95, 100, 25}, {46, 56, 24, 24}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const LayoutCase& c : cases) {
        ChildPlacements got = LayoutChildren(c.client);
        for (auto [a, b] : {std::pair{got.statusLine, c.status}, std::pair{got.progressBar, c.bar},
                            std::pair{got.cancelButton, c.cancel}}) {
            EXPECT_EQ((Rect{a.x, a.y, a.width, a.height}), (Rect{b.x, b.y, b.width, b.height}))
                << "client " << c.client.right << "x" << c.client.bottom;
        }
    }
}

TEST_F(ProgramWindow, ChildrenAreMadeAsStartUpMakesThem) {
    EXPECT_EQ(FindWindow(MAIN_CLASS, nullptr), main_);
    char title[32];
    GetWindowText(main_, title, sizeof title);
    EXPECT_STREQ(title, "Tressil");
    HWND cancel = GetDlgItem(main_, IDC_CANCELBUTTON);
    ASSERT_NE(cancel, nullptr);
    char text[32];
    GetWindowText(cancel, text, sizeof text);
    // Alt+C presses it; it takes the focus while a job runs.
    EXPECT_STREQ(text, "&Cancel");
    EXPECT_NE(GetWindowLong(cancel, GWL_STYLE) & WS_TABSTOP, 0);
    // Outside a job there is nothing to cancel, so the button is hidden and disabled at start.
    EXPECT_FALSE(IsWindowVisible(cancel));
    EXPECT_FALSE(IsWindowEnabled(cancel));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(main_, IDC_STATUSLINE)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(main_, IDC_PROGRESSBAR)));
    // The whole mask is compared, so the test does not pass on a part of its bits.
    EXPECT_EQ(GetWindowLong(GetDlgItem(main_, IDC_STATUSLINE), GWL_STYLE) & SS_CENTER, SS_CENTER);
    // The window's own size, without the desktop's decoration.
    RECT client;
    GetClientRect(main_, &client);
    // The multiplication comes first and matters for the rounding: a screen 1280 wide gives 2560 /
    // 3 = 853, whereas dividing first would give 852.
    EXPECT_EQ(client.right, 2 * GetSystemMetrics(SM_CXSCREEN) / 3);
}

TEST_F(ProgramWindow, TheWindowKeepsASizeAtWhichTheStatusLineAndCancelDoNotMeet) {
    // Dragged (and moved) towards nothing, the window stops at its smallest
    // size, where the children still follow the layout rule.
    RECT frame;
    GetWindowRect(main_, &frame);
    // The smallest size is tried by both ways in: a resize that comes from the desktop, and
    // MoveWindow called by the program. Without a lower limit either would end at 7 by 7.
    EXPECT_TRUE(platform::automation::ResizeFromDesktop(main_, 7, 7));
    MoveWindow(main_, frame.left, frame.top, 7, 7, TRUE);
    Pump();
    RECT client;
    GetClientRect(main_, &client);
    // The low word is the average width of a character in the system font, the high word its
    // height; the smallest size is worked out from them.
    const LONG units = GetDialogBaseUnits();
    const ChildPlacements smallest = MinimumChildPlacements(LOWORD(units), HIWORD(units));
    EXPECT_EQ(client.right, smallest.statusLine.width);
    // The bar ends at the lower edge of the client area, so its bottom is the height of the whole.
    EXPECT_EQ(client.bottom, smallest.progressBar.y + smallest.progressBar.height);
    const ChildPlacements rule = LayoutChildren(client);
    for (auto [id, place] :
         {std::pair{IDC_STATUSLINE, rule.statusLine}, std::pair{IDC_PROGRESSBAR, rule.progressBar},
          std::pair{IDC_CANCELBUTTON, rule.cancelButton}}) {
        EXPECT_EQ(PlaceOf(main_, id), (Rect{place.x, place.y, place.width, place.height})) << id;
    }
    // The status line holds its two lines above the button, and the button
    // its caption.
    const Rect status = PlaceOf(main_, IDC_STATUSLINE);
    const Rect cancel = PlaceOf(main_, IDC_CANCELBUTTON);
    EXPECT_GE(status.height, 2 * HIWORD(units));
    EXPECT_LE(status.y + status.height, cancel.y);
    EXPECT_GE(cancel.height, HIWORD(units));
    // The caption shows six characters, as the "&" marks the access key and is not drawn.
    EXPECT_GE(cancel.width, 6 * LOWORD(units));
}

TEST_F(ProgramWindow, MinimiseLeavesTheChildrenWhereTheyAre) {
    HWND status = GetDlgItem(main_, IDC_STATUSLINE);
    // A place the layout rule would not choose, so finding it unchanged proves that the minimising
    // message moved nothing.
    MoveWindow(status, 3, 4, 5, 6, TRUE);
    SendMessage(main_, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    EXPECT_EQ(PlaceOf(main_, IDC_STATUSLINE), (Rect{3, 4, 5, 6}));
    // Any other size comes back to the rule.
    SendMessage(main_, WM_SIZE, SIZE_RESTORED, 0);
    RECT client;
    GetClientRect(main_, &client);
    // The message above carried a size of 0, yet the real client area is expected here: the layout
    // has to come from the window and not from the message.
    EXPECT_EQ(PlaceOf(main_, IDC_STATUSLINE), (Rect{0, 0, client.right, client.bottom / 3}));
}

TEST_F(ProgramWindow, SystemMenuHasEncodeAndDecodeBehindASeparator) {
    // FALSE asks for the window's own copy of the system menu, the one with the added items; TRUE
    // would reset it to the standard menu.
    HMENU system = GetSystemMenu(main_, FALSE);
    const int count = GetMenuItemCount(system);
    ASSERT_GE(count, 3);
    // Counted from the end, because the number of standard items before the separator is not fixed
    // by this test.
    EXPECT_NE(GetMenuState(system, count - 3, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(MenuText(system, SC_ENCODEFILE), "&Encode...");
    EXPECT_EQ(MenuText(system, SC_DECODEFILE), "&Decode...");
}

// Each way to reach a command, and what the command opens.
struct OpenedBy {
    // With 0 the command has no key, and the first half of the test is skipped.
    UINT key;
    UINT modifiers;
    UINT menuId;  // 0: no menu item
    // Tells where `menuId` is looked up: in the system menu when true, in the menu bar otherwise.
    bool systemMenu;
    std::string expect;  // "open:<title>", "dialog:<caption>", "help:<key>"
};

void PrintTo(const OpenedBy& c, std::ostream* out) {
    *out << c.expect;
}

// A test name from what the command opens: letters and digits only.
std::string CommandName(const ::testing::TestParamInfo<OpenedBy>& info) {
    std::string name;
    for (char ch : info.param.expect) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // may have.
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            name += ch;
        }
    }
    // Names within a suite must be unique. The F2 row and the system menu's row both expect
    // "open:Encode", so the second becomes openEncodeFromTheSystemMenu.
    return name + (info.param.systemMenu ? "FromTheSystemMenu" : "");
}

class MainCommands : public ProgramWindow, public ::testing::WithParamInterface<OpenedBy> {};

// Takes one row of the table and reaches its command first by key and then by menu, expecting the
// same thing to open both times. A file dialog, a dialog box and a help call are all reduced to
// one text, which is compared with the row's.
TEST_P(MainCommands, KeysAndMenusOpenWhatTheirCommandShows) {
    const OpenedBy& c = GetParam();
    std::vector<std::string> opened;
    ScopedFileDialogHandler files([&](const FileDialogRequest& request) {
        opened.push_back("open:" + request.title);
        // Cancelling the file dialog leaves no file to work on, so the command ends without
        // starting a job.
        return FileDialogAnswer::Cancel();
    });
    ScopedDialogHandler dialogs([&](HWND dialog) {
        char caption[64] = "";
        GetWindowText(dialog, caption, sizeof caption);
        opened.push_back(std::string("dialog:") + caption);
        EndDialog(dialog, 1);
    });
    auto lastHelp = [] {
        // Help calls are recorded and not announced, so the last one is looked up each time. The
        // index is asked for by its own command and has no key, hence the fixed word for it.
        auto calls = platform::automation::HelpCalls();
        if (calls.empty()) {
            return std::string();
        }
        return "help:" +
               (calls.back().command == HELP_INDEX ? std::string("index") : calls.back().key);
    };
    // An opened dialog comes before a help call; an empty text means that nothing has opened yet.
    auto seen = [&] { return !opened.empty() ? opened.back() : lastHelp(); };

    if (c.key != 0) {
        ASSERT_TRUE(platform::automation::PressKey(main_, c.key, c.modifiers));
        // The result is not checked here: if nothing opens, seen() is still empty and the next
        // line fails with the key's number.
        PumpUntil([&] { return !seen().empty(); });
        EXPECT_EQ(seen(), c.expect) << "key " << c.key;
    }
    if (c.menuId != 0) {
        // Both records are emptied, or what the key opened would pass for the menu's result.
        opened.clear();
        platform::automation::ClearHelpCalls();
        ASSERT_TRUE(platform::automation::ChooseMenuItem(main_, c.menuId, c.systemMenu));
        PumpUntil([&] { return !seen().empty(); });
        EXPECT_EQ(seen(), c.expect) << "menu item " << c.menuId;
    }
}

// F1 appears twice, with Shift for the About box and without it for the index, so a key table that
// ignored the modifiers would fail. The two system menu rows share the commands of F2 and F3 but
// have their own identifiers.
INSTANTIATE_TEST_SUITE_P(
    EachCommand, MainCommands,
    ::testing::Values(OpenedBy{VK_F2, 0, IDM_ENCODE, false, "open:Encode"},
                      OpenedBy{VK_F3, 0, IDM_DECODE, false, "open:Decode"},
                      OpenedBy{0, 0, SC_ENCODEFILE, true, "open:Encode"},
                      OpenedBy{0, 0, SC_DECODEFILE, true, "open:Decode"},
                      OpenedBy{VK_F5, 0, IDM_CFGGENERAL, false, "dialog:General Configuration"},
                      OpenedBy{VK_F6, 0, IDM_CFGENCODE, false, "dialog:Encode Configuration"},
                      OpenedBy{VK_F7, 0, IDM_CFGDECODE, false, "dialog:Decode Configuration"},
                      OpenedBy{VK_F1, FSHIFT, IDM_ABOUT, false, "dialog:About TRESSIL"},
                      OpenedBy{VK_F1, 0, IDM_HELPINDEX, false, "help:index"},
                      OpenedBy{VK_F9, 0, IDM_HELPSUPPORT, false, "help:support"},
                      OpenedBy{0, 0, IDM_HELPKEYBOARD, false, "help:Keyboard"},
                      OpenedBy{0, 0, IDM_HELPCOMMANDS, false, "help:Commands"},
                      OpenedBy{0, 0, IDM_HELPPROCEDURES, false, "help:Procedures"},
                      OpenedBy{0, 0, IDM_HELPCANTENCODE, false, "help:cannot encode"},
                      OpenedBy{0, 0, IDM_HELPCANTDECODE, false, "help:cannot decode"}),
    CommandName);

TEST_F(ProgramWindow, F10ClosesTheWindowAndEndsTheLoop) {
    ASSERT_TRUE(platform::automation::PressKey(main_, VK_F10));
    // The window is destroyed first and its quit message comes afterwards, so the wait is for the
    // quit.
    PumpUntil([&] { return quit(); });
    EXPECT_FALSE(IsWindow(main_));
    EXPECT_TRUE(quit());
    EXPECT_EQ(quitCode(), 0);
    // Closing while no job runs asks the user nothing.
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ProgramWindow, NewSystemColoursRepaintTheBackgroundAndRecolourTheBar) {
    const COLORREF window = RGB(0, 128, 0);
    const COLORREF caption = RGB(128, 0, 128);
    const int indexes[] = {COLOR_WINDOW, COLOR_ACTIVECAPTION};
    // System colours do not belong to this window, so the old ones are kept and put back at the
    // end.
    const COLORREF before[] = {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_ACTIVECAPTION)};
    const COLORREF after[] = {window, caption};
    SetSysColors(2, indexes, after);
    Pump();
    HWND bar = GetDlgItem(main_, IDC_PROGRESSBAR);
    // The bar keeps its colours in its extra window bytes; they are read at offset 8 and, below,
    // at offset 4.
    EXPECT_EQ(static_cast<COLORREF>(GetWindowLong(bar, 8)), window);   // empty part
    EXPECT_EQ(static_cast<COLORREF>(GetWindowLong(bar, 4)), caption);  // filled part
    // Between the status line and the bar lies the main window's own
    // background.
    auto pixels = platform::automation::GrabWindow(main_);
    RECT client;
    GetClientRect(main_, &client);
    ASSERT_GT(pixels.width, 0);
    // The point lies just under the status line and above the button's row. For a client height of
    // 240 it is 120 - 30 - 2 = 88, with the status line ending at 80, the button's row starting at
    // 90 and the bar at 180.
    EXPECT_EQ(pixels.At(2, client.bottom / 2 - client.bottom / 8 - 2), window);
    SetSysColors(2, indexes, before);
    Pump();
}

TEST_F(ProgramWindow, ProgressReachesTheBarUnlessTheWindowIsMinimised) {
    HWND bar = GetDlgItem(main_, IDC_PROGRESSBAR);
    // The answer tells whether the value was passed on to the bar: 1 here, and 0 below while the
    // window is an icon.
    EXPECT_EQ(ReportProgress(40), 1);
    EXPECT_EQ(GetWindowWord(bar, 2), 40);
    ShowWindow(main_, SW_MINIMIZE);
    Pump();
    ASSERT_TRUE(IsIconic(main_));
    EXPECT_EQ(ReportProgress(70), 0);
    ShowWindow(main_, SW_RESTORE);
    Pump();
    // The bar shows the last value it received.
    EXPECT_EQ(GetWindowWord(bar, 2), 40);
}

TEST_F(ProgramWindow, EndOfSessionIsAllowedWhileIdleAndAsksForTheClose) {
    // The answer is given at once, while the closing itself is left as a request in the two flags
    // checked below.
    EXPECT_TRUE(platform::automation::QueryEndSession());
    EXPECT_TRUE(TheJob().quitRequested);
    EXPECT_TRUE(TheJob().cancelRequested);
}

// --- the About box -----------------------------------------------------------

struct AboutTexts {
    std::string caption, product, version, notice;
    RECT frame{};
};

// DialogBox does not return until the box is closed. The handler runs while it is open, copies the
// texts and clicks OK, so `texts` is complete when the call comes back with 1.
AboutTexts ReadAboutBox(HWND owner) {
    AboutTexts texts;
    ScopedDialogHandler handler([&](HWND dialog) {
        char text[128];
        GetWindowText(dialog, text, sizeof text);
        texts.caption = text;
        GetDlgItemText(dialog, IDC_ABOUTPRODUCT, text, sizeof text);
        texts.product = text;
        GetDlgItemText(dialog, IDC_ABOUTVERSION, text, sizeof text);
        texts.version = text;
        GetDlgItemText(dialog, IDC_ABOUTNOTICE, text, sizeof text);
        texts.notice = text;
        // Once the box is up with its frame.
        platform::automation::ProcessPending();
        GetWindowRect(dialog, &texts.frame);
        platform::automation::ClickButton(dialog, IDOK);
    });
    EXPECT_EQ(DialogBox(AboutTemplate(), owner, ABOUTDLG), 1);
    return texts;
}

TEST_F(ProgramWindow, AboutBoxShowsTheVersionResourceAndIsCentred) {
    AboutTexts about = ReadAboutBox(main_);
    EXPECT_EQ(about.caption, "About TRESSIL");
    EXPECT_EQ(about.product, "Tressil");
    EXPECT_EQ(about.version, "Version 1.1.1 - 12-Jun-96");
    EXPECT_NE(about.notice.find("Tressil project"), std::string::npos);
    const int width = about.frame.right - about.frame.left;
    const int height = about.frame.bottom - about.frame.top;
    // Centred across the screen, but with a third of the spare height above it: on a screen 768
    // high, a box of 168 leaves 600 and stands at 200.
    EXPECT_EQ(about.frame.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    EXPECT_EQ(about.frame.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 3);
}

TEST_F(ProgramWindow, AboutBoxWithoutAnyVersionResourceShowsBothFallbacks) {
    // A module whose file holds no version block.
    SetText(TheProgram().modulePath, TheProgram().helpPath);
    EXPECT_EQ(ReadAboutBox(main_).version, "Version BOGUS COPY! - NO DATE!");
}

TEST_F(ProgramWindow, VersionValuesAreCutTo31Characters) {
    // Filled beforehand, so that a call which left the buffer alone would be noticed.
    char value[VERSION_VALUE_SIZE] = "untouched";
    EXPECT_NE(GetVersionValue("ProductVersion", value), 0);
    EXPECT_STREQ(value, "1.1.1");
    EXPECT_NE(GetVersionValue("FileDescription", value), 0);
    // The description is longer than the buffer allows: 31 characters and the closing zero remain.
    EXPECT_EQ(std::strlen(value), 31u);
    EXPECT_EQ(GetVersionValue("NoSuchValue", value), 0);
    // The buffer still held the 31 characters from the call before, so an empty text proves that a
    // failed lookup clears it.
    EXPECT_STREQ(value, "");
}

// --- help ----------------------------------------------------------------------

// Every keyword the program and its dialogs open the help file at.
const char* const HELP_KEYS[] = {
    "invalid data",
    "unknown multipart",
    "ask encode",
    "invalid checksum",
    "General Configuration",
    "Encoding Configuration",
    "Decoding Configuration",
    "Keyboard",
    "Commands",
    "Procedures",
    "support",
    "cannot encode",
    "cannot decode",
};

TEST_F(ProgramWindow, EachHelpKeyOpensItsTopic) {
    // The help window stays open from one key to the next, so each call has to replace the topic
    // shown before it.
    for (const char* key : HELP_KEYS) {
        ASSERT_TRUE(
            WinHelp(main_, TheProgram().helpPath, HELP_KEY, reinterpret_cast<ULONG_PTR>(key)));
        Pump();
        platform::help::HelpView view = platform::help::CurrentHelpView();
        EXPECT_TRUE(view.open) << key;
        EXPECT_TRUE(view.found) << key;
        EXPECT_EQ(view.topic, key);
        EXPECT_TRUE(view.topicVisible) << key;
        EXPECT_EQ(view.file, TheProgram().helpPath);
    }
    // Asked for last, when another topic is showing, so the index has to be brought up anew.
    ASSERT_TRUE(WinHelp(main_, TheProgram().helpPath, HELP_INDEX, 0));
    Pump();
    platform::help::HelpView index = platform::help::CurrentHelpView();
    EXPECT_EQ(index.topic, "index");
    EXPECT_EQ(index.topText, "Tressil Help");
}

TEST_F(ProgramWindow, AKeyWithoutATopicShowsTheIndex) {
    ASSERT_TRUE(WinHelp(main_, TheProgram().helpPath, HELP_KEY,
                        reinterpret_cast<ULONG_PTR>("no such topic")));
    Pump();
    platform::help::HelpView view = platform::help::CurrentHelpView();
    EXPECT_TRUE(view.open);
    // An unknown key still opens the window; `found` is what tells this case from a request for
    // the index.
    EXPECT_FALSE(view.found);
    EXPECT_EQ(view.topic, "index");
}

TEST_F(ProgramWindow, ConfigurationHelpButtonsOpenTheirTopics) {
    // The topic is not the dialog's caption: "Encode Configuration" opens its help at "Encoding
    // Configuration".
    const std::pair<UINT, const char*> dialogs[] = {
        {IDM_CFGGENERAL, "General Configuration"},
        {IDM_CFGENCODE, "Encoding Configuration"},
        {IDM_CFGDECODE, "Decoding Configuration"},
    };
    for (auto [command, key] : dialogs) {
        ScopedDialogHandler handler([&](HWND dialog) {
            platform::automation::ClickButton(dialog, IDC_HELP);
            // Help leaves the dialog open, so it has to be cancelled as well; otherwise
            // SendMessage below would not return from the modal dialog.
            platform::automation::ClickButton(dialog, IDCANCEL);
        });
        SendMessage(main_, WM_COMMAND, command, 0);
        Pump();
        platform::help::HelpView view = platform::help::CurrentHelpView();
        EXPECT_EQ(view.topic, key);
        EXPECT_TRUE(view.topicVisible) << key;
    }
}

TEST_F(ProgramWindow, ClosingTheWindowClosesTheHelpWindow) {
    SendMessage(main_, WM_COMMAND, IDM_HELPINDEX, 0);
    Pump();
    // Without this check the last expectation would also pass if the help window had not opened at
    // all.
    ASSERT_TRUE(platform::help::CurrentHelpView().open);
    ASSERT_TRUE(platform::automation::CloseFromDesktop(main_));
    PumpUntil([&] { return quit(); });
    EXPECT_FALSE(IsWindow(main_));
    EXPECT_FALSE(platform::help::CurrentHelpView().open);
}

// Reads the built help file directly, without a window. A key that was added to the list but not
// to the file fails here by name, apart from any fault in showing it. The index has to be the
// first topic.
TEST(ProgramHelpFile, HoldsATopicForEveryKeyAndAnIndex) {
    std::vector<std::string> topics =
        platform::help::HelpTopics((std::string(TRESSIL_BIN_DIR) + "/TRESSIL.HLP").c_str());
    ASSERT_FALSE(topics.empty());
    EXPECT_EQ(topics.front(), "index");
    for (const char* key : HELP_KEYS) {
        EXPECT_NE(std::find(topics.begin(), topics.end(), key), topics.end()) << key;
    }
}

}  // namespace
