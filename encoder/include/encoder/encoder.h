// The encoder: what the shell, the benchmarks and the tests call. The encode
// job turns one open input file into one output file, or into a numbered
// series of part files that each stay within the configured size, wrapped in
// the headers and trailers of the chosen file format. Everything else of the
// encoder is its own.
#pragma once

#include <cstdint>

#include "codec/methods.h"
#include "jobcore/job_result.h"
#include "jobcore/text.h"
#include "platform/types.h"

namespace encoder {

// Encodes the input behind the open KAVRIL3 handle `input` (read as bytes)
// with the encode settings, names and creates the output beside it (or as
// outputOverride says), and closes `input` before it returns. `owner` owns
// the message boxes; `interactive` allows the save dialog and the overwrite
// question for a single output. Returns
//   Done        (a Single File output that the next file of its batch appends
//               to stays open),
//   Cancelled   (this job's files deleted),
//   Failed      no file format chosen (nothing written),
//   FailedShown failed with its message shown: too many parts, a read
//               failure, an output that cannot be created or written (this
//               job's files deleted),
//   Declined    the user declined the output (this job's files deleted).
JobResult EncodeJob(HWND owner, int16_t input, int interactive);

// The name of output part `part` of `total` for the input `inputName` (a name
// without directory), into `out`: a single output takes the input name with
// the method's extension in place of everything from its first "." (or the
// output name given on the command line, unchanged); one part of several
// takes the first six characters of the name before its first ".", the part
// number and the extension (PICTUR12.uue).
void BuildPartName(const char* inputName, char (&out)[PATH_TEXT_SIZE], codec::CodeMethod method,
                   int part, int total);

// The fixed size estimates of a format's header and trailer (0 for rows that
// are never split or have no texts), for the line end and checksum settings.
int16_t HeaderEstimate(int16_t format);
int16_t TrailerEstimate(int16_t format);

// Ends a Single File batch whose last file never came: closes the output that
// was kept open for it, with the closing boundary of its MIME message. Returns
// 0, or -1 when that output could not be written completely.
int EndEncodeBatch();

}  // namespace encoder
