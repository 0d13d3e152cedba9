// The texts that wrap every output part: the header lines of the file format
// and the "begin" line before the data, the "end" line, the checksum lines
// and the format's trailer lines after it.
#pragma once

#include <cstdint>

#include "encode_context.h"

namespace encoder {

// Writes everything that comes before the data lines of part `part` of
// `total`: the format's header lines and, in part 1 of UU and XX output, the
// "begin 644" line (which the section sum covers). Resets the section sum and
// size first. `heldName` is the input's name as the job holds it. Returns the
// characters written.
int32_t WritePartHeader(EncodeContext& ctx, const char* heldName, int part, int total);

// Writes everything after the data lines of the part: in the last part the
// close of the coded data (for UU and XX the line of no bytes and "end", both
// covered by the section sum; for MIME and BinHex the closing of the
// message), the checksum lines when they are wanted, and the format's trailer
// lines. `name` is the input's name without its directory. Returns the
// characters written.
int32_t WritePartTrailer(EncodeContext& ctx, int part, int total, const char* name);

// The name as it goes into encoded text: every control character (below 0x20,
// and 0x7F) becomes '?', so that no name can end a line of a header, of the
// "begin" line or of a shell archive's script.
void TextName(const char* name, char* out, int size);

// `word` as one word of a shell script that the shell takes literally: as it
// is when it holds only letters, digits and ._-+,@%:= ; otherwise in single
// quotes, each quote inside as '\''. Returns false when `out` is too small.
bool ShellWord(const char* word, char* out, int size);

}  // namespace encoder
