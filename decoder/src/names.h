// File names taken from the input: copying them out of a line, finding a MIME
// name parameter, and making a taken name safe to create in the current
// directory.
#pragma once

#include "decode_context.h"

namespace decoder {

// The class of a character in a file name.
inline constexpr int NAME_CHAR_OTHER = 0;  // space, quotes, +,;<=>?[]|, controls, 0x80-0xFF
inline constexpr int NAME_CHAR_NAME = 1;   // letters, digits and ! # $ % & ( ) * - . ^ _ ` { } ~ @
inline constexpr int NAME_CHAR_PATH = 2;   // the path separators / : and backslash

int FileNameCharClass(char c);

// How CopyName decides where a name ends.
inline constexpr int COPY_NAME_TO_WHITE_SPACE = 0;  // at the first white space or the end
inline constexpr int COPY_NAME_CHARS = 1;           // at the first character of class 0

// Copies the name at the start of `text` into `name` (at most 63 characters)
// and returns the position after the characters copied.
const char* CopyName(const char* text, NameBuffer& name, int mode);

// Copies the rest of the line at `text` into `name` (at most 63
// characters): up to its line end, without the blanks that end it. Returns
// the number of characters copied.
int CopyRestOfLine(const char* text, NameBuffer& name);

// Finds "name=" (letter case counting; "filename=" holds it too). After the
// "=" it passes blanks and double quotes and copies the name (mode 1).
// Answers whether "name=" was found; `name` is untouched when it was not.
bool ReadNameParameter(const char* text, NameBuffer& name);

// Makes a taken name usable as a short file name in the current directory:
// only its first 63 characters count; characters of class 0 become "_", everything up to the last
// path separator is dropped, the base name is cut to 8 characters and the extension to 3.
//
// The result never holds a path separator. When nothing usable is left (an
// empty name, or one made only of dots, such as "." and ".."), the name
// becomes UNKNOWN_NAME and the answer is false; otherwise true.
bool SanitizeFileName(NameBuffer& name);

// The file a Subject line's text names, into `name`: its last word (quotes,
// brackets and parentheses around it dropped) that reads as a file name,
// letters or digits after its last "." ("Re: my photo.zip (1/3)" names
// photo.zip). `name` is left alone when no word does; answers whether one did.
bool SubjectFileName(const char* text, NameBuffer& name);

// Copies a name of any length into `name`: whole when it fits 255 bytes,
// otherwise its beginning cut on a UTF-8 character boundary and its
// extension (the text from its last ".", when that is short) kept.
void FitName(const char* text, NameBuffer& name);

// Keeps a taken name whole as a name in the current directory ("Keep Long
// File Names"): everything up to the last "/" or "\\" is dropped; controls
// (and any byte the file system refuses) become "_"; a name longer than 255
// bytes is cut on a UTF-8 character boundary, its extension kept; trailing
// dots are dropped. A name with nothing left (empty, only dots) becomes
// UNKNOWN_NAME and the answer is false.
bool KeepLongFileName(NameBuffer& name);

// The rule the Decode setting "Keep Long File Names" chooses:
// KeepLongFileName when it is on, SanitizeFileName when it is off.
bool MakeNameUsable(NameBuffer& name);

// Sets `name` to a fixed text (cut to 255 bytes).
void SetName(NameBuffer& name, const char* text);

}  // namespace decoder
