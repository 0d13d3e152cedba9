// The window as a person meets it: a set dropped without its first part, the
// names a joined set is shown by, help beside a dialog, F1 in each dialog,
// the keyboard that stops a job, the reasons a file cannot be read, and a
// command-line set that tells its outcome before the window closes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "jobcore/jobstate.h"
#include "jobcore/program.h"
#include "platform/automation.h"
#include "platform/commdlg.h"
#include "platform/help.h"
#include "platform/helpwindow.h"
#include "platform/syscalls.h"
#include "shell/about.h"
#include "shell/dispatch.h"
#include "shell/ids.h"
#include "shell/mainwnd.h"
#include "shell/results.h"
#include "shell/startup.h"
#include "shellui/checksum_dialog.h"
#include "shellui/config_dialogs.h"
#include "shellui/decode_dialogs.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"
#include "testsupport/run_shell.h"
#include "window_support.h"

namespace {

namespace automation = platform::automation;
using automation::FileDialogAnswer;
using automation::FileDialogKind;
using automation::FileDialogRequest;
using automation::ScopedDialogHandler;
using automation::ScopedFileDialogHandler;
using shelltest::ProgramWindow;
using testsupport::Exists;
using testsupport::ListDirectory;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

using Names = std::vector<std::string>;

// Files whose names start with this are the program's temporaries in the work directory. The tests
// below search dialogs, boxes and status lines for it, because a joined set must be shown by the
// user's own file names.
constexpr char TEMPORARY_STEM[] = "~TR";

bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The caption and every text of a dialog: its controls' texts and the lines
// of its list boxes.
Names DialogTexts(HWND dialog) {
    // The caption goes in first, so callers can read element 0 as the caption; the controls' texts
    // follow in the order of their ids.
    Names texts;
    char text[1024] = "";
    GetWindowText(dialog, text, sizeof text);
    texts.push_back(text);
    // Ids are probed one by one instead of walking the child windows, so a control whose id lies
    // outside 0 to 1023 is not collected.
    for (int id = 0; id < 1024; ++id) {
        HWND control = GetDlgItem(dialog, id);
        if (control == nullptr) {
            continue;
        }
        GetWindowText(control, text, sizeof text);
        texts.push_back(text);
        // The message goes to every control found, whatever its class. An answer of 0 or the
        // negative LB_ERR skips the loop, so no class check is needed.
        const LRESULT lines = SendMessage(control, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < lines; ++i) {
            // LB_GETTEXT carries no buffer size, so a list line together with its terminating null
            // has to fit in the 1024 characters of text.
            SendMessage(control, LB_GETTEXT, static_cast<WPARAM>(i),
                        reinterpret_cast<LPARAM>(text));
            texts.push_back(text);
        }
    }
    return texts;
}

// Reads the status line whenever the program's loop turns while a job runs,
// so that every text it showed is seen.
class StatusWatch {
  public:
    // Create the watch before the set is dropped: its first message must already be queued when
    // the program's loop starts to turn. The window is created without WS_VISIBLE and serves just
    // to receive that message.
    explicit StatusWatch(HWND main) : main_(main) {
        static bool registered = false;
        // A window class can be registered once under a name, while several tests in one process
        // create a watch. The flag stays false if registration fails, so the next watch tries
        // again.
        if (!registered) {
            WNDCLASS wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetProgramInstance();
            wc.lpszClassName = CLASS;
            registered = RegisterClass(&wc) != 0;
        }
        window_ = CreateWindow(CLASS, "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr,
                               GetProgramInstance(), nullptr);
        watching_ = this;
        PostMessage(window_, WATCH, 0, 0);
    }
    ~StatusWatch() {
        // Cleared before the window goes, so that Proc passes any later message to DefWindowProc
        // instead of reaching into an object that is being destroyed.
        watching_ = nullptr;
        DestroyWindow(window_);
    }
    const Names& texts() const { return texts_; }

  private:
    static constexpr char CLASS[] = "TressilStatusWatch";
    static constexpr UINT WATCH = WM_USER + 91;
    // The limit ends the watch if a job never starts or never finishes; without it the message
    // would be posted again for ever and the queue would never run empty.
    static constexpr int MOST_TURNS = 200000;
    // Proc is static and finds its object through this pointer, so one watch can be alive at a
    // time; a second would take over the first one's messages.
    static inline StatusWatch* watching_ = nullptr;

    static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WATCH || watching_ == nullptr) {
            return DefWindowProc(window, message, wParam, lParam);
        }
        StatusWatch& self = *watching_;
        char text[512] = "";
        GetWindowText(GetDlgItem(self.main_, IDC_STATUSLINE), text, sizeof text);
        // A text is stored when it differs from the one before it, so a line that stays up for
        // many turns counts once. The turns A, A, B, A are kept as A, B, A.
        if (self.texts_.empty() || self.texts_.back() != text) {
            self.texts_.push_back(text);
        }
        // Once set, this stays set. Before the job begins, busy is false and the queue may be
        // empty, which looks just like the end of a set; remembering that a job was seen tells the
        // two apart.
        self.seenBusy_ = self.seenBusy_ || TheJob().busy;
        // Round again while the set goes on, so that the loop comes back here.
        const bool going = TheJob().busy || TheFileQueue().count > 0 || !self.seenBusy_;
        // The status line has been read by now, so the turn that finds the set finished has still
        // recorded the text shown then. That is why the last element of texts() can be compared
        // with the final outcome.
        if (going && ++self.turns_ < MOST_TURNS) {
            PostMessage(window, WATCH, 0, 0);
        }
        return 0;
    }

    HWND main_;
    HWND window_ = nullptr;
    Names texts_;
    bool seenBusy_ = false;
    int turns_ = 0;
};

// Base of the fixtures below: it adds dropping files by their names in the work directory and
// collecting the texts of the message boxes noted in boxes_.
class PersonWindow : public ProgramWindow {
  protected:
    // The messages are pumped before this returns, and callers check the results straight
    // afterwards. A handler or a StatusWatch therefore has to be in place before the call.
    void Drop(const Names& names) {
        Names paths;
        for (const std::string& name : names) {
            paths.push_back(Work(name));
        }
        ASSERT_TRUE(automation::DropFiles(main_, paths));
        Pump();
    }

    // The texts come in the order in which the boxes appeared; comparing with an empty Names
    // asserts that there was no box.
    Names BoxTexts() const {
        Names texts;
        for (const auto& box : boxes_) {
            texts.push_back(box.text);
        }
        return texts;
    }

    // Three SimTel parts with checksums, made by the program itself, of
    // 9000 random bytes; the original is gone.
    void MakeThreeParts() {
        // UU turns 45 bytes into a line of about 62 characters, so 9000 bytes make 200 lines or
        // some 12400 characters. That is more than two outputs of 4500 and fewer than three full
        // ones, hence three parts, with room for their headers.
        Configure({{"decodemethod", "180"},
                   {"encodetype", "5"},
                   {"encodeoutputsize", "4500"},
                   {"encodechecksum", "1"},
                   {"usedefaultnames", "1"}});
        WriteFile(Work("DATA.BIN"), RandomBytes(9000, 41));
        Drop({"DATA.BIN"});
        // Part 3 present and part 4 absent pin the count at three, on which the "1 of 3" and "2
        // more" texts expected by the tests depend.
        ASSERT_TRUE(Exists(Work("DATA3.uue")));
        ASSERT_FALSE(Exists(Work("DATA4.uue")));
        std::filesystem::remove(Work("DATA.BIN"));
        // Boxes from the encoding are dropped, so that a test which counts boxes sees those of its
        // own decode.
        boxes_.clear();
    }
};

// --- a set without its first part ------------------------------------------

class MissingFirstPart : public PersonWindow, public ::testing::WithParamInterface<const char*> {};

// Runs once for each of two decodemethod settings, and the outcome has to be the same: one
// question that names the missing part, then an untouched directory.
TEST_P(MissingFirstPart, SaysWhichPartIsMissingByTheUsersNamesAndLeavesNothing) {
    MakeThreeParts();
    std::filesystem::remove(Work("DATA1.uue"));
    Configure({{"decodejoin", "1"}, {"decodemethod", GetParam()}});
    std::vector<Names> dialogs;
    // Enter in every question, as the person who met the fault did.
    ScopedDialogHandler enter([&](HWND dialog) {
        // The texts are read before the key is pressed, because Enter ends the dialog and its
        // controls go with it.
        dialogs.push_back(DialogTexts(dialog));
        automation::PressKey(dialog, VK_RETURN);
    });
    std::unique_ptr<StatusWatch> watch = std::make_unique<StatusWatch>(main_);
    Drop({"DATA2.uue", "DATA3.uue"});
    // Copied, not referenced: the names belong to the watch, which the next line destroys.
    const Names statuses = watch->texts();
    watch.reset();

    ASSERT_EQ(dialogs.size(), 1u) << "one question, and not whether to encode";
    EXPECT_EQ(dialogs[0][0], "Retry Decoding");
    const Names& texts = dialogs[0];
    // std::find compares whole texts, so a control must hold exactly this message. Two files were
    // dropped, so the set is called by the first one's name "and 1 more", although the part that
    // is missing is the first of three.
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Missing 'begin' Statement in DATA2.uue and 1 more.\r\n"
                        "Missing Part 1 of 3."),
              texts.end());
    for (const Names* said : {&texts, &statuses}) {
        for (const std::string& text : *said) {
            EXPECT_FALSE(Holds(text, TEMPORARY_STEM)) << text;
        }
    }
    for (const std::string& text : BoxTexts()) {
        EXPECT_FALSE(Holds(text, TEMPORARY_STEM)) << text;
    }
    // Nothing was encoded and no temporary file is left, hidden or not.
    EXPECT_EQ(ListDirectory(Work("")), (Names{"DATA2.uue", "DATA3.uue"}));
    EXPECT_FALSE(TheJob().busy);
}

INSTANTIATE_TEST_SUITE_P(ByDataAndByName, MissingFirstPart, ::testing::Values("181", "180"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The parameter is a const char*, so it is made a std::string to
                             // compare characters and not addresses. The answer becomes the end of
                             // the test's name, where a readable word serves better than the
                             // number.
                             return std::string(info.param) == "181" ? "ByData" : "ByName";
                         });

// --- the names of a joined set ---------------------------------------------

TEST_F(PersonWindow, AJoinedSetIsShownByItsFirstFilesNameEverywhere) {
    MakeThreeParts();
    // The whole file's size in the last part is not what was encoded: the
    // checksum details come instead of the report.
    std::string last = ReadFile(Work("DATA3.uue"));
    // The position found is that of the slash, so the five characters replaced are "/9000". The
    // new text has the same length, and nothing else in the part moves.
    const size_t size = last.find("/9000 entire input file");
    ASSERT_NE(size, std::string::npos);
    last.replace(size, 5, "/9010");
    WriteFile(Work("DATA3.uue"), last);
    // With default names off the program asks for the output's name, which brings the save dialog,
    // one more place where a temporary name could show, into the test.
    Configure({{"decodejoin", "1"}, {"decodemethod", "180"}, {"usedefaultnames", "0"}});

    Names said;
    std::vector<Names> dialogs;
    ScopedDialogHandler details([&](HWND dialog) {
        dialogs.push_back(DialogTexts(dialog));
        automation::ClickButton(dialog, IDOK);
    });
    ScopedFileDialogHandler save([&](const FileDialogRequest& request) {
        said.push_back(request.title);
        said.push_back(request.proposedName);
        // What a file dialog lists of the directory: the names it shows.
        for (const std::string& name : ListDirectory(Work(""))) {
            // Names that begin with a dot are hidden by convention and so are left out of what the
            // person would see. A temporary file without the dot would be caught by the check for
            // the stem.
            if (name[0] != '.') {
                said.push_back(name);
            }
        }
        // Takes the name the program proposes, so the output lands in the work directory as
        // DATA.BIN, the name expected in the listing at the end.
        return FileDialogAnswer::Choose({Work(request.proposedName)});
    });
    std::unique_ptr<StatusWatch> watch = std::make_unique<StatusWatch>(main_);
    Drop({"DATA1.uue", "DATA2.uue", "DATA3.uue"});
    const Names statuses = watch->texts();
    watch.reset();

    ASSERT_EQ(dialogs.size(), 1u);
    const Names& shown = dialogs[0];
    EXPECT_EQ(shown[0], "TRESSIL Checksum Error Details");
    EXPECT_NE(std::find(shown.begin(), shown.end(), "DATA1.uue and 2 more"), shown.end());
    // Two passing texts, one from the joining and one from the decoding that follows. In the first
    // the joined set is the output, in the second the input. Later texts overwrite both, so the
    // recorded list is searched instead of the final line.
    for (const char* status : {"Auto Decode - Type Decode Multiple Inputs - Part 2 of 3\r\n"
                               "DATA2.uue --> DATA1.uue and 2 more",
                               "UU Decode - Type SimTel - Part 3 of 3\r\n"
                               "DATA1.uue and 2 more --> DATA.BIN"}) {
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), status), statuses.end())
            << status << " in " << ::testing::PrintToString(statuses);
    }
    EXPECT_EQ(statuses.back(),
              "DATA1.uue and 2 more Successfully UU Decoded 3 Parts as DATA.BIN; "
              "sizes or checksums differ");
    ASSERT_FALSE(said.empty()) << "the save dialog was asked";
    // The cast gives the three list elements one type: shown and statuses are const, said is not,
    // and the loop could not deduce its list from mixed pointer types.
    for (const Names* texts : {&shown, &statuses, static_cast<const Names*>(&said)}) {
        for (const std::string& text : *texts) {
            EXPECT_FALSE(Holds(text, TEMPORARY_STEM)) << text;
        }
    }
    EXPECT_EQ(BoxTexts(), Names{});
    // DATA.BIN is there although the sizes differ: a mismatch is reported, but the decoded file is
    // kept. The joined temporary is gone.
    EXPECT_EQ(ListDirectory(Work("")), (Names{"DATA.BIN", "DATA1.uue", "DATA2.uue", "DATA3.uue"}));
}

// The counterpart of the test above with undamaged parts and default names on: the result comes as
// a single report box instead of the details dialog. The start of the text is compared, since the
// path after "as" depends on the work directory.
TEST_F(PersonWindow, TheReportOfAJoinedSetNamesItsFirstFileAndHowManyMore) {
    MakeThreeParts();
    Configure({{"decodejoin", "1"}, {"decodemethod", "180"}, {"usedefaultnames", "1"}});
    Drop({"DATA1.uue", "DATA2.uue", "DATA3.uue"});
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(
        boxes_[0].text.starts_with("DATA1.uue and 2 more Successfully UU Decoded 3 Parts\r\nas "))
        << boxes_[0].text;
    EXPECT_FALSE(Holds(boxes_[0].text, TEMPORARY_STEM));
}

// --- help beside a dialog ----------------------------------------------------

TEST_F(PersonWindow, HelpIsUsableWhileAConfigurationDialogIsOpen) {
    // The expectations sit inside the handler. If the dialog never opened, none of them would run
    // and the test would pass; this flag rules that out.
    bool ran = false;
    ScopedDialogHandler handler([&](HWND dialog) {
        ran = true;
        ASSERT_TRUE(automation::PressKey(dialog, VK_F1));
        // Lets the messages caused by the key be handled before the help window's state is read.
        automation::ProcessPending();
        platform::help::HelpView view = platform::help::CurrentHelpView();
        ASSERT_TRUE(view.open);
        EXPECT_EQ(view.requested, "Decoding Configuration");
        EXPECT_TRUE(view.found);
        EXPECT_TRUE(view.topicVisible);
        EXPECT_TRUE(view.active) << "the help window comes to the front";
        // It scrolls and takes its keys while the dialog is modal: the topic's
        // heading goes out of sight.
        for (int page = 0; page < 3; ++page) {
            EXPECT_TRUE(platform::help::PressHelpKey(VK_NEXT));
        }
        EXPECT_FALSE(platform::help::CurrentHelpView().topicVisible);
        EXPECT_TRUE(platform::help::PressHelpKey(VK_ESCAPE));
        automation::ProcessPending();
        EXPECT_FALSE(platform::help::CurrentHelpView().open) << "Escape closes the help window";
        EXPECT_TRUE(IsWindowVisible(dialog));
        // The Help button brings it back, in front.
        EXPECT_TRUE(automation::ClickButton(dialog, IDC_HELP));
        automation::ProcessPending();
        view = platform::help::CurrentHelpView();
        EXPECT_TRUE(view.open);
        EXPECT_TRUE(view.active);
        EXPECT_TRUE(IsWindowVisible(dialog));
        // The dialog is modal, so the SendMessage below returns only after it has been closed;
        // Cancel does that once the checks are over.
        automation::ClickButton(dialog, IDCANCEL);
    });
    SendMessage(main_, WM_COMMAND, IDM_CFGDECODE, 0);
    EXPECT_TRUE(ran);
}

struct DialogHelp {
    const char* name;
    // Expected to return only when the dialog has closed, since the test reads what its handler
    // noted right after this call.
    std::function<void(HWND main)> open;
    const char* key;  // nullptr: the index
};

// Each case opens one dialog directly, with no job behind it, and compares the single help call
// that F1 makes with the topic listed for that dialog.
class F1InADialog : public PersonWindow, public ::testing::WithParamInterface<DialogHelp> {};

TEST_P(F1InADialog, OpensTheDialogsTopicAndLeavesItOpen) {
    std::vector<automation::HelpCall> calls;
    bool open = false;
    ScopedDialogHandler handler([&](HWND dialog) {
        // Calls noted earlier are forgotten first, so that the count of one checked below belongs
        // to this F1 alone.
        automation::ClearHelpCalls();
        ASSERT_TRUE(automation::PressKey(dialog, VK_F1));
        automation::ProcessPending();
        // Kept in variables outside the handler, because the checks are made after Escape has
        // closed the dialog.
        calls = automation::HelpCalls();
        open = IsWindowVisible(dialog) != FALSE;
        automation::PressKey(dialog, VK_ESCAPE);
    });
    GetParam().open(main_);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].helpFile, TheProgram().helpPath);
    if (GetParam().key == nullptr) {
        EXPECT_EQ(calls[0].command, HELP_INDEX);
    } else {
        EXPECT_EQ(calls[0].command, HELP_KEY);
        EXPECT_EQ(calls[0].key, GetParam().key);
    }
    EXPECT_TRUE(open) << "help leaves the dialog open";
    EXPECT_TRUE(platform::help::CurrentHelpView().open) << "Escape in the dialog closed the dialog";
}

// The texts passed to the error and question dialogs are fillers; the topic depends on the dialog.
// About has no topic of its own, so its null key makes the test expect HELP_INDEX instead of
// HELP_KEY.
INSTANTIATE_TEST_SUITE_P(
    EachDialog, F1InADialog,
    ::testing::Values(
        DialogHelp{"General", [](HWND main) { RunConfigDialog(IDD_CFGGENERAL, main); },
                   "General Configuration"},
        DialogHelp{"Encode", [](HWND main) { RunConfigDialog(IDD_CFGENCODE, main); },
                   "Encoding Configuration"},
        DialogHelp{"Decode", [](HWND main) { RunConfigDialog(IDD_CFGDECODE, main); },
                   "Decoding Configuration"},
        DialogHelp{"DecodeError",
                   [](HWND main) { shellui::ShowDecodeErrorDialog(main, "Input File: x"); },
                   "invalid data"},
        DialogHelp{"RetryDecoding",
                   [](HWND main) { shellui::ShowRetryDecodingDialog(main, "reason"); },
                   "unknown multipart"},
        DialogHelp{"EncodeOrDecode",
                   [](HWND main) { shellui::ShowEncodeOrDecodeDialog(main, "x.bin"); },
                   "ask encode"},
        DialogHelp{"ChecksumDetails", [](HWND main) { shellui::ShowChecksumDetails(main); },
                   "invalid checksum"},
        DialogHelp{"About", [](HWND main) { DialogBox(AboutTemplate(), main, ABOUTDLG); },
                   nullptr}),
    [](const ::testing::TestParamInfo<DialogHelp>& info) { return info.param.name; });

// --- stopping a job from the keyboard ------------------------------------------

struct StopKey {
    const char* name;
    UINT vk;
    UINT modifiers;
};

class KeyboardStopsAJob : public PersonWindow, public ::testing::WithParamInterface<StopKey> {};

TEST_P(KeyboardStopsAJob, WithNothingOfItsOutputLeft) {
    // By name: the file is encoded.
    Configure({{"decodemethod", "180"}});
    // Large enough for the encode to be still running when the key is pressed; ranDuringJob() is
    // asserted below, so a job that finished too early fails the test instead of passing
    // unnoticed.
    WriteFile(Work("BIG.BIN"), RandomBytes(300000, 42));
    HWND focus = nullptr;
    // Set up before the drop, because Drop pumps the job's messages. The focus is noted before the
    // key is pressed, as stopping the job may move it.
    DuringJob([&] {
        focus = GetFocus();
        EXPECT_TRUE(automation::PressKey(main_, GetParam().vk, GetParam().modifiers));
        // A mnemonic presses its button as a click does, for a moment.
        automation::ProcessPending(250);
    });
    Drop({"BIG.BIN"});
    ASSERT_TRUE(ranDuringJob());
    EXPECT_EQ(focus, GetDlgItem(main_, IDC_CANCELBUTTON)) << "the Cancel button has the focus";
    EXPECT_EQ(BoxTexts(), Names{"UU Encode of BIG.BIN Aborted"});
    EXPECT_FALSE(Exists(Work("BIG.uue")));
    // The input alone remains, which rules out a leftover temporary file as well as the partial
    // BIG.uue.
    EXPECT_EQ(ListDirectory(Work("")), Names{"BIG.BIN"});
    EXPECT_TRUE(IsWindow(main_));
}

// Space and Enter act through the button that has the focus, so they work only because a running
// job puts the focus on Cancel. Alt+C reaches the button by its mnemonic.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardStopsAJob,
    ::testing::Values(StopKey{"Escape", VK_ESCAPE, 0}, StopKey{"SpaceOnCancel", VK_SPACE, 0},
                      StopKey{"EnterOnCancel", VK_RETURN, 0}, StopKey{"AltC", 'C', FALT}),
    [](const ::testing::TestParamInfo<StopKey>& info) { return info.param.name; });

// --- why a file cannot be read ---------------------------------------------------

struct ReadCase {
    const char* name;
    // The path is used twice, as the command-line argument and in the expected message, so the
    // message has to repeat it just as it was given, relative or absolute.
    std::function<std::string(ProgramWindow&)> make;  // answers the file's path
    const char* reason;
};

class ACommandLineFileThatCannotBeRead : public PersonWindow,
                                         public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ACommandLineFileThatCannotBeRead, SaysWhy) {
    const std::string path = GetParam().make(*this);
    // The system refuses the one file (as root, no mode bits would).
    platform::SysCalls calls = platform::RealSysCalls();
    // Only open is replaced; the other calls stay real. The name is searched for anywhere in the
    // path because this case passes an absolute one, and errno is set as the system would set it,
    // since the reason shown comes from it.
    calls.open = [](const char* file, int flags, mode_t mode) -> int {
        if (std::strstr(file, "LOCKED.UUE") != nullptr) {
            errno = EACCES;
            return -1;
        }
        return platform::RealSysCalls().open(file, flags, mode);
    };
    platform::ScopedSysCalls scoped(calls);
    // The queue is filled first and the message posted after it, because WM_NEXTFILE is what makes
    // the window take up the set.
    ASSERT_EQ(QueueInputNames(main_, ParseCommandLine({path})), 0);
    PostMessage(main_, WM_NEXTFILE, 0, 0);
    PumpUntil([&] { return quit(); });
    EXPECT_EQ(BoxTexts(), Names{"Can't read " + path + "\r\n" + GetParam().reason + "."});
    EXPECT_FALSE(IsWindow(main_));
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, ACommandLineFileThatCannotBeRead,
    ::testing::Values(ReadCase{"Missing", [](ProgramWindow&) { return std::string("GONE.UUE"); },
                               "No such file or directory"},
                      ReadCase{"ADirectory",
                               [](ProgramWindow&) {
                                   std::filesystem::create_directory("FOLDER.UUE");
                                   return std::string("FOLDER.UUE");
                               },
                               "Is a directory"},
                      ReadCase{"NotAllowed",
                               [](ProgramWindow&) {
                                   // The contents are a complete, empty UU file, so the refused
                                   // open is the one thing that can go wrong with it.
                                   WriteFile("LOCKED.UUE", "begin 644 x\n`\nend\n");
                                   return std::filesystem::absolute("LOCKED.UUE").string();
                               },
                               "Permission denied"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// --- a command-line set with a window --------------------------------------------

class CommandLineWithAWindow : public PersonWindow {
  protected:
    // A UU file whose sixth line is damaged.
    void MakeDamaged() {
        WriteFile(Work("peer.in"), RandomBytes(2000, 44));
        std::string text;
        ASSERT_EQ(testsupport::RunShell("cd '" + Work("") + "' && uuencode peer.in BAD.BIN", &text),
                  0);
        std::filesystem::remove(Work("peer.in"));
        size_t line = 0;
        for (int i = 0; i < 5; ++i) {
            line = text.find('\n', line) + 1;
        }
        // Offset 0 holds the line's length character, so offset 10 falls among its 60 data
        // characters. UU data uses the codes from space to the backquote, and '~' lies above them.
        text[line + 10] = '~';
        WriteFile(Work("BAD.UUE"), text);
    }

    // Runs a whole command-line set to the program's quit, so that boxes_ and quitCode() are final
    // when it returns. The onDisplay flag is set by hand first, so the set runs as one whose
    // window is showing.
    void RunSet(const std::vector<std::string>& arguments) {
        TheMainWindow().onDisplay = true;
        ASSERT_EQ(QueueInputNames(main_, ParseCommandLine(arguments)), 0);
        PostMessage(main_, WM_NEXTFILE, 0, 0);
        PumpUntil([&] { return quit(); });
        EXPECT_FALSE(IsWindow(main_));
    }
};

TEST_F(CommandLineWithAWindow, AnApparentlyDecodeIsToldBeforeTheWindowCloses) {
    MakeDamaged();
    std::vector<bool> windowThere;
    // Takes the boxes over from the fixture to note whether the main window was visible as each
    // one appeared. The requests still go into boxes_, so BoxTexts() keeps working.
    automation::ScopedMessageBoxHandler boxes([&](const automation::MessageBoxRequest& request) {
        boxes_.push_back(request);
        windowThere.push_back(IsWindowVisible(main_) != FALSE);
        return 0;
    });
    RunSet({"-n", "BAD.UUE"});
    EXPECT_EQ(BoxTexts(), Names{"BAD.UUE Apparently UU Decoded as\r\nBAD.BIN\r\n\r\nDecode "
                                "attempted in spite of integrity errors."});
    // One element, and it is true: a single box came up, while the main window was still there.
    EXPECT_EQ(windowThere, std::vector<bool>{true});
    EXPECT_EQ(quitCode(), EXIT_APPARENTLY);
}

TEST_F(CommandLineWithAWindow, ASetThatWentWellClosesWithoutAWord) {
    WriteFile(Work("ONE.BIN"), RandomBytes(200, 45));
    RunSet({"-eu", "-n", "ONE.BIN"});
    EXPECT_EQ(BoxTexts(), Names{});
    EXPECT_EQ(quitCode(), EXIT_ALL_DONE);
    EXPECT_TRUE(Exists(Work("ONE.uue")));
}

// The same damaged file as in the first test of this fixture, but the setting holds the box back.
// The exit code is unchanged, so a script can still tell this outcome from a clean decode.
TEST_F(CommandLineWithAWindow, NoStatusMessagesKeepsAScriptsWindowQuiet) {
    MakeDamaged();
    Configure({{"nostatusmessages", "1"}});
    RunSet({"-n", "BAD.UUE"});
    EXPECT_EQ(BoxTexts(), Names{});
    EXPECT_EQ(quitCode(), EXIT_APPARENTLY);
}

}  // namespace
