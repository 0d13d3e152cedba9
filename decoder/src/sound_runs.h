// Runs of sound data lines taken straight from the input's blocks, past the
// line reader: the window of input bytes that the decode job's buffer path
// scans for line ends, and the way it hands the input back.
//
// The line reader (KVGETS on a handle in mode 12) ends a line at CR or LF,
// keeps the line end in the line and drops every LF that follows a CR; a
// line that reaches 254 characters, dropped LFs included, comes in pieces.
// The buffer path takes only lines well short of that, and gives back every
// byte it has not taken so that the line reader reads on as if it had read
// all the lines itself.
#pragma once

#include <cstdint>
#include <memory>

namespace decoder {

// The longest line text (with the LFs dropped before it) that the buffer
// path takes; a longer line is left to the line reader, which may cut it.
inline constexpr int RUN_LINE_MAX = 200;

// How much a run reads at a time: its first block is small, since the run
// may stop at once; every further block twice the last, up to `most`. A
// block of 64 KiB or more goes straight from the file into the window, once
// the bytes the handle had read ahead are taken.
struct RunBlocks {
    int first = 4096;
    int most = 524288;
};

// The blocks in force; the tests choose blocks of a few bytes, so that line
// ends fall on every block boundary.
RunBlocks SoundRunBlocks();
void UseSoundRunBlocks(RunBlocks blocks);

// Bytes read from the input that a run has not taken yet: [at, end) of
// `bytes`. `start` is the input's read position when the run started (-1
// unknown), `read` counts every byte read in this run, `taken` those taken
// up to and including the line end of the last line taken; `crTaken` says
// that line end was a CR, whose LFs the line reader still drops.
struct InputWindow {
    std::unique_ptr<unsigned char[]> bytes;
    int capacity = 0;
    int at = 0;
    int end = 0;
    int nextRead = 0;
    int64_t start = -1;
    int64_t read = 0;
    int64_t taken = 0;
    bool crTaken = false;
    bool ended = false;  // the input gave nothing more (its end, or a failed read)
};

// Readies the window for a run from the read position of `input`, behind a
// line that ended in a CR (`crBefore`) or in a LF.
void StartRun(InputWindow& window, int16_t input, bool crBefore);

// Keeps the bytes from `at` on at the front and reads the next block behind
// them; false when the input gave nothing more.
bool ReadMore(InputWindow& window, int16_t input);

// Gives back to the input every byte behind the last line taken: the read
// position moves back to just behind its line end, and a CR there is read
// again, so that the line reader drops the LFs behind it as it would have.
// A block read that failed may have moved the position by bytes it never
// delivered, so the place is found from where the run started.
void EndRun(InputWindow& window, int16_t input);

// The first CR or LF in [from, limit), or limit. Reads up to 15 bytes behind
// limit, which the window holds.
const unsigned char* FindLineEnd(const unsigned char* from, const unsigned char* limit);

// Bytes the window keeps readable behind its data.
inline constexpr int WINDOW_SPARE = 64;

}  // namespace decoder
