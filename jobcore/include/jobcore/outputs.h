// Outputs in the making. Every output that MakeOutFile (jobcore/services.h)
// creates is written under a temporary name beside its final one (made
// exclusively in the same folder, so that the rename which completes it never
// leaves the file system) and takes its final name only once it is whole. A
// crash, a kill or a power cut therefore never leaves half a file under the
// final name, and a file being replaced keeps its old contents until the new
// one is complete. A device or a FIFO that the person named as the output is
// written into directly and is never unlinked, renamed over or changed.
//
// The engines close every output they made through CloseOutFile or
// DiscardOutFile, never with KVCLOSE alone.
#pragma once

// Completes the output behind the KAVRIL3 handle `handle`: its pending bytes
// are written, it is synced to the disk, closed and renamed to its final
// name. Returns 0, or -1 with errno set when a write, the sync, the close or
// the rename failed; the temporary file is then removed, the final name left
// as it was, and no record of the part table names it any more (so that no
// cleanup removes what is there). A handle that MakeOutFile did not make is closed as
// KVCLOSE closes it (0 or -1).
int CloseOutFile(int handle);

// Gives up the output behind `handle`: closes it and removes its temporary
// file; the final name is left as it was. A handle that MakeOutFile did not
// make is just closed.
void DiscardOutFile(int handle);

// Gives up the unfinished output whose final name is `name` (as MakeOutFile
// left it in its `name`); false when there is none.
bool DiscardOutFileNamed(const char* name);

// Gives up every unfinished output (a signal ends the program).
void DiscardOutFiles();

// The number of outputs made and not yet completed or given up.
int OpenOutFileCount();

// Where the bytes of the output behind `handle` are until it is complete:
// its temporary name, or the device or FIFO itself. nullptr for a handle that
// MakeOutFile did not make.
const char* OutFileWritingName(int handle);
