// The decoder's line recognisers and line decoders in one include: the decode
// context and its states, scanners, names, part numbers, lines read ahead,
// headers and separators, data end and trailers, and data line decoding.
#pragma once

#include "data_end.h"
#include "decode_context.h"
#include "headers.h"
#include "input_lines.h"
#include "line_decoding.h"
#include "names.h"
#include "part_numbers.h"
#include "text_scan.h"
