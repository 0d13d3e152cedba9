// Reading the COMPRESS tool's format (see platform/szdd.h).
#include <cstring>

#include "platform/szdd.h"

namespace platform::szdd {

// Fills the header only when the result is Compressed. Input too short for the magic is Plain,
// while input that has the magic but ends before HEADER_SIZE is Truncated.
HeaderKind ReadHeader(const unsigned char* bytes, size_t count, Header& header) {
    if (count < sizeof MAGIC || std::memcmp(bytes, MAGIC, sizeof MAGIC) != 0) {
        return HeaderKind::Plain;
    }
    if (count < HEADER_SIZE) {
        return HeaderKind::Truncated;
    }
    if (bytes[8] != METHOD_A) {
        return HeaderKind::UnknownMethod;
    }
    header.missingChar = bytes[9];
    // The size is stored lowest byte first: the bytes 00 10 00 00 mean 4096.
    header.expandedSize = static_cast<uint32_t>(bytes[10]) | static_cast<uint32_t>(bytes[11]) << 8 |
                          static_cast<uint32_t>(bytes[12]) << 16 |
                          static_cast<uint32_t>(bytes[13]) << 24;
    return HeaderKind::Compressed;
}

void WriteHeader(const Header& header, unsigned char out[HEADER_SIZE]) {
    std::memcpy(out, MAGIC, sizeof MAGIC);
    out[8] = METHOD_A;
    out[9] = header.missingChar;
    for (int i = 0; i < 4; ++i) {
        out[10 + i] = static_cast<unsigned char>(header.expandedSize >> (8 * i));
    }
}

Expander::Expander(uint32_t expandedSize) : size_(expandedSize) {
    std::memset(window_, ' ', sizeof window_);
}

// Whether this file's output has already been written to the window slot:
// the output fills the window from WINDOW_START on, one slot a byte.
bool Expander::Reached(unsigned slot) const {
    // The unsigned difference, masked, is the slot's distance after WINDOW_START even when the
    // window has wrapped. The slot at WINDOW_START + 5 counts as reached once six bytes are
    // produced.
    return produced_ >= WINDOW_SIZE || ((slot - WINDOW_START) & (WINDOW_SIZE - 1)) < produced_;
}

// Can be called again with further pieces: a half-read pair, an unfinished copy and unused flag
// bits stay in members between calls. The caller must resume at input + consumed, since a full
// output block can stop the loop before the input is used up.
size_t Expander::Expand(const unsigned char* input, size_t inputSize, size_t& consumed,
                        unsigned char* output, size_t outputSize) {
    size_t in = 0;
    size_t out = 0;
    while (!malformed_ && out < outputSize) {
        if (copyLeft_ > 0) {
            // Tested for each byte and not once for each pair, because a pair may overlap its own
            // output: one that starts at the byte just written repeats that byte, every copied
            // byte making the next slot valid. A pair that runs past the expanded size is
            // malformed.
            if (produced_ == size_ || !Reached(copyFrom_)) {
                malformed_ = true;
                break;
            }
            const unsigned char byte = window_[copyFrom_];
            copyFrom_ = (copyFrom_ + 1) & (WINDOW_SIZE - 1);
            --copyLeft_;
            window_[position_] = byte;
            position_ = (position_ + 1) & (WINDOW_SIZE - 1);
            output[out++] = byte;
            ++produced_;
            continue;
        }
        // Stands after the copy step, which needs no input, and before the steps that do. Each of
        // those takes one byte and returns to the loop's top, so none reads past inputSize.
        if (produced_ == size_ || in == inputSize) {
            break;
        }
        // Minus one means that no pair is pending, as 0 is a valid low byte.
        if (pairLow_ >= 0) {
            const unsigned high = input[in++];
            // The second byte holds the slot's upper four bits and the length: F0 followed by F3
            // gives slot 0xFF0 and a length of 3 + MIN_MATCH.
            copyFrom_ = static_cast<unsigned>(pairLow_) | ((high & 0xF0) << 4);
            copyLeft_ = (high & 0x0F) + MIN_MATCH;
            pairLow_ = -1;
            continue;
        }
        if (flagsLeft_ == 0) {
            flags_ = input[in++];
            flagsLeft_ = 8;
            continue;
        }
        // Flags are used from the lowest bit up: 0x05 announces a literal, a pair, a literal and
        // then five pairs.
        const bool literal = (flags_ & 1) != 0;
        flags_ >>= 1;
        --flagsLeft_;
        if (literal) {
            const unsigned char byte = input[in++];
            window_[position_] = byte;
            position_ = (position_ + 1) & (WINDOW_SIZE - 1);
            output[out++] = byte;
            ++produced_;
        } else {
            // The pair's second byte may be in the next piece of input.
            pairLow_ = input[in++];
        }
    }
    consumed = in;
    return out;
}

bool ExpandFile(const unsigned char* file, size_t size, std::vector<unsigned char>& out) {
    out.clear();
    Header header{};
    switch (ReadHeader(file, size, header)) {
        case HeaderKind::Plain:
            out.assign(file, file + size);
            return true;
        case HeaderKind::Compressed:
            break;
        default:
            return false;
    }
    Expander expander(header.expandedSize);
    const unsigned char* input = file + HEADER_SIZE;
    // Cannot wrap below zero, because ReadHeader gives Compressed only for at least HEADER_SIZE
    // bytes.
    size_t left = size - HEADER_SIZE;
    unsigned char block[4096];
    while (!expander.Done() && !expander.Malformed()) {
        size_t consumed = 0;
        const size_t got = expander.Expand(input, left, consumed, block, sizeof block);
        input += consumed;
        left -= consumed;
        out.insert(out.end(), block, block + got);
        if (got == 0 && consumed == 0) {
            break;  // the input ended before the expanded size
        }
    }
    // Input left over after the expanded size is an error too, and a failure leaves no partial
    // output behind.
    if (!expander.Done() || expander.Malformed() || left != 0) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace platform::szdd
