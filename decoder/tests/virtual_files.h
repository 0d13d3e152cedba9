// Files of many gigabytes that need no disk, through the syscall seam: every
// file of the current (scratch) directory lives in memory, described rather
// than stored.
//
// The input is computed: block b of 45 bytes (the bytes one text line codes)
// begins with b as 8 little-endian bytes, and 37 bytes follow from a
// generator seeded with b. A file that is written is stored as the pieces
// it is made of: runs of the computed input (a decoded output), runs of text
// lines that code the computed input's blocks in order (an encoded output),
// and the rest as written (headers, trailers, the line of a short last
// block). So a written file of gigabytes costs a few records, and is checked
// as it is written: a byte that is not what it must be ends up as written
// text, which the test then sees.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codec/methods.h"
#include "platform/syscalls.h"

namespace scaletest {

inline constexpr int BLOCK = 45;

// The computed input's block `b` into `out`.
void SourceBlock(uint64_t b, uint8_t (&out)[BLOCK]);
// `count` bytes of the computed input from `offset`.
void SourceBytes(uint64_t offset, uint8_t* out, size_t count);

// The coding of the text lines a file may hold.
struct Coding {
    codec::CodeMethod method = codec::CodeMethod::UU;
    std::string eol = "\n";
};

struct Piece {
    enum class Kind { Text, Source, Lines, Lost };
    Kind kind = Kind::Text;
    uint64_t start = 0;   // in the file
    uint64_t length = 0;  // bytes in the file
    std::string text;     // Text
    uint64_t from = 0;    // Source: the input's offset; Lines: the first block
};

struct VirtualFile {
    std::vector<Piece> pieces;
    uint64_t size = 0;    // what the pieces cover
    std::string pending;  // written, not yet taken into pieces
    ino_t inode = 0;
    uint64_t textBytes = 0;  // in Text pieces
    bool lost = false;       // more text than is kept was written
    uint64_t Size() const { return size + pending.size(); }
};

// The file system in force while the object lives: its seam table replaces
// the real one for every name in the current directory (relative, or under
// the directory's full path) and for the descriptors it hands out. One at a
// time.
class VirtualFiles {
  public:
    // `source`: the computed input's size; `codings`: the line codings that
    // written files may hold.
    VirtualFiles(uint64_t source, std::vector<Coding> codings);
    ~VirtualFiles();
    VirtualFiles(const VirtualFiles&) = delete;
    VirtualFiles& operator=(const VirtualFiles&) = delete;

    // Puts the computed input under `name`.
    void AddSource(const std::string& name);
    // A file of the pieces of the files `parts`, one after another.
    void AddJoined(const std::string& name, const std::vector<std::string>& parts);
    void Remove(const std::string& name);

    // The names there, sorted.
    std::vector<std::string> Names() const;
    // The file of that name, its pending bytes taken into pieces; nullptr
    // when there is none.
    const VirtualFile* File(const std::string& name);
    // `count` bytes of the file from `offset`.
    std::string Read(const std::string& name, uint64_t offset, size_t count);

    uint64_t sourceSize() const { return source_; }
    // The length of a full text line of `coding`.
    static int LineLength(const Coding& coding);

    // The file system's records (virtual_files.cpp).
    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
    uint64_t source_;
    platform::ScopedSysCalls* seam_ = nullptr;
};

}  // namespace scaletest
