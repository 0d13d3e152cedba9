// The shell's calls into the engines, in one place: the encode job, the
// decode job, the join of input files and the checksum report.
#pragma once

#include <cstdint>

#include "platform/user.h"

int16_t RunEncodeJob(HWND owner, int16_t input, int interactive);
int16_t RunDecodeJob(HWND owner, int16_t input, int interactive);
// Appends the files named in part records 1 to `files` into the file named
// by outputPath (the join of a set of input files).
int16_t RunInputJoin(HWND owner, int16_t files);
// The decode job's result when the user chose to encode the file instead.
constexpr int16_t DECODE_ENCODE_INSTEAD = 2;

// The number of size and checksum differences the last decode found.
int CountChecksumErrors();
// The checksum error details dialog, modal over `owner`.
void ShowChecksumDetails(HWND owner);
