// What MakeOutFile needs of the outputs that are no file of the person's: the
// one that goes to standard output, and those thrown away.
#pragma once

#include <string>

#include "jobcore/text.h"

// Makes the output that stands for standard output, under a name in a
// scratch folder of its own, completed as every output is
// (jobcore/outputs.h); `name` receives that name. Returns a KAVRIL3 handle
// for writing, or -1 with errno set (EEXIST when standard output took an
// output of this run already).
int OpenStandardOutputFile(char (&name)[PATH_TEXT_SIZE]);

// Makes an output whose bytes are thrown away after the job (one the person
// chose not to replace), under a name in a scratch folder of its own, noted
// in TheJobNotes().thrownAway; `name` receives that name. Returns a KAVRIL3
// handle, or -1 with errno set.
int OpenThrowAwayFile(char (&name)[PATH_TEXT_SIZE]);

// Removes a scratch folder made for one output, with what it holds.
void RemoveScratchFolder(const std::string& folder);
