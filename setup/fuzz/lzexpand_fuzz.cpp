// Any bytes as a file for the expansion library: expanded whole, in pieces
// of many sizes and through LZ handles, the three must agree; what expands
// must survive our compressor and expand to itself again.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/lzexpand.h"
#include "platform/szdd.h"

namespace {

using platform::szdd::Expander;
using platform::szdd::Header;
using platform::szdd::HeaderKind;
using Bytes = std::vector<unsigned char>;

// Aborts in every build, unlike assert, which NDEBUG removes, so the fuzzer sees each broken rule
// as a crash.
void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The data behind the header expanded in pieces: false when malformed.
bool ExpandInPieces(const uint8_t* data, size_t size, size_t inPiece, size_t outPiece, Bytes& out) {
    Header header{};
    if (platform::szdd::ReadHeader(data, size, header) != HeaderKind::Compressed) {
        return false;
    }
    Expander expander(header.expandedSize);
    size_t at = platform::szdd::HEADER_SIZE;
    Bytes block(outPiece);
    while (!expander.Done() && !expander.Malformed()) {
        // The check on consumed below keeps each advance within what is left, so this unsigned
        // subtraction does not wrap as the position moves on.
        const size_t take = size - at < inPiece ? size - at : inPiece;
        size_t consumed = 0;
        const size_t got = expander.Expand(data + at, take, consumed, block.data(), block.size());
        Require(consumed <= take && got <= block.size());
        at += consumed;
        out.insert(out.end(), block.begin(), block.begin() + static_cast<long>(got));
        // A call that neither reads nor writes can make no further progress; input cut short would
        // otherwise loop here for ever.
        if (got == 0 && consumed == 0) {
            break;
        }
    }
    // Bytes left over after the last expanded one count as malformed too, since the result must
    // match ExpandFile's.
    return expander.Done() && !expander.Malformed() && at == size;
}

// The file read through an LZ handle: false on a read error.
bool ExpandThroughHandles(const uint8_t* data, size_t size, int piece, Bytes& out) {
    const int fd = memfd_create("lzexpand_fuzz", MFD_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    Require(write(fd, data, size) == static_cast<ssize_t>(size));
    // The write left the offset at the end of the file, and the handle is to read from the start.
    Require(lseek(fd, 0, SEEK_SET) == 0);
    const int lz = LZInit(fd);
    if (lz < 0) {
        // The descriptor is closed here only when LZInit fails; after a success LZClose ends its
        // use.
        close(fd);
        return false;
    }
    std::vector<char> buffer(static_cast<size_t>(piece));
    int got = 0;
    while ((got = LZRead(lz, buffer.data(), piece)) > 0) {
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    }
    LZClose(lz);
    // Zero is the end of the data and a negative count is an error, so only the last result tells
    // the two apart.
    return got == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes whole;
    const bool expanded = platform::szdd::ExpandFile(data, size, whole);
    Header header{};
    const HeaderKind kind = platform::szdd::ReadHeader(data, size, header);

    if (kind == HeaderKind::Compressed) {
        // The input's last bytes choose the piece sizes, so the fuzzer can vary them: 1 to 17 in
        // and 1 to 29 out, never 0. A last byte of 40 gives 40 % 17 + 1 = 7.
        const size_t inPiece = size > 0 ? data[size - 1] % 17 + 1 : 1;
        const size_t outPiece = size > 1 ? data[size - 2] % 29 + 1 : 1;
        Bytes pieces;
        Require(ExpandInPieces(data, size, inPiece, outPiece, pieces) == expanded);
        Require(!expanded || pieces == whole);
    }

    Bytes handled;
    const int piece = size > 2 ? data[size - 3] % 5000 + 1 : 16384;
    const bool read = ExpandThroughHandles(data, size, piece, handled);
    // For an unknown method the two ways may disagree on success, but whatever the handle does
    // read must still equal the whole expansion.
    Require(read == expanded || kind == HeaderKind::UnknownMethod);
    Require(!read || handled == whole);

    if (expanded) {
        Bytes again;
        Require(platform::szdd::Compress(whole.data(), whole.size(), 'x', again));
        Bytes back;
        Require(platform::szdd::ExpandFile(again.data(), again.size(), back));
        // Only the expanded bytes are compared, because the compressor need not reproduce the
        // input's own encoding.
        Require(back == whole);
    }
    return 0;
}
