/* VOLTAN, the progress bar library (libvoltan.so): the window class "voltan",
 * a horizontal bar that shows a position within a range as a filled part with
 * the percentage centred across it, and the dialog editor's entry points.
 *
 * Loading the library registers the class (LIBMAIN runs at load). A bar keeps
 * its state in 12 window extra bytes: the range (WORD at 0, start 100), the
 * position (WORD at 2, start 0, never above the range), the filled colour
 * (LONG at 4: background of the filled part and text colour over the empty
 * part) and the empty colour (LONG at 8: the reverse). The start colours are
 * the system colours COLOR_ACTIVECAPTION and COLOR_WINDOW as they were when
 * the library was loaded.
 *
 * Messages (answered with 0):
 *   BAR_SETRANGE      wParam the range (0 is taken as 100); repaints now
 *   BAR_SETPOS        wParam the position, cut to the range; repaints now
 *   BAR_SETEMPTYCOLOR lParam the colour; shown at the next repaint
 *   BAR_SETFILLEDCOLOR lParam the colour; shown at the next repaint
 *   BAR_ADVANCE       wParam the step (16-bit sum), cut to the range;
 *                     repaints now
 *
 * This header is plain C, and so is the library's interface.
 */
#ifndef TRESSIL_PROGRESSBAR_VOLTAN_H
#define TRESSIL_PROGRESSBAR_VOLTAN_H

#include <stdint.h>

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The library is built with hidden visibility; these are its exports. */
#define VOLTAN_API __attribute__((visibility("default")))

#define VOLTAN_CLASS "voltan"
#define VOLTAN_VERSION_NUMBER 101

#define BAR_SETRANGE 1024
#define BAR_SETPOS 1026
#define BAR_SETEMPTYCOLOR 1028
#define BAR_SETFILLEDCOLOR 1032
#define BAR_ADVANCE 1036

/* The dialog editor's description of a custom control, as VOLTANINFO hands it
 * over in a global memory block (the block is 512 bytes; this record is at its
 * start and the rest is zero). */
#define CTLINFO_CLASS_SIZE 32
#define CTLINFO_TITLE_SIZE 64
#define CTLTYPE_DESCR_SIZE 32
#define CTLINFO_MAX_TYPES 8
#define CTLINFO_BLOCK_SIZE 512

typedef struct tagCTLTYPE {
    WORD wType;   /* index of the type, from 0 */
    WORD wWidth;  /* default width, dialog units */
    WORD wHeight; /* default height, dialog units */
    WORD wReserved;
    DWORD dwStyle; /* default window style */
    char szDescr[CTLTYPE_DESCR_SIZE];
} CTLTYPE;

typedef struct tagCTLINFO {
    WORD wVersion;  /* the library's version, 101 */
    WORD wCtlTypes; /* the number of entries of Type in use */
    char szClass[CTLINFO_CLASS_SIZE];
    char szTitle[CTLINFO_TITLE_SIZE];
    CTLTYPE Type[CTLINFO_MAX_TYPES];
} CTLINFO;

/* The dialog editor's conversions between control ids and their names. */
typedef WORD (*LPFNSTRTOID)(LPCSTR name);
typedef WORD (*LPFNIDTOSTR)(WORD id, LPSTR buffer, WORD size);

/* 1 WEP: called at unload; returns 1 and releases nothing. */
VOLTAN_API int WEP(int exitType);

/* 2 LIBMAIN: registers the class under `instance` (once; a second call returns
 * the instance already stored), reads the two start colours, and returns the
 * stored instance, NULL when the class could not be registered. The library
 * calls it when it is loaded, with its own instance handle; if it fails there,
 * the load fails: the process reports it on standard error and exits. */
VOLTAN_API HINSTANCE LIBMAIN(HINSTANCE instance);

/* 3 VOLTANVERSION: 101. */
VOLTAN_API WORD VOLTANVERSION(void);

/* 4 VOLTANWNDFN: the window procedure of the class. */
VOLTAN_API LRESULT VOLTANWNDFN(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/* 5 VOLTANINFO: a new zero-filled movable block of CTLINFO_BLOCK_SIZE bytes
 * holding the CTLINFO of the control; NULL when it cannot be allocated or
 * locked. The caller frees it with GlobalFree. */
VOLTAN_API HGLOBAL VOLTANINFO(void);

/* 6 VOLTANDLGFN: the dialog procedure of the style dialog. */
VOLTAN_API intptr_t VOLTANDLGFN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

/* 7 VOLTANSTYLE: with a style handle of NULL returns NULL at once; otherwise
 * shows the modal style dialog owned by `parent` (there is nothing to edit)
 * and returns `style` unchanged. */
VOLTAN_API HGLOBAL VOLTANSTYLE(HWND parent, HGLOBAL style, LPFNSTRTOID strToId,
                               LPFNIDTOSTR idToStr);

/* 8 VOLTANFLAGS: the control has no style flags of its own: stores an empty
 * text (when size allows) and returns 0. */
VOLTAN_API WORD VOLTANFLAGS(DWORD flags, LPSTR text, WORD size);

#ifdef __cplusplus
}
#endif

#endif
