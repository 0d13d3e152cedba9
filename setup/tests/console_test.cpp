// The built distribution run as a script or a person at a terminal runs
// it: without a display, `setup DIR` from a copy of build/<variant>/dist.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/instance.h"
#include "testsupport/files.h"
#include "testsupport/random_bytes.h"
#include "testsupport/run_shell.h"

// Each test copies the built distribution to a scratch folder, runs a program as a child process,
// and checks its exit status, its captured output and the files it leaves. Start does the work for
// every run: it builds arguments and environment, spawns, waits with a time limit and reads the
// output back. ScriptFiles takes the expected names from the copied SETUP.INF, and ExpectInstalled
// compares them with a destination. Tests may move, delete or rewrite distribution files, since
// they touch their own copy and not the build.
extern char** environ;

namespace {

using testsupport::Exists;
using testsupport::ListDirectory;
using testsupport::ReadFile;
using testsupport::RunShell;

// The exit statuses the README documents.
constexpr int INSTALLED = 0;
// Expected when another copy already holds the instance lock.
constexpr int START_FAILED = 1;
// Expected when the copy step ends in Cancel, as after a missing file or a full disk.
constexpr int NOT_INSTALLED = 2;
// Expected when the install question is answered with Exit, before a destination is made.
constexpr int USER_EXITED = 3;

// A run that takes longer than this is taken for one that hangs.
constexpr auto TOO_LONG = std::chrono::seconds(120);

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct Result {
    // Stays -1 when the spawn fails or a signal ends the child, so it cannot be mistaken for one
    // of the documented statuses.
    int status = -1;
    std::string output;
    std::string errors;
};

class Console : public ::testing::Test {
  protected:
    // The three folders become the child's runtime directory, home and working directory. The
    // destination is deliberately not among them, so that tests can see whether Setup asks for it
    // and creates it.
    void SetUp() override {
        ASSERT_FALSE(scratch_.path().empty());
        for (const char* dir : {"run", "home", "work"}) {
            // The XDG base directory specification wants a runtime directory that only its owner
            // can enter, which mode 0700 gives.
            ASSERT_EQ(mkdir(scratch_.File(dir).c_str(), 0700), 0);
        }
        // The -a option keeps times and permissions, which the time check and the start of the
        // program depend on. The target must not exist yet, or cp would put the copy one level
        // deeper inside it.
        ASSERT_EQ(RunShell("cp -a '" + std::string(TRESSIL_BIN_DIR) + "/../dist' '" + Dist() + "'"),
                  0);
        ASSERT_TRUE(Exists(Dist("SETUP.INF")));
    }

    // An empty name gives the folder itself without a trailing slash; Destination does the same,
    // and the expected messages rely on that exact spelling.
    std::string Dist(const std::string& name = "") const {
        return name.empty() ? scratch_.File("dist") : scratch_.File("dist/" + name);
    }
    std::string Destination(const std::string& name = "") const {
        return name.empty() ? scratch_.File("dest") : scratch_.File("dest/" + name);
    }

    // The files of the script in their order: the name on the disk and the
    // name it is installed under.
    std::vector<std::pair<std::string, std::string>> ScriptFiles() const {
        std::vector<std::pair<std::string, std::string>> files;
        const std::string script = ReadFile(Dist("SETUP.INF"));
        const size_t start = script.find("[Files]\r\n");
        const size_t end = script.find("\r\n\r\n", start);
        // The heading with its line end is 9 characters long. The search for the blank line took
        // the last entry's own line end, so one is put back; the loop below needs every line to be
        // terminated.
        std::string section = script.substr(start + 9, end - start - 9) + "\r\n";
        size_t at = 0;
        while (at < section.size()) {
            const size_t lineEnd = section.find("\r\n", at);
            const std::string line = section.substr(at, lineEnd - at);
            at = lineEnd + 2;
            const size_t first = line.find(',');
            // The name is the second field. In "Read me,README,1,1,6" the first comma is at 7 and
            // the next at 14, so 14 - 7 - 1 = 6 characters are taken from position 8.
            const std::string name = line.substr(first + 1, line.find(',', first + 1) - first - 1);
            std::string installed = name;
            // A trailing underscore marks a compressed file. Two names have expansions of their
            // own; the others end in o instead, as libvoltan.s_ would become libvoltan.so. A new
            // compressed file that follows neither pattern needs a case here.
            if (installed.back() == '_') {
                installed = name == "tressi_"       ? "tressil"
                            : name == "TRESSIL.HL_" ? "TRESSIL.HLP"
                                                    : name.substr(0, name.size() - 1) + "o";
            }
            files.emplace_back(name, installed);
        }
        return files;
    }

    // Runs `program` with `arguments` without a display, in the work
    // folder. Standard input is /dev/null, or a terminal that has been
    // given `typed` when that is set.
    Result Start(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string* typed = nullptr) const {
        // The array borrows the strings of the caller, which outlive the spawn. The casts are
        // needed because posix_spawn takes pointers to non-const characters, and the array has to
        // end with a null pointer.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<std::string> variables;
        for (char** v = environ; *v != nullptr; ++v) {
            const std::string variable = *v;
            // Without a display variable the child has to use the terminal. The other names are
            // dropped so that the tester's own settings do not reach the child, and so that the
            // values added below are not duplicates.
            if (variable.starts_with("DISPLAY=") || variable.starts_with("WAYLAND_DISPLAY=") ||
                variable.starts_with("QT_QPA_PLATFORM=") || variable.starts_with("HOME=") ||
                variable.starts_with("XDG_RUNTIME_DIR=") ||
                variable.starts_with("XDG_DATA_HOME=") ||
                variable.starts_with("XDG_CONFIG_HOME=") ||
                variable.starts_with("TRESSIL_WINDOWS_VERSION=")) {
                continue;
            }
            variables.push_back(variable);
        }
        variables.push_back("HOME=" + scratch_.File("home"));
        variables.push_back("XDG_RUNTIME_DIR=" + scratch_.File("run"));
        // The menu and the file types go to a desktop of the test's own.
        variables.push_back("XDG_DATA_HOME=" + scratch_.File("home/data"));
        variables.push_back("XDG_CONFIG_HOME=" + scratch_.File("home/config"));
        // Options the caller has set for the leak checker are inherited unchanged; otherwise the
        // suppression file of the source tree is used.
        if (std::getenv("LSAN_OPTIONS") == nullptr) {
            variables.push_back(std::string("LSAN_OPTIONS=suppressions=") + TRESSIL_SOURCE_DIR +
                                "/scripts/lsan.supp:print_suppressions=0");
        }
        // Built only after the last push_back, since a growing vector moves its strings and would
        // leave these pointers dangling.
        std::vector<char*> envp;
        for (std::string& variable : variables) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);

        int master = -1;
        int terminal = -1;
        if (typed != nullptr) {
            // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
            // process.
            master = posix_openpt(O_RDWR | O_NOCTTY);
            EXPECT_GE(master, 0);
            grantpt(master);
            unlockpt(master);
            terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
            EXPECT_GE(terminal, 0);
            // The whole input is queued in the terminal before the child starts, so the answers
            // need no timing. The child takes them line by line as it asks, which makes the order
            // of the lines in typed significant.
            EXPECT_EQ(write(master, typed->data(), typed->size()),
                      static_cast<ssize_t>(typed->size()));
        }
        // Files are used instead of pipes, so a child with much output cannot block while the
        // parent is only polling. Each run truncates them, which is harmless because the previous
        // Result already holds its text.
        const std::string out = scratch_.File("stdout.txt");
        const std::string err = scratch_.File("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Only standard input becomes the terminal. Output and errors go to the files in both
        // cases, so the tests can tell the two streams apart.
        if (terminal >= 0) {
            posix_spawn_file_actions_adddup2(&actions, terminal, 0);
        } else {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // Relative names such as photo.bin are then resolved in the work folder, where the tests
        // also look for the results.
        posix_spawn_file_actions_addchdir_np(&actions, scratch_.File("work").c_str());
        Result result;
        pid_t child = -1;
        if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data()) ==
            0) {
            const auto deadline = std::chrono::steady_clock::now() + TOO_LONG;
            int status = 0;
            // With WNOHANG, waitpid returns 0 as long as the child is running, which lets the loop
            // look at the deadline about every 20 ms.
            while (waitpid(child, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    kill(child, SIGKILL);
                    // After the kill a blocking wait collects the child, so that no zombie is
                    // left. The status then reports a signal, and result.status keeps its -1.
                    waitpid(child, &status, 0);
                    ADD_FAILURE() << program << " did not end";
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (WIFEXITED(status)) {
                result.status = WEXITSTATUS(status);
            }
        }
        posix_spawn_file_actions_destroy(&actions);
        if (terminal >= 0) {
            // Closed only after the child has ended; closing the master earlier would hang up the
            // terminal while the child still reads from it.
            close(terminal);
            close(master);
        }
        result.output = ReadFile(out);
        result.errors = ReadFile(err);
        return result;
    }

    Result Setup(const std::vector<std::string>& arguments, const std::string* typed = nullptr) {
        return Start(Dist("setup"), arguments, typed);
    }

    // A file that is replaced by a newly created one normally gets another inode number. Comparing
    // two of these maps therefore shows replaced files as well as added and removed ones.
    std::map<std::string, ino_t> Inodes(const std::string& dir) const {
        std::map<std::string, ino_t> inodes;
        for (const std::string& name : ListDirectory(dir)) {
            struct stat status {};
            stat((dir + "/" + name).c_str(), &status);
            inodes[name] = status.st_ino;
        }
        return inodes;
    }

    // Every file, expanded, and the registry script that the file types
    // step leaves beside the program.
    void ExpectInstalled(const std::string& dir) const {
        std::vector<std::string> expected = {"tressil.REG"};
        for (const auto& file : ScriptFiles()) {
            expected.push_back(file.second);
        }
        // The lists are compared element by element, so the expected names need the order of the
        // directory listing.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ListDirectory(dir), expected) << "every file, expanded, and nothing else";
        // These names are fixed here on purpose: the comparison above takes its list from
        // SETUP.INF and would not notice an entry that is missing from the script itself.
        for (const char* name : {"tressil", "TRESSIL.HLP", "libkavril3.so", "libvoltan.so",
                                 "libtressil_user.so", "libtressil_kernel.so"}) {
            EXPECT_TRUE(Exists(dir + "/" + name)) << name;
        }
    }

    testsupport::ScratchDirectory scratch_;
};

TEST_F(Console, SetupDirInstallsAProgramThatEncodesAndDecodes) {
    // Standard input is /dev/null, so the questions get their default answers. The checks on
    // errors below look for each question together with the answer that was taken.
    const Result run = Setup({Destination()});
    EXPECT_EQ(run.status, INSTALLED) << run.errors;
    // What the install dialog shows, line by line.
    for (const std::string& line :
         {std::string("Tressil Setup Program\n"),
          std::string("Setup will install Tressil to the drive/directory shown below. If you "
                      "want to install Tressil to a different location, enter the new "
                      "drive/directory.\n"),
          "Destination: " + Destination() + "\n", std::string("[x] Help File: "),
          std::string("Space Required: "), std::string("Disk Space Available on "),
          std::string("Copying files...\n"), "  " + Destination("tressil") + "\n",
          // The group dialog, then what the group step shows.
          std::string("Setup will create the following Explorer folder if you want. If you "
                      "want a different name, type the new name below:\nGroup: Tressil\n"),
          std::string("Creating Explorer Folder ...\n  Tressil\n  TRESSIL.GRP\n"),
          std::string("Installing Explorer Shortcuts ...\n  tressil\n  Tressil\n")}) {
        EXPECT_TRUE(Contains(run.output, line)) << line << "\n---\n" << run.output;
    }
    EXPECT_FALSE(Contains(run.output, Destination("tressi_"))) << "only the settled names";
    EXPECT_TRUE(Contains(run.errors, "Tressil Setup Program: answered Install"));
    EXPECT_TRUE(Contains(run.errors, "Tressil Setup Program: answered Create or Use Existing"));
    EXPECT_TRUE(Contains(run.errors,
                         "Tressil Setup Program: Do you want to update the registry for Tressil "
                         "Setup Program file type associations?\nTressil Setup Program: answered "
                         "Yes\n"))
        << run.errors;
    EXPECT_TRUE(Contains(run.errors, "Directory " + Destination() + " does not exist! Create it?"));
    EXPECT_TRUE(Contains(run.errors,
                         "Tressil Setup Program: Setup has installed Tressil "
                         "successfully\nand added it to Explorer."));
    ExpectInstalled(Destination());

    const std::string data = testsupport::RandomBytes(30000, 11);
    ASSERT_TRUE(testsupport::WriteFile(scratch_.File("work/photo.bin"), data));
    const Result encoded = Start(Destination("tressil"), {"-n", "-eu", "photo.bin"});
    EXPECT_EQ(encoded.status, 0) << encoded.errors;
    ASSERT_TRUE(Exists(scratch_.File("work/photo.uue")));
    // The original is removed, so the comparison at the end can succeed only with a file that the
    // decoder has written.
    unlink(scratch_.File("work/photo.bin").c_str());
    const Result decoded = Start(Destination("tressil"), {"-n", "photo.uue"});
    EXPECT_EQ(decoded.status, 0) << decoded.errors;
    // Compared inside EXPECT_TRUE, so that a failure does not print 30000 bytes of binary data.
    EXPECT_TRUE(ReadFile(scratch_.File("work/photo.bin")) == data);
}

TEST_F(Console, ASecondRunWithTheTimeCheckCopiesNothing) {
    ASSERT_EQ(Setup({Destination()}).status, INSTALLED);
    const auto before = Inodes(Destination());
    // Two empty maps would be equal, and the comparison after the second run would then prove
    // nothing.
    ASSERT_FALSE(before.empty());
    const Result again = Setup({Destination()});
    EXPECT_EQ(again.status, INSTALLED) << again.errors;
    EXPECT_EQ(Inodes(Destination()), before) << "no file was written again";
    // The destination exists by now, so the question about creating it must not come again.
    EXPECT_FALSE(Contains(again.errors, "does not exist"));
}

TEST_F(Console, AMissingFileBringsTheDiskPromptAndTheTypedFolderServesTheRest) {
    const auto files = ScriptFiles();
    // Moving the last two files still leaves at least one in the distribution, so the copy begins
    // normally before it meets the gap. It also keeps the subtraction below from wrapping.
    ASSERT_GE(files.size(), 3u);
    const std::string other = scratch_.File("disk2");
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    // The last two files are only in the other folder.
    for (size_t i = files.size() - 2; i < files.size(); ++i) {
        ASSERT_EQ(rename(Dist(files[i].first).c_str(), (other + "/" + files[i].first).c_str()), 0);
    }
    // Made beforehand so that no question about creating it uses up one of the typed lines.
    ASSERT_EQ(mkdir(Destination().c_str(), 0755), 0);
    // Enter for the destination, Enter for Install, the folder for the disk;
    // then Enter for the group's name, for Create and for the file types.
    const std::string typed = "\n\n" + other + "\n\n\n\n";
    const Result run = Setup({Destination()}, &typed);
    EXPECT_EQ(run.status, INSTALLED) << run.errors;
    EXPECT_TRUE(Contains(run.output, "Setup needs the following disk: Tressil ")) << run.output;
    size_t prompts = 0;
    for (size_t at = run.errors.find("Directory of that disk ["); at != std::string::npos;
         at = run.errors.find("Directory of that disk [", at + 1)) {
        ++prompts;
    }
    // Two files were moved but one prompt is expected, because the folder typed for the first also
    // serves the second.
    EXPECT_EQ(prompts, 1u) << run.errors;
    EXPECT_TRUE(Contains(run.errors, "Destination [" + Destination() + "]? "));
    EXPECT_TRUE(Contains(run.errors, "Install or Exit [Install/Exit, Enter for Install]? "));
    ExpectInstalled(Destination());
}

TEST_F(Console, WithoutATerminalAMissingFileEndsTheRunInsteadOfWaiting) {
    const auto files = ScriptFiles();
    // Removing the last file lets the earlier ones be copied first, so the run fails in the middle
    // of the copy and not at its start.
    ASSERT_EQ(unlink(Dist(files.back().first).c_str()), 0);
    const Result run = Setup({Destination()});
    EXPECT_EQ(run.status, NOT_INSTALLED) << run.errors;
    EXPECT_TRUE(Contains(run.errors, "Tressil Setup Program: answered Cancel"));
    EXPECT_TRUE(Contains(run.errors,
                         "Tressil has not been successfully installed.\nYou must run "
                         "Setup again before using Tressil."));
    EXPECT_FALSE(Exists(Destination(files.back().second)));
}

TEST_F(Console, WithoutAnArgumentTheDefaultIsAFolderOfTheUser) {
    const Result run = Setup({});
    EXPECT_EQ(run.status, INSTALLED) << run.errors;
    // The output shows the folder with a tilde, while the files have to arrive below the HOME that
    // Start passes to the child.
    const std::string folder = scratch_.File("home/.local/opt/tressil");
    EXPECT_TRUE(Contains(run.output, "Destination: ~/.local/opt/tressil\n")) << run.output;
    ExpectInstalled(folder);
}

TEST_F(Console, TheTerminalCanNameAnotherDestinationOrExit) {
    // The destination, Install, Yes to create it; the group renamed, Create,
    // and Yes to the file types.
    const std::string typed = scratch_.File("typed") + "\n\ny\nTressil Tools\n\ny\n";
    const Result run = Setup({Destination()}, &typed);
    EXPECT_EQ(run.status, INSTALLED) << run.errors;
    ExpectInstalled(scratch_.File("typed"));
    EXPECT_FALSE(Exists(Destination()));
    EXPECT_TRUE(Contains(run.errors, "Group name [Tressil]? ")) << run.errors;
    EXPECT_TRUE(Contains(run.output, "Creating Explorer Folder ...\n  Tressil Tools\n"))
        << run.output;
    EXPECT_TRUE(
        Exists(scratch_.File("home/data/desktop-directories/progman-tressil-tools.directory")));

    // The empty line keeps the offered destination, and the second line answers the install
    // question. The run ends there, so nothing may have been created.
    const std::string leave = "\nexit\n";
    const Result left = Setup({Destination()}, &leave);
    EXPECT_EQ(left.status, USER_EXITED) << left.errors;
    EXPECT_FALSE(Exists(Destination()));
}

TEST_F(Console, ASecondCopyEndsAtOnce) {
    const std::string runtime = scratch_.File("run");
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied into a string, because the pointer from getenv may no longer be valid after setenv
    // changes the variable.
    const std::string saved = old == nullptr ? "" : old;
    // The lock is taken in this process, so it must see the same runtime directory that Start
    // gives the child; otherwise the two would not meet at one lock.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const int held = AcquireInstanceLock("tressil-setup");
    // The variable is put back before the assertion, which could leave the test early and pass the
    // changed value on to later tests.
    if (old != nullptr) {
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
    ASSERT_GE(held, 0);
    const Result run = Setup({Destination()});
    // Held until the child has ended, since an earlier release could let it start normally.
    ReleaseInstanceLock(held);
    EXPECT_EQ(run.status, START_FAILED);
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(Contains(run.errors, "another copy of Setup is running")) << run.errors;
    EXPECT_FALSE(Exists(Destination()));
}

// A real full disk: a small tmpfs as the destination, in a mount namespace
// of the test's own. The script says every file has 1 byte, so that the
// space check lets the copy start; the third file then does not fit.
TEST_F(Console, AFullDiskIsMessage1012AndLeavesNoPartialFile) {
    // Tries the namespace with a harmless command first, as some systems do not let ordinary users
    // create one.
    if (RunShell("unshare --user --map-root-user --mount true 2>/dev/null") != 0) {
        GTEST_SKIP() << "no mount namespace for a small file system here";
    }
    const auto files = ScriptFiles();
    ASSERT_GE(files.size(), 3u);
    std::string script = ReadFile(Dist("SETUP.INF"));
    std::vector<long> sizes;
    for (const auto& file : files) {
        // Matches an entry on disk 1 and in directory 1; the size is the number that follows. For
        // "Read me,README,1,1,6" the match ends just before the 6.
        const std::string field = "," + file.first + ",1,1,";
        const size_t at = script.find(field);
        ASSERT_NE(at, std::string::npos) << file.first;
        const size_t number = at + field.size();
        const size_t comma = script.find(',', number);
        // The real size is kept before the script is changed, because the file system below is
        // sized from it.
        sizes.push_back(std::stol(script.substr(number, comma - number)));
        script.replace(number, comma - number, "1");
    }
    ASSERT_TRUE(testsupport::WriteFile(Dist("SETUP.INF"), script));
    // Rounds up to the 4096-byte pages a tmpfs hands out: 1 gives 4096 and 4097 gives 8192. The
    // room below adds 8192 bytes to spare, which has to stay too little for the other half of the
    // third file.
    const auto pages = [](long bytes) { return (bytes + 4095) / 4096 * 4096; };
    // Room for the first two files and half of the third.
    const long room = pages(sizes[0]) + pages(sizes[1]) + pages(sizes[2]) / 2 + 8192;
    ASSERT_EQ(mkdir(Destination().c_str(), 0755), 0);
    const std::string listing = scratch_.File("listing.txt");
    // The mount is visible only inside the namespace and goes away with it, so the listing is made
    // by the same shell and written outside the mount. Setup's status is saved first, since ls
    // would replace it.
    const std::string command = "mount -t tmpfs -o size=" + std::to_string(room) + " tmpfs '" +
                                Destination() + "' && '" + Dist("setup") + "' '" + Destination() +
                                "' </dev/null; status=$?; ls -A '" + Destination() + "' > '" +
                                listing + "'; exit $status";
    const Result run =
        Start("/usr/bin/unshare", {"--user", "--map-root-user", "--mount", "sh", "-c", command});
    EXPECT_EQ(run.status, NOT_INSTALLED) << run.errors;
    EXPECT_TRUE(Contains(run.errors, "Cannot create destination file.\nTry again or cancel Setup."))
        << run.errors;
    EXPECT_TRUE(Contains(run.errors, "has not been successfully installed"));
    // Sorted because ls lists by name, while the script has its own order.
    std::vector<std::string> fitted = {files[0].second, files[1].second};
    std::sort(fitted.begin(), fitted.end());
    EXPECT_EQ(ReadFile(listing), fitted[0] + "\n" + fitted[1] + "\n")
        << "the two that fit, and nothing of the third";
}

}  // namespace
