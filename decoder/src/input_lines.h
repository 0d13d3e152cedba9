// Lines that the recognisers read beyond the main loop's line: reading ahead,
// putting a line back, looking for the end of the input, passing blank lines,
// and stepping a line of section text into a part's sums.
//
// `input` is a KAVRIL3 handle opened for reading in the mode where CR, LF and
// CR LF each end a line and the line end stays in the text.
#pragma once

#include <cstdint>

#include "decode_context.h"

struct PartRecord;

namespace decoder {

// Reads one line (at most 254 characters) into `line`. A line delivered adds
// one to lineNumber; the result is its length as delivered. A read that
// delivers nothing (the end of the input, or a failed read) leaves an empty
// line and answers 0 or -1.
int ReadAheadLine(DecodeContext& context, int16_t input, LineBuffer& line);

// Puts back a line of `length` characters (as delivered) that ReadAheadLine
// read last: the read position moves back by its length and lineNumber drops
// by one.
void UnreadLine(DecodeContext& context, int16_t input, int length);

// The read position behind `line`, the line read last: past the LF of its
// CR LF line end too, which the line reader would drop only as it reads on.
// A look ahead that moves back to it reads on where the line reader would.
int32_t PositionBehindLine(int16_t input, const char* line);

// True when nothing more can be read from `input`. Otherwise the line read to
// find out is given back; a failed read counts as not at the end and leaves
// the position where it was.
bool PeekEndOfInput(int16_t input);

// Reads lines into `line` until one is not blank or a read delivers nothing
// (the buffer then holds an empty line); each line read adds one to
// lineNumber.
void SkipBlankLines(DecodeContext& context, int16_t input, LineBuffer& line);

// Steps one line of section text into a part's sums, as a data line is: every
// character before the first NUL, CR or LF into actualSum, then one LF when
// the line has a line end; actualSize grows by that count plus one.
void StepSectionLine(PartRecord& record, const char* line);

}  // namespace decoder
