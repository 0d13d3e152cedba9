#include "platform/winexec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/files.h"

namespace {

using platform::QuoteCommandWord;
using platform::SplitCommandLine;
using Words = std::vector<std::string>;

struct SplitCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters and
    // digits.
    const char* name;
    std::string line;
    Words words;
};

class CommandLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLine, IsCutIntoWords) {
    EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().words);
}

// Inside quotes, two quotes in a row stand for one: the three that end the "hi" case are a literal
// quote and then the closing one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        SplitCase{
            "BlanksAndTabs", " regedit \t/opt/x/TRESSIL.REG  ", {"regedit", "/opt/x/TRESSIL.REG"}},
        SplitCase{"Empty", "", {}}, SplitCase{"OnlyBlanks", " \t ", {}},
        SplitCase{"QuotedBlanks", "\"/opt/my apps/tressil\" %1", {"/opt/my apps/tressil", "%1"}},
        SplitCase{"QuotesInsideAWord", "a\"b c\"d", {"ab cd"}},
        SplitCase{"DoubledQuoteInQuotes", "\"say \"\"hi\"\"\"", {"say \"hi\""}},
        SplitCase{"EmptyQuotes", "prog \"\"", {"prog", ""}},
        SplitCase{"UnclosedQuoteRunsToTheEnd", "prog \"a b", {"prog", "a b"}},
        SplitCase{"ShellCharactersAreText",
                  "x;y $(z) `w` | & > < * ~ \\",
                  {"x;y", "$(z)", "`w`", "|", "&", ">", "<", "*", "~", "\\"}},
        SplitCase{"NewlineIsPartOfAWord", "a\nb c", {"a\nb", "c"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, AQuotedWordComesBackWhole) {
    for (const std::string& word :
         {std::string("plain"), std::string(""), std::string("two words"), std::string("tab\there"),
          std::string("\""), std::string("a\"b"), std::string("\"\"\""), std::string(" lead"),
          std::string("trail "), std::string("semi;$(x)`y`"), std::string("new\nline")}) {
        const std::string quoted = QuoteCommandWord(word);
        EXPECT_EQ(SplitCommandLine(quoted), Words{word}) << quoted;
        // Neighbours on both sides show that the quoted word neither swallows the next word nor
        // splits, even when it is empty.
        EXPECT_EQ(SplitCommandLine("prog " + quoted + " %1"), (Words{"prog", word, "%1"}));
    }
    EXPECT_EQ(QuoteCommandWord("/opt/tressil/tressil"), "/opt/tressil/tressil")
        << "a plain word stays as it is";
}

// What the last stand-in call received.
std::string gTail;
UINT gShow = 0;
int gCalls = 0;

UINT Recorder(const std::string& tail, UINT show) {
    gTail = tail;
    gShow = show;
    ++gCalls;
    return 40;
}

TEST(WinExec, AStandInGetsTheRestOfTheCommandLineAsItStands) {
    platform::ScopedStandIn standIn("TESTPROG", Recorder);
    gCalls = 0;
    // The name matches without regard to case or the .exe ending. The tail starts at the first
    // character after the blanks, and its quotes and trailing blanks survive.
    EXPECT_EQ(WinExec("testprog.exe   /opt/my apps/x.REG \"q\"  ", 9), 40u);
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(gTail, "/opt/my apps/x.REG \"q\"  ");
    EXPECT_EQ(gShow, 9u);
    EXPECT_EQ(WinExec("TestProg", 5), 40u);
    EXPECT_EQ(gTail, "");
    EXPECT_EQ(WinExec("\"testprog\" x", 5), 40u) << "a quoted name is the same name";
    EXPECT_EQ(gTail, "x");
    gCalls = 0;
    EXPECT_EQ(WinExec("/nonexistent/testprog x", 5), static_cast<UINT>(WINEXEC_FILE_NOT_FOUND))
        << "a path names a file, never a stand-in";
    EXPECT_EQ(gCalls, 0);
}

TEST(WinExec, AStandInThatATestTookAwayIsNotFound) {
    platform::ScopedStandIn missing("regedit", nullptr);
    EXPECT_EQ(WinExec("regedit /tmp/x.REG", 5), static_cast<UINT>(WINEXEC_FILE_NOT_FOUND));
}

TEST(WinExec, AMissingOrUnrunnableProgramIsAnError) {
    testsupport::ScratchDirectory scratch;
    ASSERT_TRUE(testsupport::WriteFile(scratch.File("data.txt"), "not a program"));
    EXPECT_EQ(WinExec(scratch.File("missing").c_str(), 5),
              static_cast<UINT>(WINEXEC_FILE_NOT_FOUND));
    EXPECT_EQ(WinExec(scratch.File("data.txt").c_str(), 5),
              static_cast<UINT>(WINEXEC_ACCESS_DENIED));
    EXPECT_EQ(WinExec(scratch.path().c_str(), 5), static_cast<UINT>(WINEXEC_ACCESS_DENIED));
    EXPECT_EQ(WinExec("tressil-no-such-program-anywhere", 5),
              static_cast<UINT>(WINEXEC_FILE_NOT_FOUND));
    EXPECT_EQ(WinExec("", 5), static_cast<UINT>(WINEXEC_FILE_NOT_FOUND));
    EXPECT_EQ(WinExec(nullptr, 5), static_cast<UINT>(WINEXEC_FILE_NOT_FOUND));
}

// Polls every 10 ms for up to 1000 rounds, about ten seconds. The last check decides, so a file
// that appears during the final sleep still counts.
bool WaitFor(const std::string& path) {
    for (int i = 0; i < 1000 && !testsupport::Exists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return testsupport::Exists(path);
}

TEST(WinExec, RunsTheProgramWithItsWordsAndNoShell) {
    // Entering the directory matters because touch gets relative names and creates them in the
    // current directory.
    testsupport::ScratchDirectory scratch(testsupport::ScratchDirectory::Enter::Yes);
    // A shell would run the commands inside this name and cut it at ';' and
    // '|'; here it is one argument, the name of the file that touch makes.
    const std::string name = "a;b $(touch pwned) `touch pwned2`|& touch pwned3 *.txt";
    const UINT result = WinExec(("touch " + QuoteCommandWord(name) + " second").c_str(), 5);
    EXPECT_GE(result, 32u);
    // touch handles its arguments in order, so once "second" exists the odd name before it has
    // been dealt with too.
    ASSERT_TRUE(WaitFor(scratch.File("second")));
    EXPECT_TRUE(testsupport::Exists(scratch.File(name)));
    EXPECT_EQ(scratch.Entries(), (Words{name, "second"})) << "nothing else ran";
}

TEST(WinExec, LeavesNoChildToWaitFor) {
    testsupport::ScratchDirectory scratch;
    const std::string mark = scratch.File("ran");
    ASSERT_GE(WinExec(("/usr/bin/touch " + QuoteCommandWord(mark)).c_str(), 5), 32u);
    ASSERT_TRUE(WaitFor(mark));
    int status = 0;
    // With WNOHANG, waitpid gives 0 for a child still running and a process id for one that has
    // ended; only a process with no children at all gets -1 and ECHILD.
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "the program runs on its own, not as a child of ours";
}

}  // namespace
