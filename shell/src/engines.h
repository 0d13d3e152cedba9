// The shell's calls into the engines, in one place: the encode job, the
// decode job, the join of input files and the checksum report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobcore/job_result.h"
#include "platform/user.h"

JobResult RunEncodeJob(HWND owner, int16_t input, int interactive);
JobResult RunDecodeJob(HWND owner, int16_t input, int interactive);
// Appends the files `names` into the file named by outputPath (the join of a
// set of input files).
JobResult RunInputJoin(HWND owner, const std::vector<std::string>& names);

// The number of size and checksum differences the last decode found.
int CountChecksumErrors();
// The checksum error details dialog, modal over `owner`.
void ShowChecksumDetails(HWND owner);
