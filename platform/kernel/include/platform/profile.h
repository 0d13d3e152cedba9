/* Private-profile files: INI files of sections and "key=value" lines.
 *
 * Section and key names are matched without regard to letter case; blanks
 * around names and values are ignored; a line that begins with ';' is a
 * comment. A write keeps every other line of the file as it was (other keys,
 * other sections, comments, blank lines) and replaces the file safely: the new
 * text goes to a temporary file beside it, which is then renamed over the old
 * one, so a failed write leaves the old file whole.
 *
 * Every system call goes through the seam of platform/syscalls.h.
 */
#ifndef TRESSIL_PLATFORM_PROFILE_H
#define TRESSIL_PLATFORM_PROFILE_H

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the value of `key` in `section` of the file `path` into `buffer`
 * (`size` bytes with its NUL) and returns the number of characters copied,
 * without the NUL. A missing key, section or file copies `defaultText` (NULL
 * counts as ""). A value longer than the buffer is cut to size - 1 characters.
 * With a NULL key the buffer receives the names of the section's keys, with a
 * NULL section the names of all sections, each ended by a NUL and the list by
 * a second NUL; a list that does not fit is cut and the result is size - 2. */
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer, int size,
                            LPCSTR path);

/* The value of `key` read as a decimal number (leading blanks, a sign, then
 * digits); `defaultValue` when the key is missing or has no digits. */
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR path);

/* Writes "key=text" into `section` of the file `path`, creating the file and
 * the section when they are missing. An existing key keeps its place and its
 * spelling; a new key follows the last key of its section. A NULL text removes
 * the key, a NULL key removes the whole section. Returns nonzero on success and
 * 0 when the write is refused: the file cannot be read or replaced, or a name
 * or the text would break the file's line structure (a line end in any of
 * them, '=' or a leading ';' or '[' in a key, ']' in a section name). */
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR text, LPCSTR path);

/* Reads of `path` from here to the matching EndProfileReads take the file's
 * text from one read of it, made at the first of them, instead of reading
 * the file again for every key: a program that loads many keys at start opens
 * its settings file once. Calls nest; other paths are read as usual. Any
 * WritePrivateProfileString drops the text held, so that a read after a
 * write finds what was written. What another program writes while the reads
 * last is seen by the reads after EndProfileReads. */
void BeginProfileReads(LPCSTR path);
void EndProfileReads(void);

#ifdef __cplusplus
}
#endif

#endif
