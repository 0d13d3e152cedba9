// The decode job: one text input (a message, an article, a saved posting, or
// several joined into one file) turned into the binary file or files encoded
// in it.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace decoder {

// Decodes the input behind the open KAVRIL3 handle `input` (opened for
// reading in mode 12: CR, LF and CR LF end a line, the line end kept) and
// closes it before returning, whatever the result. Before the call the shell
// sets Job().inputPath (the bare file name while a job runs) and
// Job().codeMethod (Auto when decodemethod is 181). `owner` owns the message
// boxes and dialogs; without `interactive` nothing that asks a question is
// shown and the defaults apply. Results:
//    0 decoded (checksum differences are told by ListChecksumErrors),
//    1 stopped by the user (Cancel, "Abort Decode", Cancel in Encode or
//      Decode?),
//    2 the user chose to encode the file instead,
//   -1 the loop ended in a state that always moves on ("Unexpected EOF"),
//   -2 failed: a message was shown, the user gave up, or no one was asked,
//   -3 the user cancelled the output file dialog.
// Nothing the job wrote survives a failure or a cancel except files it had
// completed; the input file is never written, replaced or removed.
int16_t DecodeJob(HWND owner, int16_t input, bool interactive);

}  // namespace decoder
