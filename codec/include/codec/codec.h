// The codec core in one include: code methods and extensions, alphabets and
// decode tables, checksums, the six-bit line coder and the file formats.
#pragma once

#include "codec/alphabets.h"
#include "codec/checksums.h"
#include "codec/file_formats.h"
#include "codec/line_coding.h"
#include "codec/methods.h"
