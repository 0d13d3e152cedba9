/*
 * Replaces the file system calls of a test, so that files of gigabytes exist only as lists of
 * pieces. The input's bytes are computed from their offset, each block led by its own number, and
 * that number lets written bytes be recognised as a run of the input or as encoded lines of it.
 * Paths outside the current directory and unknown descriptors go to the real calls, except in a
 * rename. Writes collect in a file's pending bytes, Classify turns these into pieces, and ReadAt
 * computes bytes from the pieces.
 */
#include "virtual_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "codec/alphabets.h"
#include "codec/line_coding.h"

namespace scaletest {
namespace {

// Descriptors of virtual files: above any the process has, within the 16
// bits that KAVRIL3 keeps of a system handle.
constexpr int FIRST_DESCRIPTOR = 20000;
// Descriptors are handed out upwards and not reused after a close, so one VirtualFiles object
// allows 12001 opens before VOpen fails with EMFILE.
constexpr int LAST_DESCRIPTOR = 32000;
// Written text kept at most per file; beyond it a file is lost (and its test
// fails): an encoded output of gigabytes holds a few kilobytes of text.
constexpr uint64_t TEXT_KEPT = 16u << 20;
constexpr dev_t DEVICE = 0x7E57;

// Each step can be undone (an added constant, a shift folded in by xor, an odd factor), so
// different inputs give different results: no two blocks start SourceBlock's generator in the same
// state.
uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

static_assert(std::endian::native == std::endian::little, "the blocks are laid out little-endian");

void SourceBlock(uint64_t b, uint8_t (&out)[BLOCK]) {
    // Little-endian words: b itself, then the generator's (in the machine's
    // byte order, which is what is checked against).
    uint64_t words[6];
    // The number in front makes a block recognisable: Classify reads it back from raw bytes, and
    // BlockOfLine from the first characters of an encoded line.
    words[0] = b;
    uint64_t state = Mix(b);
    for (int i = 1; i < 6; ++i) {
        // xorshift64: cheap, and every block's bytes its own.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        words[i] = state;
    }
    std::memcpy(out, words, BLOCK);
}

// May start inside a block. With blocks of 45 bytes, offset 100 is byte 10 of block 2: the first
// round copies up to 35 bytes, and later rounds start at byte 0 of their block.
void SourceBytes(uint64_t offset, uint8_t* out, size_t count) {
    uint8_t block[BLOCK];
    uint64_t b = offset / BLOCK;
    size_t at = static_cast<size_t>(offset % BLOCK);
    while (count > 0) {
        SourceBlock(b, block);
        const size_t n = std::min(count, static_cast<size_t>(BLOCK) - at);
        std::memcpy(out, block + at, n);
        out += n;
        count -= n;
        at = 0;
        ++b;
    }
}

// Sixty characters code 45 bytes, 4 for each 3, and the methods other than MIME have a length
// character in front. The numbers are fixed here, so they must change together with BLOCK, or they
// no longer agree with what Line writes.
int VirtualFiles::LineLength(const Coding& coding) {
    return (coding.method == codec::CodeMethod::MIME ? 60 : 61) +
           static_cast<int>(coding.eol.size());
}

// Holds the files by name and the open descriptors. Both share ownership of a VirtualFile, so a
// file whose name is removed or replaced lives on until its last descriptor is closed.
struct VirtualFiles::Impl {
    uint64_t source = 0;
    // A short rest at the end of the input is not counted. Full blocks are numbered from 0 to
    // blocks - 1, so the value itself can serve as "no block".
    uint64_t blocks = 0;  // full blocks of the input
    // A Lines piece keeps its coding as an index into this list, stored as one char in the piece's
    // text, so the order must not change while files exist.
    std::vector<Coding> codings;
    std::string directory;  // the current directory's full path, with '/'
    std::map<std::string, std::shared_ptr<VirtualFile>> files;
    struct Open {
        std::shared_ptr<VirtualFile> file;
        uint64_t position = 0;
        bool append = false;
    };
    std::map<int, Open> open;
    int nextDescriptor = FIRST_DESCRIPTOR;
    ino_t nextInode = 1;
    // The coding of the last text line made, and its block.
    int lineCoding = -1;
    uint64_t lineBlock = 0;
    char line[codec::LINE_BUFFER_SIZE] = {};
    size_t lineLength = 0;

    // The name of a file of the directory, or "" for a path elsewhere.
    std::string NameOf(const char* path) const {
        if (path == nullptr || path[0] == '\0') {
            return {};
        }
        std::string name = path;
        // An absolute path counts when it begins with the directory, and a leading "./" is
        // dropped. With /work as the directory, "/work/a" and "./a" both give "a", while "sub/a"
        // still has a slash and gives "".
        if (name[0] == '/') {
            if (name.compare(0, directory.size(), directory) != 0) {
                return {};
            }
            name = name.substr(directory.size());
        }
        while (name.compare(0, 2, "./") == 0) {
            name = name.substr(2);
        }
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
            return {};
        }
        return name;
    }

    // The text line of `coding` for the input's block `block`: written the
    // plain way, group by group (the test's own coder, not the one under
    // test).
    std::string_view Line(int coding, uint64_t block) {
        // The last line made is kept, so reading it in small portions does not code it again. The
        // view returned points into `line` and holds only until a call for another line.
        if (coding != lineCoding || block != lineBlock) {
            const Coding& c = codings[static_cast<size_t>(coding)];
            const char* alphabet = codec::Alphabet(c.method);
            uint8_t bytes[BLOCK];
            SourceBlock(block, bytes);
            char* out = line;
            if (c.method != codec::CodeMethod::MIME) {
                *out++ = alphabet[BLOCK];
            }
            for (int g = 0; g < BLOCK; g += 3) {
                const uint32_t v =
                    uint32_t{bytes[g]} << 16 | uint32_t{bytes[g + 1]} << 8 | bytes[g + 2];
                out[0] = alphabet[v >> 18];
                out[1] = alphabet[(v >> 12) & 63];
                out[2] = alphabet[(v >> 6) & 63];
                out[3] = alphabet[v & 63];
                out += 4;
            }
            std::memcpy(out, c.eol.data(), c.eol.size());
            lineLength = static_cast<size_t>(out - line) + c.eol.size();
            lineCoding = coding;
            lineBlock = block;
        }
        return {line, lineLength};
    }

    // The block that a text line of `coding` at `text` codes, from the 8
    // bytes its first characters give; blocks (none) when they name none.
    uint64_t BlockOfLine(int coding, const char* text) const {
        // Twelve characters give nine bytes, and the first eight are the little-endian number that
        // leads a block. The caller must have a whole line at `text` and must compare the rest of
        // it, as the number alone does not prove a match.
        const Coding& c = codings[static_cast<size_t>(coding)];
        const codec::DecodeTableData& table = codec::DecodeTable(c.method);
        const char* groups = c.method == codec::CodeMethod::MIME ? text : text + 1;
        uint8_t bytes[9];
        for (int g = 0; g < 3; ++g) {
            int16_t v[4];
            for (int k = 0; k < 4; ++k) {
                v[k] = table[static_cast<uint8_t>(groups[4 * g + k])];
                if (v[k] < 0) {
                    return blocks;
                }
            }
            bytes[3 * g] = static_cast<uint8_t>(v[0] << 2 | v[1] >> 4);
            bytes[3 * g + 1] = static_cast<uint8_t>((v[1] & 15) << 4 | v[2] >> 2);
            bytes[3 * g + 2] = static_cast<uint8_t>((v[2] & 3) << 6 | v[3]);
        }
        uint64_t b = 0;
        for (int i = 0; i < 8; ++i) {
            b |= uint64_t{bytes[i]} << (8 * i);
        }
        return b < blocks ? b : blocks;
    }

    // Pieces lie end to end, each starting where the file ended so far, and the search in ReadAt
    // relies on that. f.size therefore counts the bytes in pieces and not the pending ones.
    void AddPiece(VirtualFile& f, Piece piece) {
        piece.start = f.size;
        f.size += piece.length;
        f.pieces.push_back(std::move(piece));
    }

    void AddText(VirtualFile& f, const char* bytes, size_t n) {
        f.textBytes += n;
        // Once over the limit, the file stays lost until it is emptied: later text adds to the
        // lengths, but its bytes are dropped and read back as zeros. Text kept earlier remains.
        if (f.textBytes > TEXT_KEPT) {
            f.lost = true;
        }
        if (f.lost) {
            if (!f.pieces.empty() && f.pieces.back().kind == Piece::Kind::Lost) {
                f.pieces.back().length += n;
                f.size += n;
            } else {
                AddPiece(f, {Piece::Kind::Lost, 0, n, {}, 0});
            }
            return;
        }
        if (!f.pieces.empty() && f.pieces.back().kind == Piece::Kind::Text) {
            f.pieces.back().text.append(bytes, n);
            f.pieces.back().length += n;
            f.size += n;
        } else {
            AddPiece(f, {Piece::Kind::Text, 0, n, std::string(bytes, n), 0});
        }
    }

    bool AtLineStart(const VirtualFile& f) const {
        // A run of lines may begin at the start of the file, behind other lines, or behind text
        // that ends in LF. Behind a Source or Lost piece it may not.
        if (f.size == 0) {
            return true;
        }
        const Piece& last = f.pieces.back();
        return last.kind == Piece::Kind::Lines ||
               (last.kind == Piece::Kind::Text && !last.text.empty() && last.text.back() == '\n');
    }

    // Takes the pending bytes of `f` into pieces; with `final`, all of them.
    void Classify(VirtualFile& f, bool final) {
        // Tries in this order: the last piece continued, a new run of lines, a new run of the
        // input, and text for what matches none. Bytes join a Source or Lines piece only after a
        // comparison with the generated ones, so a chance match changes the description and not
        // the content. Bytes that may still become a run stay pending, unless `final` is set.
        size_t used = 0;
        const std::string& p = f.pending;
        while (used < p.size()) {
            const size_t left = p.size() - used;
            const char* at = p.data() + used;
            Piece* last = f.pieces.empty() ? nullptr : &f.pieces.back();
            // More of the input.
            if (last != nullptr && last->kind == Piece::Kind::Source) {
                // The place in the input that would come next. The equal front is taken even if a
                // different byte follows it; with nothing equal, the other kinds are tried.
                const uint64_t next = last->from + last->length;
                size_t same = 0;
                uint8_t expected[4096];
                while (same < left && next + same < source) {
                    const size_t n = std::min(
                        {left - same, sizeof expected, static_cast<size_t>(source - next - same)});
                    SourceBytes(next + same, expected, n);
                    size_t k = 0;
                    while (k < n && static_cast<uint8_t>(at[same + k]) == expected[k]) {
                        ++k;
                    }
                    same += k;
                    if (k < n) {
                        break;
                    }
                }
                if (same > 0) {
                    last->length += same;
                    f.size += same;
                    used += same;
                    continue;
                }
            }
            // More lines.
            if (last != nullptr && last->kind == Piece::Kind::Lines) {
                const int coding = static_cast<int>(last->text.empty() ? 0 : last->text[0]);
                const Coding& c = codings[static_cast<size_t>(coding)];
                const size_t length = static_cast<size_t>(LineLength(c));
                // The piece grows by whole lines, so the division gives the next block: with lines
                // of 62 bytes, 186 bytes from block 10 on hold blocks 10 to 12, and 13 is due.
                const uint64_t block = last->from + last->length / length;
                if (left >= length && block < blocks &&
                    std::memcmp(at, Line(coding, block).data(), length) == 0) {
                    last->length += length;
                    f.size += length;
                    used += length;
                    continue;
                }
            }
            bool wait = false;
            bool taken = false;
            // A first line of a run.
            if (AtLineStart(f)) {
                for (size_t k = 0; k < codings.size() && !taken; ++k) {
                    const size_t length = static_cast<size_t>(LineLength(codings[k]));
                    if (left < length) {
                        // This may be the front of a line whose rest comes with the next write, so
                        // it is not judged yet. The loop goes on, since a coding with shorter
                        // lines may still match.
                        wait = wait || !final;
                        continue;
                    }
                    const uint64_t block = BlockOfLine(static_cast<int>(k), at);
                    if (block < blocks &&
                        std::memcmp(at, Line(static_cast<int>(k), block).data(), length) == 0) {
                        Piece piece{Piece::Kind::Lines, 0, length,
                                    std::string(1, static_cast<char>(k)), block};
                        AddPiece(f, std::move(piece));
                        used += length;
                        taken = true;
                    }
                }
            }
            if (taken) {
                continue;
            }
            // A first byte of a run of the input: its block's number leads.
            if (left >= 8) {
                uint64_t b = 0;
                for (int i = 0; i < 8; ++i) {
                    b |= uint64_t{static_cast<uint8_t>(at[i])} << (8 * i);
                }
                const uint64_t offset = b * BLOCK;
                // `b` may equal `blocks`, which is the short rest behind the last full block; the
                // test of the offset refuses it when there is no rest. The bound on `b` also keeps
                // out numbers so large that the product wrapped.
                if (b <= blocks && offset < source) {
                    const size_t n = std::min(
                        {left, static_cast<size_t>(BLOCK), static_cast<size_t>(source - offset)});
                    uint8_t expected[BLOCK];
                    SourceBytes(offset, expected, n);
                    // A full block or the input's end settles the match; a shorter one waits for
                    // more bytes. A run can only begin where a block begins, so input bytes
                    // written from the middle of a block on are taken as text up to the next LF.
                    if (std::memcmp(at, expected, n) == 0 &&
                        (n == static_cast<size_t>(BLOCK) || offset + n == source || final)) {
                        AddPiece(f, {Piece::Kind::Source, 0, n, {}, offset});
                        used += n;
                        continue;
                    }
                    if (std::memcmp(at, expected, n) == 0 && !final) {
                        wait = true;
                    }
                }
            } else if (!final) {
                wait = true;
            }
            if (wait && !final) {
                break;
            }
            // Written text: to the end of its line (a megabyte without one is
            // no text to wait for).
            const char* end = static_cast<const char*>(std::memchr(at, '\n', left));
            const size_t n = end != nullptr ? static_cast<size_t>(end - at) + 1 : left;
            if (end == nullptr && !final && left < (1u << 20)) {
                break;
            }
            AddText(f, at, n);
            used += n;
        }
        // Erased once, behind the loop, because `p` and `at` look into this string while it runs.
        // After a final call nothing is left pending.
        f.pending.erase(0, used);
    }

    void Write(VirtualFile& f, const char* bytes, size_t n) {
        f.pending.append(bytes, n);
        // Gathering small writes lets whole lines and blocks arrive before they are judged.
        if (f.pending.size() >= 65536) {
            Classify(f, false);
        }
    }

    // Bytes of the file at `offset`; the pending ones are taken in first.
    size_t ReadAt(VirtualFile& f, uint64_t offset, char* out, size_t count) {
        // A read while a line is half written forces its front into text, and the rest is then no
        // line start and becomes text as well. Such reads therefore use up TEXT_KEPT faster.
        Classify(f, true);
        if (offset >= f.size) {
            return 0;
        }
        count = static_cast<size_t>(std::min<uint64_t>(count, f.size - offset));
        // Finds the first piece that starts behind the offset and goes one back: with starts 0,
        // 100 and 500, offset 450 finds 500 and steps to 100. There is a piece to step back to,
        // since the first starts at 0 and the offset is below the size.
        auto it = std::upper_bound(f.pieces.begin(), f.pieces.end(), offset,
                                   [](uint64_t o, const Piece& p) { return o < p.start; });
        --it;
        size_t done = 0;
        while (done < count && it != f.pieces.end()) {
            const Piece& piece = *it;
            const uint64_t inside = offset + done - piece.start;
            const size_t n =
                static_cast<size_t>(std::min<uint64_t>(count - done, piece.length - inside));
            switch (piece.kind) {
                case Piece::Kind::Text:
                    std::memcpy(out + done, piece.text.data() + inside, n);
                    break;
                case Piece::Kind::Lost:
                    std::memset(out + done, 0, n);
                    break;
                case Piece::Kind::Source:
                    SourceBytes(piece.from + inside, reinterpret_cast<uint8_t*>(out + done), n);
                    break;
                case Piece::Kind::Lines: {
                    const int coding = static_cast<int>(piece.text[0]);
                    const size_t length =
                        static_cast<size_t>(LineLength(codings[static_cast<size_t>(coding)]));
                    size_t k = 0;
                    while (k < n) {
                        // With lines of 62 bytes, byte 130 of the piece is byte 6 of its third
                        // line. Only the first line copied can start inside; the others start at
                        // 0.
                        const uint64_t at = inside + k;
                        const std::string_view text = Line(coding, piece.from + at / length);
                        const size_t from = static_cast<size_t>(at % length);
                        const size_t m = std::min(n - k, length - from);
                        std::memcpy(out + done + k, text.data() + from, m);
                        k += m;
                    }
                    break;
                }
            }
            done += n;
            ++it;
        }
        return done;
    }

    std::shared_ptr<VirtualFile> NewFile() {
        auto file = std::make_shared<VirtualFile>();
        // The number stays with the file through a rename or a truncation, so a comparison of
        // device and inode still finds the same file.
        file->inode = nextInode++;
        return file;
    }
};

namespace {

// The replaced calls are plain functions that carry no object, so they find the files here. There
// is one such pointer, so two VirtualFiles must not exist at the same time.
VirtualFiles::Impl* theFiles = nullptr;
using Impl = VirtualFiles::Impl;

void Fill(const VirtualFile& f, struct stat* status) {
    *status = {};
    status->st_dev = DEVICE;
    status->st_ino = f.inode;
    status->st_mode = S_IFREG | 0644;
    status->st_nlink = 1;
    status->st_size = static_cast<off_t>(f.Size());
    status->st_blksize = 4096;
}

int VOpen(const char* path, int flags, mode_t mode) {
    const std::string name = theFiles->NameOf(path);
    if (name.empty()) {
        return platform::RealSysCalls().open(path, flags, mode);
    }
    auto it = theFiles->files.find(name);
    if (it == theFiles->files.end()) {
        if ((flags & O_CREAT) == 0) {
            errno = ENOENT;
            return -1;
        }
        it = theFiles->files.emplace(name, theFiles->NewFile()).first;
    } else if ((flags & O_CREAT) && (flags & O_EXCL)) {
        errno = EEXIST;
        return -1;
    }
    // Empties the shared VirtualFile itself and does not put a new one in the map, so descriptors
    // already open on it see the empty file too.
    if (flags & O_TRUNC) {
        *it->second = VirtualFile{{}, 0, {}, it->second->inode};
    }
    if (theFiles->nextDescriptor > LAST_DESCRIPTOR) {
        errno = EMFILE;
        return -1;
    }
    const int fd = theFiles->nextDescriptor++;
    theFiles->open[fd] = {it->second, 0, (flags & O_APPEND) != 0};
    return fd;
}

// Null means that the descriptor is not virtual, and the callers then use the real call. The
// pointer leads into the map and is dead once VClose erases the entry.
Impl::Open* OpenOf(int fd) {
    auto it = theFiles->open.find(fd);
    return it == theFiles->open.end() ? nullptr : &it->second;
}

ssize_t VRead(int fd, void* buffer, size_t count) {
    Impl::Open* o = OpenOf(fd);
    if (o == nullptr) {
        return platform::RealSysCalls().read(fd, buffer, count);
    }
    const size_t n = theFiles->ReadAt(*o->file, o->position, static_cast<char*>(buffer), count);
    o->position += n;
    return static_cast<ssize_t>(n);
}

ssize_t VWrite(int fd, const void* buffer, size_t count) {
    Impl::Open* o = OpenOf(fd);
    if (o == nullptr) {
        return platform::RealSysCalls().write(fd, buffer, count);
    }
    VirtualFile& f = *o->file;
    if (o->append) {
        o->position = f.Size();
    }
    if (o->position != f.Size()) {
        // Only the end of a file is ever written here.
        errno = ESPIPE;
        return -1;
    }
    theFiles->Write(f, static_cast<const char*>(buffer), count);
    o->position += count;
    return static_cast<ssize_t>(count);
}

off_t VSeek(int fd, off_t offset, int whence) {
    Impl::Open* o = OpenOf(fd);
    if (o == nullptr) {
        return platform::RealSysCalls().lseek(fd, offset, whence);
    }
    int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<int64_t>(o->position);
    } else if (whence == SEEK_END) {
        base = static_cast<int64_t>(o->file->Size());
    } else if (whence != SEEK_SET) {
        errno = EINVAL;
        return -1;
    }
    const int64_t target = base + offset;
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    // A position behind the end is accepted: a read there gives 0 bytes, and VWrite refuses to
    // write there unless the descriptor appends.
    o->position = static_cast<uint64_t>(target);
    return static_cast<off_t>(target);
}

int VClose(int fd) {
    auto it = theFiles->open.find(fd);
    if (it == theFiles->open.end()) {
        return platform::RealSysCalls().close(fd);
    }
    theFiles->Classify(*it->second.file, true);
    theFiles->open.erase(it);
    return 0;
}

int VFstat(int fd, struct stat* status) {
    Impl::Open* o = OpenOf(fd);
    if (o == nullptr) {
        return platform::RealSysCalls().fstat(fd, status);
    }
    Fill(*o->file, status);
    return 0;
}

int VStat(const char* path, struct stat* status) {
    const std::string name = theFiles->NameOf(path);
    if (name.empty()) {
        return platform::RealSysCalls().stat(path, status);
    }
    const auto it = theFiles->files.find(name);
    if (it == theFiles->files.end()) {
        errno = ENOENT;
        return -1;
    }
    Fill(*it->second, status);
    return 0;
}

int VUnlink(const char* path) {
    const std::string name = theFiles->NameOf(path);
    if (name.empty()) {
        return platform::RealSysCalls().unlink(path);
    }
    if (theFiles->files.erase(name) == 0) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}

int VRename(const char* from, const char* to) {
    const std::string a = theFiles->NameOf(from);
    const std::string b = theFiles->NameOf(to);
    // Fails also when both paths are outside the directory, as no rename is passed on to the real
    // call.
    if (a.empty() || b.empty()) {
        errno = EXDEV;
        return -1;
    }
    const auto it = theFiles->files.find(a);
    if (it == theFiles->files.end()) {
        errno = ENOENT;
        return -1;
    }
    std::shared_ptr<VirtualFile> file = it->second;
    // The old name goes before the new one is set, with `file` holding the object in between, so
    // renaming a file to its own name keeps it. An existing target is replaced.
    theFiles->files.erase(it);
    theFiles->files[b] = file;
    return 0;
}

int VFsync(int fd) {
    Impl::Open* o = OpenOf(fd);
    if (o == nullptr) {
        return platform::RealSysCalls().fsync(fd);
    }
    theFiles->Classify(*o->file, true);
    return 0;
}

int VFlock(int fd, int operation) {
    return OpenOf(fd) != nullptr ? 0 : platform::RealSysCalls().flock(fd, operation);
}

int VTruncate(int fd, off_t length) {
    Impl::Open* o = OpenOf(fd);
    if (o == nullptr) {
        return platform::RealSysCalls().ftruncate(fd, length);
    }
    if (length != 0) {
        errno = EINVAL;  // only emptied here
        return -1;
    }
    VirtualFile& f = *o->file;
    // Descriptors keep their positions, so a writer that does not append must seek to 0 before it
    // writes again, or VWrite fails with ESPIPE.
    f = VirtualFile{{}, 0, {}, f.inode};
    return 0;
}

}  // namespace

VirtualFiles::VirtualFiles(uint64_t source, std::vector<Coding> codings)
    : impl_(std::make_unique<Impl>()), source_(source) {
    impl_->source = source;
    impl_->blocks = source / BLOCK;
    impl_->codings = std::move(codings);
    char here[4096];
    // The directory is taken once, so absolute paths are measured against this one even if the
    // process changes its directory later.
    if (getcwd(here, sizeof here) != nullptr) {
        impl_->directory = std::string(here) + "/";
    }
    // Has to be set before the calls are replaced below, since the replacements use it without a
    // check for null. The destructor goes the other way round for the same reason.
    theFiles = impl_.get();
    platform::SysCalls calls = platform::RealSysCalls();
    calls.open = VOpen;
    calls.read = VRead;
    calls.write = VWrite;
    calls.lseek = VSeek;
    calls.close = VClose;
    calls.fstat = VFstat;
    calls.stat = VStat;
    calls.unlink = VUnlink;
    calls.rename = VRename;
    calls.fsync = VFsync;
    calls.flock = VFlock;
    calls.ftruncate = VTruncate;
    seam_ = new platform::ScopedSysCalls(calls);
}

VirtualFiles::~VirtualFiles() {
    delete seam_;
    theFiles = nullptr;
}

void VirtualFiles::AddSource(const std::string& name) {
    auto file = impl_->NewFile();
    // One piece describes the whole input, whatever its size, and none of its bytes are stored.
    impl_->AddPiece(*file, {Piece::Kind::Source, 0, source_, {}, 0});
    impl_->files[name] = file;
}

void VirtualFiles::AddJoined(const std::string& name, const std::vector<std::string>& parts) {
    auto file = impl_->NewFile();
    for (const std::string& part : parts) {
        // File takes the part's pending bytes in first, so its pieces are complete. A name that
        // does not exist adds nothing and gives no error.
        const VirtualFile* from = File(part);
        if (from == nullptr) {
            continue;
        }
        // Copied by value, because AddPiece gives the piece a new start and the part must keep its
        // own.
        for (Piece piece : from->pieces) {
            impl_->AddPiece(*file, std::move(piece));
        }
    }
    impl_->files[name] = file;
}

void VirtualFiles::Remove(const std::string& name) {
    impl_->files.erase(name);
}

std::vector<std::string> VirtualFiles::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, file] : impl_->files) {
        names.push_back(name);
    }
    return names;
}

const VirtualFile* VirtualFiles::File(const std::string& name) {
    const auto it = impl_->files.find(name);
    if (it == impl_->files.end()) {
        return nullptr;
    }
    impl_->Classify(*it->second, true);
    // The file stays owned by the map, so the pointer must not be used after the name is removed.
    return it->second.get();
}

std::string VirtualFiles::Read(const std::string& name, uint64_t offset, size_t count) {
    const auto it = impl_->files.find(name);
    if (it == impl_->files.end()) {
        return {};
    }
    std::string out(count, '\0');
    out.resize(impl_->ReadAt(*it->second, offset, out.data(), count));
    return out;
}

}  // namespace scaletest
