// The program group through the whole sequence, offscreen: the group dialog,
// the commands as a server of the test's own receives them, and what the
// desktop shell's stand-in makes of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/dde.h"
#include "platform/freedesktop.h"
#include "setup/ids.h"
#include "setup/program_group.h"
#include "setup/run.h"
#include "setup/sequence.h"
#include "support.h"

namespace {

using platform::automation::ClickButton;
using setuptest::MessageBoxRequest;
using Commands = std::vector<std::string>;

// These closing texts name Explorer, so they fit only runs that leave TRESSIL_WINDOWS_VERSION
// alone; under 3.10 the same message ends in "Program Manager", which Wording checks.
constexpr const char* ADDED = "Setup has installed Tressil successfully\nand added it to Explorer.";
constexpr const char* NOT_ADDED =
    "Setup has installed Tressil successfully\nbut did not add it to Explorer!";

// A shell of the test's own, in a task of its own as the real one is: it
// answers the initiate, keeps each command with the first status line shown
// at that moment, and answers as `answer` says (1 positive, 0 negative, -1
// not at all).
struct Server {
    // Null until StartServer has run; TearDown goes by this to know whether there is a window to
    // destroy.
    HWND window = nullptr;
    Commands commands;
    std::vector<std::string> statusLines;
    // Left empty it counts as a positive answer, so a test sets it only to refuse, to keep silent
    // or to act in the middle of a command.
    std::function<int(const std::string&)> answer;
    int terminates = 0;
};
// A window procedure gets no pointer to the fixture, so it reaches the current test's Server
// through this. SetUp points it at server_ and TearDown clears it, and a command that arrives
// outside that span would dereference null.
Server* gServer = nullptr;

// The server's half of the DDE conversation. It accepts an initiate without looking at the
// application or topic named, so it answers every client that asks, even one that already has a
// partner. ASecondShellIsSentAwayAndItsGoodbyeEndsNothing depends on that.
LRESULT ServerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto client = reinterpret_cast<HWND>(wParam);
    switch (message) {
        case WM_DDE_INITIATE:
            // The answer to an initiate is sent, not posted, so the client has it before its own
            // initiate call returns. The atoms in lParam go back as they came.
            SendMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(window), lParam);
            return 0;
        case WM_DDE_EXECUTE: {
            UINT_PTR unused = 0;
            UINT_PTR block = 0;
            // An execute message carries its command as a memory handle in the high half of
            // lParam; the low half has no meaning here.
            UnpackDDElParam(message, lParam, &unused, &block);
            // The text is copied while the block is locked, since the pointer holds only until
            // GlobalUnlock.
            const std::string command =
                static_cast<const char*>(GlobalLock(reinterpret_cast<HGLOBAL>(block)));
            GlobalUnlock(reinterpret_cast<HGLOBAL>(block));
            gServer->commands.push_back(command);
            char status[256] = "";
            // Read before the answer goes out: the client has not yet been told the result of this
            // command, so the line still belongs to it and statusLines keeps step with commands.
            GetDlgItemText(setup::Run().progressDialog, setup::IDC_STATUS1, status, sizeof status);
            gServer->statusLines.push_back(status);
            // Called after the command has been recorded, so even a refused or unanswered command
            // appears in commands, and a callback can change setup's state before the client hears
            // back.
            const int answer = gServer->answer ? gServer->answer(command) : 1;
            if (answer >= 0) {
                // The acknowledgement returns the command's block to the client along with the
                // verdict: DDE_FACK set for 1, a status of 0 for a refusal. For -1 nothing is
                // posted and the client is left waiting.
                PostMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(window),
                            PackDDElParam(WM_DDE_ACK, answer == 1 ? DDE_FACK : 0, block));
            }
            return 0;
        }
        // DDE ends with a terminate from both sides, so each one received is counted and returned
        // to its sender. A count of 1 therefore means that one conversation was opened and closed
        // by the client.
        case WM_DDE_TERMINATE:
            ++gServer->terminates;
            PostMessage(client, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(window), 0);
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

// Runs setup against either the recording server or the real shell. A test that calls StartServer
// reads what was sent from server_; one that does not call it looks at the files the shell writes.
class Group : public setuptest::SequenceTest {
  protected:
    void SetUp() override {
        SequenceTest::SetUp();
        setup::Steps().registerFileTypes = nullptr;  // tested on its own
        // The real shell starts anew after the server, so that the server is
        // the first to answer.
        platform::desktop::StopShell();
        gServer = &server_;
    }
    // The window goes before its class, because a class with a living window cannot be
    // unregistered, and gServer is cleared once no window is left to use it. The result of
    // UnregisterClass is ignored, so tests that never started the server pass through here as
    // well.
    void TearDown() override {
        if (server_.window != nullptr) {
            DestroyWindow(server_.window);
        }
        UnregisterClass("SetupTestShell", GetProgramInstance());
        gServer = nullptr;
        SequenceTest::TearDown();
    }

    // Has to come before RunSetup, since only a window that exists at the initiate can answer it.
    // The window has no parent, because an initiate is broadcast to top-level windows, and it is
    // never shown.
    void StartServer() {
        WNDCLASS wc{};
        wc.lpfnWndProc = ServerProc;
        wc.hInstance = GetProgramInstance();
        wc.lpszClassName = "SetupTestShell";
        RegisterClass(&wc);
        server_.window = CreateWindow("SetupTestShell", "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                      nullptr, GetProgramInstance(), nullptr);
        // Keeps a null window from being handed on below. A failed assertion in a helper leaves
        // the helper only; the calling test goes on.
        ASSERT_NE(server_.window, nullptr);
        platform::desktop::RunAsOtherTask(server_.window);
    }

    // The path as it is expected inside a command: Dest("Bin/Helper") is the destination, a slash
    // and Bin/Helper, with the case untouched.
    std::string Dest(const std::string& name) const { return Destination() + "/" + name; }

    // Each test gets a fixture of its own, so the recorded commands, status lines and count start
    // empty.
    Server server_;
};

// The name becomes the suffix of the test's name, so it must be unique and free of blanks and
// punctuation. `line` replaces the group line of the script, and `command` is the first command
// expected from it.
struct FileCase {
    const char* name;
    std::string line;
    std::string command;
};

class GroupFile : public Group, public ::testing::WithParamInterface<FileCase> {};

TEST_P(GroupFile, CreateGroupNamesTheFileOnlyWhenThereIsOne) {
    std::vector<std::string> script = setuptest::TRESSIL_SCRIPT;
    // Entry 3 is the script's group line. The tests address the script by position, so a line
    // added to TRESSIL_SCRIPT ahead of an entry they use shifts these indices.
    script[3] = GetParam().line;
    WriteScript(script);
    StartServer();
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    // The whole list is compared, which also proves the order: the group is created before an item
    // is added to it. The item's arguments are the program, the caption, the icon's file and the
    // icon's index; here the program serves as its own icon, at index 0.
    EXPECT_EQ(server_.commands,
              (Commands{GetParam().command,
                        "[AddItem(" + Dest("tressil") + ",Tressil," + Dest("tressil") + ",0)]"}));
    EXPECT_TRUE(Shown(ADDED));
    EXPECT_EQ(setup::Run().stepCounter, setup::Run().stepTotal) << "every step was counted";
}

// The text before the comma is the group's file, the text after it the group's name. With nothing
// before the comma, the command has a single argument and no trailing comma.
INSTANTIATE_TEST_SUITE_P(Cases, GroupFile,
                         ::testing::Values(FileCase{"WithAFile",
                                                    "DefPMGroup=TRESSIL.GRP,Tressil Tools",
                                                    "[CreateGroup(Tressil Tools,TRESSIL.GRP)]"},
                                           FileCase{"WithoutAFile", "DefPMGroup=,Tressil Tools",
                                                    "[CreateGroup(Tressil Tools)]"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Group, TheNameMustBeLettersDigitsAndBlanks) {
    StartServer();
    std::vector<std::string> tried;
    bool emptyDisablesCreate = false;
    // The names are tried in one dialog, which works because a refused name leaves it open. The
    // one that is accepted must come last, since it ends the dialog. The findings are kept in
    // locals and compared after the run.
    group_ = [&](HWND dialog) {
        SetDlgItemText(dialog, setup::IDC_GROUPNAME, "");
        emptyDisablesCreate =
            IsWindowEnabled(GetDlgItem(dialog, setup::GROUP_ANSWER_CREATE)) == FALSE;
        for (const char* name : {"Tressil-Tools", "Tressil.Tools", "Tressil Tools 2"}) {
            SetDlgItemText(dialog, setup::IDC_GROUPNAME, name);
            ClickButton(dialog, setup::GROUP_ANSWER_CREATE);
            tried.push_back(name +
                            std::string(setup::GroupDialogEnded() ? ": taken" : ": refused"));
        }
    };
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    EXPECT_TRUE(emptyDisablesCreate);
    EXPECT_EQ(tried, (std::vector<std::string>{"Tressil-Tools: refused", "Tressil.Tools: refused",
                                               "Tressil Tools 2: taken"}));
    int refusals = 0;
    // boxes_ also holds messages from other parts of the run, such as the closing one, so the
    // refusals are picked out by their text.
    for (const MessageBoxRequest& box : boxes_) {
        if (box.text == "Program Manager Group Name Must be Alpha Numeric Only.") {
            ++refusals;
            EXPECT_EQ(box.caption, "Tressil Setup Program");
            EXPECT_EQ(box.style & MB_ICONMASK, MB_ICONSTOP);
            EXPECT_NE(box.owner, nullptr) << "owned by the dialog";
        }
    }
    // One for the hyphen and one for the full stop. The empty name adds none, as its button was
    // disabled and never pressed.
    EXPECT_EQ(refusals, 2);
    ASSERT_FALSE(server_.commands.empty());
    // The typed name replaces the script's, while the group file still comes from the script.
    EXPECT_EQ(server_.commands[0], "[CreateGroup(Tressil Tools 2,TRESSIL.GRP)]");
}

// The server is asked before the user is, so declining leaves an open conversation with no command
// in it. Setup has to close it, which the single terminate shows, and the installation still
// counts as a success.
TEST_F(Group, DoNotCreateMakesNoGroupAndEndsTheConversation) {
    StartServer();
    group_ = [](HWND dialog) { ClickButton(dialog, setup::GROUP_ANSWER_DO_NOT_CREATE); };
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    EXPECT_TRUE(server_.commands.empty());
    EXPECT_EQ(server_.terminates, 1);
    EXPECT_TRUE(Shown(NOT_ADDED));
}

TEST_F(Group, WithoutAShellThereIsNoDialogAndTheAnswerIs0) {
    // Must live until RunSetup returns. With no server started either, nobody answers the
    // initiate, and setup skips the question because there is no group it could create.
    platform::desktop::ScopedShellAbsent absent;
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    EXPECT_EQ(groupDialogs_, 0);
    EXPECT_TRUE(Shown(NOT_ADDED));
}

// The help item belongs to an option switched off in the install dialog. Its step must still be
// counted although no command goes out, or the counter would end one short of the total.
TEST_F(Group, AnItemOfADeselectedOptionSendsNothingButCountsItsStep) {
    std::vector<std::string> script = setuptest::TRESSIL_SCRIPT;
    script.insert(script.begin() + 13, "TRESSIL.HLP,Tressil Help");
    WriteScript(script);
    StartServer();
    // A handler passed to RunSetup has to press Install itself once it has made its changes to the
    // dialog.
    EXPECT_EQ(RunSetup([](HWND dialog) {
                  ClickButton(dialog, setup::IDC_OPTION_FIRST);  // Help File off
                  ClickButton(dialog, setup::INSTALL_ANSWER_INSTALL);
              }),
              setup::EXIT_INSTALLED);
    EXPECT_EQ(server_.commands,
              (Commands{"[CreateGroup(Tressil,TRESSIL.GRP)]",
                        "[AddItem(" + Dest("tressil") + ",Tressil," + Dest("tressil") + ",0)]"}));
    EXPECT_EQ(setup::Run().stepCounter, setup::Run().stepTotal);
    EXPECT_TRUE(Shown(ADDED));
}

// The parameter is what gets appended to the destination: nothing or a slash. Both must lead to
// the same commands, without a doubled separator.
class ItemPaths : public Group, public ::testing::WithParamInterface<const char*> {};

// "." is the destination itself, a relative directory lies in it, an
// absolute one stands alone; an icon text with a colon is the icon's full
// path. The destination is given with or without its separator.
TEST_P(ItemPaths, AreBuiltFromTheDestinationAndTheDirectories) {
    // The blank in this name is deliberate: it makes the third item's program path need quotes.
    const std::string elsewhere = scratch_.File("Tools Elsewhere");
    // The third field of a file's line is the number of its directory: Helper lies in 2, which is
    // Bin under the destination, and Tool in 3, the absolute one. The items then name files only,
    // and setup has to find each directory by itself.
    WriteScript({"[Application]", "AppName=Tressil", "DefPMGroup=,Tressil", "[Disks]", "1=d",
                 "[Dirs]", "1=.", "2=Bin", "3=" + elsewhere, "[Files]",
                 "Tressil program,tressi_,1,1,90000,c s", "Helper,Helper,2,1,1", "Tool,tool,3,1,1",
                 "[PM Info]", "tressil,Tressil,:/usr/share/pixmaps/Tressil Icon.png,2",
                 "Helper,Help Me,tressil,1", "tool,Tool,missing.ico", "[End]"});
    WriteDiskFile("Helper", "h");
    WriteDiskFile("tool", "t");
    destination_ = Destination() + GetParam();
    StartServer();
    answer_ = [](const MessageBoxRequest&) { return 0; };
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    // The outer quotes of the last item delimit the argument and every doubled quote inside stands
    // for one, so the shell receives the path with a pair of quotes around it. The first item
    // loses the colon from its icon path, and the last, which gives no icon index, gets 0.
    EXPECT_EQ(
        server_.commands,
        (Commands{
            "[CreateGroup(Tressil)]",
            "[AddItem(" + Dest("tressil") + ",Tressil,/usr/share/pixmaps/Tressil Icon.png,2)]",
            "[AddItem(" + Dest("Bin/Helper") + ",Help Me," + Dest("tressil") + ",1)]",
            "[AddItem(\"\"\"" + elsewhere + "/tool\"\"\",Tool," + Dest("missing.ico") + ",0)]"}))
        << "the paths keep the case of the script; a program path with a blank goes in quotes";
}

// The parameters are an empty text and a slash, neither of which may appear as a test's name, so
// each is given a word.
INSTANTIATE_TEST_SUITE_P(Destinations, ItemPaths, ::testing::Values("", "/"), [](const auto& info) {
    return std::string(info.param[0] == '\0' ? "WithoutASeparator" : "WithASeparator");
});

TEST_F(Group, ARefusedCommandStopsTheItemsAndGives1010) {
    std::vector<std::string> script = setuptest::TRESSIL_SCRIPT;
    script.insert(script.begin() + 13, "TRESSIL.HLP,Tressil Help");
    WriteScript(script);
    StartServer();
    // rfind with position 0 matches at the start only, so this asks whether the command begins
    // with [AddItem. The group is accepted and the first item is refused.
    server_.answer = [](const std::string& command) {
        return command.rfind("[AddItem", 0) == 0 ? 0 : 1;
    };
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    // The two are the group and the first item.
    EXPECT_EQ(server_.commands.size(), 2u) << "the second item is not sent";
    EXPECT_TRUE(Shown(NOT_ADDED));
    // The closing message is the last box of the run, and a group left incomplete turns its icon
    // into a warning even though the exit code stays EXIT_INSTALLED.
    EXPECT_EQ(boxes_.back().style & MB_ICONMASK, MB_ICONEXCLAMATION);
}

TEST_F(Group, AShellThatNeverAnswersIsGivenUpOn) {
    StartServer();
    server_.answer = [](const std::string&) { return -1; };
    // The layer cuts the wait short, so that the test need not wait the
    // client's own time limit.
    platform::dde::ScopedWaitLimit quick(50);
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    // Silence counts as failure: once the group's command has gone unanswered, the items are not
    // tried.
    EXPECT_EQ(server_.commands, Commands{"[CreateGroup(Tressil,TRESSIL.GRP)]"});
    EXPECT_TRUE(Shown(NOT_ADDED));
}

TEST_F(Group, ACancelBetweenItemsStopsThem) {
    std::vector<std::string> script = setuptest::TRESSIL_SCRIPT;
    script.insert(script.begin() + 13, "TRESSIL.HLP,Tressil Help");
    WriteScript(script);
    StartServer();
    // The flag is raised while the first item is being handled, and that item is still accepted. A
    // refusal is thereby ruled out, so only setup's look at the flag before the next item can stop
    // the sequence.
    server_.answer = [](const std::string& command) {
        if (command.rfind("[AddItem", 0) == 0) {
            setup::Run().cancelRequested = true;  // as a confirmed Cancel does
        }
        return 1;
    };
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    EXPECT_EQ(server_.commands.size(), 2u);
    // One item did reach the shell, but an interrupted group is reported as not added.
    EXPECT_TRUE(Shown(NOT_ADDED));
}

// Every text that depends on the Windows version: the question in the group dialog, the status
// lines during the group's command and the item's command, and the shell's name in the closing
// message.
struct WordingCase {
    const char* name;
    const char* version;
    std::string dialogText;
    std::string creating;
    std::string installing;
    std::string shell;
};

class Wording : public Group, public ::testing::WithParamInterface<WordingCase> {};

TEST_P(Wording, FollowsTheShell) {
    // Set before the run, as the wording is chosen during it, and removed right after, because the
    // environment belongs to the process and would carry over into later tests.
    setenv("TRESSIL_WINDOWS_VERSION", GetParam().version, 1);
    StartServer();
    std::string shown;
    // The text has to be copied while the dialog is open. This handler must also press Create, or
    // there would be no commands and no status lines to compare.
    group_ = [&](HWND dialog) {
        char text[256] = "";
        GetDlgItemText(dialog, setup::IDC_GROUPTEXT, text, sizeof text);
        shown = text;
        ClickButton(dialog, setup::GROUP_ANSWER_CREATE);
    };
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    unsetenv("TRESSIL_WINDOWS_VERSION");
    EXPECT_EQ(shown, GetParam().dialogText);
    // One line per command: the first was showing when the group was created, the second when the
    // item was added.
    EXPECT_EQ(server_.statusLines,
              (std::vector<std::string>{GetParam().creating, GetParam().installing}));
    EXPECT_TRUE(Shown("Setup has installed Tressil successfully\nand added it to " +
                      GetParam().shell + "."));
}

INSTANTIATE_TEST_SUITE_P(
    Shells, Wording,
    ::testing::Values(
        WordingCase{"Explorer", "3.95",
                    "Setup will create the following Explorer folder if you want. If you want a "
                    "different name, type the new name below:",
                    "Creating Explorer Folder ...", "Installing Explorer Shortcuts ...",
                    "Explorer"},
        WordingCase{"ProgramManager", "3.10",
                    "Setup will create the following Program Manager Group if you want. If you "
                    "want a different name, type the new name below:",
                    "Creating Program Manager Group ...", "Installing Program Manager ICONS ...",
                    "Program Manager"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Group, ASecondShellIsSentAwayAndItsGoodbyeEndsNothing) {
    // Two items, so that the goodbye comes in between.
    std::vector<std::string> script = setuptest::TRESSIL_SCRIPT;
    script.insert(script.begin() + 13, "TRESSIL.HLP,Tressil Help");
    WriteScript(script);
    // The real shell answers first; the server second.
    ASSERT_NE(FindWindow("PROGMAN", nullptr), nullptr);
    // Started after the shell was found, the reverse of the other tests, so that the client
    // already has a partner when the server's acknowledgement arrives.
    StartServer();
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    // The server returns the terminate it gets. The client must see that this goodbye comes from a
    // window that is not its partner and carry on, otherwise the second item would be lost.
    EXPECT_EQ(server_.terminates, 1) << "sent away at once";
    EXPECT_TRUE(server_.commands.empty());
    EXPECT_TRUE(Shown(ADDED)) << "the conversation with the first went on";
    // The shell's file name joins the group and the caption in lower case with blanks turned into
    // hyphens, so the caption Tressil Help gives tressil-help.
    const std::string entry =
        platform::freedesktop::DataHome() + "/applications/progman-tressil.tressil.desktop";
    EXPECT_EQ(testsupport::ReadFile(entry),
              "[Desktop Entry]\nType=Application\nName=Tressil\nExec=" + Dest("tressil") +
                  "\nIcon=" + Dest("tressil") + "\n");
    EXPECT_TRUE(testsupport::Exists(platform::freedesktop::DataHome() +
                                    "/applications/progman-tressil.tressil-help.desktop"));
}

// No server is started, so the real shell carries out the commands and its files can be checked.
// The directory has capitals and a blank, which would expose a path that was folded to one case or
// split.
TEST_F(Group, TheShellsEntryRunsTheInstalledProgramInTheCaseOfItsPath) {
    destination_ = scratch_.File("Mixed Case/Tressil");
    EXPECT_EQ(RunSetup(), setup::EXIT_INSTALLED);
    const std::string data = platform::freedesktop::DataHome();
    // The blank puts Exec in quotes, since that line is read as a command; Icon is a plain path
    // and stays without them.
    EXPECT_EQ(testsupport::ReadFile(data + "/applications/progman-tressil.tressil.desktop"),
              "[Desktop Entry]\nType=Application\nName=Tressil\nExec=\"" + destination_ +
                  "/tressil\"\nIcon=" + destination_ + "/tressil\n");
    EXPECT_TRUE(testsupport::Exists(destination_ + "/tressil"));
    EXPECT_TRUE(testsupport::Exists(data + "/desktop-directories/progman-tressil.directory"));
}

// SetUp has stopped the shell and no server is started, so the client's own initiate must bring
// the shell up. The client is used directly here, without the sequence around it.
TEST_F(Group, AClientThatFindsNoShellStartsIt) {
    ASSERT_TRUE(setup::RegisterDdeClientClass());
    const ATOM name = GlobalAddAtom("PROGMAN");
    // The initiate message travels as the creation parameter, with the atom for PROGMAN as both
    // application and topic. The atom is deleted only after CreateWindow, since the client needs
    // it while it is being created.
    HWND client = CreateWindow(
        setup::DDE_CLIENT_CLASS, "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
        GetProgramInstance(), reinterpret_cast<LPVOID>(PackDDElParam(WM_DDE_INITIATE, name, name)));
    GlobalDeleteAtom(name);
    ASSERT_NE(client, nullptr);
    // 1 is a positive acknowledgement; the file checked at the end shows that the shell also acted
    // on the command.
    EXPECT_EQ(setup::SendShellCommand(client, "[CreateGroup(Started)]"), 1);
    DestroyWindow(client);
    setup::UnregisterDdeClientClass();
    EXPECT_TRUE(testsupport::Exists(platform::freedesktop::DataHome() +
                                    "/desktop-directories/progman-started.directory"));
}

TEST_F(Group, DataFromAWindowThatIsNoPartnerIsReleased) {
    ASSERT_TRUE(setup::RegisterDdeClientClass());
    StartServer();
    const ATOM name = GlobalAddAtom("PROGMAN");
    HWND client = CreateWindow(
        setup::DDE_CLIENT_CLASS, "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
        GetProgramInstance(), reinterpret_cast<LPVOID>(PackDDElParam(WM_DDE_INITIATE, name, name)));
    GlobalDeleteAtom(name);
    ASSERT_NE(client, nullptr);
    // Created after the client has found its partner, so it never took part in the initiate. It
    // shares the server's class, which leaves the window handle as the only thing to tell the two
    // apart.
    HWND stranger = CreateWindow("SetupTestShell", "", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                 GetProgramInstance(), nullptr);
    // Sends a block of 8 bytes and an item atom as `from` would. SendMessage returns after the
    // client has dealt with them, so the caller can check at once what became of both.
    const auto send = [&](HWND from) {
        HGLOBAL data = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, 8);
        const ATOM item = GlobalAddAtom("SetupTestItem");
        SendMessage(client, WM_DDE_DATA, reinterpret_cast<WPARAM>(from),
                    PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(data), item));
        return std::make_pair(data, item);
    };
    // The stranger goes first: its atom must be gone before the partner's call adds the same name
    // again, or the lookup below would find the wrong one.
    const auto [strangerData, strangerItem] = send(stranger);
    // GlobalSize gives 0 for a handle that is no longer valid, which is how the release shows.
    EXPECT_EQ(GlobalSize(strangerData), 0u) << "the block is freed";
    EXPECT_EQ(GlobalFindAtom("SetupTestItem"), 0) << "the item's atom is deleted";
    const auto [partnerData, partnerItem] = send(server_.window);
    EXPECT_EQ(GlobalSize(partnerData), 8u) << "the partner's data is left alone";
    EXPECT_EQ(GlobalFindAtom("SetupTestItem"), partnerItem);
    // The client left these with the test, so the test releases them; the atom would otherwise
    // outlive it in the global table.
    GlobalFree(partnerData);
    GlobalDeleteAtom(partnerItem);
    DestroyWindow(stranger);
    DestroyWindow(client);
    setup::UnregisterDdeClientClass();
}

// The command builders only make strings, so no window, shell or fixture is needed.
TEST(GroupCommands, AreThePartsTextsWithEachArgumentReadBackWhole) {
    EXPECT_EQ(setup::CreateGroupCommand("Tressil", "TRESSIL.GRP"),
              "[CreateGroup(Tressil,TRESSIL.GRP)]");
    EXPECT_EQ(setup::CreateGroupCommand("Tressil", ""), "[CreateGroup(Tressil)]");
    EXPECT_EQ(setup::AddItemCommand("/opt/t/tressil", "Tressil", "/opt/t/tressil", 0),
              "[AddItem(/opt/t/tressil,Tressil,/opt/t/tressil,0)]");
    // A round trip through the shell's own parser. The texts hold commas, blanks, parentheses, a
    // bracket and a quote, all of which could end an argument or the command too early if they
    // were not quoted.
    std::vector<platform::desktop::ShellCommand> commands;
    ASSERT_TRUE(platform::desktop::ParseShellCommands(
        setup::AddItemCommand("/opt/a, b)/t\"x", "Cap, (tion)]", "/i,c", 7), commands));
    ASSERT_EQ(commands.size(), 1u);
    // The program is put in quotes with its inner quote doubled, and it keeps both after parsing;
    // the caption and the icon come back exactly as given, and the index 7 as text.
    EXPECT_EQ(commands[0].arguments,
              (std::vector<std::string>{"\"/opt/a, b)/t\"\"x\"", "Cap, (tion)]", "/i,c", "7"}));
}

}  // namespace
