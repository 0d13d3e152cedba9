// How MakeOutFile opens the outputs that jobcore/outputs.h completes.
#pragma once

// Opens a new output for the final name `name`: an empty file made
// exclusively under a unique temporary name in the folder of `name`, opened
// for writing (KAVRIL3 mode 4). Returns the handle, or -1 with errno set.
int OpenOutFileBeside(const char* name);

// Opens the device or FIFO `name` for writing, as it is (nothing is created,
// truncated or removed). Returns the handle, or -1 with errno set.
int OpenOutFileDirect(const char* name);
