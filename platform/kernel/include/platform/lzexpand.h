/* The expansion library, LZEXPAND: files in the COMPRESS tool's format
 * (platform/szdd.h) are read expanded; a file that is not compressed reads
 * as it is.
 *
 * The library is part of the kernel half; LoadLibrary("LZEXPAND.DLL")
 * (platform/library.h) answers for it. Reading is strict: a compressed file
 * that is cut short, says another size than its data gives, or repeats bytes
 * from before its start is a read error (LZERROR_READ), and the bytes of that
 * read are not handed out.
 *
 * LZ handles are numbers of their own (LZ_HANDLE_BASE and up, never a file
 * handle); at most LZ_MAX_FILES are open at a time.
 *
 * This header is plain C so that C callers can use it.
 */
#ifndef TRESSIL_PLATFORM_LZEXPAND_H
#define TRESSIL_PLATFORM_LZEXPAND_H

#include "platform/files.h"
#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The library's error codes. */
#define LZERROR_BADINHANDLE (-1)
#define LZERROR_BADOUTHANDLE (-2)
#define LZERROR_READ (-3)
#define LZERROR_WRITE (-4)
#define LZERROR_GLOBALLOC (-5)
#define LZERROR_GLOBLOCK (-6)
#define LZERROR_BADVALUE (-7)
#define LZERROR_UNKNOWNALG (-8)

#define LZ_HANDLE_BASE 0x40000000
#define LZ_MAX_FILES 16

/* Prepares the open file `source` for reading through LZRead, from its
 * current position. Returns an LZ handle, which now owns the file (LZClose
 * closes it), or an error: LZERROR_BADINHANDLE for a handle that is not an
 * open file, LZERROR_READ when its first bytes cannot be read or the header
 * is cut short, LZERROR_UNKNOWNALG for another method than 'A',
 * LZERROR_GLOBALLOC when no memory (or no LZ handle) is left. After an error
 * the file stays the caller's to close. */
int LZInit(HFILE source);

/* The name that the file `source` has when expanded, into `buffer`, which
 * must hold strlen(source) + 1 bytes (the expanded name is never longer).
 * For a compressed file whose name ends in '_', that '_' becomes the
 * character kept in the header, or goes away when none was kept (a
 * character that would change the directory, or a name of "." or "..", is
 * not taken). Any other file keeps its name. Returns 1, or
 * LZERROR_BADINHANDLE when the file cannot be opened. */
int GetExpandedName(LPCSTR source, LPSTR buffer);

/* Opens a file as OpenFile does. For reading (OF_READ without OF_CREATE,
 * OF_DELETE, OF_EXIST or OF_PARSE), the opened file is prepared as by
 * LZInit and the LZ handle is returned; otherwise OpenFile's result. An
 * error is HFILE_ERROR from OpenFile or an LZERROR code. */
HFILE LZOpenFile(LPCSTR fileName, OFSTRUCT* record, WORD style);

/* Reads up to `count` expanded bytes. Returns the number read (fewer only at
 * the end of the data, 0 there), or an error: LZERROR_BADINHANDLE,
 * LZERROR_BADVALUE (a negative count or no buffer), LZERROR_READ (the file
 * cannot be read or is malformed; every later read fails the same way). */
int LZRead(int file, LPSTR buffer, int count);

/* Closes an LZ handle and its file, or closes a file handle. */
void LZClose(int file);

#ifdef __cplusplus
}
#endif

#endif
