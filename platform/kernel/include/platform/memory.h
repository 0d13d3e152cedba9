/* Global memory blocks: GlobalAlloc, GlobalLock, GlobalUnlock, GlobalFree.
 *
 * A block is a handle to a heap allocation with a lock count. Blocks never
 * move here, so GMEM_MOVEABLE and GMEM_FIXED behave alike; GlobalLock gives
 * the block's address and counts the lock, GlobalUnlock takes one lock back.
 * The allocation goes through the system call seam (calloc), so a test can
 * make it fail.
 *
 * This header is plain C so that C callers can use it.
 */
#ifndef TRESSIL_PLATFORM_MEMORY_H
#define TRESSIL_PLATFORM_MEMORY_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
/* A block that DDE hands to another window; every block of this layer is
 * the process's, so it changes nothing here. */
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

/* A new block of `bytes` bytes (zero-filled with GMEM_ZEROINIT; always
 * zero-filled here in fact), or NULL when the memory cannot be had. A block
 * of 0 bytes is allowed and locks to a unique address. */
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);

/* The block's address, counting one more lock; NULL for a NULL or unknown
 * handle. */
void* GlobalLock(HGLOBAL block);

/* Takes back one lock. Returns TRUE while the block stays locked, FALSE once
 * it is unlocked (or for an unknown handle). */
BOOL GlobalUnlock(HGLOBAL block);

/* Releases the block (locked or not). Returns NULL on success and the handle
 * itself when it is not a block of ours. */
HGLOBAL GlobalFree(HGLOBAL block);

/* The block's size in bytes, 0 for an unknown handle. */
DWORD GlobalSize(HGLOBAL block);

#ifdef __cplusplus
}
#endif

#endif
