// The console's report of a job and of a set: one line per input and
// output, what went wrong and why, and a summary after a set of several
// files.
#pragma once

#include <string>
#include <vector>

#include "codec/methods.h"
#include "jobcore/job_result.h"

namespace console {

// What the console knows of a job that has returned, besides the job state
// and its notes.
struct JobFacts {
    codec::Operation operation = codec::Operation::None;
    JobResult result = JobResult::Done;
    // The directory the job ran in, in full (its outputs' bare names are
    // seen from there).
    std::string directory;
    // An encode whose output the next files of its set go into (a Single
    // File batch): it is reported when the set ends.
    bool inBatch = false;
    // The files joined into the job's input, in order (none for one file):
    // a line of the input is named by its file and its line there.
    std::vector<std::string> joined;
    std::string joinedInput;  // the joined input itself, while it is there
};

// The line of the joined input `joined` at which each of the files `names`
// starts (the first line that holds a byte of it), as the decoder numbers
// the lines it reads. Empty when a file cannot be read.
std::vector<long> JoinedFileStarts(const std::vector<std::string>& names,
                                   const std::string& joined);

// The counts of a set, for its summary.
struct SetTally {
    int written = 0;  // outputs
    int failed = 0;   // inputs not done
    int skipped = 0;  // inputs whose output the person chose not to replace
    int left = 0;     // inputs not looked at, once Cancel ended the set
};

// Reports the job that just returned (TheConsole().subject is its input) and
// counts it. Removes what a job that failed without cleaning up left.
void ReportJob(const JobFacts& facts, SetTally& tally);

// The output of a Single File batch, complete once the set has ended.
void ReportBatchOutput(const std::string& path, int files, SetTally& tally);

// "3 written, 1 failed" after a set of several files.
void ReportSummary(const SetTally& tally);

}  // namespace console
