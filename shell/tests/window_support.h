// The program's window made as start-up makes it, in the test's own process,
// with its configuration and help file in a scratch directory; and the ways
// to let it work while a test watches.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/user.h"
#include "support.h"

namespace shelltest {

class ProgramWindow : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes TRESSIL.INI beside the "program" and loads it as start-up does.
    void Configure(const std::map<std::string, std::string>& keys);

    // Lets the program's loop (with the accelerators) and Qt work until
    // nothing is pending.
    void Pump();
    // Pumps until `done` answers true; false when it never does within a
    // generous number of turns, or when the quit message came.
    bool PumpUntil(const std::function<bool()>& done);
    // True once the main window is gone and the quit message has come.
    bool quit() const { return quit_; }
    int quitCode() const { return quitCode_; }

    // A file in the work directory (the current directory of the test).
    std::string Work(const std::string& name) const { return dir_.File("work/" + name); }

    // Runs `action` once while a job runs (from inside the job's message
    // pump); true when it ran.
    void DuringJob(std::function<void()> action);
    bool ranDuringJob() const { return *ranDuringJob_; }

    // The message boxes shown, oldest first; each is answered with its
    // default button.
    std::vector<platform::automation::MessageBoxRequest> boxes_;

    testsupport::ScratchDirectory dir_;
    HWND main_ = nullptr;
    HINSTANCE instance_ = nullptr;

  private:
    std::unique_ptr<testsupport::ScopedCurrentDirectory> cwd_;
    std::unique_ptr<platform::automation::ScopedMessageBoxHandler> boxHandler_;
    std::shared_ptr<bool> ranDuringJob_ = std::make_shared<bool>(false);
    HWND probe_ = nullptr;
    bool quit_ = false;
    int quitCode_ = 0;
};

}  // namespace shelltest
