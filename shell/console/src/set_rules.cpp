// Which job a file gets, the join test, and the exit status of a set.
#include "console/set_rules.h"

#include <cstring>

#include "decoder/decoder.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"

namespace console {
namespace {

using codec::CodeMethod;
using codec::Operation;

// Picks encode or decode for a name and folds the results of a set of jobs into one exit status.
// OperationForName reads the settings and leaves the code method it found in the job state, and
// SetIsJoined puts names through it in turn. OutcomeOfJob turns one job's result into a status,
// and NoteSetOutcome folds a status into this variable, which keeps the worst until
// ResetExitStatus.
ExitStatus setStatus = EXIT_ALL_DONE;

// How bad a status is, for keeping the worst of a set.
int Severity(ExitStatus status) {
    switch (status) {
        case EXIT_JOB_FAILED:
        case EXIT_STARTUP_FAILED:
            return 3;
        case EXIT_CHECKSUM_ERRORS:
            return 2;
        case EXIT_APPARENTLY:
            return 1;
        case EXIT_ALL_DONE:
            break;
    }
    return 0;
}

}  // namespace

// A Decode answer also sets job.codeMethod; an Encode answer leaves it as it was. forceEncode
// beats the configured method.
Operation OperationForName(const char* name) {
    JobState& job = TheJob();
    if (job.forceEncode) {
        return Operation::Encode;
    }
    const int16_t setting = TheSettings().decodemethod;
    switch (setting) {
        case METHOD_BY_NAME: {
            const char* own = name;
            for (const char* p = name; *p != '\0'; ++p) {
                if (*p == '\\' || *p == '/' || *p == ':') {
                    own = p + 1;
                }
            }
            // The first dot counts, so "a.b/x.tar.uue" gives ".tar.uue": dots in directory names
            // are already cut off.
            const char* dot = std::strchr(own, '.');
            if (dot == nullptr) {
                return Operation::Encode;
            }
            CodeMethod method = codec::MethodForExtension(dot);
            if (method == CodeMethod::Auto) {
                return Operation::Encode;
            }
            job.codeMethod = method;
            return Operation::Decode;
        }
        case METHOD_BY_DATA:
            if (job.operation == Operation::Encode) {
                return Operation::Encode;
            }
            job.codeMethod = CodeMethod::Auto;
            return Operation::Decode;
        case METHOD_UU:
        case METHOD_XX:
        case METHOD_MIME:
        case METHOD_BINHEX:
        case METHOD_YENC:
            job.codeMethod = static_cast<CodeMethod>(setting - METHOD_BUTTON_OFFSET);
            return Operation::Decode;
        default:
            return Operation::Encode;
    }
}

// Asking about a set has the side effect of OperationForName: codeMethod is left from the last
// name that decodes.
bool SetIsJoined(const std::vector<std::string>& names) {
    if (TheSettings().decodejoin != 1 || names.size() <= 1) {
        return false;
    }
    for (const std::string& name : names) {
        if (OperationForName(name.c_str()) != Operation::Decode) {
            return false;
        }
    }
    return true;
}

void NoteSetOutcome(ExitStatus status) {
    // Equal severity keeps the earlier status, so a failed job followed by a failed startup stays
    // EXIT_JOB_FAILED.
    if (Severity(status) > Severity(setStatus)) {
        setStatus = status;
    }
}

ExitStatus SetExitStatus() {
    return setStatus;
}

void ResetExitStatus() {
    setStatus = EXIT_ALL_DONE;
}

bool ChecksumsDisagree(Operation operation) {
    // The error list is asked last, only for a decode with checksum tests on.
    return TheSettings().decodetestchecksum == 1 && operation == Operation::Decode &&
           decoder::ListChecksumErrors(nullptr) > 0;
}

ExitStatus OutcomeOfJob(JobResult result, Operation operation) {
    if (result != JobResult::Done) {
        return EXIT_JOB_FAILED;
    }
    if (ChecksumsDisagree(operation)) {
        return EXIT_CHECKSUM_ERRORS;
    }
    if (operation == Operation::Decode && TheJob().apparently) {
        return EXIT_APPARENTLY;
    }
    return EXIT_ALL_DONE;
}

}  // namespace console
