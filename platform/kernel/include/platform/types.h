/* Basic types shared by both halves of the platform layer and by every caller.
 *
 * The names are those of the 16-bit Windows interfaces that the program was
 * designed against; the widths are chosen for a 64-bit POSIX host. Messages
 * carry WPARAM and LPARAM wide enough for a pointer, because several messages
 * pass addresses; a receiver applies the 16- or 32-bit meaning its message has.
 *
 * This header is plain C so that C callers of the shared libraries can use it.
 */
#ifndef TRESSIL_PLATFORM_TYPES_H
#define TRESSIL_PLATFORM_TYPES_H

#include <stddef.h>
#include <stdint.h>

typedef int BOOL;
#define FALSE 0
#define TRUE 1

typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;

typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

typedef char* LPSTR;
typedef const char* LPCSTR;

/* A colour as 0x00BBGGRR. */
typedef uint32_t COLORREF;
#define RGB(r, g, b) \
    ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)((c) & 0xFF))
#define GetGValue(c) ((BYTE)(((c) >> 8) & 0xFF))
#define GetBValue(c) ((BYTE)(((c) >> 16) & 0xFF))

#define LOWORD(l) ((WORD)((uintptr_t)(l) & 0xFFFF))
#define HIWORD(l) ((WORD)(((uintptr_t)(l) >> 16) & 0xFFFF))
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)((WORD)(hi))) << 16)))

/* A system file handle; HFILE_ERROR marks a failure. */
typedef int HFILE;
#define HFILE_ERROR ((HFILE)-1)

/* Opaque handles. Each is a distinct pointer type so that the compiler keeps
 * a window apart from a menu. */
#define TRESSIL_DECLARE_HANDLE(name) \
    struct name##__;                 \
    typedef struct name##__* name
TRESSIL_DECLARE_HANDLE(HWND);
TRESSIL_DECLARE_HANDLE(HINSTANCE);
TRESSIL_DECLARE_HANDLE(HMENU);
TRESSIL_DECLARE_HANDLE(HACCEL);
TRESSIL_DECLARE_HANDLE(HCURSOR);
TRESSIL_DECLARE_HANDLE(HICON);
TRESSIL_DECLARE_HANDLE(HBRUSH);
TRESSIL_DECLARE_HANDLE(HDC);
TRESSIL_DECLARE_HANDLE(HDROP);
TRESSIL_DECLARE_HANDLE(HGLOBAL);
#undef TRESSIL_DECLARE_HANDLE

typedef struct tagRECT {
    int left;
    int top;
    int right;
    int bottom;
} RECT;

typedef struct tagPOINT {
    int x;
    int y;
} POINT;

#endif
