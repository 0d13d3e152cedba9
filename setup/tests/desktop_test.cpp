// The built distribution installed in the console into a temporary home, and
// the desktop's own programs as judges of what it leaves there: the menu
// folder and its entries (desktop-file-validate, desktop-file-utils), the
// file types (xdg-mime of xdg-utils over GLib's MIME database, brought up
// to date by shared-mime-info's update-mime-database), and a file opened as
// a file manager opens it (gio, libglib2.0-bin).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/files.h"
#include "testsupport/random_bytes.h"
#include "testsupport/run_shell.h"

// POSIX leaves this declaration to the program. Start hands it to posix_spawnp, which is how the
// variables set by setenv in SetUp and in the tests reach setup and the judges.
extern char** environ;

namespace {

using testsupport::Exists;
using testsupport::ListDirectory;
using testsupport::ReadFile;
using Words = std::vector<std::string>;

// What one run of a program left. The status stays -1 when the program could not be started or was
// ended by a signal; real exit codes run from 0 to 255, so -1 cannot be mistaken for one.
struct Outcome {
    int status = -1;
    std::string output;
    std::string errors;
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Gives each test its own desktop in one scratch folder: dist is a copy of the distribution, dest
// the place it is installed to, home and run the user's folders, work the current folder of the
// programs started. The variables are set for the whole process, so each SetUp points them at its
// own folder again.
class Desktop : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(scratch_.path().empty());
        for (const char* dir : {"run", "home", "work"}) {
            // The XDG base directory rules ask for mode 0700 on the runtime folder. The data and
            // config folders under home are not made here, so whatever writes there first has to
            // create them.
            ASSERT_EQ(mkdir(scratch_.File(dir).c_str(), 0700), 0);
        }
        // A copy, because a test may edit SETUP.INF and add files to it; -a keeps the modes, so
        // setup stays executable. The target does not exist yet, so cp gives the copy that name
        // instead of placing it inside.
        ASSERT_EQ(testsupport::RunShell("cp -a '" + std::string(TRESSIL_BIN_DIR) + "/../dist' '" +
                                        scratch_.File("dist") + "'"),
                  0);
        // The whole desktop of this test, for setup and for the judges.
        setenv("HOME", scratch_.File("home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", scratch_.File("run").c_str(), 1);
        setenv("XDG_DATA_HOME", Data("").c_str(), 1);
        setenv("XDG_CONFIG_HOME", scratch_.File("home/config").c_str(), 1);
        // xdg-mime asks GLib's database, as the GNOME desktop and its file
        // manager do. (Its generic way, Perl's File::MimeInfo, lets the
        // system's database keep an extension that a user's database also
        // names.)
        setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
        // A value inherited from the caller's environment would otherwise be passed on to setup.
        unsetenv("TRESSIL_WINDOWS_VERSION");
    }

    // An empty name gives the folder itself without a separator at its end, "home/data";
    // "applications" gives "home/data/applications". Dest follows the same rule.
    std::string Data(const std::string& name) const {
        return scratch_.File("home/data") + (name.empty() ? "" : "/" + name);
    }
    std::string Dest(const std::string& name = "") const {
        return scratch_.File("dest") + (name.empty() ? "" : "/" + name);
    }

    // Runs a program without a shell, in the work folder, standard input
    // from /dev/null.
    Outcome Start(const Words& words) const {
        // The pointers lead into the strings of words, which outlive the call. The cast is needed
        // because posix_spawnp takes char* entries; it does not change them. The words must hold
        // at least the program's name, since argv[0] is what gets started.
        std::vector<char*> argv;
        for (const std::string& word : words) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        // The argument list ends at a null pointer, not at a count.
        argv.push_back(nullptr);
        // Files and not pipes: a program can write any amount while waitpid waits, and a child it
        // leaves running with these open does not hold up the reading. Every run uses the same two
        // names, hence O_TRUNC below and the reading before Start returns.
        const std::string out = scratch_.File("stdout.txt");
        const std::string err = scratch_.File("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // File actions run in the order they were added, so the folder changes after the three
        // files are open, and only in the child. Relative names such as "photo.bin" are thus
        // looked up in work, while the test process stays where it was.
        posix_spawn_file_actions_addchdir_np(&actions, scratch_.File("work").c_str());
        Outcome outcome;
        pid_t child = -1;
        // A bare name like "gio" is searched in PATH; a name with a slash is taken as a path.
        // Failure comes back as an error number, and the status then keeps its -1.
        if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(child, &status, 0);
            outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        outcome.output = ReadFile(out);
        outcome.errors = ReadFile(err);
        // Judges end their answer with a line break, so "application/x-uuencodedfile\n" becomes
        // comparable with the plain type. The errors keep theirs, as they are only searched or
        // shown.
        while (!outcome.output.empty() && outcome.output.back() == '\n') {
            outcome.output.pop_back();
        }
        return outcome;
    }

    // The destination goes in as the only argument. Nothing has created it before this run.
    Outcome Setup() const { return Start({scratch_.File("dist/setup"), Dest()}); }

    // Every desktop entry and folder file the setup left, each valid.
    void ExpectValidEntries() {
        // Collects the files first and judges them afterwards, one run of the validator each, so a
        // failure names its file.
        Words files;
        for (const std::string& name : ListDirectory(Data("applications"))) {
            // The length is tested first because size() - 8 would wrap round for a shorter name
            // and compare would throw. "x.desktop" has 9 characters and is compared from position
            // 1; a file called just ".desktop" is passed over.
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0) {
                files.push_back(Data("applications/" + name));
            }
        }
        for (const std::string& name : ListDirectory(Data("desktop-directories"))) {
            files.push_back(Data("desktop-directories/" + name));
        }
        // With no files the loop below would check nothing and pass. A failure here leaves only
        // this helper; the calling test goes on, already marked as failed.
        ASSERT_FALSE(files.empty());
        for (const std::string& file : files) {
            const Outcome check = Start({"desktop-file-validate", file});
            EXPECT_EQ(check.status, 0) << file << "\n" << check.output << check.errors;
            // The validator can print warnings or hints and still exit with 0, so silence is
            // required as well.
            EXPECT_EQ(check.output, "") << file;
        }
    }

    // The exit status is dropped: a failed query shows as a text that does not match what the
    // caller expects. Its answer is what Default takes as the type.
    std::string FileType(const std::string& file) const {
        return Start({"xdg-mime", "query", "filetype", file}).output;
    }
    std::string Default(const std::string& type) const {
        return Start({"xdg-mime", "query", "default", type}).output;
    }

    testsupport::ScratchDirectory scratch_;
};

// Polls every 10 ms for at least 30 seconds in all. The last look after the loop catches a file
// that appeared during the final sleep and gives the result.
bool WaitFor(const std::string& path) {
    for (int i = 0; i < 3000 && !Exists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Exists(path);
}

TEST_F(Desktop, SetupPutsTressilIntoTheMenuAndOpensEncodedFilesInIt) {
    const Outcome run = Setup();
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(Contains(run.errors, "and added it to Explorer.")) << run.errors;

    EXPECT_EQ(ReadFile(Data("desktop-directories/progman-tressil.directory")),
              "[Desktop Entry]\nType=Directory\nName=Tressil\nIcon=folder\n");
    EXPECT_EQ(ReadFile(Data("applications/progman-tressil.tressil.desktop")),
              "[Desktop Entry]\nType=Application\nName=Tressil\nExec=" + Dest("tressil") +
                  "\nIcon=" + Dest("tressil") + "\n");
    const std::string menu =
        ReadFile(scratch_.File("home/config/menus/applications-merged/progman-tressil.menu"));
    EXPECT_TRUE(Contains(menu, "<Directory>progman-tressil.directory</Directory>")) << menu;
    EXPECT_TRUE(Contains(menu, "<Filename>progman-tressil.tressil.desktop</Filename>")) << menu;
    ExpectValidEntries();

    // Each of the encoded formats' extensions is Tressil's.
    for (const char* name :
         {"x.uue", "x.uu", "x.xxe", "x.xx", "x.mme", "x.mm", "x.b64", "x.hqx", "x.hex"}) {
        // All nine files get the same uuencoded text, so only the extension can lead to the
        // different types.
        const std::string file = scratch_.File(std::string("work/") + name);
        ASSERT_TRUE(testsupport::WriteFile(file, "begin 644 x\n`\nend\n"));
        const std::string type = FileType(file);
        // rfind with position 0 looks at the start alone, so this reads "begins with
        // application/x-".
        EXPECT_EQ(type.rfind("application/x-", 0), 0u) << name << ": " << type;
        EXPECT_EQ(Default(type).rfind("regedit-", 0), 0u) << name << ": " << Default(type);
    }
    EXPECT_EQ(FileType(scratch_.File("work/x.uue")), "application/x-uuencodedfile");
    EXPECT_EQ(Default("application/x-uuencodedfile"), "regedit-uuencodedfile.desktop");
    // %f is where the launcher puts the file's path, and NoDisplay keeps this handler out of the
    // menu, which already has an entry for the program.
    EXPECT_EQ(ReadFile(Data("applications/regedit-uuencodedfile.desktop")),
              "[Desktop Entry]\nType=Application\nName=tressil\nComment=Decode UU Encoded File\n"
              "Exec=" +
                  Dest("tressil") + " %f\nIcon=" + Dest("tressil") +
                  "\nMimeType=application/x-uuencodedfile;\nNoDisplay=true\n");

    // Opened as a file manager opens it: Tressil decodes it beside itself.
    const std::string data = testsupport::RandomBytes(20000, 5);
    ASSERT_TRUE(testsupport::WriteFile(scratch_.File("work/photo.bin"), data));
    ASSERT_EQ(Start({Dest("tressil"), "-n", "-eu", "photo.bin"}).status, 0);
    // Moved out of work, the current folder of the programs started here. The decoded file can
    // then turn up next to it only if its place is taken from the encoded file's path and not from
    // the current folder.
    ASSERT_EQ(rename(scratch_.File("work/photo.uue").c_str(), scratch_.File("photo.uue").c_str()),
              0);
    unlink(scratch_.File("work/photo.bin").c_str());
    const Outcome open = Start({"gio", "open", scratch_.File("photo.uue")});
    EXPECT_EQ(open.status, 0) << open.errors;
    ASSERT_TRUE(WaitFor(scratch_.File("photo.bin")));
    // The file exists before it is full. This waits up to about 5 seconds more for its size to
    // reach the 20000 bytes.
    for (int i = 0; i < 500 && ReadFile(scratch_.File("photo.bin")).size() < data.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Compared inside EXPECT_TRUE so that a failure does not print 20000 random bytes.
    EXPECT_TRUE(ReadFile(scratch_.File("photo.bin")) == data);
}

// A program that writes its own path and its arguments, each ended by a NUL,
// to $TRESSIL_RECORD.
const std::string RECORDER =
    "#!/bin/sh\n"
    "out=\"$TRESSIL_RECORD\"\n"
    ": > \"$out.part\"\n"
    "for a in \"$0\" \"$@\"; do printf '%s\\000' \"$a\" >> \"$out.part\"; done\n"
    "mv \"$out.part\" \"$out\"\n";

// Waits at least 20 seconds for the recorder's file. The recorder writes under another name and
// renames at the end, so once the file is there it is whole and needs no wait for its size.
Words Recorded(const std::string& record) {
    for (int i = 0; i < 2000 && !Exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Words words;
    const std::string bytes = ReadFile(record);
    size_t start = 0;
    // Cuts at each NUL, as arguments here may hold blanks and line breaks: "ab\0c\0" has its ends
    // at 2 and 4 and gives "ab" and "c". An empty argument stays as an empty word.
    for (size_t end = bytes.find('\0'); end != std::string::npos;
         start = end + 1, end = bytes.find('\0', start)) {
        words.push_back(bytes.substr(start, end - start));
    }
    // Removed so that the next wait can only be ended by the next run.
    unlink(record.c_str());
    return words;
}

// Names and captions of SETUP.INF that a shell or a desktop entry reader
// would take for syntax: each entry is valid and runs exactly the program
// named, and nothing else runs.
TEST_F(Desktop, ScriptTextsWithShellAndEntrySyntaxRunExactlyTheProgramNamed) {
    // The first file's name tells the product: it begins with "tressil".
    const std::string first = "tressil;x=1 %f \"q\" $(touch pwned)";
    // Lines put into SETUP.INF end in "\r\n", and the lone "\n" in these texts has to come through
    // as part of the name. None of them holds a comma, which separates the fields.
    const std::string second = "rec`touch pwned`|&'s'\nnext";
    const std::string folder = "tools %u;=$(touch pwned) \"d\"\nline";
    const std::string firstCaption = "Tressil\n=;%f\"$(x)`y`|&";
    const std::string secondCaption = "Read;Me=%%\"'<>\tx";
    ASSERT_TRUE(testsupport::WriteFile(scratch_.File("dist/" + first), RECORDER));
    ASSERT_TRUE(testsupport::WriteFile(scratch_.File("dist/" + second), RECORDER));
    ASSERT_EQ(chmod(scratch_.File("dist/" + first).c_str(), 0755), 0);
    ASSERT_EQ(chmod(scratch_.File("dist/" + second).c_str(), 0755), 0);
    const std::string size = std::to_string(RECORDER.size());
    std::string script = ReadFile(scratch_.File("dist/SETUP.INF"));
    // Puts the lines directly below the section's header, ahead of those already there; the 2
    // steps over "\r\n". The ASSERT leaves only the lambda.
    const auto insertAfter = [&](const std::string& header, const std::string& lines) {
        const size_t at = script.find(header + "\r\n");
        ASSERT_NE(at, std::string::npos) << header;
        script.insert(at + header.size() + 2, lines);
    };
    insertAfter("[Dirs]", "2=" + folder + "\r\n");
    // The third field is the number of a folder in [Dirs]: the first recorder goes to 1, the
    // destination itself, the second to 2, the folder added above. Being inserted at the top makes
    // the first recorder the script's first file.
    insertAfter("[Files]", "First," + first + ",1,1," + size + "\r\nSecond," + second + ",2,1," +
                               size + "\r\n");
    insertAfter("[PM Info]",
                first + "," + firstCaption + "\r\n" + second + "," + secondCaption + "\r\n");
    ASSERT_TRUE(testsupport::WriteFile(scratch_.File("dist/SETUP.INF"), script));
    const std::string record = scratch_.File("record");
    setenv("TRESSIL_RECORD", record.c_str(), 1);

    const Outcome run = Setup();
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(Contains(run.errors, "and added it to Explorer.")) << run.errors;
    ExpectValidEntries();
    const std::string firstProgram = Dest(first);
    const std::string secondProgram = Dest(folder + "/" + second);
    ASSERT_TRUE(Exists(firstProgram));
    ASSERT_TRUE(Exists(secondProgram));
    int items = 0;
    for (const std::string& name : ListDirectory(Data("applications"))) {
        const std::string entry = Data("applications/" + name);
        // The names given to the two new entries are not predicted, only their prefix. The
        // distribution's own entry is left out because it starts the real program, which records
        // nothing.
        if (name.rfind("progman-tressil.", 0) != 0 || name == "progman-tressil.tressil.desktop") {
            continue;
        }
        ++items;
        const std::string text = ReadFile(entry);
        // The entry holds the caption's line break as a backslash and an n. Only the first caption
        // has "Tressil" followed by a break; the second begins with "Read".
        const bool isFirst = Contains(text, "Name=Tressil\\n");
        // The lines are the group header, Type, Name, Exec and Icon. A line break let through from
        // a name or caption would add another and could start a key of its own.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << "five keys and no more:\n"
                                                                 << text;
        ASSERT_EQ(Start({"gio", "launch", entry}).status, 0) << name;
        // Exactly one word: the program's path arrived unbroken, and the %f and %u within the
        // names brought no arguments.
        EXPECT_EQ(Recorded(record), Words{isFirst ? firstProgram : secondProgram}) << text;
    }
    // Without this count the loop would also pass with no entries at all.
    EXPECT_EQ(items, 2);
    // The association runs the script's first file, the first recorder.
    const std::string uue = scratch_.File("work/x.uue");
    ASSERT_TRUE(testsupport::WriteFile(uue, "begin 644 x\n`\nend\n"));
    EXPECT_EQ(Default(FileType(uue)), "regedit-uuencodedfile.desktop") << run.errors;
    ASSERT_EQ(Start({"gio", "open", uue}).status, 0);
    EXPECT_EQ(Recorded(record), (Words{firstProgram, uue}));
    unsetenv("TRESSIL_RECORD");
    // A command substitution that ran would create "pwned" in the current folder of whatever ran
    // it, so the folders used in this test are searched.
    for (const std::string& dir : {scratch_.path(), scratch_.File("work"), Dest(), Data("")}) {
        EXPECT_FALSE(Exists(dir + "/pwned")) << dir;
    }
}

}  // namespace
