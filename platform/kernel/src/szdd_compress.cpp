// Writing the COMPRESS tool's format (see platform/szdd.h): greedy LZSS
// with hash chains over the last 4095 bytes.
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/szdd.h"

namespace platform::szdd {
namespace {

// The farthest back a pair may reach: the byte WINDOW_SIZE back shares its
// slot with the byte being written.
constexpr size_t MAX_DISTANCE = WINDOW_SIZE - 1;
// How many earlier positions of the same three bytes are tried; beyond this
// the gain is small and the time grows.
constexpr int CHAIN_LIMIT = 96;
constexpr size_t HASH_SIZE = 1 << 15;
constexpr uint32_t NONE = std::numeric_limits<uint32_t>::max();

size_t HashAt(const unsigned char* data) {
    const uint32_t key = static_cast<uint32_t>(data[0]) << 16 |
                         static_cast<uint32_t>(data[1]) << 8 | static_cast<uint32_t>(data[2]);
    return (key * 2654435761u) >> (32 - 15);
}

class MatchFinder {
  public:
    MatchFinder(const unsigned char* data, size_t size)
        : data_(data), size_(size), head_(HASH_SIZE, NONE), previous_(WINDOW_SIZE, NONE) {}

    void Insert(size_t at) {
        if (at + MIN_MATCH > size_) {
            return;
        }
        const size_t hash = HashAt(data_ + at);
        previous_[at & (WINDOW_SIZE - 1)] = head_[hash];
        head_[hash] = static_cast<uint32_t>(at);
    }

    // The longest earlier repeat of the bytes at `at` (0 when none of at
    // least MIN_MATCH bytes), with its start in `from`.
    size_t Longest(size_t at, size_t& from) const {
        if (at + MIN_MATCH > size_) {
            return 0;
        }
        const size_t most = size_ - at < MAX_MATCH ? size_ - at : MAX_MATCH;
        size_t best = 0;
        uint32_t candidate = head_[HashAt(data_ + at)];
        for (int tries = 0; candidate != NONE && tries < CHAIN_LIMIT; ++tries) {
            if (at - candidate > MAX_DISTANCE) {
                break;
            }
            size_t length = 0;
            while (length < most && data_[candidate + length] == data_[at + length]) {
                ++length;
            }
            if (length > best) {
                best = length;
                from = candidate;
                if (best == most) {
                    break;
                }
            }
            candidate = previous_[candidate & (WINDOW_SIZE - 1)];
        }
        return best >= MIN_MATCH ? best : 0;
    }

  private:
    const unsigned char* data_;
    size_t size_;
    std::vector<uint32_t> head_;
    std::vector<uint32_t> previous_;
};

}  // namespace

bool Compress(const unsigned char* data, size_t size, unsigned char missingChar,
              std::vector<unsigned char>& out) {
    out.clear();
    if (size > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    out.resize(HEADER_SIZE);
    WriteHeader(Header{missingChar, static_cast<uint32_t>(size)}, out.data());
    out.reserve(HEADER_SIZE + size + size / 8 + 1);

    MatchFinder finder(data, size);
    size_t flagAt = 0;
    unsigned item = 8;
    for (size_t at = 0; at < size;) {
        if (item == 8) {
            flagAt = out.size();
            out.push_back(0);
            item = 0;
        }
        size_t from = 0;
        const size_t length = finder.Longest(at, from);
        if (length == 0) {
            out[flagAt] = static_cast<unsigned char>(out[flagAt] | (1u << item));
            out.push_back(data[at]);
            finder.Insert(at);
            ++at;
        } else {
            // The slot of a byte in the window is fixed by its offset in
            // the file, since the output starts at WINDOW_START.
            const unsigned slot = static_cast<unsigned>((WINDOW_START + from) & (WINDOW_SIZE - 1));
            out.push_back(static_cast<unsigned char>(slot & 0xFF));
            out.push_back(static_cast<unsigned char>(((slot >> 4) & 0xF0) | (length - MIN_MATCH)));
            for (size_t k = 0; k < length; ++k) {
                finder.Insert(at + k);
            }
            at += length;
        }
        ++item;
    }
    return true;
}

}  // namespace platform::szdd
