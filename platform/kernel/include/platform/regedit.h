// The registry editor's stand-in: `regedit FILE`, started by WinExec, reads
// the REGEDIT4 script FILE and applies the file associations it makes under
// HKEY_CLASSES_ROOT to the user's desktop:
//
// - each class that an extension names and that has a command becomes the
//   MIME type application/x-CLASS (CLASS as a file name part, see
//   freedesktop::NamePart) in the package regedit-CLASS.xml under
//   $XDG_DATA_HOME/mime/packages, with its description as the comment and its
//   extensions as globs. An extension takes precedence over what the system's
//   database says of it (its globs weigh more), and the type is a subclass of
//   the types the system gives those extensions, so that their programs stay
//   on offer;
// - the database is then brought up to date by update-mime-database;
// - the class's command (the default verb of its Shell key, else "open",
//   else the first) becomes the Exec line of the hidden desktop entry
//   regedit-CLASS.desktop under $XDG_DATA_HOME/applications, "%1" (or "%L")
//   becoming the file it is run for, and its DefaultIcon the entry's icon;
// - that entry becomes the type's default application in
//   $XDG_CONFIG_HOME/mimeapps.list.
//
// Nothing of the script runs through a shell, and every value is escaped
// for the file it goes into. Other hives, named values and typed values are
// read and left alone.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/freedesktop.h"
#include "platform/types.h"

namespace platform::regedit {

// The default values of the keys under HKEY_CLASSES_ROOT, by the key's path
// below it in lower case ("uuencodedfile\\shell\\decode\\command"); the
// paths as the script spelled them; and the order in which the script first
// named each.
struct ClassesRoot {
    std::map<std::string, std::string> defaults;
    std::map<std::string, std::string> spelled;
    std::vector<std::string> order;
};

// Reads the text of a registry script. False, with the reason, when it is not
// one: no "REGEDIT4" first line, or a line that is none of the forms a script
// holds (a key in brackets, a value, a comment, an empty line), or a string
// value that does not end.
bool ReadScript(const std::string& text, ClassesRoot& root, std::string& error);

struct Association {
    std::string className;  // as spelled
    std::string description;
    std::string verb;
    std::string program;
    std::vector<freedesktop::ExecArgument> arguments;
    std::string icon;                     // the DefaultIcon's file, "" for none
    std::vector<std::string> extensions;  // with their dot
};

// The associations of the script: the classes that an extension names and
// that have a command, with their extensions in the script's order. A class
// whose command cannot be carried (no program, a relative path, "%1" inside
// a longer word) is left out and told in `skipped`.
std::vector<Association> AssociationsOf(const ClassesRoot& root, std::vector<std::string>& skipped);

// The names the association of `className` is known by.
std::string MimeTypeOf(const std::string& className);
std::string EntryIdOf(const std::string& className);

// Applies the associations to the user's desktop (as above). False, with the
// reason, when a file could not be written or the database not brought up to
// date; what was written stays.
bool Apply(const std::vector<Association>& associations, std::string& error);

// Reads the script file and applies it: what the stand-in does. False, with
// the reason, when it cannot be read, is not a script, or cannot be applied.
bool ApplyScriptFile(const std::string& path, std::string& error);

// The stand-in itself: the file is the whole tail of the command line (in
// double quotes or not). It tells on standard error what it did.
UINT RegeditStandIn(const std::string& tail, UINT show);

}  // namespace platform::regedit
