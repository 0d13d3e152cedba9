// The standard controls: check boxes and radio groups, the drop-down list,
// the edit field and the list box, read back through their messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "support.h"

namespace {

using platform::automation::ClickButton;
using platform::automation::PressKey;
using platform::automation::ScopedDialogHandler;
using platform::automation::TypeText;

constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;
// The AUTO style makes the button do the checking: a click sets it and clears the rest of its
// group without help from the dialog procedure, which here just records the command.
constexpr DWORD AUTORADIO = CHILD | BS_AUTORADIOBUTTON;
constexpr DWORD GROUPBOX = CHILD | BS_GROUPBOX;

// Two radio groups divided by a group box, as a configuration dialog has
// them, a check box, a drop-down list, an edit field and a list box.
const DialogControl kControls[] = {
    {"button", "End of Line", -1, GROUPBOX, 7, 41, 90, 44},
    {"button", "&DOS", 175, AUTORADIO | WS_TABSTOP, 15, 55, 78, 12},
    {"button", "UN&IX", 176, AUTORADIO, 15, 69, 36, 12},
    {"button", "Method", -1, GROUPBOX, 103, 41, 65, 71},
    {"button", "&UU", 182, AUTORADIO | WS_TABSTOP, 111, 54, 46, 12},
    {"button", "&XX", 183, AUTORADIO, 111, 67, 28, 12},
    {"button", "&MIME", 184, AUTORADIO, 111, 81, 49, 12},
    {"button", "&BinHex", 185, AUTORADIO, 111, 95, 49, 12},
    {"button", "&Checksums", 174, CHILD | BS_AUTOCHECKBOX | WS_TABSTOP, 10, 135, 154, 12},
    {"combobox", "", 188, CHILD | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 5, 17, 115, 135},
    {"static", "Max Encoded File Si&ze:", 168, CHILD | SS_LEFT, 10, 121, 78, 8},
    {"edit", "", 166, CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_UPPERCASE | WS_TABSTOP, 97, 119, 65,
     12},
    {"listbox", "", 220, CHILD | WS_BORDER | WS_VSCROLL | LBS_USETABSTOPS | LBS_NOTIFY, 180, 5, 90,
     60},
    {"combobox", "", 189, CHILD | CBS_DROPDOWNLIST | CBS_SORT, 180, 70, 60, 60},
    {"button", "OK", IDOK, CHILD | BS_DEFPUSHBUTTON | WS_TABSTOP, 181, 135, 50, 14},
};
// Shared by the Controls tests and the first ControlFonts test. Tests address the controls by the
// ids in kControls, so a changed id has to be followed in the test bodies.
const DialogTemplate kDialog{
    "Controls", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 280, 155, "Helv", 8, kControls};

// The raw wParam of each WM_COMMAND in order of arrival: the control's id in the low word, the
// notification code in the high word. SetUp empties it, and it outlives the dialog, so tests can
// check it after Run has returned.
std::vector<WPARAM> gCommands;

// Records before it acts, so the command of the OK button is kept as well. Other commands leave
// the dialog open, which lets a test click several controls in one run.
INT_PTR RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        return TRUE;
    }
    if (message == WM_COMMAND) {
        gCommands.push_back(wParam);
        if (LOWORD(wParam) == IDOK) {
            EndDialog(dialog, IDOK);
        }
        return TRUE;
    }
    return FALSE;
}

// Picks one control's commands out of the record, whole and in order, so a caller can check their
// number as well as the notification code in the high word.
std::vector<WPARAM> CommandsFrom(int id) {
    std::vector<WPARAM> found;
    for (WPARAM command : gCommands) {
        if (LOWORD(command) == id) {
            found.push_back(command);
        }
    }
    return found;
}

// Gives each test an empty command record and a fresh owner window. The checks run inside the open
// dialog, through Run, and those on the recorded commands may also come after it.
class Controls : public ::testing::Test {
  protected:
    void SetUp() override {
        gCommands.clear();
        owner_ = usertest::MakeRecordingWindow();
    }
    void TearDown() override { DestroyWindow(owner_); }

    // Runs the dialog with `act` as the user, then closes it.
    void Run(std::function<void(HWND)> act) {
        // The handler captures by reference and has to stay alive while DialogBox runs, so it is a
        // local of Run declared before that call.
        ScopedDialogHandler handler([&](HWND dialog) {
            act(dialog);
            // DialogBox is modal and returns once the dialog is ended. A failed ASSERT inside
            // `act` leaves just that function, so this line is still reached and the dialog does
            // not stay open.
            EndDialog(dialog, 0);
        });
        DialogBox(kDialog, owner_, RecordingDialogProc);
    }

    HWND owner_ = nullptr;
};

// Returns those of `ids` that are checked, in the order given. Comparing the result with {176} for
// the ids {175, 176} therefore also proves that 175 is clear.
std::vector<int> Checked(HWND dialog, const std::vector<int>& ids) {
    std::vector<int> checked;
    for (int id : ids) {
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) {
            checked.push_back(id);
        }
    }
    return checked;
}

TEST_F(Controls, RadioGroupsReadBackWhatWasSetAndStayApart) {
    Run([](HWND dialog) {
        // The arguments are the first and last id of the range and then the button to check, so
        // 176 is set and 175 cleared.
        CheckRadioButton(dialog, 175, 176, 176);
        CheckRadioButton(dialog, 182, 185, 184);
        EXPECT_EQ(Checked(dialog, {175, 176}), std::vector<int>{176});
        EXPECT_EQ(Checked(dialog, {182, 183, 184, 185}), std::vector<int>{184});
        // A click checks the button and clears its own group only.
        EXPECT_TRUE(ClickButton(dialog, 185));
        EXPECT_EQ(Checked(dialog, {182, 183, 184, 185}), std::vector<int>{185});
        EXPECT_EQ(Checked(dialog, {175, 176}), std::vector<int>{176});
        EXPECT_TRUE(ClickButton(dialog, 175));
        EXPECT_EQ(Checked(dialog, {175, 176}), std::vector<int>{175});
        EXPECT_EQ(Checked(dialog, {182, 183, 184, 185}), std::vector<int>{185});
        // Clicking the checked button again leaves it checked.
        EXPECT_TRUE(ClickButton(dialog, 175));
        EXPECT_EQ(Checked(dialog, {175, 176}), std::vector<int>{175});
    });
    // The record holds the one click on 185 and nothing from CheckRadioButton, although 185 lay in
    // the range it set.
    EXPECT_EQ(CommandsFrom(185), std::vector<WPARAM>{MAKEWPARAM(185, BN_CLICKED)});
    // Two clicks, two commands: the second click changed no state, as 175 was already checked, but
    // is still reported.
    EXPECT_EQ(CommandsFrom(175).size(), 2u);
}

TEST_F(Controls, CheckBoxReadsBackAndAClickToggles) {
    Run([](HWND dialog) {
        EXPECT_EQ(IsDlgButtonChecked(dialog, 174), BST_UNCHECKED);
        CheckDlgButton(dialog, 174, BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 174), BST_CHECKED);
        EXPECT_TRUE(CommandsFrom(174).empty()) << "setting is not clicking";
        ClickButton(dialog, 174);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 174), BST_UNCHECKED);
        // A mnemonic clicks as a person's click looks: pressed a moment,
        // then released.
        PressKey(dialog, 'C', FALT);
        // The release comes a moment after the press, so pending events are run before the state
        // is read; read at once, the box could still be unchecked.
        platform::automation::ProcessPending(300);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 174), BST_CHECKED);
    });
    // One command from ClickButton and one from the mnemonic; CheckDlgButton adds none.
    EXPECT_EQ(CommandsFrom(174).size(), 2u);
}

TEST_F(Controls, DropDownListKeepsItemsAndSelection) {
    Run([](HWND dialog) {
        // An empty list has no selection, which is reported as CB_ERR and not as item 0.
        EXPECT_EQ(SendDlgItemMessage(dialog, 188, CB_GETCURSEL, 0, 0), CB_ERR);
        const char* names[] = {"Single File", "Comp.binaries", "SimTel"};
        for (int i = 0; i < 3; ++i) {
            // CB_ADDSTRING answers with the index of the new item. This list is not sorted, so the
            // indices follow the order of adding: 0, 1, 2.
            EXPECT_EQ(SendDlgItemMessage(dialog, 188, CB_ADDSTRING, 0,
                                         reinterpret_cast<LPARAM>(names[i])),
                      i);
        }
        EXPECT_EQ(SendDlgItemMessage(dialog, 188, CB_GETCOUNT, 0, 0), 3);
        EXPECT_EQ(SendDlgItemMessage(dialog, 188, CB_SETCURSEL, 2, 0), 2);
        EXPECT_EQ(SendDlgItemMessage(dialog, 188, CB_GETCURSEL, 0, 0), 2);
        // The length leaves out the NUL: "Comp." is 5 characters and "binaries" 8, which makes 13.
        // A buffer for CB_GETLBTEXT needs one more.
        EXPECT_EQ(SendDlgItemMessage(dialog, 188, CB_GETLBTEXTLEN, 1, 0), 13);
        char text[32] = {};
        EXPECT_EQ(SendDlgItemMessage(dialog, 188, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)),
                  13);
        EXPECT_STREQ(text, "Comp.binaries");
        // Three items have the indices 0 to 2, so 3 is the first one past the end.
        EXPECT_EQ(SendDlgItemMessage(dialog, 188, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(text)),
                  CB_ERR);
        // An index out of range fails and also takes away the selection of item 2 made above, as
        // the next line shows.
        EXPECT_EQ(SendDlgItemMessage(dialog, 188, CB_SETCURSEL, 7, 0), CB_ERR);
        EXPECT_EQ(SendDlgItemMessage(dialog, 188, CB_GETCURSEL, 0, 0), CB_ERR);
        // A start of -1 searches from the first item. Case is ignored, so "simtel" finds "SimTel"
        // at index 2.
        EXPECT_EQ(SendDlgItemMessage(dialog, 188, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>("simtel")),
                  2);
        // The search starts after the given item and wraps round.
        EXPECT_EQ(SendDlgItemMessage(dialog, 188, CB_FINDSTRINGEXACT, 0,
                                     reinterpret_cast<LPARAM>("Single File")),
                  0);
        // The whole text must match: "Single" is just the beginning of "Single File" and is not
        // found.
        EXPECT_EQ(SendDlgItemMessage(dialog, 188, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>("Single")),
                  CB_ERR);
        EXPECT_TRUE(CommandsFrom(188).empty()) << "CB_SETCURSEL does not notify";
        // The user moves the selection with the keyboard.
        SendDlgItemMessage(dialog, 188, CB_SETCURSEL, 0, 0);
        // The list needs the focus before the key is pressed, as the key is meant for the control
        // that has it. Down then moves the selection from item 0 to item 1.
        SetFocus(GetDlgItem(dialog, 188));
        PressKey(dialog, VK_DOWN);
        EXPECT_EQ(SendDlgItemMessage(dialog, 188, CB_GETCURSEL, 0, 0), 1);
        SendDlgItemMessage(dialog, 188, CB_RESETCONTENT, 0, 0);
        EXPECT_EQ(SendDlgItemMessage(dialog, 188, CB_GETCOUNT, 0, 0), 0);
    });
    // The Down key is the single source of a command. Adding, selecting by message, taking the
    // focus and emptying the list leave nothing in the record.
    EXPECT_EQ(CommandsFrom(188), std::vector<WPARAM>{MAKEWPARAM(188, CBN_SELCHANGE)});
}

TEST_F(Controls, SortedListPutsItemsInOrderWithoutCase) {
    Run([](HWND dialog) {
        for (const char* name : {"pear", "Apple", "fig", "banana"}) {
            // Control 189 has CBS_SORT, so the names are added out of order and each one goes to
            // its sorted place; reading by index afterwards shows the resulting order.
            SendDlgItemMessage(dialog, 189, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        }
        std::vector<std::string> order;
        char text[16];
        for (int i = 0; i < 4; ++i) {
            SendDlgItemMessage(dialog, 189, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            order.push_back(text);
        }
        EXPECT_EQ(order, (std::vector<std::string>{"Apple", "banana", "fig", "pear"}));
    });
}

TEST_F(Controls, EditFieldUpperCasesLimitsAndNotifies) {
    Run([](HWND dialog) {
        HWND edit = GetDlgItem(dialog, 166);
        // The text typed next is meant for the control with the focus, so the edit field gets it
        // first.
        SetFocus(edit);
        TypeText(dialog, "c:/dir");
        char text[32];
        GetDlgItemText(dialog, 166, text, sizeof text);
        EXPECT_STREQ(text, "C:/DIR");
        EXPECT_FALSE(CommandsFrom(166).empty());
        // EN_CHANGE is the one notification expected here; gaining the focus must not show up in
        // the record.
        for (WPARAM command : CommandsFrom(166)) {
            EXPECT_EQ(HIWORD(command), EN_CHANGE);
        }
        // How many notifications the typing gave is left open, so the count is taken here and the
        // next check looks at the difference: one more for the set text.
        size_t before = CommandsFrom(166).size();
        SetDlgItemText(dialog, 166, "abc");
        GetDlgItemText(dialog, 166, text, sizeof text);
        EXPECT_STREQ(text, "ABC");
        EXPECT_EQ(CommandsFrom(166).size(), before + 1) << "a set text is a change too";
        EXPECT_EQ(GetWindowTextLength(edit), 3);
        // The limit counts the whole text, not what is added. With "ABC" in the field, typing
        // "defgh" has room for two more characters, which gives "ABCDE".
        SendMessage(edit, EM_LIMITTEXT, 5, 0);
        TypeText(dialog, "defgh");
        GetDlgItemText(dialog, 166, text, sizeof text);
        EXPECT_STREQ(text, "ABCDE");
        // A short buffer gets what fits and its NUL.
        char small[3];
        // Three bytes hold two characters and the NUL, and the result counts the characters copied
        // without the NUL, hence 2.
        EXPECT_EQ(GetDlgItemText(dialog, 166, small, sizeof small), 2u);
        EXPECT_STREQ(small, "AB");
    });
}

TEST_F(Controls, ListBoxWithTabStopsKeepsItsLines) {
    Run([](HWND dialog) {
        const char* lines[] = {"Part 1:\t12345\t54321", "File Size:\t100\t99"};
        for (const char* line : lines) {
            SendDlgItemMessage(dialog, 220, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        }
        EXPECT_EQ(SendDlgItemMessage(dialog, 220, LB_GETCOUNT, 0, 0), 2);
        char text[64];
        // A tab counts as one character however wide it is drawn: "File Size:" is 10, and two tabs
        // with "100" and "99" add 7, which makes 17.
        EXPECT_EQ(SendDlgItemMessage(dialog, 220, LB_GETTEXTLEN, 1, 0),
                  static_cast<LRESULT>(std::string(lines[1]).size()));
        SendDlgItemMessage(dialog, 220, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, lines[1]);
        // Two lines have the indices 0 and 1, so 2 is past the end and answers LB_ERR.
        EXPECT_EQ(SendDlgItemMessage(dialog, 220, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text)),
                  LB_ERR);
        EXPECT_EQ(SendDlgItemMessage(dialog, 220, LB_SETCURSEL, 1, 0), 1);
        EXPECT_EQ(SendDlgItemMessage(dialog, 220, LB_GETCURSEL, 0, 0), 1);
        EXPECT_TRUE(CommandsFrom(220).empty()) << "LB_SETCURSEL does not notify";
    });
}

TEST_F(Controls, StaticTextKeepsItsLineBreaksAndItsMnemonicFocusesTheNextControl) {
    Run([](HWND dialog) {
        HWND label = GetDlgItem(dialog, 168);
        ASSERT_NE(label, nullptr);
        char text[64];
        GetWindowText(label, text, sizeof text);
        // The text comes back with its ampersand, which marks the mnemonic and is not removed from
        // what is stored.
        EXPECT_STREQ(text, "Max Encoded File Si&ze:");
        // Alt+Z is the mnemonic of "Si&ze". A label cannot take the focus, so it passes to the
        // control that follows it in kControls, the edit field 166.
        PressKey(dialog, 'Z', FALT);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 166));
        SetWindowText(label, "UU Encode - Type Single File\r\na.bin --> a.uue");
        GetWindowText(label, text, sizeof text);
        EXPECT_STREQ(text, "UU Encode - Type Single File\r\na.bin --> a.uue");
    });
}

TEST_F(Controls, DisabledAndHiddenControlsReadBack) {
    Run([](HWND dialog) {
        HWND box = GetDlgItem(dialog, 174);
        EXPECT_TRUE(IsWindowEnabled(box));
        // EnableWindow returns whether the window was disabled before the call: FALSE here, as the
        // box was enabled, and TRUE when it is enabled again below.
        EXPECT_FALSE(EnableWindow(box, FALSE));
        EXPECT_FALSE(IsWindowEnabled(box));
        EXPECT_FALSE(ClickButton(dialog, 174));
        EXPECT_TRUE(EnableWindow(box, TRUE));
        ShowWindow(box, SW_HIDE);
        EXPECT_FALSE(IsWindowVisible(box));
        EXPECT_FALSE(ClickButton(dialog, 174));
        ShowWindow(box, SW_SHOW);
        EXPECT_TRUE(IsWindowVisible(box));
        EXPECT_TRUE(ClickButton(dialog, 174));
        // The box started unchecked and ends checked, so the last click took effect and neither of
        // the two refused ones toggled it.
        EXPECT_EQ(IsDlgButtonChecked(dialog, 174), BST_CHECKED);
    });
}

}  // namespace

// --- fonts of controls -----------------------------------------------------------

namespace {

TEST(ControlFonts, AControlKeepsTheFontItIsGivenUntilItIsGivenItsDialogsAgain) {
    HWND fixed = nullptr;
    HFONT fixedFont = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
    ASSERT_NE(fixedFont, nullptr);
    HFONT bold = CreateFont(0, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, DEFAULT_PITCH, nullptr);
    ASSERT_NE(bold, nullptr);
    // Collected in the dialog and compared after it has closed. A 0 stands for no font of its own,
    // when the control uses that of its dialog.
    std::vector<LRESULT> fonts;
    ScopedDialogHandler handler([&](HWND dialog) {
        fixed = GetDlgItem(dialog, 166);
        fonts.push_back(SendMessage(fixed, WM_GETFONT, 0, 0));
        SendMessage(fixed, WM_SETFONT, reinterpret_cast<WPARAM>(fixedFont), TRUE);
        fonts.push_back(SendMessage(fixed, WM_GETFONT, 0, 0));
        SendMessage(fixed, WM_SETFONT, reinterpret_cast<WPARAM>(bold), FALSE);
        fonts.push_back(SendMessage(fixed, WM_GETFONT, 0, 0));
        // A font released keeps working where it was given (a copy).
        EXPECT_TRUE(DeleteObject(bold));
        SetWindowText(fixed, "still shown");
        // A null font takes back the one given before, so the next WM_GETFONT answers 0 as it did
        // at the start.
        SendMessage(fixed, WM_SETFONT, 0, FALSE);
        fonts.push_back(SendMessage(fixed, WM_GETFONT, 0, 0));
        EndDialog(dialog, IDOK);
    });
    DialogBox(kDialog, nullptr, RecordingDialogProc);
    EXPECT_EQ(fonts, (std::vector<LRESULT>{0, reinterpret_cast<LRESULT>(fixedFont),
                                           reinterpret_cast<LRESULT>(bold), 0}));
}

TEST(ControlFonts, StockFontsStayAndMadeFontsGoOnce) {
    HGDIOBJ stock = GetStockObject(SYSTEM_FIXED_FONT);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(GetStockObject(SYSTEM_FIXED_FONT), stock);
    // Deleting a stock font reports success but does nothing: the same handle is given out again
    // afterwards.
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_EQ(GetStockObject(SYSTEM_FIXED_FONT), stock);
    HFONT made = CreateFont(-14, 0, 0, 0, FW_NORMAL, 1, 0, 0, 0, 0, 0, 0, FIXED_PITCH, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(DeleteObject(made));
    // The first delete ended the handle, so a second one is refused instead of succeeding again as
    // with a stock font.
    EXPECT_FALSE(DeleteObject(made));
}

}  // namespace
