// The compressed format of the platform's COMPRESS tool ("SZDD"), which the
// expansion library (platform/lzexpand.h) reads and our compressor writes.
//
// A file is a 14-byte header and the compressed data:
//
//   offset  size  field
//   0       8     magic: "SZDD" 0x88 0xF0 0x27 0x33
//   8       1     method: 'A' (the only one)
//   9       1     the last character of the original name, which the
//                 compressed file's name replaces by '_' (0: not kept)
//   10      4     size of the expanded data, little-endian
//
// The data is LZSS over a window of 4096 bytes that starts filled with
// blanks, written from position 4096 - 16 on: a flag byte governs the next
// eight items, bit 0 first; a set bit is one literal byte, a clear bit a pair
// of bytes that repeats 3 to 18 bytes from a window position (the low eight
// bits of the position in the first byte, its high four bits in the high
// nibble of the second, the length less 3 in the low nibble).
//
// Reading is strict, so that a damaged file is a read error and never a
// wrong result: a pair that names a window position no byte of this file has
// reached yet, a pair that runs past the expanded size, data that goes on
// after that size, and data that ends before it are all malformed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::szdd {

inline constexpr size_t HEADER_SIZE = 14;
inline constexpr unsigned char MAGIC[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
inline constexpr unsigned char METHOD_A = 'A';
inline constexpr unsigned WINDOW_SIZE = 4096;
inline constexpr unsigned WINDOW_START = WINDOW_SIZE - 16;
inline constexpr unsigned MIN_MATCH = 3;
inline constexpr unsigned MAX_MATCH = 18;

struct Header {
    unsigned char missingChar;  // 0 when the name's last character was not kept
    uint32_t expandedSize;
};

enum class HeaderKind {
    Plain,          // not compressed: the bytes are the file itself
    Compressed,     // a header of method 'A'
    UnknownMethod,  // the magic with another method
    Truncated,      // the magic, but the file ends inside the header
};

// Looks at the first `count` bytes of a file (all of it when it is shorter
// than HEADER_SIZE). Fills `header` for HeaderKind::Compressed.
HeaderKind ReadHeader(const unsigned char* bytes, size_t count, Header& header);

// The header's 14 bytes.
void WriteHeader(const Header& header, unsigned char out[HEADER_SIZE]);

// The expansion of the data behind a header, a piece of input at a time, so
// that neither the input nor the output has to be whole in memory.
class Expander {
  public:
    explicit Expander(uint32_t expandedSize);

    // Expands from `input` into `output` until the input is used up, the
    // output is full, the expanded size is reached or the data is found
    // malformed. Sets `consumed` to the input bytes taken and returns the
    // bytes written.
    size_t Expand(const unsigned char* input, size_t inputSize, size_t& consumed,
                  unsigned char* output, size_t outputSize);

    // Whether the expanded size has been reached (no input is due any more).
    bool Done() const { return produced_ == size_ && copyLeft_ == 0; }
    bool Malformed() const { return malformed_; }
    // Marks the data malformed, for a reader that finds input beyond Done().
    void SetMalformed() { malformed_ = true; }
    uint32_t Produced() const { return produced_; }

  private:
    bool Reached(unsigned slot) const;

    unsigned char window_[WINDOW_SIZE];
    unsigned position_ = WINDOW_START;
    uint32_t size_;
    uint32_t produced_ = 0;
    unsigned flags_ = 0;      // the current flag byte, shifted as items are read
    unsigned flagsLeft_ = 0;  // items the flag byte still governs
    int pairLow_ = -1;        // the first byte of a pair whose second is still due
    unsigned copyFrom_ = 0;   // a repeat under way: where it reads,
    unsigned copyLeft_ = 0;   // and how many bytes it still has to give
    bool malformed_ = false;
};

// The whole expanded data of a compressed file held in memory (header and
// data), or of a file that is not compressed (the bytes as they are).
// False, with `out` empty, for a malformed file.
bool ExpandFile(const unsigned char* file, size_t size, std::vector<unsigned char>& out);

// A compressed file (header and data) for `data`, with `missingChar` in the
// header. False for data of 4 GiB or more, which the header cannot describe.
bool Compress(const unsigned char* data, size_t size, unsigned char missingChar,
              std::vector<unsigned char>& out);

}  // namespace platform::szdd
