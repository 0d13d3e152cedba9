// Helpers of the program's tests.
#include "support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace shelltest {

namespace fs = std::filesystem;

void WriteConfig(const std::string& path, const std::map<std::string, std::string>& keys) {
    std::string text = "[TRESSIL]\n";
    for (const auto& [key, value] : keys) {
        text += key + "=" + value + "\n";
    }
    testsupport::WriteFile(path, text);
}

ProgramCopy::ProgramCopy() {
    programDir_ = scratch_.File("program");
    workDir_ = scratch_.File("work");
    fs::create_directory(programDir_);
    fs::create_directory(workDir_);
    const fs::path bin = TRESSIL_BIN_DIR;
    fs::copy_file(bin / "tressil", fs::path(programDir_) / "tressil");
    fs::copy_file(bin / "TRESSIL.HLP", fs::path(programDir_) / "TRESSIL.HLP");
    // The libraries the program is linked with lie beside it, as in the
    // build, where its run path ($ORIGIN) finds them.
    for (const fs::directory_entry& entry : fs::directory_iterator(bin)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("lib") && name.find(".so") != std::string::npos) {
            fs::copy_file(entry.path(), fs::path(programDir_) / name);
        }
    }
}

void ProgramCopy::Configure(const std::map<std::string, std::string>& keys) const {
    WriteConfig(programDir_ + "/TRESSIL.INI", keys);
}

void ProgramCopy::RemoveHelpFile() const {
    fs::remove(fs::path(programDir_) / "TRESSIL.HLP");
}

ProgramCopy::Run ProgramCopy::Start(const std::vector<std::string>& arguments) const {
    const std::string program = programDir_ + "/tressil";
    const std::string errorsFile = scratch_.File("stderr.txt");
    const std::string outputFile = scratch_.File("stdout.txt");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    // No display: the console behaviour. Standard input is not a terminal,
    // so every question takes its default answer.
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v) {
        std::string variable = *v;
        if (variable.starts_with("DISPLAY=") || variable.starts_with("WAYLAND_DISPLAY=") ||
            variable.starts_with("QT_QPA_PLATFORM=")) {
            continue;
        }
        variables.push_back(variable);
    }
    // A sanitizer build of the program reports leaks of the system's
    // libraries unless told which are not ours.
    if (std::getenv("LSAN_OPTIONS") == nullptr) {
        variables.push_back(std::string("LSAN_OPTIONS=suppressions=") + TRESSIL_SOURCE_DIR +
                            "/scripts/lsan.supp:print_suppressions=0");
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addchdir_np(&actions, workDir_.c_str());
    pid_t child = -1;
    Run run;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
            run.status = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    run.errors = testsupport::ReadFile(errorsFile);
    run.output = testsupport::ReadFile(outputFile);
    return run;
}

}  // namespace shelltest
