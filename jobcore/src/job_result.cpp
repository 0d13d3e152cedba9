/*
 * Maps a job result to constant text spelled like its enumerator; a value outside the listed cases
 * leaves the switch and gives "Unknown", never null.
 */
#include "jobcore/job_result.h"

const char* JobResultName(JobResult result) {
    switch (result) {
        case JobResult::Declined:
            return "Declined";
        case JobResult::FailedShown:
            return "FailedShown";
        case JobResult::Failed:
            return "Failed";
        case JobResult::Done:
            return "Done";
        case JobResult::Cancelled:
            return "Cancelled";
        case JobResult::EncodeInstead:
            return "EncodeInstead";
    }
    return "Unknown";
}
