// What the desktop's own programs make of the layer's desktop entries and
// file associations: desktop-file-validate (desktop-file-utils) checks them,
// GLib's launcher (gio, libglib2.0-bin) runs them as a file manager does,
// xdg-mime (xdg-utils) and update-mime-database (shared-mime-info) read the
// associations. Each test has a desktop of its own (testsupport's
// environment sets XDG_DATA_HOME and XDG_CONFIG_HOME).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/freedesktop.h"
#include "platform/regedit.h"
#include "platform/winexec.h"
#include "testsupport/files.h"

// POSIX leaves this declaration to the program. Handing it to posix_spawnp lets the children see
// the variables that the tests set.
extern char** environ;

namespace {

namespace freedesktop = platform::freedesktop;
using freedesktop::ExecArgument;
using Words = std::vector<std::string>;

struct Outcome {
    // Stays -1 when the program could not be started; a program ended by a signal gives -1 too.
    int status = -1;
    std::string output;
};

// Runs a program without a shell; its standard output is kept, its standard
// error goes to the test's.
Outcome Start(const Words& words, const std::string& scratch) {
    std::vector<char*> argv;
    for (const std::string& word : words) {
        // The cast only suits the signature of posix_spawnp. The pointers lead into words, which
        // outlives the call.
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    // A file instead of a pipe: long output cannot block the child while waitpid waits for it, and
    // a program that the child leaves running cannot hold up the reading.
    const std::string out = scratch + "/.stdout";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Outcome run;
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.output = testsupport::ReadFile(out);
    unlink(out.c_str());
    while (!run.output.empty() && run.output.back() == '\n') {
        run.output.pop_back();
    }
    return run;
}

// A program that writes its own path and its arguments, each ended by a NUL,
// to $TRESSIL_RECORD: a shell script, which only the program's own shell
// reads, never the line that starts it.
void MakeRecorder(const std::string& path) {
    // The words go to a .part file that mv then renames, so the record does not appear half
    // written. NUL ends each word because an argument may itself hold a newline. A failed ASSERT
    // returns from this helper only, not from the test that called it.
    ASSERT_TRUE(testsupport::WriteFile(path,
                                       "#!/bin/sh\n"
                                       "out=\"$TRESSIL_RECORD\"\n"
                                       ": > \"$out.part\"\n"
                                       "for a in \"$0\" \"$@\"; do printf '%s\\000' \"$a\" >> "
                                       "\"$out.part\"; done\n"
                                       "mv \"$out.part\" \"$out\"\n"));
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

// What the recorder wrote, once it has.
Words Recorded(const std::string& record) {
    // The launcher may return before the program has run, so the record is polled every 10 ms up
    // to 2000 times, about 20 seconds.
    for (int i = 0; i < 2000 && !testsupport::Exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Words words;
    const std::string bytes = testsupport::ReadFile(record);
    size_t start = 0;
    // Each NUL ends one word, so an empty argument is kept: a, NUL, NUL, b, NUL gives "a", "" and
    // "b". Bytes behind the last NUL are dropped.
    for (size_t end = bytes.find('\0'); end != std::string::npos;
         start = end + 1, end = bytes.find('\0', start)) {
        words.push_back(bytes.substr(start, end - start));
    }
    return words;
}

class Peers : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(scratch_.path().empty());
        record_ = scratch_.File("record");
        // Reaches the recorder through the environment that Start passes on, across the launcher
        // in between.
        setenv("TRESSIL_RECORD", record_.c_str(), 1);
        // xdg-mime chooses its way of asking by this variable. It is cleared before each test
        // because some tests set it to GNOME and TearDown leaves it.
        unsetenv("XDG_CURRENT_DESKTOP");
    }
    void TearDown() override { unsetenv("TRESSIL_RECORD"); }

    // desktop-file-validate's verdict: empty when it has nothing to say.
    std::string Validate(const std::string& file) {
        const Outcome run = Start({"desktop-file-validate", file}, scratch_.path());
        // A non-zero status gives a non-empty text, so a comparison with "" also fails when the
        // tool could not be started.
        return run.status == 0 ? run.output : "status " + std::to_string(run.status) + run.output;
    }

    // No command that a shell would have run from a name made a file.
    void ExpectNothingElseRan() {
        EXPECT_FALSE(testsupport::Exists(scratch_.File("pwned")));
        // Start leaves the working directory as it is, so a "touch pwned" run by a shell among its
        // children could leave the file here and not in the scratch directory.
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        EXPECT_FALSE(testsupport::Exists(std::string(cwd) + "/pwned"));
    }

    testsupport::ScratchDirectory scratch_;
    std::string record_;
};

struct NameCase {
    const char* name;
    std::string text;
};

// WithParamInterface alone, because Peers already brings ::testing::Test; TestWithParam would
// bring a second one.
class NastyName : public Peers, public ::testing::WithParamInterface<NameCase> {};

// A program in a folder and under a name with the character, an argument and
// a file with it, and a Name with it: the entry is valid, and the launcher
// runs exactly that program with exactly those arguments.
TEST_P(NastyName, GivesAValidEntryThatRunsExactlyTheProgramNamed) {
    // The text goes into folder, program and file names, so a case can hold neither a slash nor a
    // NUL.
    const std::string& text = GetParam().text;
    const std::string folder = scratch_.File("in " + text);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string program = folder + "/run" + text;
    MakeRecorder(program);
    const std::string file = scratch_.File("file" + text + ".uue");
    ASSERT_TRUE(testsupport::WriteFile(file, "begin 644 x\n`\nend\n"));
    std::string exec;
    // The first argument is literal, so its percent signs must arrive unexpanded. The empty one
    // with the flag is where the launcher puts the file.
    ASSERT_TRUE(freedesktop::ExecValue(program, {{"-o" + text, false}, {"", true}}, exec));
    std::string icon;
    ASSERT_TRUE(freedesktop::PathValue(program, icon));
    const std::string entry = scratch_.File("nasty.desktop");
    // The name carries a newline and a second Exec line. Unless DisplayValue escapes the newline,
    // the entry would hold two Exec keys.
    ASSERT_TRUE(freedesktop::ReplaceFile(
        entry, "[Desktop Entry]\nType=Application\nName=" +
                   freedesktop::DisplayValue("Tressil" + text + "\nExec=/usr/bin/touch pwned") +
                   "\nExec=" + exec + "\nIcon=" + icon + "\n"));
    EXPECT_EQ(Validate(entry), "");
    const Outcome launch = Start({"gio", "launch", entry, file}, scratch_.path());
    EXPECT_EQ(launch.status, 0);
    EXPECT_EQ(Recorded(record_), (Words{program, "-o" + text, file}));
    ExpectNothingElseRan();
}

// Texts with "touch pwned" would create the file that ExpectNothingElseRan looks for if a shell
// ran them. Others would be changed on the way: by field codes (Percent), by shell expansion
// (Dollar, Glob) or by starting another group of the entry (Newline).
INSTANTIATE_TEST_SUITE_P(
    Characters, NastyName,
    ::testing::Values(NameCase{"Blank", " two words "}, NameCase{"Semicolon", ";touch pwned;"},
                      NameCase{"Equals", "=x=y"}, NameCase{"Percent", "%f%u%%"},
                      NameCase{"DoubleQuote", "\"q\""}, NameCase{"SingleQuote", "'q'"},
                      NameCase{"Dollar", "$HOME$(touch pwned)"},
                      NameCase{"Backtick", "`touch pwned`"}, NameCase{"Backslash", "\\n\\\\"},
                      NameCase{"Newline", "\n[Desktop Action x]\nExec=touch pwned"},
                      NameCase{"Tab", "\tx"}, NameCase{"Pipe", "|touch pwned&"},
                      NameCase{"Redirection", "<x>pwned"}, NameCase{"Glob", "*?[a]"},
                      NameCase{"Hash", "#x"}, NameCase{"Tilde", "~x"},
                      NameCase{"Parentheses", "(touch pwned)"},
                      NameCase{"Utf8", "caf\xC3\xA9"}),
    [](const auto& info) { return std::string(info.param.name); });

std::string Crlf(const Words& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// The registry script's value escapes: a backslash and a quote.
std::string RegistryString(const std::string& text) {
    // Unescaped, a quote in a path would end the value early. For example a\b"c becomes a\\b\"c.
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

class Registration : public Peers {
  protected:
    // A registry script as Setup writes it, for a program at `program`.
    std::string Script(const std::string& program) {
        // Two layers, in this order: QuoteCommandWord makes the path one word of the command line,
        // then the whole command is escaped for the script. The %1 stays outside the quoted word.
        const std::string command = RegistryString(platform::QuoteCommandWord(program) + " %1");
        // The extension's key names the type, the type's Shell key names Decode as the verb, and
        // the Command key under it holds the line to run. Both types get the same command; only
        // the first has an icon.
        return Crlf({"REGEDIT4", "", "[HKEY_CLASSES_ROOT\\.uue]", "@=\"UUEncodedFile\"", "",
                     "[HKEY_CLASSES_ROOT\\.mm]", "@=\"MIMEEncodedFile\"", "",
                     "[HKEY_CLASSES_ROOT\\UUEncodedFile]", "@=\"UU Encoded File\"", "",
                     "[HKEY_CLASSES_ROOT\\UUEncodedFile\\Shell]", "@=\"Decode\"", "",
                     "[HKEY_CLASSES_ROOT\\UUEncodedFile\\Shell\\Decode\\Command]",
                     "@=\"" + command + "\"", "", "[HKEY_CLASSES_ROOT\\UUEncodedFile\\DefaultIcon]",
                     "@=\"" + RegistryString(program) + ",0\"", "",
                     "[HKEY_CLASSES_ROOT\\MIMEEncodedFile]", "@=\"MIME base64 Encoded File\"", "",
                     "[HKEY_CLASSES_ROOT\\MIMEEncodedFile\\Shell]", "@=\"Decode\"", "",
                     "[HKEY_CLASSES_ROOT\\MIMEEncodedFile\\Shell\\Decode\\Command]",
                     "@=\"" + command + "\"", ""});
    }

    // Returns the error text, or "" on success. It uses EXPECT because ASSERT needs a function
    // that returns void.
    std::string Apply(const std::string& program) {
        const std::string script = scratch_.File("TRESSIL.REG");
        EXPECT_TRUE(testsupport::WriteFile(script, Script(program)));
        std::string error;
        return platform::regedit::ApplyScriptFile(script, error) ? "" : error;
    }

    std::string FileType(const std::string& file) {
        return Start({"xdg-mime", "query", "filetype", file}, scratch_.path()).output;
    }
    std::string Default(const std::string& type) {
        return Start({"xdg-mime", "query", "default", type}, scratch_.path()).output;
    }
};

TEST_F(Registration, AnEncodedFileOpensInTheProgramAsAFileManagerOpensIt) {
    // The path strains several layers at once: a blank, a semicolon and a command substitution in
    // the folder, then quotes and a literal %1 in the program's name, which must not be taken for
    // the file.
    const std::string folder = scratch_.File("my apps;$(touch pwned)");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string program = folder + "/tressil \"%1\"";
    MakeRecorder(program);
    ASSERT_EQ(Apply(program), "");
    const std::string data = freedesktop::DataHome();
    // An entry is named regedit- and the registry type in lower case.
    for (const char* entry : {"regedit-uuencodedfile.desktop", "regedit-mimeencodedfile.desktop"}) {
        EXPECT_EQ(Validate(data + "/applications/" + entry), "") << entry;
    }
    const std::string uue = scratch_.File("x.uue");
    ASSERT_TRUE(testsupport::WriteFile(uue, "begin 644 x.bin\n#86)C\n`\nend\n"));
    // Content that the system's database takes for Objective-C++ source.
    const std::string mm = scratch_.File("y.mm");
    ASSERT_TRUE(testsupport::WriteFile(mm, "#import <Foundation/Foundation.h>\nint main(){}\n"));
    // xdg-mime asks GLib's database as the GNOME desktop and its file
    // manager do. (Its generic way, Perl's File::MimeInfo, lets the system's
    // database keep an extension that a user's database also names.)
    setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    EXPECT_EQ(FileType(uue), "application/x-uuencodedfile");
    EXPECT_EQ(Default("application/x-uuencodedfile"), "regedit-uuencodedfile.desktop");
    EXPECT_EQ(FileType(mm), "application/x-mimeencodedfile");
    EXPECT_EQ(Default("application/x-mimeencodedfile"), "regedit-mimeencodedfile.desktop");
    // gio gets only the file and finds the program through its type and that type's default, so
    // this runs the whole chain from the script to the process.
    const Outcome open = Start({"gio", "open", uue}, scratch_.path());
    EXPECT_EQ(open.status, 0);
    EXPECT_EQ(Recorded(record_), (Words{program, uue}));
    ExpectNothingElseRan();
}

TEST_F(Registration, KeepsWhatElseTheDefaultsListHoldsAndMakesNoDoubles) {
    const std::string list = freedesktop::ConfigHome() + "/mimeapps.list";
    ASSERT_TRUE(freedesktop::ReplaceFile(
        list,
        "[Default Applications]\n"
        "text/plain=org.gnome.TextEditor.desktop;\n"
        "application/x-uuencodedfile=other.desktop;\n"
        "[Added Associations]\n"
        "image/png=viewer.desktop;\n"
        "application/x-uuencodedfile=other.desktop;\n"
        "[Removed Associations]\n"
        "application/x-uuencodedfile=regedit-uuencodedfile.desktop;\n"));
    MakeRecorder(scratch_.File("tressil"));
    ASSERT_EQ(Apply(scratch_.File("tressil")), "");
    ASSERT_EQ(Apply(scratch_.File("tressil")), "") << "a second run changes nothing more";
    // The default is replaced, while in the added associations the new entry goes in front and the
    // other one stays. The removal is taken out, as it would cancel the association, and its group
    // header remains.
    EXPECT_EQ(testsupport::ReadFile(list),
              "[Default Applications]\n"
              "text/plain=org.gnome.TextEditor.desktop;\n"
              "application/x-uuencodedfile=regedit-uuencodedfile.desktop;\n"
              "application/x-mimeencodedfile=regedit-mimeencodedfile.desktop;\n"
              "[Added Associations]\n"
              "image/png=viewer.desktop;\n"
              "application/x-uuencodedfile=regedit-uuencodedfile.desktop;other.desktop;\n"
              "application/x-mimeencodedfile=regedit-mimeencodedfile.desktop;\n"
              "[Removed Associations]\n");
    EXPECT_EQ(Default("application/x-uuencodedfile"), "regedit-uuencodedfile.desktop");
}

TEST_F(Registration, TheStandInStartedByWinExecRegistersAScriptWhosePathHasBlanks) {
    const std::string folder = scratch_.File("a b");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    MakeRecorder(folder + "/tressil");
    const std::string script = folder + "/tressil.REG";
    ASSERT_TRUE(testsupport::WriteFile(script, Script(folder + "/tressil")));
    // The path is handed over unquoted, so everything behind "regedit " has to be taken as one
    // file name despite the blank. WinExec reports success by a value above 31.
    EXPECT_GE(WinExec(("regedit " + script).c_str(), 5), 32u);
    setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    const std::string uue = scratch_.File("x.uue");
    ASSERT_TRUE(testsupport::WriteFile(uue, "begin 644 x\n`\nend\n"));
    EXPECT_EQ(Default(FileType(uue)), "regedit-uuencodedfile.desktop");
}

TEST_F(Registration, WithoutTheDatabaseToolItSaysSo) {
    const char* path = std::getenv("PATH");
    const std::string saved = path == nullptr ? "" : path;
    // With only the scratch directory on the search path, the tool cannot be found.
    setenv("PATH", scratch_.path().c_str(), 1);
    MakeRecorder(scratch_.File("tressil"));
    const std::string error = Apply(scratch_.File("tressil"));
    // Restored before the check, so that later tests find their programs again.
    setenv("PATH", saved.c_str(), 1);
    EXPECT_NE(error.find("update-mime-database"), std::string::npos) << error;
}

}  // namespace
