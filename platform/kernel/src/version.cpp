// The version resource: the block is found in an ELF section of the
// executable's file and read without loading the file. Every offset and
// length taken from the file is checked against what the file holds before it
// is used, so a file that is not ELF, is cut short or lies about its sizes
// only gives "no block".
#include "platform/version.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/syscalls.h"

// The block's numbers are little-endian and VerQueryValue hands out pointers
// to them that callers read as native DWORDs and WORDs.
static_assert(std::endian::native == std::endian::little,
              "the version block is read in place only on little-endian hosts");
static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "the fixed part has thirteen DWORDs");

namespace platform {
namespace {

constexpr char SECTION_NAME[] = VERSION_SECTION_NAME;
constexpr size_t SECTION_NAME_SIZE = sizeof SECTION_NAME;  // with its NUL

// Bounds for what is read of the file's section table and section names:
// generous for any executable, small enough that a hostile header cannot ask
// for a huge allocation.
constexpr std::uint64_t MAX_TABLE_BYTES = 16u << 20;
constexpr std::uint64_t MAX_NAMES_BYTES = 16u << 20;

constexpr std::uint32_t TRANSLATION_SIZE = 4;
constexpr char TRANSLATION_KEY[] = "VarFileInfo\\Translation";

// ELF constants (the values of the ELF specification).
constexpr unsigned char ELF_MAGIC[4] = {0x7F, 'E', 'L', 'F'};
constexpr int EI_CLASS = 4;
constexpr int EI_DATA = 5;
constexpr int EI_VERSION = 6;
constexpr unsigned char ELFCLASS32 = 1;
constexpr unsigned char ELFCLASS64 = 2;
constexpr unsigned char ELFDATA2LSB = 1;
constexpr unsigned char ELFDATA2MSB = 2;
constexpr unsigned char EV_CURRENT = 1;
constexpr std::uint32_t SHT_NULL = 0;
constexpr std::uint32_t SHT_NOBITS = 8;
constexpr std::uint32_t SHN_LORESERVE = 0xFF00;
constexpr std::uint32_t SHN_XINDEX = 0xFFFF;
constexpr size_t ELF32_HEADER_SIZE = 52;
constexpr size_t ELF64_HEADER_SIZE = 64;
constexpr std::uint32_t ELF32_SECTION_SIZE = 40;
constexpr std::uint32_t ELF64_SECTION_SIZE = 64;

std::uint32_t AlignUp4(std::uint32_t value) {
    return (value + 3u) & ~3u;
}

std::uint16_t Little16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Little32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// ---------------------------------------------------------------------------
// The block

struct RecordView {
    const unsigned char* key;  // NUL-terminated
    std::uint16_t valueType;
    std::uint32_t valueOffset;  // from the start of the block
    std::uint32_t valueLength;
};

bool KeyIs(const unsigned char* key, const char* expected) {
    return std::strcmp(reinterpret_cast<const char*>(key), expected) == 0;
}

// The record at `offset` of a block of `blockLength` bytes, checked; false
// when it does not lie wholly inside the block or breaks the format.
bool ReadRecord(const unsigned char* block, std::uint32_t blockLength, std::uint32_t offset,
                RecordView& record, std::uint32_t& recordLength) {
    if (blockLength - offset < VERSION_RECORD_HEADER_SIZE) {
        return false;
    }
    const unsigned char* p = block + offset;
    recordLength = Little16(p);
    std::uint32_t valueLength = Little16(p + 2);
    std::uint16_t valueType = Little16(p + 4);
    std::uint32_t keyLength = Little16(p + 6);
    if (recordLength % 4 != 0 || recordLength < VERSION_RECORD_HEADER_SIZE ||
        recordLength > blockLength - offset) {
        return false;
    }
    if (keyLength == 0) {
        return false;
    }
    std::uint32_t valueStart = VERSION_RECORD_HEADER_SIZE + AlignUp4(keyLength);
    if (valueStart > recordLength || valueLength > recordLength - valueStart) {
        return false;
    }
    const unsigned char* key = p + VERSION_RECORD_HEADER_SIZE;
    if (std::memchr(key, '\0', keyLength) != key + keyLength - 1) {
        return false;
    }
    const unsigned char* value = p + valueStart;
    switch (valueType) {
        case VERSION_VALUE_TEXT:
            if (valueLength == 0 || value[valueLength - 1] != '\0') {
                return false;
            }
            break;
        case VERSION_VALUE_BINARY:
            break;
        default:
            return false;
    }
    // The two binary values that callers read as structures must have their
    // shape, so that a caller may trust what it is handed.
    if (key[0] == '\0' &&
        (valueType != VERSION_VALUE_BINARY || valueLength != sizeof(VS_FIXEDFILEINFO))) {
        return false;
    }
    if (KeyIs(key, TRANSLATION_KEY) && (valueType != VERSION_VALUE_BINARY || valueLength == 0 ||
                                        valueLength % TRANSLATION_SIZE != 0)) {
        return false;
    }
    record = {key, valueType, offset + valueStart, valueLength};
    return true;
}

// The length of a well-formed block, or 0. `available` bounds what may be
// looked at; the block's own length field must fit inside it.
std::uint32_t CheckedBlockLength(const unsigned char* block, std::uint64_t available) {
    if (available < VERSION_BLOCK_HEADER_SIZE || std::memcmp(block, VERSION_BLOCK_MAGIC, 4) != 0 ||
        Little32(block + 4) != VERSION_BLOCK_FORMAT) {
        return 0;
    }
    std::uint32_t blockLength = Little32(block + 8);
    std::uint32_t count = Little32(block + 12);
    if (blockLength < VERSION_BLOCK_HEADER_SIZE || blockLength > VERSION_BLOCK_MAX ||
        blockLength % 4 != 0 || blockLength > available) {
        return 0;
    }
    std::uint32_t offset = VERSION_BLOCK_HEADER_SIZE;
    for (std::uint32_t i = 0; i < count; ++i) {
        RecordView record;
        std::uint32_t recordLength = 0;
        if (!ReadRecord(block, blockLength, offset, record, recordLength)) {
            return 0;
        }
        offset += recordLength;
    }
    return offset == blockLength ? blockLength : 0;
}

bool SameKeyIgnoringCase(const unsigned char* key, const char* path) {
    for (;; ++key, ++path) {
        unsigned char a = *key;
        unsigned char b = static_cast<unsigned char>(*path);
        if (std::tolower(a) != std::tolower(b)) {
            return false;
        }
        if (a == '\0') {
            return true;
        }
    }
}

// ---------------------------------------------------------------------------
// Reading the file

// Memory from the seam, released with the object.
class Buffer {
  public:
    Buffer() = default;
    ~Buffer() { Sys().free(data_); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    bool Allocate(std::uint64_t size) {
        Sys().free(data_);
        size_ = 0;
        data_ = static_cast<unsigned char*>(Sys().calloc(size == 0 ? 1 : size, 1));
        if (data_ == nullptr) {
            return false;
        }
        size_ = size;
        return true;
    }
    unsigned char* data() const { return data_; }
    std::uint64_t size() const { return size_; }

  private:
    unsigned char* data_ = nullptr;
    std::uint64_t size_ = 0;
};

class InputFile {
  public:
    ~InputFile() {
        if (fd_ >= 0) {
            Sys().close(fd_);
        }
    }

    // Opens a regular file for reading. O_NONBLOCK keeps a FIFO given as the
    // path from stalling the caller before fstat can refuse it.
    bool Open(const char* path) {
        fd_ = Sys().open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
        if (fd_ < 0) {
            return false;
        }
        struct stat status;
        if (Sys().fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
            return false;
        }
        size_ = static_cast<std::uint64_t>(status.st_size);
        return true;
    }

    std::uint64_t size() const { return size_; }

    // Reads `count` bytes at `offset`; false unless all of them lie inside
    // the file and arrive.
    bool ReadAt(std::uint64_t offset, void* out, std::uint64_t count) {
        if (offset > size_ || count > size_ - offset) {
            return false;
        }
        if (Sys().lseek(fd_, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset)) {
            return false;
        }
        unsigned char* p = static_cast<unsigned char*>(out);
        while (count > 0) {
            ssize_t got = Sys().read(fd_, p, count);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            p += got;
            count -= static_cast<std::uint64_t>(got);
        }
        return true;
    }

  private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// The fields of an ELF file that lead to a section, in either class and
// either byte order.
class ElfLayout {
  public:
    bool ReadHeader(InputFile& file) {
        unsigned char header[ELF64_HEADER_SIZE];
        if (!file.ReadAt(0, header, ELF32_HEADER_SIZE) ||
            std::memcmp(header, ELF_MAGIC, sizeof ELF_MAGIC) != 0 ||
            header[EI_VERSION] != EV_CURRENT) {
            return false;
        }
        if (header[EI_CLASS] == ELFCLASS64) {
            is64_ = true;
        } else if (header[EI_CLASS] != ELFCLASS32) {
            return false;
        }
        if (header[EI_DATA] == ELFDATA2MSB) {
            big_ = true;
        } else if (header[EI_DATA] != ELFDATA2LSB) {
            return false;
        }
        if (is64_ && !file.ReadAt(ELF32_HEADER_SIZE, header + ELF32_HEADER_SIZE,
                                  ELF64_HEADER_SIZE - ELF32_HEADER_SIZE)) {
            return false;
        }
        if (is64_) {
            tableOffset_ = U64(header + 40);
            entrySize_ = U16(header + 58);
            count_ = U16(header + 60);
            namesIndex_ = U16(header + 62);
        } else {
            tableOffset_ = U32(header + 32);
            entrySize_ = U16(header + 46);
            count_ = U16(header + 48);
            namesIndex_ = U16(header + 50);
        }
        return tableOffset_ != 0 && entrySize_ >= MinimumEntrySize();
    }

    // Reads the section table. The count and the index of the names section
    // may be held in section 0 when they do not fit the file header.
    bool ReadTable(InputFile& file, Buffer& table) {
        unsigned char first[ELF64_SECTION_SIZE];
        if (!file.ReadAt(tableOffset_, first, MinimumEntrySize())) {
            return false;
        }
        std::uint64_t count = count_;
        if (count == 0) {
            count = SectionSize(first);
        }
        if (namesIndex_ == SHN_XINDEX) {
            namesIndex_ = U32(first + (is64_ ? 40 : 24));
        } else if (namesIndex_ >= SHN_LORESERVE) {
            return false;
        }
        if (count == 0 || count > MAX_TABLE_BYTES / entrySize_ || namesIndex_ >= count) {
            return false;
        }
        count_ = count;
        return table.Allocate(count * entrySize_) &&
               file.ReadAt(tableOffset_, table.data(), table.size());
    }

    std::uint64_t count() const { return count_; }
    const unsigned char* Entry(const Buffer& table, std::uint64_t index) const {
        return table.data() + index * entrySize_;
    }
    std::uint64_t namesIndex() const { return namesIndex_; }

    std::uint32_t SectionName(const unsigned char* entry) const { return U32(entry); }
    std::uint32_t SectionType(const unsigned char* entry) const { return U32(entry + 4); }
    std::uint64_t SectionOffset(const unsigned char* entry) const {
        return is64_ ? U64(entry + 24) : U32(entry + 16);
    }
    std::uint64_t SectionSize(const unsigned char* entry) const {
        return is64_ ? U64(entry + 32) : U32(entry + 20);
    }

  private:
    std::uint32_t MinimumEntrySize() const {
        return is64_ ? ELF64_SECTION_SIZE : ELF32_SECTION_SIZE;
    }
    std::uint16_t U16(const unsigned char* p) const {
        return big_ ? static_cast<std::uint16_t>((p[0] << 8) | p[1]) : Little16(p);
    }
    std::uint32_t U32(const unsigned char* p) const {
        if (!big_) {
            return Little32(p);
        }
        return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
               (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
    }
    std::uint64_t U64(const unsigned char* p) const {
        std::uint64_t high = U32(big_ ? p : p + 4);
        std::uint64_t low = U32(big_ ? p + 4 : p);
        return (high << 32) | low;
    }

    bool is64_ = false;
    bool big_ = false;
    std::uint64_t tableOffset_ = 0;
    std::uint32_t entrySize_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t namesIndex_ = 0;
};

// A section's contents lie wholly inside the file.
bool HoldsBytes(const ElfLayout& elf, const unsigned char* entry, const InputFile& file) {
    std::uint32_t type = elf.SectionType(entry);
    std::uint64_t offset = elf.SectionOffset(entry);
    std::uint64_t size = elf.SectionSize(entry);
    return type != SHT_NULL && type != SHT_NOBITS && offset <= file.size() &&
           size <= file.size() - offset;
}

// Finds the version section of the ELF file at `path` and reads the block it
// holds into `block`. False when there is none or it is not well-formed.
bool LoadBlock(const char* path, Buffer& block) {
    if (path == nullptr) {
        return false;
    }
    InputFile file;
    ElfLayout elf;
    Buffer table;
    if (!file.Open(path) || !elf.ReadHeader(file) || !elf.ReadTable(file, table)) {
        return false;
    }
    const unsigned char* namesEntry = elf.Entry(table, elf.namesIndex());
    std::uint64_t namesSize = elf.SectionSize(namesEntry);
    Buffer names;
    if (!HoldsBytes(elf, namesEntry, file) || namesSize > MAX_NAMES_BYTES ||
        !names.Allocate(namesSize) ||
        !file.ReadAt(elf.SectionOffset(namesEntry), names.data(), namesSize)) {
        return false;
    }
    for (std::uint64_t i = 0; i < elf.count(); ++i) {
        const unsigned char* entry = elf.Entry(table, i);
        std::uint64_t name = elf.SectionName(entry);
        if (name >= namesSize || namesSize - name < SECTION_NAME_SIZE ||
            std::memcmp(names.data() + name, SECTION_NAME, SECTION_NAME_SIZE) != 0) {
            continue;
        }
        // The first section of the name is the one; the linker makes one.
        if (!HoldsBytes(elf, entry, file)) {
            return false;
        }
        std::uint64_t offset = elf.SectionOffset(entry);
        std::uint64_t size = elf.SectionSize(entry);
        unsigned char header[VERSION_BLOCK_HEADER_SIZE];
        if (size < sizeof header || !file.ReadAt(offset, header, sizeof header)) {
            return false;
        }
        // The section may be longer than the block (alignment, padding).
        std::uint32_t length = Little32(header + 8);
        if (length < sizeof header || length > VERSION_BLOCK_MAX || length > size) {
            return false;
        }
        return block.Allocate(length) && file.ReadAt(offset, block.data(), length) &&
               CheckedBlockLength(block.data(), length) == length;
    }
    return false;
}

}  // namespace
}  // namespace platform

using platform::Buffer;

extern "C" DWORD GetFileVersionInfoSize(LPCSTR path, DWORD* handle) {
    if (handle != nullptr) {
        *handle = 0;
    }
    Buffer block;
    if (!platform::LoadBlock(path, block)) {
        return 0;
    }
    return static_cast<DWORD>(block.size());
}

extern "C" BOOL GetFileVersionInfo(LPCSTR path, DWORD /*handle*/, DWORD size, void* block) {
    Buffer loaded;
    if (block == nullptr || !platform::LoadBlock(path, loaded) || loaded.size() > size) {
        return FALSE;
    }
    std::memcpy(block, loaded.data(), loaded.size());
    return TRUE;
}

extern "C" BOOL VerQueryValue(const void* block, LPCSTR subBlock, void** value, UINT* length) {
    if (value != nullptr) {
        *value = nullptr;
    }
    if (length != nullptr) {
        *length = 0;
    }
    if (block == nullptr || subBlock == nullptr || value == nullptr) {
        return FALSE;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(block);
    // The caller's block came from GetFileVersionInfo, whose size it knows and
    // this call does not: the block's own length is trusted as far as the
    // header, and every record is checked against it.
    std::uint32_t blockLength = platform::CheckedBlockLength(bytes, VERSION_BLOCK_MAX);
    if (blockLength == 0) {
        return FALSE;
    }
    while (*subBlock == '\\') {
        ++subBlock;
    }
    std::uint32_t count = platform::Little32(bytes + 12);
    std::uint32_t offset = VERSION_BLOCK_HEADER_SIZE;
    for (std::uint32_t i = 0; i < count; ++i) {
        platform::RecordView record;
        std::uint32_t recordLength = 0;
        if (!platform::ReadRecord(bytes, blockLength, offset, record, recordLength)) {
            return FALSE;
        }
        if (platform::SameKeyIgnoringCase(record.key, subBlock)) {
            *value = const_cast<unsigned char*>(bytes) + record.valueOffset;
            if (length != nullptr) {
                *length = record.valueLength;
            }
            return TRUE;
        }
        offset += recordLength;
    }
    return FALSE;
}
