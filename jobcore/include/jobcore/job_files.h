// The files of a job besides its outputs' names: its input, opened by the
// name the person gave ("-" is standard input), and the one output that may
// go to standard output. MakeOutFile (jobcore/services.h) creates that output
// as every other; this is where its bytes reach standard output.
#pragma once

#include <string>

#include "codec/methods.h"

// The name that stands for standard input as an input and for standard
// output as the -O name.
inline constexpr char STANDARD_STREAM_NAME[] = "-";

// True when `name` is STANDARD_STREAM_NAME.
bool IsStandardStreamName(const char* name);

// Where scratch copies go: TMPDIR when it is set, else /tmp.
std::string ScratchDirectory();

// Opens the input of a job on `operation` (KAVRIL3 mode 0 for an encode, 12
// for a decode) by the name the person gave, seen from the current
// directory. A regular file is opened as it is (deny-write). Standard input
// ("-"), and any input that is no regular file (a pipe, a terminal, a
// device), is first copied into a scratch file that is removed again at once
// (the handle keeps it), so that the job can tell its size and read it again
// from its start. Returns the handle, or -1 with errno saying why (EISDIR for
// a directory).
int OpenJobInput(const char* name, codec::Operation operation);

// The output MakeOutFile made for standard output (under a scratch name, so
// that a job that fails never leaves half an output in a pipe): once the job
// that wrote it is complete, its bytes are copied to standard output and the
// scratch file is removed. Returns the number of bytes copied (0 when there
// is none), or -1 with errno set when standard output took them not all.
long long FinishStandardOutput();

// Removes the scratch file of standard output unseen (a job that failed).
void DiscardStandardOutput();

// True once an output of this run went to standard output (it takes one).
bool StandardOutputUsed();

// Forgets the output of standard output (a new run, for tests).
void ResetStandardOutput();
