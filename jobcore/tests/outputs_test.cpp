// Outputs in the making: written under a temporary name beside the final
// one and renamed into place once whole; a file being replaced keeps its old
// contents until then; a device or FIFO is written into only when the person
// named it, never unlinked, renamed over or replaced; nothing is made in the
// folder of the devices.
#include "jobcore/outputs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "jobcore/jobstate.h"
#include "jobcore/services.h"
#include "jobcore/settings.h"
#include "kavril3.h"
#include "platform/syscalls.h"
#include "seam_recorder.h"
#include "testsupport/files.h"

namespace {

using jobtest::SeamRecorder;
using testsupport::ReadFile;
using testsupport::ScratchDirectory;
using testsupport::WriteFile;

class Outputs : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetSettings();
        ResetJobState();
        ASSERT_FALSE(dir_.path().empty());
    }
    void TearDown() override {
        DiscardOutFiles();
        ResetJobState();
    }

    int Make(const std::string& proposed, bool ask = false) {
        SetText(name_, proposed.c_str());
        return MakeOutFile(nullptr, name_, codec::Operation::Decode, ask);
    }

    static void Put(int handle, const std::string& text) {
        ASSERT_GE(handle, 0);
        ASSERT_EQ(
            KVPUTBL(static_cast<int16_t>(handle), text.data(), static_cast<int32_t>(text.size())),
            static_cast<int32_t>(text.size()));
    }

    // The names in the scratch directory that are temporary files of
    // outputs in the making.
    std::vector<std::string> WritingFiles() const {
        std::vector<std::string> names;
        for (const std::string& name : dir_.Entries()) {
            if (name.rfind("~TR", 0) == 0) {
                names.push_back(name);
            }
        }
        return names;
    }

    ScratchDirectory dir_{ScratchDirectory::Enter::Yes};
    SeamRecorder seam_;
    char name_[PATH_TEXT_SIZE] = "";
};

TEST_F(Outputs, ANewFileTakesItsNameOnlyWhenComplete) {
    const int handle = Make("new.bin");
    Put(handle, "first half ");
    ASSERT_EQ(KVFLUSH(static_cast<int16_t>(handle)), 11);
    EXPECT_FALSE(testsupport::Exists("new.bin"));
    ASSERT_EQ(WritingFiles().size(), 1u);
    // The bytes are in the temporary file beside the final name.
    const std::string writing = OutFileWritingName(handle);
    EXPECT_EQ(writing.substr(0, writing.rfind('/') + 1), "");
    EXPECT_EQ(ReadFile(writing), "first half ");
    Put(handle, "second half");
    EXPECT_EQ(OpenOutFileCount(), 1);
    EXPECT_EQ(CloseOutFile(handle), 0);
    EXPECT_EQ(ReadFile("new.bin"), "first half second half");
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"new.bin"});
    EXPECT_EQ(OpenOutFileCount(), 0);
    EXPECT_EQ(OutFileWritingName(handle), nullptr);
}

TEST_F(Outputs, AReplacedFileKeepsItsContentsUntilTheNewOneIsWhole) {
    WriteFile("keep.txt", "the old contents");
    struct stat before {};
    ASSERT_EQ(stat("keep.txt", &before), 0);
    const int handle = Make("keep.txt");
    Put(handle, std::string(100000, 'n'));
    EXPECT_EQ(ReadFile("keep.txt"), "the old contents");
    EXPECT_EQ(CloseOutFile(handle), 0);
    EXPECT_EQ(ReadFile("keep.txt"), std::string(100000, 'n'));
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"keep.txt"});
}

TEST_F(Outputs, AnOutputGivenUpLeavesTheOldFileAndNothingElse) {
    WriteFile("keep.txt", "the old contents");
    for (int way = 0; way < 3; ++way) {
        const int handle = Make("keep.txt");
        Put(handle, "half a new file");
        switch (way) {
            case 0:
                DiscardOutFile(handle);
                break;
            case 1:
                EXPECT_TRUE(DiscardOutFileNamed("keep.txt"));
                EXPECT_FALSE(DiscardOutFileNamed("keep.txt"));
                break;
            default:
                DiscardOutFiles();
                break;
        }
        EXPECT_EQ(ReadFile("keep.txt"), "the old contents") << way;
        EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"keep.txt"}) << way;
        EXPECT_EQ(KVTEST()[handle].systemHandle, -1) << way;
    }
}

TEST_F(Outputs, ACleanupOfThePartTableLeavesWhatTheFinalNameHolds) {
    // A Single File decode's record names the final name while it is
    // written: its cleanup removes the temporary file, not the old file.
    WriteFile("picture.gif", "someone's picture");
    const int handle = Make("picture.gif");
    Put(handle, "GIF89a and half a picture");
    SetText(PartAt(1).path, "picture.gif");
    PartAt(1).part = 1;
    CloseAndClean(-1, handle);
    EXPECT_EQ(ReadFile("picture.gif"), "someone's picture");
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"picture.gif"});
    EXPECT_EQ(OpenOutFileCount(), 0);
    EXPECT_STREQ(PartAt(1).path, "");
    // A completed file of the job is the job's, and its cleanup removes it.
    const int made = Make("part1.uue");
    Put(made, "part 1");
    ASSERT_EQ(CloseOutFile(made), 0);
    SetText(PartAt(1).path, "part1.uue");
    RemovePartFiles();
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"picture.gif"});
}

TEST_F(Outputs, AFailedWriteOrSyncOrRenameLeavesTheOldFile) {
    struct Failure {
        const char* what;
        platform::SysCalls calls;
    };
    platform::SysCalls noWrite = platform::RealSysCalls();
    noWrite.write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    platform::SysCalls noSync = platform::RealSysCalls();
    noSync.fsync = [](int) {
        errno = EIO;
        return -1;
    };
    platform::SysCalls noRename = platform::RealSysCalls();
    noRename.rename = [](const char*, const char*) {
        errno = EXDEV;
        return -1;
    };
    const Failure failures[] = {{"write", noWrite}, {"sync", noSync}, {"rename", noRename}};
    for (const Failure& failure : failures) {
        WriteFile("keep.txt", "the old contents");
        const int handle = Make("keep.txt");
        Put(handle, "new");
        SetText(PartAt(1).path, "keep.txt");
        {
            platform::ScopedSysCalls failing(failure.calls);
            EXPECT_EQ(CloseOutFile(handle), -1) << failure.what;
        }
        // No record names the file any more, so no cleanup takes it.
        EXPECT_STREQ(PartAt(1).path, "") << failure.what;
        RemovePartFiles();
        EXPECT_EQ(ReadFile("keep.txt"), "the old contents") << failure.what;
        EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"keep.txt"}) << failure.what;
        EXPECT_EQ(KVTEST()[handle].systemHandle, -1) << failure.what;
    }
}

TEST_F(Outputs, WhatTookTheNameMeanwhileIsNeverRenamedOver) {
    const int handle = Make("late");
    Put(handle, "new");
    ASSERT_EQ(mkfifo("late", 0600), 0);
    EXPECT_EQ(CloseOutFile(handle), -1);
    struct stat status {};
    ASSERT_EQ(stat("late", &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"late"});
}

TEST_F(Outputs, AHandleClosedWithoutItsOutputIsNeverTakenForIt) {
    const int handle = Make("gone.bin");
    ASSERT_GE(handle, 0);
    ASSERT_EQ(KVCLOSE(static_cast<int16_t>(handle)), 0);
    // The next open gets the same slot, for another file.
    WriteFile("other.txt", "other");
    const int16_t other = KVLOPEN("other.txt", OF_READ, 0);
    ASSERT_EQ(other, handle);
    EXPECT_EQ(OutFileWritingName(other), nullptr);
    EXPECT_FALSE(DiscardOutFileNamed("gone.bin"));
    EXPECT_EQ(KVTEST()[other].systemHandle >= 0, true);
    EXPECT_EQ(CloseOutFile(other), 0);
    // The orphaned temporary file went with the record.
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"other.txt"});
}

// A FIFO and a device node in the scratch directory, and what a job does
// when an output name meets them.
class Streams : public Outputs {
  protected:
    // A reader of the FIFO `path`, which keeps what it reads.
    struct Reader {
        explicit Reader(const std::string& path)
            : thread([this, path] {
                  const int fd = open(path.c_str(), O_RDONLY);
                  char block[4096];
                  ssize_t n = 0;
                  while (fd >= 0 && (n = read(fd, block, sizeof block)) > 0) {
                      got.append(block, static_cast<size_t>(n));
                  }
                  if (fd >= 0) {
                      close(fd);
                  }
              }) {}
        std::string got;
        std::thread thread;
    };
};

TEST_F(Streams, AFifoNamedWithTheOutputNameIsWrittenIntoAsItIs) {
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    SetText(TheJob().outputOverride, "pipe");
    Reader reader("pipe");
    const int handle = Make("pipe");
    Put(handle, "through the pipe");
    EXPECT_EQ(CloseOutFile(handle), 0);
    reader.thread.join();
    EXPECT_EQ(reader.got, "through the pipe");
    struct stat status {};
    ASSERT_EQ(stat("pipe", &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"pipe"});
    EXPECT_TRUE(seam_.messages.empty());
}

// Every unlink and rename of a name in /dev that the code under test tries,
// refused (so that a fault can never remove /dev/null) and counted.
int devRemovals = 0;
platform::SysCalls GuardingTheDevices() {
    platform::SysCalls calls = platform::RealSysCalls();
    calls.unlink = [](const char* path) {
        if (std::strncmp(path, "/dev/", 5) == 0) {
            ++devRemovals;
            errno = EPERM;
            return -1;
        }
        return platform::RealSysCalls().unlink(path);
    };
    calls.rename = [](const char* from, const char* to) {
        if (std::strncmp(to, "/dev/", 5) == 0 || std::strncmp(from, "/dev/", 5) == 0) {
            ++devRemovals;
            errno = EPERM;
            return -1;
        }
        return platform::RealSysCalls().rename(from, to);
    };
    return calls;
}

TEST_F(Streams, ADeviceNamedWithTheOutputNameIsWrittenIntoAndNeverReplaced) {
    // /dev/null itself: given up or completed, it stays the device it was,
    // nothing is made beside it, and no unlink or rename of it is tried.
    platform::ScopedSysCalls guard(GuardingTheDevices());
    devRemovals = 0;
    struct stat before {};
    ASSERT_EQ(stat("/dev/null", &before), 0);
    SetText(TheJob().outputOverride, "/dev/null");
    for (bool complete : {true, false}) {
        const int handle = Make("/dev/null");
        Put(handle, "into nothing");
        if (complete) {
            EXPECT_EQ(CloseOutFile(handle), 0);
        } else {
            SetText(PartAt(1).path, "/dev/null");
            CloseAndClean(-1, handle);
        }
        struct stat after {};
        ASSERT_EQ(stat("/dev/null", &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
    EXPECT_EQ(devRemovals, 0);
    EXPECT_TRUE(seam_.messages.empty());
}

TEST_F(Streams, ADeviceNodeThatTheNameFromAnInputMeetsIsLeftAlone) {
    // A character device like /dev/null, made here (only root may).
    if (mknod("node", S_IFCHR | 0600, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "no device node can be made here: " << std::strerror(errno);
    }
    struct stat before {};
    ASSERT_EQ(stat("node", &before), 0);
    EXPECT_EQ(Make("node"), OUTFILE_FAILED);
    ASSERT_EQ(seam_.messages.size(), 1u);
    EXPECT_EQ(seam_.messages[0].text,
              "Can't Write to node.\r\nIt is a device, a FIFO or a socket, not a file; it is left "
              "as it is.");
    EXPECT_EQ(seam_.messages[0].style, static_cast<UINT>(MB_ICONHAND));
    struct stat after {};
    ASSERT_EQ(stat("node", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // Named by the person, it takes the output.
    SetText(TheJob().outputOverride, "node");
    const int handle = Make("node");
    Put(handle, "x");
    EXPECT_EQ(CloseOutFile(handle), 0);
    ASSERT_EQ(stat("node", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"node"});
}

TEST_F(Streams, AFifoOrSocketThatTheNameFromAnInputMeetsIsLeftAlone) {
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "sock");
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // With the overwrite question allowed, too (and no save dialog, in which
    // the person would name the output): it is never asked.
    TheSettings().usedefaultnames = 1;
    for (const char* name : {"pipe", "sock"}) {
        seam_.messages.clear();
        EXPECT_EQ(Make(name, true), OUTFILE_FAILED) << name;
        ASSERT_EQ(seam_.messages.size(), 1u) << name;
        EXPECT_EQ(seam_.messages[0].text.rfind(std::string("Can't Write to ") + name + ".\r\n", 0),
                  0u);
    }
    // A socket cannot be opened: named by the person, it is refused too.
    SetText(TheJob().outputOverride, "sock");
    EXPECT_EQ(Make("sock"), OUTFILE_FAILED);
    close(listener);
    struct stat status {};
    ASSERT_EQ(stat("pipe", &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    ASSERT_EQ(stat("sock", &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"pipe", "sock"}));
}

TEST_F(Outputs, NothingIsEverMadeInTheFolderOfTheDevices) {
    // Named with /dev in full, or relative to /dev as the current folder (the
    // input /dev/null makes /dev current while its job runs).
    const std::string name = "tressil-never-" + std::to_string(getpid());
    for (bool inside : {false, true}) {
        seam_.messages.clear();
        std::string proposed = "/dev/" + name;
        std::optional<testsupport::ScopedCurrentDirectory> devices;
        if (inside) {
            devices.emplace("/dev");
            proposed = name;
        }
        SetText(TheJob().outputOverride, proposed.c_str());
        EXPECT_EQ(Make(proposed), OUTFILE_FAILED) << inside;
        ASSERT_EQ(seam_.messages.size(), 1u);
        EXPECT_EQ(seam_.messages[0].text, "Can't Write to " + proposed +
                                              ".\r\nNo file is ever made in the folder of the "
                                              "devices.");
        EXPECT_FALSE(testsupport::Exists("/dev/" + name));
    }
    for (const std::string& entry : testsupport::ListDirectory("/dev")) {
        EXPECT_NE(entry.rfind("~TR", 0), 0u) << entry;
    }
    // A file system mounted below /dev for files takes them.
    struct stat devices {};
    struct stat shm {};
    if (stat("/dev", &devices) == 0 && stat("/dev/shm", &shm) == 0 &&
        shm.st_dev != devices.st_dev && access("/dev/shm", W_OK) == 0) {
        const std::string shared = "/dev/shm/" + name;
        const int handle = Make(shared);
        Put(handle, "shared");
        EXPECT_EQ(CloseOutFile(handle), 0);
        EXPECT_EQ(ReadFile(shared), "shared");
        unlink(shared.c_str());
    }
}

TEST_F(Outputs, AFolderAtTheNameIsRefused) {
    ASSERT_EQ(mkdir("folder", 0700), 0);
    EXPECT_EQ(Make("folder"), OUTFILE_FAILED);
    ASSERT_EQ(seam_.messages.size(), 1u);
    EXPECT_EQ(seam_.messages[0].text, "Can't Write to folder.");
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"folder"});
}

}  // namespace
