// The destination tree and the copy of the files.
#include "setup/copy_engine.h"

#include <cstdint>
#include <string>

#include "platform/disk.h"
#include "platform/files.h"
#include "platform/filetime.h"
#include "platform/lzexpand.h"
#include "platform/memory.h"
#include "platform/replace.h"
#include "setup/ids.h"
#include "setup/progress.h"
#include "setup/run.h"
#include "setup/script.h"
#include "setup/strings.h"

namespace setup {
namespace {

// Messages waiting between steps are handled this many at a time.
constexpr int PUMP_BETWEEN_STEPS = 32;

// An empty path counts as relative.
bool Absolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

std::string WithoutTrailingSlash(std::string path) {
    // The size test keeps the root: "/opt/app//" becomes "/opt/app", but "/" stays "/".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string Joined(const std::string& directory, const std::string& name) {
    // Avoids a double slash when the directory is the root: "/" and "bin" give "/bin".
    if (!directory.empty() && directory.back() == '/') {
        return directory + name;
    }
    return directory + "/" + name;
}

std::string AppName() {
    char name[SCRIPT_TEXT_SIZE];
    ScriptRequest(REQ_APP_NAME, 0, name);
    return name;
}

// A failure that the user may retry: without anyone to ask, Cancel is the
// answer, since trying again would only fail again.
UINT RetryStyle() {
    // In a Retry/Cancel box the second button is Cancel.
    return MB_RETRYCANCEL | MB_ICONINFORMATION | (Run().unattended ? MB_DEFBUTTON2 : MB_DEFBUTTON1);
}

// For "/opt/a/b" the loop makes "/opt" and "/opt/a", and the last call makes "/opt/a/b". The
// search starts at 1 to pass over the root's slash.
bool MakeEveryLevel(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        MakeDirectory(path.substr(0, slash).c_str());  // an existing level is no failure
    }
    // Only this result counts, because a parent that could not be made makes this call fail too.
    // The path must not end in a slash, or the loop would already have made the last level and
    // this would try it again.
    return MakeDirectory(path.c_str()) == 0;
}

// Handles one entry of the script's directory list. Waiting messages are handled first, so a
// Cancel pressed in the meantime stops the run before this directory is made.
bool OneDirectoryStep(HWND progress, const std::string& destination, int entry) {
    PumpMessages(PUMP_BETWEEN_STEPS);
    SetFileBar(0);
    if (Run().cancelRequested) {
        return false;
    }
    char path[SCRIPT_TEXT_SIZE];
    ScriptRequest(REQ_DIR_PATH, static_cast<WORD>(entry), path);
    const std::string text = path;
    std::string target = destination;
    // An absolute entry stands by itself, and "" or "." means the destination. Otherwise "bin"
    // under "/opt/app" gives "/opt/app/bin". DestinationPathOf must follow the same rules, or
    // files would be sent to directories not made here.
    if (Absolute(text)) {
        target = text;
    } else if (!text.empty() && text != ".") {
        target = Joined(destination, text);
    }
    SetStatusLines(nullptr, target.c_str(), nullptr);
    // Parents are not made here as MakeEveryLevel does, so the script has to list a directory
    // before those inside it.
    if (!DirectoryExists(target.c_str()) && MakeDirectory(target.c_str()) != 0) {
        ShowSetupMessage(progress, IDS_CANNOT_CREATE_DIR, MB_OK | MB_ICONINFORMATION, {target});
        return false;
    }
    // Counted for a directory that was already there too, so the number of steps does not depend
    // on what is on the disk.
    CountStep();
    SetFileBar(100);
    return true;
}

// A stamp as one 32-bit value, the date in the upper half.
DWORD Stamp(WORD date, WORD time) {
    // A plain comparison then orders by date first: date 2 with time 1 gives 0x00020001, above
    // date 1 with time 0xFFFF, 0x0001FFFF. The cast comes before the shift because a WORD would be
    // promoted to int, which a date of 0x8000 or more would overflow.
    return static_cast<DWORD>(date) << 16 | time;
}

// Owns what one copy holds, so that each early return in CopyOneFile releases just what was
// obtained so far.
struct Transfer {
    int lz = -1;
    HGLOBAL block = nullptr;
    char* buffer = nullptr;
    // HFILE_ERROR means there is no replacement to give up: either none was created yet, or it was
    // handed over to be committed.
    HFILE target = HFILE_ERROR;
    char targetPath[4096] = "";

    ~Transfer() {
        if (target != HFILE_ERROR) {
            AbandonReplacement(target, targetPath);
        }
        if (block != nullptr) {
            GlobalUnlock(block);
            GlobalFree(block);
        }
        // A negative value is an error code of LZInit and not a handle. LZClose also closes the
        // source file, so CopyOneFile does not close it after LZInit has succeeded.
        if (lz >= 0) {
            LZClose(lz);
        }
    }
};

// The time check. True when the file is to be copied.
bool PassesTimeCheck(int index, HFILE source, const std::string& destination) {
    WORD targetDate = 0;
    WORD targetTime = 0;
    // The tests run from left to right, and the last one fills in the target's stamp. A nonzero
    // result from it means there is no stamp to compare with, so the file is copied.
    if (ScriptRequest(REQ_FILE_TIME_CHECK, static_cast<WORD>(index), nullptr) == 0 ||
        DirectoryExists(destination.c_str()) ||
        GetPathDateTime(destination.c_str(), &targetDate, &targetTime) != 0) {
        return true;  // no check asked for, or nothing there to keep
    }
    WORD sourceDate = 0;
    WORD sourceTime = 0;
    GetFileDateTime(source, &sourceDate, &sourceTime);
    const DWORD ours = Stamp(sourceDate, sourceTime);
    const DWORD theirs = Stamp(targetDate, targetTime);
    // Equal stamps are taken as the same file, which is left alone without a question.
    if (ours == theirs) {
        return false;
    }
    if (ours < theirs) {
        const std::string text = FormatSetupText(
            "Destination File %s Exists\r\nand is Newer. Overwrite Anyway?", {destination});
        const int answer = MessageBox(GetFocus(), text.c_str(), Run().caption.c_str(),
                                      MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
        // No and Cancel both keep the existing file. Cancel does not stop the installation here,
        // since CopyOneFile reports a kept file as Done.
        return answer == IDYES;
    }
    return true;
}

// The destination takes the expanded name of a compressed source, and so
// does the script's entry, so that later lookups by name find it.
void TakeExpandedName(int index, const std::string& source, std::string& destination) {
    std::string expanded(source.size() + 1, '\0');
    if (GetExpandedName(source.c_str(), expanded.data()) != 1) {
        return;
    }
    // The string was made at full buffer size, so it is cut at the first zero. Otherwise the
    // comparison below would include the padding.
    expanded.resize(expanded.find('\0'));
    if (expanded == source) {
        return;
    }
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole name is taken.
    const std::string name = expanded.substr(expanded.rfind('/') + 1);
    const size_t slash = destination.rfind('/');
    // Only the last part changes: "/opt/app/a.ex_" with the expanded name "a.exe" becomes
    // "/opt/app/a.exe".
    destination =
        (slash == std::string::npos ? std::string() : destination.substr(0, slash + 1)) + name;
    // ScriptRequest takes a writable buffer, and name is const.
    std::string stored = name;
    ScriptRequest(REQ_SET_FILE_NAME, static_cast<WORD>(index), stored.data());
}

}  // namespace

int FilePercent(uint64_t done, DWORD size) {
    if (size == 0) {
        return 100;  // nothing to copy is all copied
    }
    // The product is taken in 64 bits, as 32 bits would wrap from about 43 MB on. 16384 of 40000
    // bytes gives 40, rounded down. The size comes from the script and may be less than what is
    // written: 50000 of 40000 gives 125, held to 100.
    const uint64_t percent = done * 100 / size;
    return percent > 100 ? 100 : static_cast<int>(percent);
}

// Builds the path from the script's entry as it stands now: "/opt/app", "bin" and "a.exe" give
// "/opt/app/bin/a.exe". After TakeExpandedName has stored the expanded name, a new call gives the
// path under that name.
std::string DestinationPathOf(int index) {
    char path[SCRIPT_TEXT_SIZE] = "";
    char name[SCRIPT_TEXT_SIZE] = "";
    ScriptRequest(REQ_FILE_DIR, static_cast<WORD>(index), path);
    ScriptRequest(REQ_FILE_NAME, static_cast<WORD>(index), name);
    const std::string directory = path;
    if (Absolute(directory)) {
        return Joined(directory, name);
    }
    std::string target = Run().destinationDirectory;
    if (target.empty() || target.back() != '/') {
        target += '/';
    }
    if (!directory.empty() && directory != ".") {
        target += directory + "/";
    }
    return target + name;
}

// Makes the destination first and then the script's directories below it. False means that the
// user declined or cancelled, or that a directory could not be made; directories made before that
// stay.
bool CreateDestinationTree(HWND progress) {
    SetStatusLines("Creating destination directory tree...", "", "");
    // MakeEveryLevel relies on there being no slash at the end.
    const std::string destination = WithoutTrailingSlash(Run().destinationDirectory);
    SetStatusLines(nullptr, destination.c_str(), nullptr);
    if (!DirectoryExists(destination.c_str())) {
        const std::string question =
            FormatSetupText("Directory %s does not exist! Create it?", {destination});
        // No and Cancel both end the step, before anything has been made.
        if (MessageBox(progress, question.c_str(), Run().caption.c_str(),
                       MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) {
            return false;
        }
        if (!MakeEveryLevel(destination)) {
            ShowSetupMessage(progress, IDS_CANNOT_CREATE_DIR, MB_OK | MB_ICONINFORMATION,
                             {destination});
            return false;
        }
        SetFileBar(100);
    }
    // The destination is a step of its own, whether it was made or found: three directory entries
    // give four steps.
    CountStep();
    const LONG dirs = ScriptRequest(REQ_DIR_COUNT, 0, nullptr);
    for (LONG entry = 0; entry < dirs; ++entry) {
        if (!OneDirectoryStep(progress, destination, static_cast<int>(entry))) {
            return false;
        }
    }
    return true;
}

// Makes one attempt and leaves messages and retries to CopyFiles. The destination is changed in
// place when the source has an expanded name, so the caller's next attempt starts from the settled
// path.
CopyResult CopyOneFile(HWND /*progress*/, const std::string& source, std::string& destination,
                       int index) {
    OFSTRUCT record{};
    const HFILE file = OpenFile(source.c_str(), &record, OF_READ);
    if (file == HFILE_ERROR) {
        return CopyResult::SourceMissing;
    }
    // Used only for the progress bar; the end of the copy is found by reading.
    const auto size =
        static_cast<DWORD>(ScriptRequest(REQ_FILE_SIZE, static_cast<WORD>(index), nullptr));
    // The name is settled first, so that the time check looks at the file
    // the copy would replace.
    TakeExpandedName(index, source, destination);
    if (!PassesTimeCheck(index, file, destination)) {
        // No Transfer owns the file yet, so it is closed by hand. A file that is kept counts as
        // done.
        _lclose(file);
        SetFileBar(100);
        return CopyResult::Done;
    }
    Transfer transfer;
    transfer.lz = LZInit(file);
    // LZInit did not take the file over, so it is still closed here. The two memory errors get a
    // message with Retry, while other failures lead to the disk prompt, as a missing source does.
    if (transfer.lz < 0) {
        _lclose(file);
        return transfer.lz == LZERROR_GLOBALLOC || transfer.lz == LZERROR_GLOBLOCK
                   ? CopyResult::NoMemory
                   : CopyResult::SourceMissing;
    }
    SetStatusLines(nullptr, nullptr, destination.c_str());
    transfer.block = GlobalAlloc(GMEM_MOVEABLE, TRANSFER_BUFFER_SIZE);
    transfer.buffer =
        transfer.block == nullptr ? nullptr : static_cast<char*>(GlobalLock(transfer.block));
    // Covers both a failed allocation and a failed lock; the destructor frees a block that could
    // not be locked.
    if (transfer.buffer == nullptr) {
        return CopyResult::NoMemory;
    }
    // The data goes to a file at targetPath, and the destination is replaced only by the commit at
    // the end. A copy that fails halfway therefore leaves an existing file as it was.
    transfer.target =
        CreateReplacement(destination.c_str(), transfer.targetPath, sizeof transfer.targetPath);
    if (transfer.target == HFILE_ERROR) {
        return CopyResult::CannotCreate;
    }
    SetFileBar(0);
    uint64_t total = 0;
    int got = 0;
    // The first read that does not fill the buffer ends the loop. A file of exactly two buffers
    // takes three reads, the last of which gives 0 and writes nothing.
    do {
        got = LZRead(transfer.lz, transfer.buffer, TRANSFER_BUFFER_SIZE);
        if (got < 0) {
            return CopyResult::TransferFailed;
        }
        // The cast relies on the test above, since a negative error code would turn into a huge
        // count.
        total += static_cast<unsigned>(got);
        SetFileBar(FilePercent(total, size));
        // A write that takes fewer bytes than given, as on a full disk, is a failure; the
        // destructor then gives the replacement up.
        if (got > 0 && _lwrite(transfer.target, transfer.buffer, static_cast<UINT>(got)) !=
                           static_cast<UINT>(got)) {
            return CopyResult::TransferFailed;
        }
    } while (got == static_cast<int>(TRANSFER_BUFFER_SIZE));
    SetFileBar(100);
    CopyFilePermissions(file, transfer.target);
    // Set after the last write, which would change the time again. With the source's stamp on the
    // target, the time check of a later installation finds the two equal and skips the file.
    CopyFileDateTime(file, transfer.target);
    const HFILE target = transfer.target;
    // The handle is given up before the commit, whatever its result, so that the destructor does
    // not abandon a replacement already handed over. The buffer and the source are still released
    // there.
    transfer.target = HFILE_ERROR;
    if (CommitReplacement(target, transfer.targetPath, destination.c_str()) != 0) {
        return CopyResult::CannotCreate;
    }
    return CopyResult::Done;
}

// Each file is tried until it is done or the user gives up the whole installation; a failing file
// cannot be skipped by itself. Files already copied stay when this returns false.
bool CopyFiles(HWND progress) {
    SetStatusLines("Copying files...", "", "");
    SetFileBar(0);
    const LONG files = ScriptRequest(REQ_FILE_COUNT, 0, nullptr);
    for (LONG entry = 0; entry < files; ++entry) {
        const int index = static_cast<int>(entry);
        const auto word = static_cast<WORD>(index);
        std::string destination = DestinationPathOf(index);
        char description[SCRIPT_TEXT_SIZE];
        ScriptRequest(REQ_FILE_DESCRIPTION, word, description);
        // The console says the destination once its name is settled.
        SetStatusLines(nullptr, description, nullptr);
        SetStatusLines(nullptr, nullptr, destination.c_str(), false);
        // The name on the disk, as the script gives it: the entry takes the
        // expanded name on the way, and a new attempt must still find the
        // source.
        char name[SCRIPT_TEXT_SIZE];
        ScriptRequest(REQ_FILE_NAME, word, name);
        for (;;) {
            PumpMessages(PUMP_BETWEEN_STEPS);
            if (Run().cancelRequested) {
                return false;
            }
            // A file of an unselected option leaves the loop without being copied, but is still
            // counted below, so the steps add up whatever was chosen.
            if (ScriptRequest(REQ_FILE_SELECTED, word, nullptr) == 0) {
                break;
            }
            // Joined anew for each attempt, so that a change of the source directory between
            // attempts takes effect. Nothing is put between the two parts, so the directory must
            // end in a slash.
            const std::string source = Run().sourceDirectory + name;
            int answer = IDRETRY;
            switch (CopyOneFile(progress, source, destination, index)) {
                case CopyResult::Done:
                    answer = IDOK;
                    break;
                case CopyResult::NoMemory:
                    answer = ShowSetupMessage(progress, IDS_NO_MEMORY_TO_COPY, RetryStyle());
                    break;
                case CopyResult::SourceMissing:
                    // OK means the disk is there now and the file is tried again. Anything else
                    // goes on to the question about cancelling.
                    answer = RunDiskPrompt(progress, index) == DISK_ANSWER_OK ? IDRETRY : IDCANCEL;
                    break;
                case CopyResult::CannotCreate:
                case CopyResult::TransferFailed:
                    answer = ShowSetupMessage(progress, IDS_CANNOT_CREATE_FILE, RetryStyle());
                    break;
            }
            if (answer == IDOK) {
                break;
            }
            // After No the loop goes round and tries the same file once more.
            if (answer != IDRETRY &&
                ShowSetupMessage(progress, IDS_CANCEL_QUESTION, MB_YESNO | MB_ICONQUESTION,
                                 {AppName()}) == IDYES) {
                return false;
            }
        }
        CountStep();
        SetFileBar(0);
    }
    return true;
}

}  // namespace setup
