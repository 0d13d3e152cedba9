// DDE between windows of the process, and the desktop shell's stand-in that
// answers it from a queue of its own.
#include "platform/dde.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/freedesktop.h"
#include "platform/winexec.h"
#include "support.h"
#include "testsupport/files.h"

namespace platform::desktop {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// ShellCommand. The angle brackets make empty arguments visible: AddItem with "x" and "" prints as
// AddItem(<x><>).
void PrintTo(const ShellCommand& command, std::ostream* out) {
    *out << command.name << "(";
    for (const std::string& argument : command.arguments) {
        *out << "<" << argument << ">";
    }
    *out << ")";
}
}  // namespace platform::desktop

namespace {

using platform::desktop::ParseShellCommands;
using platform::desktop::ShellArgument;
using platform::desktop::ShellCommand;
using usertest::Log;
using usertest::LogOf;
namespace freedesktop = platform::freedesktop;

TEST(DdeParameters, KeepBothValuesWhole) {
    // Both values need more than 16 bits, 0x12345 needing 17 and 0xABCDEF01 all 32, so packing
    // them into two 16-bit halves would lose part of them.
    const LPARAM packed = PackDDElParam(WM_DDE_ACK, 0x12345u, 0xABCDEF01u);
    UINT_PTR low = 0;
    UINT_PTR high = 0;
    ASSERT_TRUE(UnpackDDElParam(WM_DDE_ACK, packed, &low, &high));
    EXPECT_EQ(low, 0x12345u);
    EXPECT_EQ(high, 0xABCDEF01u);
    UnpackDDElParam(WM_DDE_ACK, PackDDElParam(WM_DDE_ACK, DDE_FACK, 0), &low, &high);
    EXPECT_EQ(low, DDE_FACK);
    EXPECT_EQ(high, 0u);
}

TEST(Broadcast, ReachesEveryTopLevelWindowAndNoChild) {
    HWND first = usertest::MakeRecordingWindow();
    HWND second = usertest::MakeRecordingWindow();
    // The child has the same recording class as its parent, so it would appear in the log if the
    // broadcast reached it.
    HWND child = CreateWindow(usertest::RecordingClass(), "", WS_CHILD, 0, 0, 10, 10, first,
                              reinterpret_cast<HMENU>(5), GetProgramInstance(), nullptr);
    ASSERT_NE(child, nullptr);
    Log().clear();
    // SendMessage returns after the receivers have handled the message, so the log can be read at
    // once without running a message loop.
    SendMessage(HWND_BROADCAST, WM_USER + 5, 7, 8);
    std::vector<HWND> reached;
    for (const usertest::Received& got : LogOf(WM_USER + 5)) {
        reached.push_back(got.window);
    }
    // The comparison also fixes the order: the windows are reached in the order in which they were
    // made, and each one once.
    EXPECT_EQ(reached, (std::vector<HWND>{first, second}));
    DestroyWindow(first);
    DestroyWindow(second);
}

// One text and the commands it should be read as. An empty `commands` means that the text must be
// refused.
struct ParseCase {
    const char* name;
    std::string text;
    std::vector<ShellCommand> commands;
};

class ShellCommands : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ShellCommands, AreReadAsTheShellReadsThem) {
    std::vector<ShellCommand> commands;
    const bool read = ParseShellCommands(GetParam().text, commands);
    if (GetParam().commands.empty()) {
        EXPECT_FALSE(read);
    } else {
        // The commands are compared just when the text was read; for a refused text, what is left
        // in `commands` is not checked.
        ASSERT_TRUE(read);
        EXPECT_EQ(commands, GetParam().commands);
    }
}

// The cases mark the edges of the syntax. Blanks around names and arguments are dropped, and "()"
// has no arguments while "(x,)" has two, the second empty. Inside quotes a doubled quote stands
// for one, and commas and brackets are plain text. Outside them a parenthesis may be part of an
// argument, as in "Tressil (UU)", but a square bracket may not. One malformed part, even text
// after a good command, refuses the whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellCommands,
    ::testing::Values(
        ParseCase{"CreateGroup",
                  "[CreateGroup(Tressil Tools,TRESSIL.GRP)]",
                  {{"CreateGroup", {"Tressil Tools", "TRESSIL.GRP"}}}},
        ParseCase{"AddItem",
                  "[AddItem(/opt/t/tressil,Tressil,/opt/t/tressil,0)]",
                  {{"AddItem", {"/opt/t/tressil", "Tressil", "/opt/t/tressil", "0"}}}},
        ParseCase{"SeveralWithBlanks",
                  " [ ShowGroup ( a , 1 ) ]\r\n[Reload]",
                  {{"ShowGroup", {"a", "1"}}, {"Reload", {}}}},
        ParseCase{"EmptyList", "[ExitProgman()]", {{"ExitProgman", {}}}},
        ParseCase{"EmptyArgument", "[AddItem(x,)]", {{"AddItem", {"x", ""}}}},
        ParseCase{"ParenthesisInsideAnArgument",
                  "[AddItem(x,Tressil (UU),y)]",
                  {{"AddItem", {"x", "Tressil (UU)", "y"}}}},
        ParseCase{"Quoted",
                  "[AddItem(\"a,b\",\"say \"\"hi\"\" )]\")]",
                  {{"AddItem", {"a,b", "say \"hi\" )]"}}}},
        ParseCase{"Empty", "", {}}, ParseCase{"NoBracket", "CreateGroup(x)", {}},
        ParseCase{"Unclosed", "[CreateGroup(x)", {}},
        ParseCase{"UnclosedList", "[CreateGroup(x]", {}},
        ParseCase{"UnclosedQuote", "[CreateGroup(\"x)]", {}},
        ParseCase{"TextAfterAQuote", "[CreateGroup(\"x\"y)]", {}}, ParseCase{"NoName", "[(x)]", {}},
        ParseCase{"BracketInAnArgument", "[A(x]y)]", {}}, ParseCase{"Trailing", "[A(x)] junk", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShellCommands, AnArgumentWrittenForTheShellComesBackWhole) {
    for (const std::string& text :
         {std::string("Tressil"), std::string(""), std::string(" lead"), std::string("trail "),
          std::string("a,b"), std::string("x)]y"), std::string("[CreateGroup(x)]"),
          std::string("\"q\""), std::string("new\nline"), std::string("%f;$(x)")}) {
        std::vector<ShellCommand> commands;
        // The text is used twice so that it is tried both before a comma and before the closing
        // parenthesis, the two ways an argument can end.
        const std::string command =
            "[AddItem(" + ShellArgument(text) + "," + ShellArgument(text) + ")]";
        ASSERT_TRUE(ParseShellCommands(command, commands)) << command;
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].arguments, (std::vector<std::string>{text, text})) << command;
    }
    // A blank inside the text needs no quotes; blanks at either end do, as they would be dropped
    // in reading.
    EXPECT_EQ(ShellArgument("Tressil Tools"), "Tressil Tools") << "a plain text is left as it is";
}

// A client window that talks to the shell as Setup's does.
class Shell : public ::testing::Test {
  protected:
    void SetUp() override {
        client_ = usertest::MakeRecordingWindow();
        // The tests of this fixture need a shell that is already running. None is started here, so
        // a test that stops the shell has to leave one running again.
        shell_ = FindWindow(platform::desktop::SHELL_NAME, nullptr);
        ASSERT_NE(shell_, nullptr);
        Log().clear();
    }
    void TearDown() override {
        // A test may have destroyed the client itself, so it is checked first. The loop then
        // empties the queue, so that messages left by one test are not taken for answers in the
        // next.
        if (IsWindow(client_)) {
            DestroyWindow(client_);
        }
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // The shell's answer to the initiate, or NULL.
    HWND Initiate(const char* application = "PROGMAN", const char* topic = "PROGMAN") {
        // The initiate carries its application and topic as global atoms. They are kept in sent_
        // as plain numbers for comparison, and deleted below once the synchronous SendMessage has
        // returned.
        const ATOM app = GlobalAddAtom(application);
        const ATOM top = GlobalAddAtom(topic);
        sent_ = {app, top};
        // Cleared before sending, so that the first acknowledgement found in the log belongs to
        // this initiate.
        Log().clear();
        SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(client_),
                    PackDDElParam(WM_DDE_INITIATE, app, top));
        GlobalDeleteAtom(app);
        GlobalDeleteAtom(top);
        const auto acks = LogOf(WM_DDE_ACK);
        // The wParam of an acknowledgement is the window that answers, here the shell's.
        return acks.empty() ? nullptr : reinterpret_cast<HWND>(acks[0].wParam);
    }

    // Posts the command as Setup does and waits for the answer: 1 positive,
    // 0 negative, -1 none.
    int Execute(const std::string& command, HWND from = nullptr) {
        // One byte more than the command for its NUL, which is written by hand below because
        // std::string::copy does not add one.
        HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, command.size() + 1);
        auto* text = static_cast<char*>(GlobalLock(block));
        command.copy(text, command.size());
        text[command.size()] = '\0';
        GlobalUnlock(block);
        HWND sender = from == nullptr ? client_ : from;
        // The command is posted, not sent, so its answer comes later as a posted message. The
        // block's handle travels in the high value, and the answer must return it there.
        PostMessage(shell_, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(sender),
                    PackDDElParam(WM_DDE_EXECUTE, 0, reinterpret_cast<UINT_PTR>(block)));
        MSG msg;
        int answer = -1;
        // Waits for an acknowledgement to the sending window alone; if none comes in time,
        // `answer` stays -1, which tests can tell from a refusal.
        if (DdeWaitMessage(sender, WM_DDE_ACK, 5000, &msg)) {
            UINT_PTR status = 0;
            UINT_PTR echoed = 0;
            UnpackDDElParam(WM_DDE_ACK, msg.lParam, &status, &echoed);
            EXPECT_EQ(reinterpret_cast<HWND>(msg.wParam), shell_);
            EXPECT_EQ(echoed, reinterpret_cast<UINT_PTR>(block)) << "the answer names the block";
            // Just the DDE_FACK bit decides between yes and no; other bits of the status are
            // ignored.
            answer = (status & DDE_FACK) != 0 ? 1 : 0;
        }
        // The block stays with the sender, which frees it after the wait, for a positive and a
        // negative answer alike.
        GlobalFree(block);
        return answer;
    }

    // The directory is asked for at each call, so the path follows the environment as it is at
    // that moment.
    std::string Data(const std::string& name) const { return freedesktop::DataHome() + "/" + name; }
    std::string Config(const std::string& name) const {
        return freedesktop::ConfigHome() + "/" + name;
    }

    HWND client_ = nullptr;
    HWND shell_ = nullptr;
    std::pair<UINT_PTR, UINT_PTR> sent_;  // the last initiate's application and topic
};

TEST_F(Shell, AnswersTheInitiateOfItsNameWithASentAcknowledgement) {
    EXPECT_EQ(Initiate(), shell_);
    UINT_PTR app = 0;
    UINT_PTR topic = 0;
    // The acknowledgement returns the atoms as they were sent, the application in the low value
    // and the topic in the high one. The log still holds it because no second initiate has been
    // sent yet.
    UnpackDDElParam(WM_DDE_ACK, LogOf(WM_DDE_ACK)[0].lParam, &app, &topic);
    EXPECT_EQ(std::make_pair(app, topic), sent_)
        << "the application and topic of the initiate come back";
    EXPECT_EQ(Initiate("progman", "Progman"), shell_) << "names in any case";
    EXPECT_EQ(Initiate("EXCEL", "PROGMAN"), nullptr) << "another application";
    EXPECT_EQ(Initiate("PROGMAN", "System"), nullptr) << "another topic";
    EXPECT_TRUE(IsWindowVisible(shell_)) << "it stands for the desktop, which is shown";
}

TEST_F(Shell, AnswersFromItsOwnQueueToAClientThatWaitsForTheAcknowledgementAlone) {
    ASSERT_EQ(Initiate(), shell_);
    HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, 64);
    strcpy(static_cast<char*>(GlobalLock(block)), "[CreateGroup(Own Queue)]");
    GlobalUnlock(block);
    PostMessage(client_, WM_USER + 1, 0, 0);  // the program's own, left queued
    PostMessage(shell_, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(client_),
                PackDDElParam(WM_DDE_EXECUTE, 0, reinterpret_cast<UINT_PTR>(block)));
    MSG msg{};
    // The filter admits WM_DDE_ACK alone, so the WM_USER + 1 posted earlier is passed over and
    // stays queued. No shell message has to be dispatched by this thread for the answer to arrive,
    // which is what the test is about.
    ASSERT_TRUE(GetMessage(&msg, client_, WM_DDE_ACK, WM_DDE_ACK));
    EXPECT_EQ(msg.message, WM_DDE_ACK);
    EXPECT_EQ(reinterpret_cast<HWND>(msg.wParam), shell_);
    GlobalFree(block);
    // The shell's messages never come out of the program's queue.
    std::vector<UINT> left;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        EXPECT_NE(msg.hwnd, shell_);
        left.push_back(msg.message);
    }
    // Exactly the program's own message is left: the acknowledgement was taken out above and
    // nothing of the shell's was added.
    EXPECT_EQ(left, std::vector<UINT>{WM_USER + 1});
}

TEST_F(Shell, CreateGroupMakesTheMenuFolder) {
    ASSERT_EQ(Initiate(), shell_);
    EXPECT_EQ(Execute("[CreateGroup(Tressil Tools,TRESSIL.GRP)]"), 1);
    // The file name is made from the group's name, in lower case and with a hyphen for the blank,
    // while the Name key keeps the spelling given.
    EXPECT_EQ(testsupport::ReadFile(Data("desktop-directories/progman-tressil-tools.directory")),
              "[Desktop Entry]\nType=Directory\nName=Tressil Tools\nIcon=folder\n");
    // A group without items still gets a complete menu file, with an empty Include list for later
    // items.
    EXPECT_EQ(testsupport::ReadFile(Config("menus/applications-merged/progman-tressil-tools.menu")),
              "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
              "<Menu>\n"
              "  <Name>Applications</Name>\n"
              "  <Menu>\n"
              "    <Name>progman-tressil-tools</Name>\n"
              "    <Directory>progman-tressil-tools.directory</Directory>\n"
              "    <Include>\n"
              "    </Include>\n"
              "  </Menu>\n"
              "</Menu>\n");
    // Both spellings give the same file name, so no second group appears; the files are written
    // again with the newer spelling as Name.
    EXPECT_EQ(Execute("[CreateGroup(TRESSIL TOOLS)]"), 1) << "an existing group is used again";
    EXPECT_EQ(testsupport::ReadFile(Data("desktop-directories/progman-tressil-tools.directory")),
              "[Desktop Entry]\nType=Directory\nName=TRESSIL TOOLS\nIcon=folder\n");
}

TEST_F(Shell, AddItemPutsADesktopEntryIntoTheGroup) {
    ASSERT_EQ(Initiate(), shell_);
    ASSERT_EQ(Execute("[CreateGroup(Tressil)]"), 1);
    // AddItem names no group: the item goes into the one that CreateGroup made before it in the
    // conversation.
    EXPECT_EQ(Execute("[AddItem(/opt/tressil/tressil,Tressil,/opt/tressil/tressil,0)]"), 1);
    // Two commands in one block get one answer. The first argument, once its outer quotes are
    // taken off and the doubled ones halved, is the command line "/opt/my apps/readme" -x, with
    // the quotes still around the program.
    EXPECT_EQ(Execute("[AddItem(\"\"\"/opt/my apps/readme\"\" -x\",Read Me,,3)]"
                      "[AddItem(/opt/tressil/tressil,Tressil,/opt/tressil/tressil.png,0)]"),
              1)
        << "a command line with its program in quotes, and the first item again";
    // Adding an item with the same caption replaces its entry: the icon is now the .png of the
    // second command, not the program of the first.
    EXPECT_EQ(testsupport::ReadFile(Data("applications/progman-tressil.tressil.desktop")),
              "[Desktop Entry]\nType=Application\nName=Tressil\nExec=/opt/tressil/tressil\n"
              "Icon=/opt/tressil/tressil.png\n");
    // The icon argument was left empty, so the program's path is used, without the quotes and the
    // -x of the command line.
    EXPECT_EQ(testsupport::ReadFile(Data("applications/progman-tressil.read-me.desktop")),
              "[Desktop Entry]\nType=Application\nName=Read Me\n"
              "Exec=\"/opt/my apps/readme\" -x\nIcon=/opt/my apps/readme\n");
    const std::string menu =
        testsupport::ReadFile(Config("menus/applications-merged/progman-tressil.menu"));
    // Read Me stands first though it was added second, and Tressil, added twice, is listed once.
    EXPECT_NE(menu.find("    <Include>\n"
                        "      <Filename>progman-tressil.read-me.desktop</Filename>\n"
                        "      <Filename>progman-tressil.tressil.desktop</Filename>\n"
                        "    </Include>\n"),
              std::string::npos)
        << menu;
}

TEST_F(Shell, ACaptionOrPathCanAddNoKeyAndRunNothingElse) {
    ASSERT_EQ(Initiate(), shell_);
    ASSERT_EQ(Execute("[CreateGroup(Tressil)]"), 1);
    // Holds characters with a meaning to a shell, a quote, and a %f, which a desktop entry would
    // read as a field code.
    const std::string program = "/opt/a;b $(touch x)/tres\"sil%f";
    // Written unchanged, the line breaks would end the Name key and begin an Exec key and a new
    // section.
    const std::string caption = "Tressil\nExec=/bin/sh -c 'touch x'\n[Desktop Entry]";
    // Quoted twice, for two readers: QuoteCommandWord keeps the path one word of the command line,
    // and ShellArgument keeps that command line one argument of AddItem.
    EXPECT_EQ(Execute("[AddItem(" + ShellArgument(platform::QuoteCommandWord(program)) + "," +
                      ShellArgument(caption) + ",,0)]"),
              1);
    const std::string entry = testsupport::ReadFile(
        Data("applications/progman-tressil." + freedesktop::NamePart(caption) + ".desktop"));
    // A line break in the caption becomes a backslash and an n, so Name stays one line. In Exec
    // the dollar sign and the quote are escaped by a backslash, which is itself doubled as the
    // entry's string values need, and the percent sign is doubled so that it is no field code.
    // Icon is a plain path and takes none of this.
    EXPECT_EQ(entry,
              "[Desktop Entry]\nType=Application\n"
              "Name=Tressil\\nExec=/bin/sh -c 'touch x'\\n[Desktop Entry]\n"
              "Exec=nice -n 0 -- \"/opt/a;b \\\\$(touch x)/tres\\\\\"sil%%f\"\n"
              "Icon=/opt/a;b $(touch x)/tres\"sil%f\n");
}

struct RefusedCase {
    const char* name;
    std::string command;
};

// Joins the conversation set up by Shell with a parameter, so each refused command starts with a
// client of its own.
class Refused : public Shell, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, IsAnsweredNegatively) {
    // The conversation has to be open first, as a command from a window without one is answered 0
    // as well and the case would prove nothing.
    ASSERT_EQ(Initiate(), shell_);
    EXPECT_EQ(Execute(GetParam().command), 0);
}

// Where a case begins with "[CreateGroup(g)]" that part is good, so the refusal comes from the
// item after it: one bad command makes the answer to the whole block negative. The byte \xe9
// before a comma is not valid UTF-8, and EmptyBlock sends just the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    ::testing::Values(RefusedCase{"Malformed", "[CreateGroup(x"},
                      RefusedCase{"Unknown", "[DeleteGroup(Tressil)]"},
                      RefusedCase{"ItemBeforeAnyGroup", "[AddItem(/opt/t/tressil,Tressil)]"},
                      RefusedCase{"GroupWithoutAName", "[CreateGroup( )]"},
                      RefusedCase{"TooManyForAGroup", "[CreateGroup(a,b,c)]"},
                      RefusedCase{"ItemIndexNotANumber",
                                  "[CreateGroup(g)][AddItem(/opt/t/tressil,T,/i,x)]"},
                      RefusedCase{"RelativeProgram", "[CreateGroup(g)][AddItem(bin/tressil,T)]"},
                      RefusedCase{"ProgramNotUtf8", "[CreateGroup(g)][AddItem(/opt/caf\xe9,T)]"},
                      RefusedCase{"EmptyBlock", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shell, AFailedWriteIsAnsweredNegatively) {
    ASSERT_EQ(Initiate(), shell_);
    testsupport::ScratchDirectory scratch;
    // A plain file stands where the data directory's parent should be, so no directory can be made
    // below it and the write has to fail.
    ASSERT_TRUE(testsupport::WriteFile(scratch.File("file"), "x"));
    // The variable has to be set before this test runs, as its old value is copied here and put
    // back at the end for the tests that follow.
    const std::string saved = std::getenv("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", scratch.File("file/data").c_str(), 1);
    EXPECT_EQ(Execute("[CreateGroup(Tressil)]"), 0);
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

TEST_F(Shell, AnswersOnlyTheWindowsItTalksTo) {
    HWND stranger = usertest::MakeRecordingWindow();
    ASSERT_EQ(Initiate(), shell_);
    // The stranger never sent an initiate. It gets a negative answer rather than none, even though
    // another window is in conversation with the shell.
    EXPECT_EQ(Execute("[CreateGroup(Tressil)]", stranger), 0);
    DestroyWindow(stranger);
}

TEST_F(Shell, AnswersATerminateWithATerminate) {
    ASSERT_EQ(Initiate(), shell_);
    PostMessage(shell_, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(client_), 0);
    MSG msg;
    ASSERT_TRUE(DdeWaitMessage(client_, WM_DDE_TERMINATE, 5000, &msg));
    EXPECT_EQ(reinterpret_cast<HWND>(msg.wParam), shell_);
    // The command is still answered after the terminate, but with a refusal; a new initiate would
    // be needed first.
    EXPECT_EQ(Execute("[CreateGroup(Tressil)]"), 0) << "the conversation is over";
}

TEST(DdeWait, GivesUpAtItsLimitAndLeavesTheOtherMessagesQueued) {
    HWND window = usertest::MakeRecordingWindow();
    PostMessage(window, WM_USER + 2, 0, 0);
    // Lowers the limit on waits while it is in scope, so the 30000 asked for below does not hold
    // up the test.
    platform::dde::ScopedWaitLimit quick(20);
    MSG msg;
    EXPECT_FALSE(DdeWaitMessage(window, WM_DDE_ACK, 30000, &msg));
    // The message posted before the wait is still there: waiting for one message must not swallow
    // or dispatch the others.
    ASSERT_TRUE(PeekMessage(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    DestroyWindow(window);
}

TEST(DesktopShell, ATestCanMakeItAbsent) {
    ASSERT_NE(FindWindow("PROGMAN", nullptr), nullptr);
    {
        // Works for the length of the block: the shell cannot be found, and WinExec cannot start
        // it either but reports a file not found.
        platform::desktop::ScopedShellAbsent absent;
        EXPECT_EQ(FindWindow("progman", nullptr), nullptr);
        EXPECT_EQ(WinExec("PROGMAN", SW_RESTORE), static_cast<UINT>(WINEXEC_FILE_NOT_FOUND));
    }
    EXPECT_NE(FindWindow("PROGMAN", nullptr), nullptr) << "there again";
}

TEST(DesktopShell, WinExecStartsAShellThatIsNotRunning) {
    platform::desktop::StopShell();
    HWND client = usertest::MakeRecordingWindow();
    // Broadcasts an initiate and returns how many acknowledgements came. One atom serves as both
    // application and topic, since both are PROGMAN.
    const auto initiate = [&] {
        const ATOM name = GlobalAddAtom("PROGMAN");
        Log().clear();
        SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(client),
                    PackDDElParam(WM_DDE_INITIATE, name, name));
        GlobalDeleteAtom(name);
        return LogOf(WM_DDE_ACK).size();
    };
    EXPECT_EQ(initiate(), 0u) << "no shell runs";
    // WinExec reports success with a value above 31; smaller ones are error codes.
    EXPECT_GE(WinExec("progman.exe", SW_RESTORE), 32u);
    // The shell answers as soon as WinExec has returned, without a wait in between, and just one
    // shell answers. It is left running, as the tests of the Shell fixture need it.
    EXPECT_EQ(initiate(), 1u);
    DestroyWindow(client);
}

}  // namespace
