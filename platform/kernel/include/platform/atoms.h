/* Global atoms: short texts known to the whole process by a 16-bit number,
 * as the DDE messages name applications, topics and items.
 *
 * A text atom lies between 0xC000 and 0xFFFF and counts its additions; it is
 * gone once it has been deleted as often as it was added. Texts compare
 * without regard to case and are at most 255 characters. A text "#n" with n
 * from 1 to 0xBFFF is the integer atom n, which is never counted or stored.
 *
 * This header is plain C so that C callers can use it.
 */
#ifndef TRESSIL_PLATFORM_ATOMS_H
#define TRESSIL_PLATFORM_ATOMS_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef WORD ATOM;

#define MAXINTATOM 0xC000
#define ATOM_TEXT_MAX 255

/* The atom of `text`, added (or counted once more); 0 for NULL, an empty or
 * a longer text, or when the table is full. */
ATOM GlobalAddAtom(LPCSTR text);

/* The atom of `text` if it exists, else 0; nothing is counted. */
ATOM GlobalFindAtom(LPCSTR text);

/* Takes one addition back. Returns 0 on success (and for an integer atom),
 * the atom itself when it is unknown. */
ATOM GlobalDeleteAtom(ATOM atom);

/* Copies the atom's text ("#n" for an integer atom) into `buffer`, `size`
 * bytes with the NUL, and returns its length; 0 with an empty buffer for an
 * unknown atom or a text that does not fit. */
UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size);

#ifdef __cplusplus
}
#endif

#endif
