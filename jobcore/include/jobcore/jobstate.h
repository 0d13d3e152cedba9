// The shared records of a job: the job state, the queue of input files, the
// part table, and the small file operations that every job uses.
//
// All of it is process-wide, lives for the whole run and is used from the
// user-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/file_formats.h"
#include "codec/methods.h"
#include "jobcore/text.h"
#include "platform/types.h"

// The text of JobState::resultNote: 128 characters and a NUL.
constexpr int NOTE_TEXT_SIZE = 129;
// The text of JobState::setName: a file name and " and N more".
constexpr int SET_NAME_SIZE = PATH_TEXT_SIZE + 24;

struct JobState {
    char inputPath[PATH_TEXT_SIZE] = "";       // while a job runs: the bare file name
    char outputPath[PATH_TEXT_SIZE] = "";      // output file, or its first part
    char outputOverride[PATH_TEXT_SIZE] = "";  // the -O name, or ""
    char nameOverride[PATH_TEXT_SIZE] = "";    // --name: the name an encode writes in its texts
    // Where the outputs of the set go: the directory of the -O name or the
    // one given with --directory, as a full path; "" beside each input.
    std::string outputDirectory;
    codec::Operation operation = codec::Operation::None;       // of the job running or run last
    codec::CodeMethod codeMethod = codec::CodeMethod::Auto;    // Auto: found from the data
    std::int16_t fileFormat = codec::FORMAT_TO_BE_DETERMINED;  // a FileFormat row
    std::int16_t partCount = 0;
    char resultNote[NOTE_TEXT_SIZE] = "";  // appended to the success report
    bool apparently = false;
    bool busy = false;
    bool cancelRequested = false;
    bool quitRequested = false;
    bool listMode = false;             // the set came from a drop or a multiple selection
    bool forceEncode = false;          // -E
    bool askUser = true;               // cleared by -N
    bool deleteInputAfterJob = false;  // the input is a join's temporary file
    // While the input is a join's temporary file: the name the person knows
    // the set by, its first file's own name and "and N more"; "" otherwise.
    char setName[SET_NAME_SIZE] = "";
};

// The process-wide job state.
JobState& TheJob();
// The input as messages, the status line and the reports name it: the set's
// name while the input is a join's temporary file (never shown itself), else
// inputPath.
const char* InputName();
// Names a joined set after its first file (its own name, without the
// directory) and the number of the others: "a.uue and 2 more".
void NameJoinedSet(const char* firstFile, int files);
// Back to the start values: texts empty, numbers 0, flags 0 but askUser 1.
void ResetJobState();

// Input files that wait, one set at a time: a set fills the slots from 0 on
// and `current` moves from 0 to `count` as its files are done. A set may hold
// any number of files; `count` is the number of slots in use.
struct FileQueue {
    std::vector<std::string> slots;
    int count = 0;
    int current = 0;
};

FileQueue& TheFileQueue();
// Appends a copy of `name` behind the filled slots.
void QueueAppend(const char* name);
// Releases every slot; count and current become 0.
void QueueClear();

constexpr int MAX_PARTS = 99;

struct PartRecord {
    std::int16_t part = 0;          // part number, 0 when unused
    std::uint16_t expectedSum = 0;  // from the checksum line (or BinHex header CRC); 0 none
    std::uint16_t actualSum = 0;
    std::int64_t expectedSize = 0;  // 0 none
    std::int64_t actualSize = 0;
    char path[PATH_TEXT_SIZE] = "";  // the part's file; "" when none
};

// True for the part numbers that have a record: 1 to MAX_PARTS.
bool IsPartNumber(int k);
// Record k (1 to MAX_PARTS) of the table. Callers check part numbers that
// come from input with IsPartNumber first; for any other k the answer is a
// scratch record outside the table, emptied on every such call, so that a
// mistake loses the write instead of corrupting memory.
PartRecord& PartAt(int k);

// The record of the part being decoded (record 1 after ClearPartTable).
PartRecord& CurrentPart();
int CurrentPartNumber();
// Makes record k the current one; false (and no change) when k has no record.
bool SetCurrentPart(int k);

// Every record unused with an empty path, partCount 0, current record 1.
// Files named in the records are not touched.
void ClearPartTable();
// Removes the file of every record with a path (failures ignored) and empties
// the path. A record that names an output still being written gives that
// output up (jobcore/outputs.h): its temporary file goes, and whatever its
// final name holds stays.
void RemovePartFiles();

// Closes `in` when it is an open KAVRIL3 handle (a negative value stands for
// none), then RemovePartFiles, and gives up the output `out` when it is still
// open.
void CloseAndClean(int in, int out);

// The size of the file behind an open KAVRIL3 handle, in 64 bits; 1 when it
// cannot be told, so that a percentage computed from it never divides by
// zero.
int64_t FileSizeOfHandle(int handle);
// The size of the named file, in 64 bits; -1 when it cannot be found.
int64_t FileSizeOfName(const char* name);

// A new, empty file with a unique name in the current directory, created
// exclusively, so no other file or process can have the name. `path`
// receives the current directory, '/' and the name; "" and -1 when no such
// file can be made (or the name would not fit 128 characters). The caller
// owns the file: it opens it with MakeOutFile (ask 0) or KVLOPEN with
// OF_CREATE, and removes it when it is not needed.
int MakeTempPath(char (&path)[PATH_TEXT_SIZE]);

// The text behind the last '\\' or '/' of `path` (a pointer into it).
const char* BaseName(const char* path);

// The directory in which the job on the input `input` (a name as given, seen
// from the current directory) makes its outputs: TheJob().outputDirectory
// when it is set; else the input's own directory when the input is a regular
// file ("" when its name has none); else "" (a pipe, a terminal or a device
// never gets outputs beside it: they go to the current directory).
std::string OutputDirectoryFor(const char* input);

// Gives the regular file behind the open KAVRIL3 handle `handle` the mode a
// begin line named (`mode`, read as octal digits), masked with 0777 and the
// umask: never a set-id or sticky bit, never more than the user allows new
// files. A device or FIFO keeps its mode. A negative mode changes nothing.
void GiveFileMode(int handle, int32_t mode);

// True when a file of that name exists (OpenFile with OF_EXIST).
bool FileExists(const char* name);
// Deletes the file (OpenFile with OF_DELETE); a failure is ignored.
void RemoveFile(const char* name);
