/*
 * Drives the General, Encode and Decode configuration dialogs with simulated clicks and keys and
 * checks the controls, the settings in memory and the configuration file. RunDialog installs a
 * handler that acts on the open dialog and has to close it, because RunConfigDialog returns only
 * then. The ConfigDialog fixture resets the shared settings around its tests, so these set
 * TheSettings() before opening a dialog and read it after closing. What the three dialogs share
 * runs from one table of cases. The list routines and templates are checked apart from them, on a
 * small dialog and on plain data.
 */
#include "shellui/config_dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codec/file_formats.h"
#include "jobcore/program.h"
#include "jobcore/settings.h"
#include "platform/automation.h"
#include "platform/help.h"
#include "shellui/format_list.h"
#include "testsupport/files.h"

namespace {

using platform::automation::ClickButton;
using platform::automation::MessageBoxRequest;
using platform::automation::ScopedDialogHandler;
using platform::automation::ScopedMessageBoxHandler;
using testsupport::ReadFile;
using testsupport::ScratchDirectory;
using testsupport::WriteFile;

// --- Reading a dialog as a person sees it ---------------------------------------

bool Checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}
bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

std::string ItemText(HWND list, int index) {
    LRESULT length = SendMessage(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) {
        return "<none>";
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(index),
                reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string SelectedFormat(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_FORMATLIST);
    LRESULT selected = SendMessage(list, CB_GETCURSEL, 0, 0);
    return selected < 0 ? "<none>" : ItemText(list, static_cast<int>(selected));
}

std::vector<std::string> ListEntries(HWND list) {
    std::vector<std::string> entries;
    LRESULT count = SendMessage(list, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        entries.push_back(ItemText(list, i));
    }
    return entries;
}

std::string ControlText(HWND dialog, int id) {
    char text[64] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

// Chooses the entry named `name` in the format list with the keyboard, as a
// person does, so that the list tells the dialog of the new selection.
void ChooseFormat(HWND dialog, const std::string& name) {
    HWND list = GetDlgItem(dialog, IDC_FORMATLIST);
    std::vector<std::string> entries = ListEntries(list);
    int target = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == name) {
            target = static_cast<int>(i);
        }
    }
    ASSERT_GE(target, 0) << name;
    // The keys go to the list, and a key press makes it send the notification that the dialog acts
    // on; CB_SETCURSEL would change the selection without one.
    SetFocus(list);
    // One key moves the selection by one entry, so a target up to 39 entries away is reached. The
    // bound turns a list that does not react into a failure instead of an endless loop.
    for (int guard = 0; guard < 40; ++guard) {
        int selected = static_cast<int>(SendMessage(list, CB_GETCURSEL, 0, 0));
        if (selected == target) {
            return;
        }
        platform::automation::PressKey(list, selected < target ? VK_DOWN : VK_UP);
    }
    FAIL() << "the list did not move to " << name;
}

// Runs a configuration dialog; `act` looks at it and closes it.
INT_PTR RunDialog(int resource, const std::function<void(HWND)>& act) {
    // A dialog that never opened would run none of the checks in `act`, and the test could pass
    // for that reason; `acted` makes it a failure.
    bool acted = false;
    // The handler has to be in place before the call below, which is modal and returns only once
    // `act` has closed the dialog.
    ScopedDialogHandler handler([&](HWND dialog) {
        acted = true;
        act(dialog);
    });
    INT_PTR result = RunConfigDialog(resource, nullptr);
    EXPECT_TRUE(acted);
    return result;
}

// Gives a test default settings, a configuration path in a scratch directory with no file at it
// yet, and a record of the message boxes shown. Settings and paths are global, so TearDown clears
// them again for the next test.
class ConfigDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSettings();
        SetText(TheProgram().configPath, config_.c_str());
        SetText(TheProgram().helpPath, dir_.File("TRESSIL.HLP").c_str());
        // Help calls are recorded globally too; a leftover from an earlier test would spoil the
        // count of one.
        platform::automation::ClearHelpCalls();
    }
    void TearDown() override {
        TheProgram().configPath[0] = '\0';
        TheProgram().helpPath[0] = '\0';
        ResetSettings();
    }

    ScratchDirectory dir_;
    // Built from dir_, so it has to be declared after it.
    std::string config_ = dir_.File("TRESSIL.INI");
    std::vector<MessageBoxRequest> boxes_;
    // Declared after boxes_, so that it is destroyed first and no box is recorded into a dead
    // vector. Answering IDOK lets the code that showed the box go on.
    ScopedMessageBoxHandler boxHandler_{[this](const MessageBoxRequest& request) {
        boxes_.push_back(request);
        return IDOK;
    }};
};

// --- What all three share ---------------------------------------------------------

struct DialogCase {
    const char* name;
    int resource;
    const char* caption;
    // Not the same as the caption in two cases: Encode and Decode look up "Encoding Configuration"
    // and "Decoding Configuration".
    const char* helpKeyword;
    // Changes one setting of the dialog's group through its controls.
    void (*change)(HWND dialog);
    // Whether the change arrived in the settings.
    bool (*changed)();
    // The file after Save from the shared starting file.
    const char* savedFile;
};

// The starting file: every key with values that are not the defaults, a
// comment, a foreign key and a second section.
const char FULL_FILE[] =
    "; Tressil settings\n"
    "[TRESSIL]\n"
    "minimizewhenrun=1\n"
    "stayiconwhendone=1\n"
    "usedefaultnames=1\n"
    "overwriteexisting=1\n"
    "nostatusmessages=1\n"
    "encodetype=5\n"
    "encodecrlf=176\n"
    "encodeoutputsize=30000\n"
    "encodemethod=183\n"
    "encodechecksum=1\n"
    "decodejoin=0\n"
    "decodeautodetect=0\n"
    "decodetype=7\n"
    "decodetestchecksum=0\n"
    "decodemethod=180\n"
    "decodelongnames=0\n"
    "window=12,34\n"
    "\n"
    "[Other]\n"
    "encodetype=9\n";

// Each savedFile is FULL_FILE with only the dialog's own group rewritten: General turns
// nostatusmessages from 1 to 0, Encode encodechecksum from 1 to 0, Decode decodejoin from 0 to 1.
// The encodetype=9 under [Other] must survive, which shows that a save finds its key by section
// and not by name alone.
const DialogCase DIALOG_CASES[] = {
    {"General", IDD_CFGGENERAL, "General Configuration", "General Configuration",
     [](HWND d) { ClickButton(d, IDC_NOSTATUSMESSAGES); },
     [] { return TheSettings().nostatusmessages == 0; },
     "; Tressil settings\n"
     "[TRESSIL]\n"
     "minimizewhenrun=1\n"
     "stayiconwhendone=1\n"
     "usedefaultnames=1\n"
     "overwriteexisting=1\n"
     "nostatusmessages=0\n"
     "encodetype=5\n"
     "encodecrlf=176\n"
     "encodeoutputsize=30000\n"
     "encodemethod=183\n"
     "encodechecksum=1\n"
     "decodejoin=0\n"
     "decodeautodetect=0\n"
     "decodetype=7\n"
     "decodetestchecksum=0\n"
     "decodemethod=180\n"
     "decodelongnames=0\n"
     "window=12,34\n"
     "\n"
     "[Other]\n"
     "encodetype=9\n"},
    {"Encode", IDD_CFGENCODE, "Encode Configuration", "Encoding Configuration",
     [](HWND d) { ClickButton(d, IDC_CHECKSUM); }, [] { return TheSettings().encodechecksum == 0; },
     // Opening moved encodecrlf to 175, for SimTel.
     "; Tressil settings\n"
     "[TRESSIL]\n"
     "minimizewhenrun=1\n"
     "stayiconwhendone=1\n"
     "usedefaultnames=1\n"
     "overwriteexisting=1\n"
     "nostatusmessages=1\n"
     "encodetype=5\n"
     "encodecrlf=175\n"
     "encodeoutputsize=30000\n"
     "encodemethod=183\n"
     "encodechecksum=0\n"
     "decodejoin=0\n"
     "decodeautodetect=0\n"
     "decodetype=7\n"
     "decodetestchecksum=0\n"
     "decodemethod=180\n"
     "decodelongnames=0\n"
     "window=12,34\n"
     "\n"
     "[Other]\n"
     "encodetype=9\n"},
    {"Decode", IDD_CFGDECODE, "Decode Configuration", "Decoding Configuration",
     [](HWND d) { ClickButton(d, IDC_DECODEJOIN); }, [] { return TheSettings().decodejoin == 1; },
     "; Tressil settings\n"
     "[TRESSIL]\n"
     "minimizewhenrun=1\n"
     "stayiconwhendone=1\n"
     "usedefaultnames=1\n"
     "overwriteexisting=1\n"
     "nostatusmessages=1\n"
     "encodetype=5\n"
     "encodecrlf=176\n"
     "encodeoutputsize=30000\n"
     "encodemethod=183\n"
     "encodechecksum=1\n"
     "decodejoin=1\n"
     "decodeautodetect=0\n"
     "decodetype=7\n"
     "decodetestchecksum=0\n"
     "decodemethod=180\n"
     "decodelongnames=0\n"
     "window=12,34\n"
     "\n"
     "[Other]\n"
     "encodetype=9\n"},
};

// GoogleTest finds this through the argument's namespace; without it a failure would print the raw
// bytes of the struct.
void PrintTo(const DialogCase& c, std::ostream* out) {
    *out << c.name;
}

class EveryConfigDialog : public ConfigDialog, public ::testing::WithParamInterface<DialogCase> {
  protected:
    // The settings are read group by group, one group for each dialog, so it takes all three calls
    // before the settings match the whole file.
    void LoadFullFile() {
        WriteFile(config_, FULL_FILE);
        ReadSettings(GeneralSettings());
        ReadSettings(EncodeSettings());
        ReadSettings(DecodeSettings());
    }
};

// Save has to do two things: take the controls into the settings and write the dialog's group.
// Comparing the whole file catches lost comments, moved lines and touched keys of the other two
// groups.
TEST_P(EveryConfigDialog, SaveWritesExactlyItsOwnKeys) {
    const DialogCase& c = GetParam();
    LoadFullFile();
    INT_PTR result = RunDialog(c.resource, [&](HWND dialog) {
        char caption[64] = "";
        GetWindowText(dialog, caption, sizeof caption);
        EXPECT_STREQ(caption, c.caption);
        c.change(dialog);
        EXPECT_TRUE(ClickButton(dialog, IDC_SAVE));
    });
    // 1 is the result for Save, Configure and Cancel alike, so it shows only that the dialog ran;
    // the settings and the file tell which button it was.
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(c.changed());
    EXPECT_EQ(ReadFile(config_), c.savedFile);
}

// The change lives in memory only; the file must come out byte for byte as it went in.
TEST_P(EveryConfigDialog, ConfigureKeepsTheChangeButWritesNothing) {
    const DialogCase& c = GetParam();
    LoadFullFile();
    INT_PTR result = RunDialog(c.resource, [&](HWND dialog) {
        c.change(dialog);
        EXPECT_TRUE(ClickButton(dialog, IDOK));
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(c.changed());
    EXPECT_EQ(ReadFile(config_), FULL_FILE);
}

TEST_P(EveryConfigDialog, CancelTakesNothing) {
    const DialogCase& c = GetParam();
    LoadFullFile();
    Settings before = TheSettings();
    INT_PTR result = RunDialog(c.resource, [&](HWND dialog) {
        c.change(dialog);
        EXPECT_TRUE(ClickButton(dialog, IDCANCEL));
    });
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(c.changed());
    // One field of each group is compared. encodecrlf could not serve here: the Encode dialog
    // changes it on opening, and Cancel does not take that back.
    EXPECT_EQ(TheSettings().nostatusmessages, before.nostatusmessages);
    EXPECT_EQ(TheSettings().decodejoin, before.decodejoin);
    EXPECT_EQ(TheSettings().encodemethod, before.encodemethod);
    EXPECT_EQ(ReadFile(config_), FULL_FILE);
}

// No file is loaded, since the help topic does not depend on the settings. The dialog must still
// be visible after the click, and Cancel then closes it so that RunDialog can return.
TEST_P(EveryConfigDialog, HelpOpensItsKeywordAndLeavesTheDialogOpen) {
    const DialogCase& c = GetParam();
    RunDialog(c.resource, [&](HWND dialog) {
        EXPECT_TRUE(ClickButton(dialog, IDC_HELP));
        EXPECT_TRUE(IsWindowVisible(dialog));
        std::vector<platform::automation::HelpCall> calls = platform::automation::HelpCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].command, HELP_KEY);
        EXPECT_EQ(calls[0].key, c.helpKeyword);
        EXPECT_EQ(calls[0].helpFile, dir_.File("TRESSIL.HLP"));
        EXPECT_TRUE(ClickButton(dialog, IDCANCEL));
    });
}

TEST_P(EveryConfigDialog, EnterPressesConfigure) {
    const DialogCase& c = GetParam();
    LoadFullFile();
    INT_PTR result = RunDialog(c.resource, [&](HWND dialog) {
        c.change(dialog);
        // Enter goes to the default button when the focus is on a check box, whereas a focused
        // push button would take the key itself. General has no IDC_CHECKSUM, so GetDlgItem gives
        // null there and a box of its own gets the focus.
        SetFocus(GetDlgItem(dialog, IDC_CHECKSUM) ? GetDlgItem(dialog, IDC_CHECKSUM)
                                                  : GetDlgItem(dialog, IDC_USEDEFAULTNAMES));
        platform::automation::PressKey(dialog, VK_RETURN);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(c.changed());
}

// The settings are the defaults from SetUp and no file exists, so Save has to create both the file
// and the section.
TEST_P(EveryConfigDialog, SaveWithoutAFileMakesOneSection) {
    const DialogCase& c = GetParam();
    RunDialog(c.resource, [&](HWND dialog) { EXPECT_TRUE(ClickButton(dialog, IDC_SAVE)); });
    std::string text = ReadFile(config_);
    // rfind with position 0 can match only at the start, which makes it a starts-with test. The
    // search for another '[' from position 1 shows that there is no second section.
    EXPECT_EQ(text.rfind("[TRESSIL]\n", 0), 0u) << text;
    EXPECT_EQ(text.find('[', 1), std::string::npos) << text;
    int lines = 0;
    for (char ch : text) {
        lines += ch == '\n';
    }
    // The section line and the dialog's keys: five, six for Decode.
    EXPECT_EQ(lines, c.resource == IDD_CFGDECODE ? 7 : 6) << text;
}

// Runs each test above once for each row of the table and names the runs after the rows, as in
// Dialogs/EveryConfigDialog.CancelTakesNothing/Encode.
INSTANTIATE_TEST_SUITE_P(Dialogs, EveryConfigDialog, ::testing::ValuesIn(DIALOG_CASES),
                         [](const ::testing::TestParamInfo<DialogCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ConfigDialog, GeneralSaveWithoutAFileWritesTheDefaults) {
    RunDialog(IDD_CFGGENERAL, [](HWND dialog) { EXPECT_TRUE(ClickButton(dialog, IDC_SAVE)); });
    EXPECT_EQ(ReadFile(config_),
              "[TRESSIL]\n"
              "minimizewhenrun=0\n"
              "stayiconwhendone=0\n"
              "usedefaultnames=0\n"
              "overwriteexisting=0\n"
              "nostatusmessages=0\n");
}

// --- General ---------------------------------------------------------------------

TEST_F(ConfigDialog, GeneralBoxesShowAndTakeTheirSettings) {
    // boxes and fields run in parallel: entry i of one belongs to entry i of the other, so a new
    // setting has to go into both at the same place.
    const int boxes[] = {IDC_MINIMIZEWHENRUN, IDC_STAYICONWHENDONE, IDC_OVERWRITEEXISTING,
                         IDC_USEDEFAULTNAMES, IDC_NOSTATUSMESSAGES};
    std::int16_t* fields[] = {&TheSettings().minimizewhenrun, &TheSettings().stayiconwhendone,
                              &TheSettings().overwriteexisting, &TheSettings().usedefaultnames,
                              &TheSettings().nostatusmessages};
    // Each box on its own, so that a box wired to the wrong field shows.
    for (int which = 0; which < 5; ++which) {
        ResetSettings();
        *fields[which] = 1;
        RunDialog(IDD_CFGGENERAL, [&](HWND dialog) {
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(Checked(dialog, boxes[i]), i == which) << boxes[i];
            }
            // Turn this one off and the next one on.
            ClickButton(dialog, boxes[which]);
            // With which = 4 the next one is (4 + 1) % 5 = 0, so the last round wraps to the first
            // box. Over the five rounds each field is both set and cleared once.
            ClickButton(dialog, boxes[(which + 1) % 5]);
            ClickButton(dialog, IDOK);
        });
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(*fields[i], i == (which + 1) % 5 ? 1 : 0) << which << " " << i;
        }
    }
}

// --- Encode ---------------------------------------------------------------------

TEST_F(ConfigDialog, EncodeListOffersTheEncodableFormats) {
    RunDialog(IDD_CFGENCODE, [](HWND dialog) {
        std::vector<std::string> expected;
        for (int row = 3; row <= 20; ++row) {
            if (codec::FILE_FORMATS[row].forEncode) {
                expected.push_back(codec::FILE_FORMATS[row].name);
            }
        }
        // A fixed count beside the computed list: a wrong forEncode mark in the table would change
        // the expected and the shown entries alike and go unnoticed without it.
        EXPECT_EQ(expected.size(), 15u);
        EXPECT_EQ(ListEntries(GetDlgItem(dialog, IDC_FORMATLIST)), expected);
        EXPECT_EQ(SelectedFormat(dialog), "Single File");
        EXPECT_EQ(ControlText(dialog, IDC_OUTPUTSIZE), "60000");
        ClickButton(dialog, IDCANCEL);
    });
}

// The format rule runs as the dialog opens and writes to the settings at once. Cancel drops the
// controls but does not undo that, so the stored EOL_LF has become EOL_CRLF afterwards.
TEST_F(ConfigDialog, SingleFileTakesCrLfAtOpeningEvenWhenCancelled) {
    TheSettings().encodecrlf = EOL_LF;
    TheSettings().encodetype = codec::FORMAT_SINGLE_FILE;
    RunDialog(IDD_CFGENCODE, [](HWND dialog) {
        EXPECT_TRUE(Checked(dialog, IDC_EOL_CRLF));
        EXPECT_FALSE(Checked(dialog, IDC_EOL_LF));
        // Single File has no size limit.
        EXPECT_FALSE(Enabled(dialog, IDC_OUTPUTSIZE));
        EXPECT_FALSE(Enabled(dialog, IDC_OUTPUTSIZETEXT));
        EXPECT_TRUE(Enabled(dialog, IDC_CHECKSUM));
        ClickButton(dialog, IDCANCEL);
    });
    EXPECT_EQ(TheSettings().encodecrlf, EOL_CRLF);
    EXPECT_STREQ(EndOfLine(), "\r\n");
}

class SharOpening : public ConfigDialog, public ::testing::WithParamInterface<int> {};

// Runs with the checksum setting off and on: for shar the box must be cleared and greyed in either
// case, so a stored 1 must not show through. The LF line end replaces the stored CR LF while the
// dialog opens, and Cancel does not restore it.
TEST_P(SharOpening, ShowsUnixAndNoChecksum) {
    TheSettings().encodecrlf = EOL_CRLF;
    TheSettings().encodetype = codec::FORMAT_SHAR;
    TheSettings().encodechecksum = static_cast<std::int16_t>(GetParam());
    RunDialog(IDD_CFGENCODE, [](HWND dialog) {
        EXPECT_EQ(SelectedFormat(dialog), "UNIX shell (shar)");
        EXPECT_TRUE(Checked(dialog, IDC_EOL_LF));
        EXPECT_FALSE(Checked(dialog, IDC_EOL_CRLF));
        EXPECT_FALSE(Checked(dialog, IDC_CHECKSUM));
        EXPECT_FALSE(Enabled(dialog, IDC_CHECKSUM));
        EXPECT_TRUE(Enabled(dialog, IDC_OUTPUTSIZE));
        ClickButton(dialog, IDCANCEL);
    });
    EXPECT_EQ(TheSettings().encodecrlf, EOL_LF);
    EXPECT_EQ(EndOfLineLength(), 1);
}

INSTANTIATE_TEST_SUITE_P(ChecksumSetting, SharOpening, ::testing::Values(0, 1));

// The steps build on each other: shar switches to LF and greys the checksum, X-File has to undo
// both, and Single File greys the size. SimTel as the last choice differs from the default format,
// so the stored type shows that Configure took it from the list.
TEST_F(ConfigDialog, ChoosingAFormatAppliesTheFormatRule) {
    TheSettings().encodechecksum = 1;
    RunDialog(IDD_CFGENCODE, [](HWND dialog) {
        ChooseFormat(dialog, "UNIX shell (shar)");
        EXPECT_EQ(TheSettings().encodecrlf, EOL_LF);  // at once, in the settings
        EXPECT_TRUE(Checked(dialog, IDC_EOL_LF));
        EXPECT_FALSE(Checked(dialog, IDC_CHECKSUM));
        EXPECT_FALSE(Enabled(dialog, IDC_CHECKSUM));
        EXPECT_TRUE(Enabled(dialog, IDC_OUTPUTSIZE));
        ChooseFormat(dialog, "X-File");
        EXPECT_EQ(TheSettings().encodecrlf, EOL_CRLF);
        EXPECT_TRUE(Checked(dialog, IDC_EOL_CRLF));
        EXPECT_TRUE(Enabled(dialog, IDC_CHECKSUM));
        ChooseFormat(dialog, "Single File");
        EXPECT_FALSE(Enabled(dialog, IDC_OUTPUTSIZE));
        ChooseFormat(dialog, "SimTel");
        ClickButton(dialog, IDOK);
    });
    EXPECT_EQ(TheSettings().encodetype, codec::FORMAT_SIMTEL);
    EXPECT_EQ(TheSettings().encodecrlf, EOL_CRLF);
}

// The parameter is the id of the method's radio button, which is also the value stored in
// encodemethod.
class SingleFileMethod : public ConfigDialog, public ::testing::WithParamInterface<int> {};

// Starts from SimTel with checksums on, so that the forced Single File and the cleared box are
// both visible changes. The click also has to run the rule of the forced format, which shows in
// the greyed size field.
TEST_P(SingleFileMethod, ClickFixesTheFormatAndTheChecksum) {
    TheSettings().encodetype = codec::FORMAT_SIMTEL;
    TheSettings().encodechecksum = 1;
    const int method = GetParam();
    RunDialog(IDD_CFGENCODE, [&](HWND dialog) {
        EXPECT_EQ(SelectedFormat(dialog), "SimTel");
        EXPECT_TRUE(Checked(dialog, IDC_CHECKSUM));
        ClickButton(dialog, method);
        EXPECT_TRUE(Checked(dialog, method));
        EXPECT_EQ(SelectedFormat(dialog), "Single File");
        EXPECT_FALSE(Enabled(dialog, IDC_FORMATLIST));
        EXPECT_FALSE(Checked(dialog, IDC_CHECKSUM));
        EXPECT_FALSE(Enabled(dialog, IDC_CHECKSUM));
        EXPECT_FALSE(Enabled(dialog, IDC_OUTPUTSIZE));  // the format rule ran
        ClickButton(dialog, IDOK);
    });
    EXPECT_EQ(TheSettings().encodetype, codec::FORMAT_SINGLE_FILE);
    EXPECT_EQ(TheSettings().encodechecksum, 0);
    EXPECT_EQ(TheSettings().encodemethod, method);
}

// The stored X-File does not go with the method, and the method wins at opening. Going back to UU
// frees the controls but does not bring X-File back: the list stays on Single File, which
// Configure then stores.
TEST_P(SingleFileMethod, OpeningWithItFixesTheFormat) {
    TheSettings().encodetype = codec::FORMAT_X_FILE;
    TheSettings().encodechecksum = 1;
    TheSettings().encodemethod = static_cast<std::int16_t>(GetParam());
    RunDialog(IDD_CFGENCODE, [&](HWND dialog) {
        EXPECT_TRUE(Checked(dialog, GetParam()));
        EXPECT_EQ(SelectedFormat(dialog), "Single File");
        EXPECT_FALSE(Enabled(dialog, IDC_FORMATLIST));
        EXPECT_FALSE(Checked(dialog, IDC_CHECKSUM));
        EXPECT_FALSE(Enabled(dialog, IDC_CHECKSUM));
        // Back to UU: the list and the box come back.
        ClickButton(dialog, IDC_METHOD_UU);
        EXPECT_TRUE(Enabled(dialog, IDC_FORMATLIST));
        EXPECT_TRUE(Enabled(dialog, IDC_CHECKSUM));
        ClickButton(dialog, IDOK);
    });
    EXPECT_EQ(TheSettings().encodemethod, METHOD_UU);
    EXPECT_EQ(TheSettings().encodetype, codec::FORMAT_SINGLE_FILE);
}

INSTANTIATE_TEST_SUITE_P(Methods, SingleFileMethod,
                         ::testing::Values(IDC_METHOD_MIME, IDC_METHOD_BINHEX),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == IDC_METHOD_MIME ? std::string("MIME")
                                                                  : std::string("BinHex");
                         });

// yEnc, the fifth method, goes into any posting style but writes no sum -r
// lines: the format list stays, the checksum box is cleared and greyed.
TEST_F(ConfigDialog, YEncKeepsTheFormatListAndGreysTheChecksums) {
    TheSettings().encodetype = codec::FORMAT_SIMTEL;
    TheSettings().encodechecksum = 1;
    RunDialog(IDD_CFGENCODE, [](HWND dialog) {
        EXPECT_TRUE(Checked(dialog, IDC_METHOD_UU));
        ClickButton(dialog, IDC_METHOD_YENC);
        EXPECT_TRUE(Checked(dialog, IDC_METHOD_YENC));
        EXPECT_FALSE(Checked(dialog, IDC_METHOD_UU));
        EXPECT_EQ(SelectedFormat(dialog), "SimTel");
        EXPECT_TRUE(Enabled(dialog, IDC_FORMATLIST));
        EXPECT_TRUE(Enabled(dialog, IDC_OUTPUTSIZE));
        EXPECT_FALSE(Checked(dialog, IDC_CHECKSUM));
        EXPECT_FALSE(Enabled(dialog, IDC_CHECKSUM));
        ClickButton(dialog, IDOK);
    });
    EXPECT_EQ(TheSettings().encodemethod, METHOD_YENC);
    EXPECT_EQ(TheSettings().encodetype, codec::FORMAT_SIMTEL);
    EXPECT_EQ(TheSettings().encodechecksum, 0);
    // Opened with yEnc, the box is greyed from the start.
    RunDialog(IDD_CFGENCODE, [](HWND dialog) {
        // This dialog opens on what the first one stored, as the settings are not reset in
        // between; encodemethod is METHOD_YENC by now.
        EXPECT_TRUE(Checked(dialog, IDC_METHOD_YENC));
        EXPECT_FALSE(Enabled(dialog, IDC_CHECKSUM));
        EXPECT_TRUE(Enabled(dialog, IDC_FORMATLIST));
        ClickButton(dialog, IDCANCEL);
    });
}

// "yEnc only" and "Keep Long File Names" in the Decode dialog.
TEST_F(ConfigDialog, DecodeTakesYEncOnlyAndLongNames) {
    // Both starting values are needed: one click turns 0 into 1 and 1 into 0, so a box stuck at
    // either value fails one of the rounds.
    for (const std::int16_t longNames : {std::int16_t{0}, std::int16_t{1}}) {
        TheSettings().decodemethod = METHOD_YENC;
        TheSettings().decodelongnames = longNames;
        RunDialog(IDD_CFGDECODE, [&](HWND dialog) {
            EXPECT_TRUE(Checked(dialog, IDC_METHOD_YENC));
            EXPECT_EQ(Checked(dialog, IDC_DECODELONGNAMES), longNames == 1);
            ClickButton(dialog, IDC_DECODELONGNAMES);
            ClickButton(dialog, IDC_METHOD_XX);
            ClickButton(dialog, IDOK);
        });
        EXPECT_EQ(TheSettings().decodemethod, METHOD_XX);
        EXPECT_EQ(TheSettings().decodelongnames, 1 - longNames);
    }
}

struct UnencodableCase {
    int stored;
    int selected;
};

class UnencodableFormat : public ConfigDialog,
                          public ::testing::WithParamInterface<UnencodableCase> {};

// Opening the dialog and pressing Configure is enough to replace the stored row, since the list
// cannot show it and Configure stores what is selected.
TEST_P(UnencodableFormat, OpensOnTheNextEncodableRow) {
    TheSettings().encodetype = static_cast<std::int16_t>(GetParam().stored);
    RunDialog(IDD_CFGENCODE, [](HWND dialog) {
        EXPECT_EQ(SelectedFormat(dialog), codec::FILE_FORMATS[GetParam().selected].name);
        ClickButton(dialog, IDOK);
    });
    EXPECT_EQ(TheSettings().encodetype, GetParam().selected);
}

// Rows 15, 18 and 19 are passed over for the next encodable one. 0 lies before the listed rows and
// 99 behind the table; both fall to row 3, the first entry.
INSTANTIATE_TEST_SUITE_P(Rows, UnencodableFormat,
                         ::testing::Values(UnencodableCase{15, 16}, UnencodableCase{18, 20},
                                           UnencodableCase{19, 20}, UnencodableCase{0, 3},
                                           UnencodableCase{99, 3}),
                         [](const ::testing::TestParamInfo<UnencodableCase>& info) {
                             return "Row" + std::to_string(info.param.stored);
                         });

struct SizeCase {
    const char* typed;
    std::int32_t stored;
    bool warned;
};

class OutputSize : public ConfigDialog, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(OutputSize, IsCheckedWhenTheDialogCloses) {
    // Single File, the default, would grey the size field; SimTel keeps it in use.
    TheSettings().encodetype = codec::FORMAT_SIMTEL;
    RunDialog(IDD_CFGENCODE, [](HWND dialog) {
        SetDlgItemText(dialog, IDC_OUTPUTSIZE, GetParam().typed);
        ClickButton(dialog, IDOK);
    });
    EXPECT_EQ(TheSettings().encodeoutputsize, GetParam().stored);
    if (GetParam().warned) {
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, "Output Size Must be between 4500 and 1048576.");
        EXPECT_EQ(boxes_[0].style, static_cast<UINT>(MB_ICONEXCLAMATION | MB_OK));
        EXPECT_EQ(boxes_[0].caption, "Tressil");
    } else {
        EXPECT_TRUE(boxes_.empty());
    }
}

// The limits themselves pass, their neighbours 4499 and 1048577 do not. "  20000xyz" counts as
// 20000: leading blanks are skipped and reading stops at the first letter. Of "000000000004500"
// the first 12 characters are "000000000004", which is 4 and so too small. A refused size becomes
// 60000.
INSTANTIATE_TEST_SUITE_P(
    Values, OutputSize,
    ::testing::Values(SizeCase{"4500", 4500, false}, SizeCase{"1048576", 1048576, false},
                      SizeCase{"4499", 60000, true}, SizeCase{"1048577", 60000, true},
                      SizeCase{"abc", 60000, true}, SizeCase{"  20000xyz", 20000, false},
                      SizeCase{"-5000", 60000, true},
                      // Only the first 12 characters count.
                      SizeCase{"000000000004500", 60000, true}),
    [](const ::testing::TestParamInfo<SizeCase>& info) {
        return "Case" + std::to_string(info.index);
    });

TEST(CheckOutputSize, WithoutADialog) {
    std::vector<MessageBoxRequest> boxes;
    ScopedMessageBoxHandler handler([&](const MessageBoxRequest& request) {
        boxes.push_back(request);
        return IDOK;
    });
    // Control 0 tells CheckOutputSize to write no text back, so it can be called without a window.
    EXPECT_EQ(CheckOutputSize(nullptr, 0, "4500", true), 4500);
    EXPECT_EQ(CheckOutputSize(nullptr, 0, "1048576", true), 1048576);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(CheckOutputSize(nullptr, 0, "4499", true), 60000);
    EXPECT_EQ(CheckOutputSize(nullptr, 0, "1048577", true), 60000);
    // One box for each of the two refused sizes and none for the limits. With warn false the count
    // stays at 2 below, although 1 and a null text are refused as well.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(CheckOutputSize(nullptr, 0, "1", false), 60000);
    EXPECT_EQ(CheckOutputSize(nullptr, 0, nullptr, false), 60000);
    EXPECT_EQ(boxes.size(), 2u);
}

// --- Decode ---------------------------------------------------------------------

TEST_F(ConfigDialog, DecodeShowsItsSettings) {
    TheSettings().decodemethod = METHOD_BY_NAME;
    TheSettings().decodeautodetect = 0;
    TheSettings().decodejoin = 0;
    TheSettings().decodetestchecksum = 1;
    TheSettings().decodetype = codec::FORMAT_AOL;
    RunDialog(IDD_CFGDECODE, [](HWND dialog) {
        // The loop relies on consecutive ids from IDC_BYFILENAME to IDC_METHOD_BINHEX, and shows
        // that no other radio button in that range is checked.
        for (int id = IDC_BYFILENAME; id <= IDC_METHOD_BINHEX; ++id) {
            EXPECT_EQ(Checked(dialog, id), id == IDC_BYFILENAME) << id;
        }
        EXPECT_FALSE(Checked(dialog, IDC_AUTODETECT));
        EXPECT_FALSE(Checked(dialog, IDC_DECODEJOIN));
        EXPECT_TRUE(Checked(dialog, IDC_CHECKSUM));
        // Decoding offers each listed row, that is, the table without its first three.
        EXPECT_EQ(ListEntries(GetDlgItem(dialog, IDC_FORMATLIST)).size(),
                  static_cast<size_t>(codec::FORMAT_COUNT - 3));
        EXPECT_EQ(SelectedFormat(dialog), "AOL");
        EXPECT_TRUE(Enabled(dialog, IDC_FORMATLIST));
        EXPECT_TRUE(Enabled(dialog, IDC_DECODETYPETEXT));
        ClickButton(dialog, IDCANCEL);
    });
}

TEST_F(ConfigDialog, AutomaticDetectionGreysTheOneFormat) {
    RunDialog(IDD_CFGDECODE, [](HWND dialog) {
        // Automatic detection is on by default, so the list starts greyed. Clearing the box frees
        // it at once, and only then can a format be chosen with the keyboard below.
        EXPECT_TRUE(Checked(dialog, IDC_AUTODETECT));
        EXPECT_TRUE(Checked(dialog, IDC_BYDATAINPUT));
        EXPECT_FALSE(Enabled(dialog, IDC_FORMATLIST));
        EXPECT_FALSE(Enabled(dialog, IDC_DECODETYPETEXT));
        ClickButton(dialog, IDC_AUTODETECT);
        EXPECT_TRUE(Enabled(dialog, IDC_FORMATLIST));
        EXPECT_TRUE(Enabled(dialog, IDC_DECODETYPETEXT));
        ChooseFormat(dialog, "Squirrel v3.0");
        ClickButton(dialog, IDC_METHOD_MIME);
        ClickButton(dialog, IDOK);
    });
    EXPECT_EQ(TheSettings().decodeautodetect, 0);
    EXPECT_EQ(TheSettings().decodetype, codec::FORMAT_SQUIRREL);
    EXPECT_EQ(TheSettings().decodemethod, METHOD_MIME);
    EXPECT_EQ(TheSettings().decodejoin, 1);
    EXPECT_EQ(TheSettings().decodetestchecksum, 1);
}

// --- The list routines on a list of their own ---------------------------------------

INT_PTR QuietDialog(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

// 301 to 303 are consecutive, as FirstCheckedButton needs. Check boxes do not clear one another,
// so several can be checked at the same time.
constexpr DialogControl LIST_CONTROLS[] = {
    {"combobox", "", IDC_FORMATLIST, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 5, 5, 100, 100},
    {"button", "a", 301, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 5, 30, 40, 12},
    {"button", "b", 302, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 5, 45, 40, 12},
    {"button", "c", 303, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 5, 60, 40, 12},
};
constexpr DialogTemplate LIST_TEMPLATE = {
    "Lists", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 120, 80, "Helv", 8, LIST_CONTROLS};

// Holds a modeless dialog, so a test keeps control while the list exists and sends it messages
// directly. Its procedure handles nothing, so no configuration rule interferes with the list.
class FormatListRoutines : public ::testing::Test {
  protected:
    void SetUp() override {
        dialog_ = CreateDialog(LIST_TEMPLATE, nullptr, QuietDialog);
        ASSERT_NE(dialog_, nullptr);
        list_ = GetDlgItem(dialog_, IDC_FORMATLIST);
        ASSERT_NE(list_, nullptr);
    }
    void TearDown() override { DestroyWindow(dialog_); }

    HWND dialog_ = nullptr;
    HWND list_ = nullptr;
};

TEST_F(FormatListRoutines, FillSelectsTheRowOrTheNextOfferedOne) {
    for (int kind : {FORMAT_LIST_ENCODE, FORMAT_LIST_DECODE}) {
        // The reference: the offered rows, and for each current row the first
        // offered row at or after it.
        std::vector<int> offered;
        for (int row = 3; row < codec::FORMAT_COUNT; ++row) {
            const codec::FileFormat& f = codec::FILE_FORMATS[row];
            if ((kind == FORMAT_LIST_ENCODE ? f.forEncode : f.forDecode) == 1) {
                offered.push_back(row);
            }
        }
        EXPECT_EQ(offered.size(),
                  kind == FORMAT_LIST_ENCODE ? 15u : static_cast<size_t>(codec::FORMAT_COUNT - 3));
        // -3 to 2 lie before the listed rows and must select the first entry. The same list is
        // refilled each time, so entries left over from the last round would show in the count
        // below.
        for (int current = -3; current <= 25; ++current) {
            int expected = 0;
            if (current >= 3 && current < codec::FORMAT_COUNT) {
                // Counts the offered rows before `current`. For Encode and current 15 those are
                // rows 3 to 14, so expected becomes 12, the place of row 16.
                while (static_cast<size_t>(expected) < offered.size() &&
                       offered[static_cast<size_t>(expected)] < current) {
                    ++expected;
                }
                // No offered row at or after it: the first entry.
                if (static_cast<size_t>(expected) == offered.size()) {
                    expected = 0;
                }
            }
            EXPECT_EQ(FillFormatList(list_, kind, current), expected) << kind << " " << current;
            EXPECT_EQ(SendMessage(list_, CB_GETCURSEL, 0, 0), expected);
            EXPECT_EQ(SendMessage(list_, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(offered.size()));
            EXPECT_EQ(FormatFromList(list_), offered[static_cast<size_t>(expected)]);
        }
    }
}

TEST_F(FormatListRoutines, ReadingBackWithoutAFormatGivesSingleFile) {
    FillFormatList(list_, FORMAT_LIST_DECODE, 12);
    // -1 clears the selection while the entries stay; the reset below makes the other case, a list
    // with no entries at all.
    SendMessage(list_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(FormatFromList(list_), codec::FORMAT_SINGLE_FILE);
    SendMessage(list_, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(FormatFromList(list_), codec::FORMAT_SINGLE_FILE);
    // A name has to match exactly, in case and trailing blank too. The last text is 64 characters
    // long, one more than the list routines accept, so it is refused before its name is looked up.
    const char* bogus[] = {"single file", "Bogus", "", "Single File ",
                           "An entry far longer than any name of a file format could ever be"};
    for (const char* text : bogus) {
        SendMessage(list_, CB_RESETCONTENT, 0, 0);
        SendMessage(list_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        SendMessage(list_, CB_SETCURSEL, 0, 0);
        EXPECT_EQ(FormatFromList(list_), codec::FORMAT_SINGLE_FILE) << '"' << text << '"';
    }
    // Rows 0 to 2 are read back too, though no list offers them.
    SendMessage(list_, CB_RESETCONTENT, 0, 0);
    SendMessage(list_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Try All Types"));
    SendMessage(list_, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(FormatFromList(list_), codec::FORMAT_TRY_ALL_TYPES);
}

TEST_F(FormatListRoutines, SelectFindsTheRowByName) {
    FillFormatList(list_, FORMAT_LIST_ENCODE, 3);
    // Encode offers 15 entries, and as the last of them this row has index 14.
    EXPECT_EQ(SelectFormatInList(list_, codec::FORMAT_QXZ), 14);
    EXPECT_EQ(FormatFromList(list_), codec::FORMAT_QXZ);
    EXPECT_EQ(SelectFormatInList(list_, codec::FORMAT_SINGLE_FILE), 0);
    EXPECT_EQ(SelectFormatInList(list_, codec::FORMAT_AOL), -1);  // not offered
    EXPECT_EQ(SendMessage(list_, CB_GETCURSEL, 0, 0), 0);         // selection kept
    EXPECT_EQ(SelectFormatInList(list_, 99), -1);
}

// 303 is checked first and 302 after it, so the answer 302 shows that the order of the ids decides
// and not that of the checking. A range from 303 down to 301 holds no id and gives 0, even though
// two buttons are checked.
TEST_F(FormatListRoutines, FirstCheckedButtonLooksInOrder) {
    EXPECT_EQ(FirstCheckedButton(dialog_, 301, 303), 0);
    CheckDlgButton(dialog_, 303, BST_CHECKED);
    EXPECT_EQ(FirstCheckedButton(dialog_, 301, 303), 303);
    CheckDlgButton(dialog_, 302, BST_CHECKED);
    EXPECT_EQ(FirstCheckedButton(dialog_, 301, 303), 302);
    EXPECT_EQ(FirstCheckedButton(dialog_, 303, 303), 303);
    EXPECT_EQ(FirstCheckedButton(dialog_, 301, 301), 0);
    EXPECT_EQ(FirstCheckedButton(dialog_, 303, 301), 0);  // an empty range
}

// --- The templates, as the dialogs are laid out -------------------------------------

TEST(ConfigTemplates, HaveTheirCaptionsFontAndButtons) {
    // Positions, sizes and control counts are written out a second time, so a change to a template
    // has to be made here as well.
    struct Expected {
        const DialogTemplate& dialog;
        const char* caption;
        int x, y, cx, cy;
        size_t controls;
    } expected[] = {
        {GeneralConfigTemplate(), "General Configuration", 11, 19, 228, 113, 9},
        {EncodeConfigTemplate(), "Encode Configuration", 25, 25, 238, 164, 18},
        {DecodeConfigTemplate(), "Decode Configuration", 13, 15, 193, 214, 18},
    };
    for (const Expected& e : expected) {
        EXPECT_STREQ(e.dialog.caption, e.caption);
        EXPECT_EQ(e.dialog.x, e.x);
        EXPECT_EQ(e.dialog.y, e.y);
        EXPECT_EQ(e.dialog.cx, e.cx);
        EXPECT_EQ(e.dialog.cy, e.cy);
        EXPECT_STREQ(e.dialog.fontName, "Helv");
        EXPECT_EQ(e.dialog.fontSize, 8);
        EXPECT_TRUE(e.dialog.style & DS_MODALFRAME);
        EXPECT_TRUE(e.dialog.style & WS_CAPTION);
        EXPECT_EQ(e.dialog.controls.size(), e.controls);
        int defaults = 0;
        for (const DialogControl& c : e.dialog.controls) {
            if (c.id == IDOK) {
                EXPECT_STREQ(c.text, "&Configure");
                // The low four bits of a button style are its type, so the mask strips flags such
                // as WS_TABSTOP before the comparison.
                EXPECT_EQ(c.style & 0xF, static_cast<DWORD>(BS_DEFPUSHBUTTON));
                ++defaults;
            }
            if (c.id == IDC_SAVE) {
                EXPECT_STREQ(c.text, "&Save");
            }
            if (c.id == IDCANCEL) {
                EXPECT_STREQ(c.text, "Cancel");
            }
            if (c.id == IDC_HELP) {
                EXPECT_STREQ(c.text, "&Help");
            }
        }
        // With no IDOK button in a template, the checks on it inside the loop would be skipped
        // unnoticed; the count makes that a failure.
        EXPECT_EQ(defaults, 1);
    }
    EXPECT_EQ(RunConfigDialog(999, nullptr), -1);
}

}  // namespace
