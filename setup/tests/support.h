// What the setup program's in-process tests share: a scratch installation
// disk with its script and files, a destination, the run's environment, the
// message boxes shown, and a file system of a chosen size.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/syscalls.h"
#include "setup/sequence.h"
#include "testsupport/files.h"

namespace setuptest {

using platform::automation::MessageBoxRequest;

// Lines joined with CR LF, as a script has them.
std::string ScriptText(const std::vector<std::string>& lines);

// The bytes of `data` in the COMPRESS tool's format, with `missing` kept.
std::string Compressed(const std::string& data, char missing);

// While it lives, every file system answers that it has `clusters` free
// clusters of `clusterSize` bytes (or, with a `where` prefix, only paths
// that begin with it; the others answer truly).
class FakeFreeSpace {
  public:
    FakeFreeSpace(uint32_t clusterSize, uint64_t clusters, std::string where = "");
    ~FakeFreeSpace();
    FakeFreeSpace(const FakeFreeSpace&) = delete;
    FakeFreeSpace& operator=(const FakeFreeSpace&) = delete;

  private:
    platform::SysCalls calls_;
    std::unique_ptr<platform::ScopedSysCalls> scoped_;
};

class SetupTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The installation disk, a folder of its own with SETUP.INF.
    std::string Disk(const std::string& name = "") const;
    std::string Destination(const std::string& name = "") const;
    void WriteScript(const std::vector<std::string>& lines);
    void WriteDiskFile(const std::string& name, const std::string& bytes);

    // Every message box is recorded and answered by `answer` (0: the box's
    // default button).
    std::vector<MessageBoxRequest> boxes_;
    std::function<int(const MessageBoxRequest&)> answer_;
    bool Shown(const std::string& text) const;

    testsupport::ScratchDirectory scratch_;

  private:
    std::unique_ptr<platform::automation::ScopedMessageBoxHandler> boxHandler_;
    std::string previousDirectory_;
};

// The bytes installed files hold, for the fixture's scripts.
std::string ProgramBytes();
std::string HelpBytes();

// A script like the distribution's: the program and the help file (option
// 1), compressed, one item, and the group "Tressil" with its file.
extern const std::vector<std::string> TRESSIL_SCRIPT;

// The whole sequence on the fixture's disk: the script above (unless a test
// writes another), its files, and the steps put back at the end.
class SequenceTest : public SetupTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the sequence. The install dialog is answered by `install` (by
    // default: Install, the first time, else Exit), the group dialog by
    // `group` (by default: its default button), a disk prompt by Cancel.
    int RunSetup(std::function<void(HWND)> install = nullptr);

    std::string destination_ = Destination();
    std::function<void(HWND)> group_;
    int installDialogs_ = 0;
    int groupDialogs_ = 0;

  private:
    setup::SetupSteps previousSteps_{};
};

}  // namespace setuptest
