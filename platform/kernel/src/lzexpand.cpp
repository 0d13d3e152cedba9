// The expansion library over the SZDD reader: a table of LZ handles, each
// with its file, its expansion state and a buffer of compressed input.
#include "platform/lzexpand.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "platform/syscalls.h"
#include "platform/szdd.h"

namespace {

using platform::szdd::Expander;
using platform::szdd::Header;
using platform::szdd::HeaderKind;

constexpr size_t INPUT_SIZE = 4096;

struct LzFile {
    HFILE file;
    bool compressed;
    bool failed;     // a read error or malformed data: every later read fails
    bool tailSeen;   // after Done(), the end of the input has been checked
    bool endOfFile;  // the file has nothing more to read
    size_t inputAt;
    size_t inputEnd;
    unsigned char input[INPUT_SIZE];
    Expander expander;

    LzFile(HFILE f, bool isCompressed, uint32_t size)
        : file(f),
          compressed(isCompressed),
          failed(false),
          tailSeen(false),
          endOfFile(false),
          inputAt(0),
          inputEnd(0),
          expander(size) {}
};

LzFile* gFiles[LZ_MAX_FILES] = {};

LzFile* Find(int handle) {
    if (handle < LZ_HANDLE_BASE || handle >= LZ_HANDLE_BASE + LZ_MAX_FILES) {
        return nullptr;
    }
    return gFiles[handle - LZ_HANDLE_BASE];
}

// Reads until `count` bytes are in or the file ends; -1 on an error.
long ReadFully(HFILE file, unsigned char* buffer, size_t count) {
    size_t got = 0;
    while (got < count) {
        const UINT n = _lread(file, buffer + got, static_cast<UINT>(count - got));
        if (n == static_cast<UINT>(HFILE_ERROR)) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    return static_cast<long>(got);
}

// Fills the input buffer from the file; false on a read error.
bool Refill(LzFile& lz) {
    lz.inputAt = 0;
    lz.inputEnd = 0;
    const UINT n = _lread(lz.file, lz.input, INPUT_SIZE);
    if (n == static_cast<UINT>(HFILE_ERROR)) {
        return false;
    }
    lz.inputEnd = n;
    lz.endOfFile = n == 0;
    return true;
}

int Fail(LzFile& lz) {
    lz.failed = true;
    return LZERROR_READ;
}

int ReadPlain(LzFile& lz, unsigned char* out, int count) {
    int got = 0;
    // The bytes looked at for a header come first.
    while (got < count && lz.inputAt < lz.inputEnd) {
        out[got++] = lz.input[lz.inputAt++];
    }
    while (got < count) {
        const UINT n = _lread(lz.file, out + got, static_cast<UINT>(count - got));
        if (n == static_cast<UINT>(HFILE_ERROR)) {
            return Fail(lz);
        }
        if (n == 0) {
            break;
        }
        got += static_cast<int>(n);
    }
    return got;
}

int ReadCompressed(LzFile& lz, unsigned char* out, int count) {
    int got = 0;
    while (got < count && !lz.expander.Done()) {
        size_t consumed = 0;
        const size_t n = lz.expander.Expand(lz.input + lz.inputAt, lz.inputEnd - lz.inputAt,
                                            consumed, out + got, static_cast<size_t>(count - got));
        lz.inputAt += consumed;
        got += static_cast<int>(n);
        if (lz.expander.Malformed()) {
            return Fail(lz);
        }
        // Input is due only when the expansion can go no further without
        // it: a repeat under way gives its bytes from the window alone.
        if (n == 0 && consumed == 0) {
            if (lz.inputAt != lz.inputEnd || lz.endOfFile || !Refill(lz) || lz.endOfFile) {
                return Fail(lz);  // a read error, or data that ends too soon
            }
        }
    }
    if (lz.expander.Done() && !lz.tailSeen) {
        // Data that goes on after the expanded size means the size is wrong.
        if (lz.inputAt == lz.inputEnd && !lz.endOfFile && !Refill(lz)) {
            return Fail(lz);
        }
        if (lz.inputAt != lz.inputEnd) {
            lz.expander.SetMalformed();
            return Fail(lz);
        }
        lz.tailSeen = true;
    }
    return got;
}

// The last path component of `path` starts here.
size_t LastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

bool UsableLastCharacter(unsigned char c) {
    return c >= 0x20 && c < 0x7F && c != '/' && c != '\\';
}

}  // namespace

extern "C" {

int LZInit(HFILE source) {
    if (source < 0) {
        return LZERROR_BADINHANDLE;
    }
    int slot = -1;
    for (int i = 0; i < LZ_MAX_FILES; ++i) {
        if (gFiles[i] == nullptr) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        return LZERROR_GLOBALLOC;
    }
    unsigned char head[platform::szdd::HEADER_SIZE];
    const long got = ReadFully(source, head, sizeof head);
    if (got < 0) {
        return errno == EBADF ? LZERROR_BADINHANDLE : LZERROR_READ;
    }
    Header header{};
    const HeaderKind kind = platform::szdd::ReadHeader(head, static_cast<size_t>(got), header);
    if (kind == HeaderKind::Truncated) {
        return LZERROR_READ;
    }
    if (kind == HeaderKind::UnknownMethod) {
        return LZERROR_UNKNOWNALG;
    }
    void* memory = platform::Sys().calloc(1, sizeof(LzFile));
    if (memory == nullptr) {
        return LZERROR_GLOBALLOC;
    }
    const bool compressed = kind == HeaderKind::Compressed;
    auto* lz = new (memory) LzFile(source, compressed, compressed ? header.expandedSize : 0);
    if (!compressed) {
        std::memcpy(lz->input, head, static_cast<size_t>(got));
        lz->inputEnd = static_cast<size_t>(got);
    }
    gFiles[slot] = lz;
    return LZ_HANDLE_BASE + slot;
}

int GetExpandedName(LPCSTR source, LPSTR buffer) {
    if (source == nullptr || buffer == nullptr) {
        return LZERROR_BADVALUE;
    }
    const HFILE file = _lopen(source, OF_READ);
    if (file == HFILE_ERROR) {
        return LZERROR_BADINHANDLE;
    }
    unsigned char head[platform::szdd::HEADER_SIZE];
    const long got = ReadFully(file, head, sizeof head);
    _lclose(file);
    std::string name(source);
    Header header{};
    const size_t last = LastComponent(name);
    if (got > 0 &&
        platform::szdd::ReadHeader(head, static_cast<size_t>(got), header) ==
            HeaderKind::Compressed &&
        name.size() > last + 1 && name.back() == '_') {
        std::string expanded = name.substr(0, name.size() - 1);
        if (UsableLastCharacter(header.missingChar)) {
            expanded += static_cast<char>(header.missingChar);
        }
        const std::string component = expanded.substr(last);
        if (component != "." && component != "..") {
            name = expanded;
        }
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return 1;
}

HFILE LZOpenFile(LPCSTR fileName, OFSTRUCT* record, WORD style) {
    const HFILE file = OpenFile(fileName, record, style);
    const bool forReading =
        (style & 0x0003) == OF_READ && (style & (OF_CREATE | OF_DELETE | OF_EXIST | OF_PARSE)) == 0;
    if (file == HFILE_ERROR || !forReading) {
        return file;
    }
    const int lz = LZInit(file);
    if (lz < 0) {
        _lclose(file);
    }
    return lz;
}

int LZRead(int handle, LPSTR buffer, int count) {
    LzFile* lz = Find(handle);
    if (lz == nullptr) {
        return LZERROR_BADINHANDLE;
    }
    if (count < 0 || (buffer == nullptr && count > 0)) {
        return LZERROR_BADVALUE;
    }
    if (lz->failed) {
        return LZERROR_READ;
    }
    auto* out = reinterpret_cast<unsigned char*>(buffer);
    return lz->compressed ? ReadCompressed(*lz, out, count) : ReadPlain(*lz, out, count);
}

void LZClose(int handle) {
    LzFile* lz = Find(handle);
    if (lz == nullptr) {
        if (handle >= 0 && handle < LZ_HANDLE_BASE) {
            _lclose(handle);
        }
        return;
    }
    gFiles[handle - LZ_HANDLE_BASE] = nullptr;
    _lclose(lz->file);
    lz->~LzFile();
    platform::Sys().free(lz);
}

}  // extern "C"
