// The notes of a job, for its report.
#include "jobcore/job_notes.h"

#include "jobcore/text.h"
#include "platform/runtime.h"
#include "platform/syscalls.h"
#include "standard_output.h"

namespace {

JobNotes theNotes;

}  // namespace

JobNotes& TheJobNotes() {
    return theNotes;
}

// Deletes the scratch folders that OpenThrowAwayFile listed; emptying the list makes a repeated
// call do nothing.
void ThrowAwayDeclinedOutputs() {
    for (const std::string& folder : theNotes.thrownAway) {
        RemoveScratchFolder(folder);
    }
    theNotes.thrownAway.clear();
}

void ClearJobNotes(bool newSet) {
    // Must come before the reset below, which drops the only list of these folders.
    ThrowAwayDeclinedOutputs();
    // A cancellation outlives the reset until a new set starts.
    const bool cancelled = theNotes.setCancelled && !newSet;
    theNotes = JobNotes{};
    theNotes.setCancelled = cancelled;
}

void NoteInvalidLine(long line, LineFate fate) {
    if (!theNotes.firstInvalidLines.empty() && line < theNotes.firstInvalidLines.back().line) {
        theNotes.firstInvalidLines.clear();
        theNotes.invalidLines = 0;
    }
    ++theNotes.invalidLines;
    if (static_cast<int>(theNotes.firstInvalidLines.size()) < INVALID_LINES_KEPT) {
        theNotes.firstInvalidLines.push_back({line, fate});
    }
}

void NoteDecodeFailure(const char* reason, bool noEncodedData) {
    theNotes.failure = reason != nullptr ? reason : "";
    theNotes.noEncodedData = noEncodedData;
}

void NoteOutputMade(const char* name, bool standardOutput) {
    std::string path = name != nullptr ? name : "";
    // A relative name is made absolute, "a.txt" in "/tmp" becoming "/tmp/a.txt"; it stays relative
    // if the current directory can't be read.
    if (!path.empty() && path[0] != '/') {
        char directory[4096];
        if (GetCurrentDir(directory, sizeof directory) > 0) {
            const std::string here = directory;
            path = (here == "/" ? here : here + "/") + path;
        }
    }
    theNotes.outputs.push_back({path, standardOutput});
}
