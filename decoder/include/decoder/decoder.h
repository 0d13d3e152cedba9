// The decoder's line recognisers and line decoders in one include: the decode
// context and its states, scanners, names, part numbers, lines read ahead,
// headers and separators, data end and trailers, and data line decoding.
#pragma once

#include "decoder/context.h"
#include "decoder/data_end.h"
#include "decoder/headers.h"
#include "decoder/input_lines.h"
#include "decoder/line_decoding.h"
#include "decoder/names.h"
#include "decoder/part_numbers.h"
#include "decoder/text_scan.h"
