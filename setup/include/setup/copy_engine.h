// The copy engine: the destination tree, and every selected file of the
// script copied from the installation disks and expanded where it was
// compressed, with the disk prompt (dialog 2), the time check and progress
// in the progress dialog.
#pragma once

#include <cstdint>
#include <string>

#include "platform/user.h"

namespace setup {

// What copying one file came to.
enum class CopyResult {
    Done = 0,           // copied, or skipped by the time check or the user
    NoMemory = 1,       // for the expansion or the transfer buffer
    SourceMissing = 2,  // the source cannot be opened or read at its start
    CannotCreate = 3,   // the destination cannot be created
    // Reading the expanded data or writing it failed part of the way; the
    // destination is left as it was.
    TransferFailed = 4,
};

// The transfer buffer: one read and one write a block.
inline constexpr unsigned TRANSFER_BUFFER_SIZE = 16384;

// Creates the destination directory (asking first when it is missing) and
// the script's directories below it. True when all exist.
bool CreateDestinationTree(HWND progress);

// Copies every file entry in script order. True when all are done; false
// when the user cancelled or did not retry a failure.
bool CopyFiles(HWND progress);

// Copies file entry `index` from `source` to `destination` (whose last
// component becomes the expanded name when the source is compressed).
CopyResult CopyOneFile(HWND progress, const std::string& source, std::string& destination,
                       int index);

// The destination path of file entry `index`: its directory's path, or the
// destination directory and the directory's path below it, and its name.
std::string DestinationPathOf(int index);

// The file bar's value after `done` bytes of a file the script says has
// `size`: counted in 64 bits, never above 100, and 100 for a size of 0.
int FilePercent(uint64_t done, DWORD size);

// Runs the disk prompt for file entry `index`: DISK_ANSWER_OK with a new
// source directory in the run, or DISK_ANSWER_CANCEL.
INT_PTR RunDiskPrompt(HWND progress, int index);

const DialogTemplate& DiskPromptTemplate();

}  // namespace setup
