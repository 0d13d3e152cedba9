// The decoder: what the shell, the benchmarks and the fuzz targets call. One
// text input (a message, an article, a saved posting, or several joined into
// one file) turned into the binary file or files encoded in it; the join of a
// set of input files into one input; and the checksum report of the last
// decode. Everything else of the decoder is its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jobcore/job_result.h"
#include "platform/types.h"

namespace decoder {

// Decodes the input behind the open KAVRIL3 handle `input` (opened for
// reading in mode 12: CR, LF and CR LF end a line, the line end kept) and
// closes it before returning, whatever the result. Before the call the shell
// sets TheJob().inputPath (the bare file name while a job runs) and
// TheJob().codeMethod (Auto when decodemethod is 181). `owner` owns the
// messages and questions; without `interactive` nothing that asks a question
// is shown and the defaults apply. Results:
//   Done          decoded (checksum differences are told by ListChecksumErrors),
//   Cancelled     stopped by the user (Cancel, "Abort Decode", Cancel in
//                 Encode or Decode?),
//   EncodeInstead the user chose to encode the file instead,
//   Failed        the loop ended in a state that always moves on ("Unexpected
//                 EOF"),
//   FailedShown   failed: a message was shown, the user gave up, or no one was
//                 asked,
//   Declined      the user cancelled the output file dialog.
// Nothing the job wrote survives a failure or a cancel except files it had
// completed; the input file is never written, replaced or removed.
JobResult DecodeJob(HWND owner, int16_t input, bool interactive);

// How JoinParts takes the part records.
inline constexpr int JOIN_DECODED_PARTS = 0;  // temporary part files, removed once appended
inline constexpr int JOIN_INPUT_FILES = 1;  // the user's input files, kept; EndOfLine() after each

// Checks that records 1 to `total` all hold a part, then (unless a Single
// File decode wrote its output directly) creates TheJob().outputPath with
// MakeOutFile (asking when `interactive`) and appends the files of the
// records in part order. Results: Done (also when there is nothing to join),
// Cancelled while appending, FailedShown, Declined (the output file). A
// failure or a cancel removes the partly built output; the part files stay
// for the caller's RemovePartFiles.
JobResult JoinParts(HWND owner, int total, bool interactive, int mode);

// Appends the files `names` (as seen from the current directory), in their
// order and each followed by EndOfLine(), into the file TheJob().outputPath,
// created with MakeOutFile without asking: the join of a set of input files
// into one input, for any number of files. Results: Done, Cancelled,
// FailedShown (its message shown). A failure or a cancel removes the partly
// built file; the inputs are only read.
JobResult JoinInputFiles(HWND owner, const std::vector<std::string>& names);

// The number of sizes and sums the last decode job had to compare (those its
// input carried): 0 when it carried none.
int16_t CountChecksumsCompared();

// Counts the differences the last decode job left (whole-file size and sum,
// then each part's section size and sum); with `lines`, appends one line per
// difference to it, as the Checksum Error Details dialog lists them.
int16_t ListChecksumErrors(std::vector<std::string>* lines);

// The decode job's fast paths: sound data lines decoded many groups at a
// time without the steps of the state machine, no section sums kept where no
// section is ever compared, the whole-file sum of a Single File output
// stepped only when a whole-file checksum line asks for it (read back from
// the output), decoded bytes written in blocks of 32 KiB, BinHex groups
// decoded a block ahead and delivered many bytes at a time with their CRC
// stepped a block at a time, and progress told without a division per line.
// They are on unless a test turns them off to compare the job's results with
// and without them, which must be the same in everything a user, the shell
// or the checksum report can see. A short write is told for the block whose
// write failed.
void UseDecodeFastPaths(bool on);
bool DecodeFastPathsOn();

}  // namespace decoder
