/* KAVRIL3: buffered file reading and writing by handle.
 *
 * Handles are the slot numbers 0 to KV_MAX_HANDLES - 1 of the library's handle
 * table; every call answers -1 for a handle outside that range or of a slot
 * that has no open file. Each handle reads and writes through one buffer,
 * allocated when the handle is first read or written: its first 64 KiB in
 * pieces of the library's buffer size (512 to 32768 bytes, 8192 unless the
 * start-up text says otherwise), one system call each; beyond them in large
 * blocks that end at aligned places in the file, and a caller's large block
 * straight to or from the caller's memory. A slot's byte count covers at most
 * 32768 bytes of its buffer at a time.
 *
 * The start-up text comes from the environment variable KAVRIL3_STARTUP when
 * the library is loaded: a decimal buffer size, optionally followed by a blank
 * and other text.
 *
 * The library takes no locks: one call at a time. This header is plain C.
 */
#ifndef TRESSIL_KAVRIL3_H
#define TRESSIL_KAVRIL3_H

#include <stdint.h>

#include "platform/files.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The exported entry points keep default visibility in a library built with
 * hidden visibility. */
#if defined(__GNUC__)
#define KAVRIL3_API __attribute__((visibility("default")))
#else
#define KAVRIL3_API
#endif

#define KV_MAX_HANDLES 64

/* Mode bits of a handle. */
#define KV_CRLF_READ 0x01  /* read a LF that follows no CR as CR LF */
#define KV_CRLF_WRITE 0x02 /* with KV_FTYPE_TEXT: write a LF that follows no CR as CR LF */
#define KV_FTYPE_TEXT 0x04 /* text type: block reads end in a NUL; enables the rest */
#define KV_CR_ENDS_LINE \
    0x08 /* with KV_FTYPE_TEXT, in KVGETS: CR ends a line, the LF behind is dropped */
#define KV_KEEP_SLOT 0x80 /* KVCLOSE closes the file but keeps the slot (OF_REOPEN opens) */

/* Values of a slot's access, status and last operation. */
#define KV_ACCESS_NONE 0
#define KV_ACCESS_READ 1
#define KV_ACCESS_WRITE 2
#define KV_STATUS_OK 0
#define KV_STATUS_EOF 1
#define KV_STATUS_ERROR 2
#define KV_LAST_NONE 0
#define KV_LAST_WRITE 4
#define KV_LAST_READ 8

/* One slot of the handle table, as KVTEST shows it. A free slot has system
 * handle -1; a slot kept by KV_KEEP_SLOT after its file was closed has -2. */
typedef struct KvSlot {
    unsigned char* position; /* next byte to take, or next free byte */
    unsigned char* buffer;
    int16_t systemHandle;
    uint16_t byteCount; /* bytes not yet taken, or waiting to be written */
    uint8_t access;
    uint8_t status;
    uint8_t mode;
    uint8_t lastOperation;
    uint8_t lastRead;
    uint8_t lastWritten;
} KvSlot;

/* Ordinals 1 to 26. */
KAVRIL3_API int16_t WEP(int16_t exitCode);
/* Initialises the library: buffer size from startupText (NULL for none), all
 * slots free. Runs at load with KAVRIL3_STARTUP; calling it again closes every
 * open handle and frees every buffer first. Returns 1. */
KAVRIL3_API int16_t LIBMAIN(const char* startupText);
KAVRIL3_API int16_t KVGETVERSION(void);
KAVRIL3_API int16_t KVIOINIT(int16_t unused1, int16_t unused2);
KAVRIL3_API int16_t KVIOEND(void);
KAVRIL3_API int16_t KVOPEN(const char* fileName, OFSTRUCT* record, uint16_t style);
KAVRIL3_API int16_t KVCLOSE(int16_t handle);
KAVRIL3_API int16_t KVISEOF(int16_t handle);
KAVRIL3_API int16_t KVISERROR(int16_t handle);
KAVRIL3_API int16_t KVGETS(int16_t handle, char* buffer, int16_t size);
KAVRIL3_API int16_t KVGETB(int16_t handle, void* buffer, int16_t count);
KAVRIL3_API int16_t KVPUTS(int16_t handle, const char* text);
KAVRIL3_API int16_t KVPUTB(int16_t handle, const void* data, int16_t count);
KAVRIL3_API int32_t KVTELL(int16_t handle);
KAVRIL3_API int32_t KVSEEK(int16_t handle, int32_t offset, int16_t origin);
KAVRIL3_API int16_t KVLOPEN(const char* fileName, uint16_t style, int16_t mode);
KAVRIL3_API int16_t KVFOPEN(const char* fileName, OFSTRUCT* record, uint16_t style, int16_t mode);
KAVRIL3_API int32_t KVGETBL(int16_t handle, void* buffer, int32_t count);
KAVRIL3_API int32_t KVPUTBL(int16_t handle, const void* data, int32_t count);
KAVRIL3_API int16_t KVSETCRLF(int16_t handle, int16_t crlfMode);
KAVRIL3_API int16_t KVGETCRLF(int16_t handle);
KAVRIL3_API int16_t KVSETFTYPE(int16_t handle, int16_t fileType);
KAVRIL3_API int16_t KVGETFTYPE(int16_t handle);
KAVRIL3_API int16_t KVFDTONORMFD(int16_t handle);
/* 32-bit, since a flush of a full buffer of 32768 bytes does not fit 16 bits. */
KAVRIL3_API int32_t KVFLUSH(int16_t handle);
KAVRIL3_API const KvSlot* KVTEST(void);

/* Entry points of our own beyond the 26: KVTELL and KVSEEK with 64-bit
 * positions and offsets, for files of 2 GiB and more (KVTELL and KVSEEK answer
 * -1 for a place beyond the 32-bit range). */
KAVRIL3_API int64_t KVTELL64(int16_t handle);
KAVRIL3_API int64_t KVSEEK64(int16_t handle, int64_t offset, int16_t origin);

#ifdef __cplusplus
}
#endif

#endif
