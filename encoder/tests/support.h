// What the encoder's tests share: a scratch directory to run jobs in, job
// settings, and slow, obviously correct references of the codings and sums.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/file_formats.h"
#include "codec/methods.h"

namespace encoder_test {

// A fresh directory that is the current one while the object lives, removed
// with everything in it afterwards.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    // The names of the files in the directory, sorted.
    std::vector<std::string> Entries() const;

  private:
    std::string path_;
    std::string previous_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// Bytes of a fixed pseudo-random sequence.
std::string RandomBytes(size_t count, uint32_t seed);

struct JobSetup {
    int16_t format = codec::FORMAT_SINGLE_FILE;
    codec::CodeMethod method = codec::CodeMethod::UU;
    bool crlf = true;
    bool checksum = false;
    int32_t limit = 60000;
};

// Fresh settings, job state and queue, then the setup's encode settings.
// Output files replace existing ones without a question.
void Apply(const JobSetup& setup);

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

// Runs a command with /bin/sh in the current directory; its standard output
// goes to `output` when given. Returns the exit status (-1 when it did not
// exit normally).
int Shell(const std::string& command, std::string* output = nullptr);

}  // namespace encoder_test
