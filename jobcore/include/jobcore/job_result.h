// What a job (the encode job, the decode job, a join) amounts to, as the shell
// reports it.
#pragma once

#include <cstdint>

enum class JobResult : int16_t {
    Declined = -3,      // the user cancelled or declined the output file: no report
    FailedShown = -2,   // failed with its own message already shown: no report
    Failed = -1,        // failed: the shell reports "Could not ..." and removes the output
    Done = 0,           // success
    Cancelled = 1,      // stopped by a cancel request
    EncodeInstead = 2,  // decode job only: the user chose to encode the file instead
};

// The value's name, for messages and test output ("Done", "FailedShown", ...).
const char* JobResultName(JobResult result);

// The number the result stands for.
constexpr int ResultCode(JobResult result) {
    return static_cast<int>(result);
}
