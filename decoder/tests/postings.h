// Inputs for the decode job written the slow, obvious way, byte by byte from
// the rules of each coding, so that the job is checked against code that
// shares nothing with it: UU and XX files, MIME base64 parts, BinHex streams
// with their CRCs, run-length stage and six-bit characters, checksum lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/methods.h"

namespace decoder_test {

uint16_t SumR(const std::string& bytes);
// The CRC of a BinHex fork, finished as it is stored.
uint16_t Crc(const std::string& bytes);
// Big-endian, as BinHex stores its numbers.
void Put16(std::string& s, uint16_t v);
void Put32(std::string& s, uint32_t v);

// "sum -r/size S/N entire input file" for `bytes`, the sum off by `delta`.
std::string WholeFileSumLine(const std::string& bytes, int delta = 0);

// UU or XX data lines of 45 bytes, then the zero-length line.
std::string SixBitData(const std::string& bytes, codec::CodeMethod method,
                       const std::string& eol = "\n");
// "begin 644 name", the data, "end", then `after`.
std::string SixBitFile(const std::string& name, const std::string& bytes, codec::CodeMethod method,
                       const std::string& eol = "\n", const std::string& after = "");

// Base64 in lines of `width` characters, each ending in `eol`.
std::string Base64Lines(const std::string& bytes, size_t width = 76, const std::string& eol = "\n");
// A MIME part's headers for `name`, a blank line, `body` and a blank line.
std::string MimeFile(const std::string& name, const std::string& eol, const std::string& body);

// The decoded BinHex stream: header, data fork, resource fork, each with its
// CRC; the header's CRC off by `headerCrcDelta`.
std::string BinHexStream(const std::string& name, const std::string& data,
                         const std::string& resource = "", int headerCrcDelta = 0);
// The run-length stage that only escapes: every 0x90 as 0x90 0x00.
std::string EscapeRuns(const std::string& stream);
// The run-length stage: a byte three times or more as the byte, 0x90 and the
// count (at most 255); a 0x90 as 0x90 0x00, whose runs repeat it the same
// way. With `pairs`, a byte twice is written with the counts 1 and 2 in turn,
// which both stand for two.
std::string RunLengths(const std::string& stream, bool pairs = false);
// The six-bit characters of `rle` between the colons, in lines of `width`
// (the first one counting its ":"), each line end `eol`; `blanks` puts a space
// or a tab before every so many characters (0: none); without `close` the
// closing colon is missing.
std::string BinHexChars(const std::string& rle, size_t width = 64, const std::string& eol = "\n",
                        size_t blanks = 0, bool close = true);
// The same after the "(This file must be converted with BinHex 4.0)" line.
std::string BinHexText(const std::string& rle, size_t width = 64, const std::string& eol = "\n",
                       size_t blanks = 0, bool close = true);
// A whole .hqx file for `data` under `name`, runs compressed.
std::string BinHexFile(const std::string& name, const std::string& data, size_t width = 64,
                       const std::string& eol = "\n", size_t blanks = 0);

}  // namespace decoder_test
