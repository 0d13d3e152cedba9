// What a job met that its report names: the outputs it made, the invalid
// lines of its input and what became of them, why a decode gave up, and the
// output the person chose not to replace. The engines and MakeOutFile note;
// the shell and the console read the notes once the job has returned, and
// clear them before the next job starts.
#pragma once

#include <string>
#include <vector>

// One output made by MakeOutFile: its full name when it was made, and
// whether it stands for standard output.
struct OutputNote {
    std::string path;
    bool standardOutput = false;
};

// What became of an invalid data line.
enum class LineFate {
    Skipped,
    Decoded,          // in spite of its errors
    DecodedWithRest,  // and every invalid line after it is decoded too, unnoted
};

// An invalid data line: its number in the input, and what became of it.
struct InvalidLineNote {
    long line = 0;
    LineFate fate = LineFate::Skipped;
};

// The invalid lines kept one by one; the rest are only counted.
inline constexpr int INVALID_LINES_KEPT = 10;

struct JobNotes {
    std::vector<OutputNote> outputs;  // in the order they were made
    int invalidLines = 0;             // all of them
    std::vector<InvalidLineNote> firstInvalidLines;
    bool noEncodedData = false;  // a decode found nothing encoded in its input
    std::string failure;         // why a decode gave up, as Retry Decoding says it
    // The outputs the person chose not to replace (answered No or Cancel).
    std::vector<std::string> declined;
    // The person answered Cancel to "Overwrite Existing": the whole set ends.
    bool setCancelled = false;
    // Set by the caller before a job: No to "Overwrite Existing" lets the job
    // go on, its output written into a scratch file that is thrown away (so
    // that the other files of the input are still decoded); else the job
    // ends there.
    bool goOnWhenDeclined = false;
    // The scratch folders of those outputs.
    std::vector<std::string> thrownAway;
};

JobNotes& TheJobNotes();
// Empties the notes (removing the scratch files of declined outputs); also
// setCancelled when `newSet`.
void ClearJobNotes(bool newSet);

// Removes the scratch files of declined outputs.
void ThrowAwayDeclinedOutputs();

// Notes an invalid data line. A line number below the last one noted means
// that the decoder read its input again from the start (another attempt): the
// lines of the earlier attempt are forgotten.
void NoteInvalidLine(long line, LineFate fate);
// Notes why a decode gave up; `noEncodedData` when it found nothing encoded.
void NoteDecodeFailure(const char* reason, bool noEncodedData);
// Notes an output that MakeOutFile made (a relative name is completed with
// the current directory).
void NoteOutputMade(const char* name, bool standardOutput);
