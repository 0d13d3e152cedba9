// What the layer's stand-ins of the desktop shell and of the registry editor
// write for a Linux desktop: the user's folders by the XDG base directory
// rules, values of desktop entries escaped as the Desktop Entry standard
// requires (Exec lines quoted by its rules), XML text, file names made from
// any text, and files replaced whole.
//
// Every value that these functions give stands for the text it was made
// from and nothing else: a newline, '=', ';', '%', a quote or a shell
// character in a name or a path can neither add a key, nor an argument to an
// Exec line, nor a field code.
#pragma once

#include <string>
#include <vector>

namespace platform::freedesktop {

// $XDG_DATA_HOME, or ~/.local/share; $XDG_CONFIG_HOME, or ~/.config. A value
// that is not an absolute path is ignored, as the rules say. Empty when there
// is no home either.
std::string DataHome();
std::string ConfigHome();
// $XDG_DATA_DIRS, or /usr/local/share and /usr/share.
std::vector<std::string> DataDirs();

// Whether the text is valid UTF-8.
bool IsUtf8(const std::string& text);

// A text for showing (Name, Comment) as a value of type localestring: bytes
// that are not UTF-8 become U+FFFD, control characters other than tab,
// newline and carriage return become blanks, and then the text is escaped
// (\\, \n, \t, \r, and \s for a blank at either end).
std::string DisplayValue(const std::string& text);

// A path as a value of type iconstring, escaped as above. False when the path
// is not UTF-8 or holds a control character other than tab, newline or
// carriage return, which no value can carry.
bool PathValue(const std::string& path, std::string& value);

// One argument of an Exec line: a text, or the field code of the file that
// the line is run for.
struct ExecArgument {
    std::string text;
    bool file = false;
};

// The Exec value that runs `program` with `arguments`: each word that holds
// a reserved character (or is empty) in double quotes with '"', '`', '$' and
// '\' escaped, every '%' doubled, the file argument as %f, and then the
// line escaped as a string value. False when a word cannot be carried (not
// UTF-8, a control character other than tab, newline or carriage return) or
// when the program is neither an absolute path nor a bare name. A program
// whose path holds a '%' is started through "nice -n 0 --", since a
// launcher may look for the program before it reads "%%" as '%'.
bool ExecValue(const std::string& program, const std::vector<ExecArgument>& arguments,
               std::string& value);

// XML character data or attribute text: not UTF-8 becomes U+FFFD, control
// characters that XML 1.0 cannot hold become blanks, and & < > " ' are
// written as references.
std::string XmlText(const std::string& text);

// A part of a file name that stands for `text` alone and holds only
// [a-z0-9_-]: lower-case letters and digits as they are (upper-case ones
// lowered), a blank as '-', every other byte as '_' and two hex digits.
std::string NamePart(const std::string& text);

// Makes every missing directory of `path` (mode 0700, as the rules ask for
// the user's folders). False when one cannot be made.
bool MakeDirectories(const std::string& path);

// Replaces the file by `contents` (mode 0644), making its directory when
// missing: the new contents go beside it and take its name only when whole,
// so a failure leaves the old file as it was.
bool ReplaceFile(const std::string& path, const std::string& contents);

}  // namespace platform::freedesktop
