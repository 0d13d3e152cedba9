/* The version resource: a block of version information embedded in an
 * executable and read back from its file at run time, so that a rebuilt block
 * changes what the program shows without a change of code.
 *
 * Where the block lives. The build (cmake/TressilVersion.cmake) places the
 * block in an ELF section of its own, VERSION_SECTION_NAME, of the program's
 * executable. GetFileVersionInfoSize and GetFileVersionInfo find that section
 * through the file's section headers; ELF files of both classes (32- and
 * 64-bit) and both byte orders are read. A file that is not ELF, is cut short,
 * has no such section, or whose section does not hold a well-formed block
 * gives size 0. Nothing is loaded or run: the file is only read.
 *
 * The block, format 1. All numbers are little-endian, whatever the byte order
 * of the ELF file around it. Offsets are from the start of the block.
 *
 *   offset  size  field
 *   0       4     magic "TRVB"
 *   4       4     format, 1
 *   8       4     block length: bytes of the whole block, header included; a
 *                 multiple of 4, at least 16, at most VERSION_BLOCK_MAX
 *   12      4     record count
 *   16      ...   the records, one after the other
 *
 * A record names one value by its full path and holds the value:
 *
 *   0       2     record length: bytes of the record with its padding; a
 *                 multiple of 4
 *   2       2     value length in bytes (a text value counts its NUL)
 *   4       2     value type: 0 binary, 1 text
 *   6       2     key length in bytes, with the key's NUL
 *   8       ...   the key: the path without its leading backslash, ending in
 *                 its only NUL; the fixed part's key is empty
 *   ...           zero bytes up to the next multiple of 4
 *   ...           the value; a text value ends in a NUL
 *   ...           zero bytes up to the next multiple of 4, which ends the record
 *
 * Every value thus starts at a multiple of 4 from the start of the block, so
 * a block in memory aligned as malloc aligns yields aligned values. The
 * records of a block are:
 *
 *   ""                                    the fixed part, VS_FIXEDFILEINFO
 *   "VarFileInfo\Translation"             binary: pairs of 16-bit language
 *                                         and code page, 4 bytes per pair
 *   "StringFileInfo\040904E4\ProductVersion"
 *                                         text values, one per name, under
 *                                         the language and code page of a
 *                                         translation in 8 hexadecimal digits
 *
 * This header is plain C so that C callers can use it.
 */
#ifndef TRESSIL_PLATFORM_VERSION_H
#define TRESSIL_PLATFORM_VERSION_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The ELF section that carries the block. */
#define VERSION_SECTION_NAME ".tressil.version"

/* The first four bytes of a block and the format this layer reads. */
#define VERSION_BLOCK_MAGIC "TRVB"
#define VERSION_BLOCK_FORMAT 1
#define VERSION_BLOCK_HEADER_SIZE 16
#define VERSION_RECORD_HEADER_SIZE 8
/* The largest block read: a record length is 16 bits wide, and a version
 * block is a few hundred bytes. */
#define VERSION_BLOCK_MAX 65536

/* Value types of a record. */
#define VERSION_VALUE_BINARY 0
#define VERSION_VALUE_TEXT 1

/* The fixed part: the numeric file and product versions and the kind of file.
 * A version a.b.c.d is held as MS = (a << 16) | b and LS = (c << 16) | d. */
typedef struct tagVS_FIXEDFILEINFO {
    DWORD dwSignature;    /* VS_FFI_SIGNATURE */
    DWORD dwStrucVersion; /* VS_FFI_STRUCVERSION */
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FFI_FILEFLAGSMASK 0x0000003Fu
#define VOS_DOS_WINDOWS16 0x00010001u
#define VFT_APP 0x00000001u

/* The size in bytes of the version block of the file at `path`, or 0 when it
 * has none (see above). `*handle` (when `handle` is not NULL) is set to 0; it
 * is only passed on to GetFileVersionInfo. */
DWORD GetFileVersionInfoSize(LPCSTR path, DWORD* handle);

/* Reads the version block of the file at `path` into `block`, which has room
 * for `size` bytes. Returns TRUE when the whole block was read. FALSE when the
 * file has no block or `size` is smaller than the block (the file may have
 * been rebuilt since its size was asked); `block` is then left as it was.
 * `handle` is ignored. */
BOOL GetFileVersionInfo(LPCSTR path, DWORD handle, DWORD size, void* block);

/* Looks up the value at the path `subBlock` in a block read by
 * GetFileVersionInfo. Paths are compared without regard to letter case, after
 * their leading backslashes; "\\" (or "") is the fixed part. On success
 * `*value` points at the value inside `block` and `*length` is its length: in
 * characters with the NUL for a text value, in bytes for a binary one
 * (sizeof(VS_FIXEDFILEINFO) for the fixed part, 4 per translation). Returns
 * FALSE, leaving `*value` NULL and `*length` 0, when the block is not
 * well-formed or holds no such value; the folders "\\StringFileInfo" and
 * "\\VarFileInfo" hold no value themselves. */
BOOL VerQueryValue(const void* block, LPCSTR subBlock, void** value, UINT* length);

#ifdef __cplusplus
}
#endif

#endif
