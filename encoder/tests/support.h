// What the encoder's tests share beyond the common test support: job
// settings, and slow, obviously correct references of the codings and sums.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/file_formats.h"
#include "codec/methods.h"

namespace encoder_test {

struct JobSetup {
    int16_t format = codec::FORMAT_SINGLE_FILE;
    codec::CodeMethod method = codec::CodeMethod::UU;
    bool crlf = true;
    bool checksum = false;
    int32_t limit = 60000;
    // Output names whole ("Keep Long File Names"); the tables of these tests
    // were made for the short names of 8 and 3 characters.
    bool longNames = false;
};

// Fresh settings, job state and queue, then the setup's encode settings.
// Output files replace existing ones without a question.
void Apply(const JobSetup& setup);

// The setup as the job writes it: a shell archive always in LF and UU.
JobSetup AsWritten(JobSetup setup);

// Opens `name` (in the current directory) as the shell does and runs the
// encode job on it; returns the job's result.
int RunEncode(const std::string& name, int interactive = 0);

// --- References ------------------------------------------------------------

// The alphabet of a method, the UU one without its 65th character.
std::string AlphabetOf(codec::CodeMethod method);
// Six-bit coding, bit by bit: a final group of one or two bytes gives two or
// three characters.
std::string SixBits(const std::string& bytes, const std::string& alphabet);
// One data line without its line end: the length character and the groups
// (UU, XX), or the groups and their "=" pads (MIME).
std::string ReferenceLine(codec::CodeMethod method, const std::string& bytes);
// The data lines of a whole input, 45 bytes each.
std::vector<std::string> ReferenceLines(codec::CodeMethod method, const std::string& input);
// sum -r over the bytes of `text`.
uint16_t ReferenceSumR(const std::string& text);
// CRC-16/XMODEM, bit by bit.
uint16_t ReferenceCrc(const std::string& bytes);

// Whether two byte strings are equal; on a difference, their sizes and the
// first offset where they part (binary data printed whole helps nobody).
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);

// Replaces every "\n" by "\r\n".
std::string Crlf(const std::string& text);

}  // namespace encoder_test
