// The setup program's string table and the one way its texts are filled.
#pragma once

#include <initializer_list>
#include <string>

namespace setup {

enum SetupStringId : int {
    IDS_NO_LZEXPAND = 1000,
    IDS_NO_MEMORY = 1001,
    IDS_NO_SCRIPT = 1002,
    IDS_NOT_ENOUGH_SPACE = 1003,
    IDS_CANNOT_CREATE_DIR = 1004,
    IDS_CANCEL_QUESTION = 1005,
    IDS_NOT_INSTALLED = 1006,
    IDS_INSTALLED_ADDED = 1009,
    IDS_INSTALLED_NOT_ADDED = 1010,
    IDS_NO_MEMORY_TO_COPY = 1011,
    IDS_CANNOT_CREATE_FILE = 1012,
    IDS_TOO_MANY_DISKS = 1013,
    IDS_TOO_MANY_DIRS = 1014,
    IDS_TOO_MANY_ICONS = 1015,
    IDS_TOO_MANY_FILES = 1016,
    IDS_BAD_SCRIPT = 1017,
    IDS_NO_COMPRESSION = 1018,
    IDS_TOO_MANY_OPTIONS = 1019,
    IDS_SAME_DIRECTORY = 1020,
    IDS_CANNOT_CREATE_REGISTRY = 1021,
};

// The text with that number, at most 198 characters; "" for none.
const char* SetupString(int id);

// Fills `format` with `args`, one argument a conversion, all given as text:
// "%s", "%d" and "%ld" take the next one as it is. "%c" takes it too: a
// drive letter on the original platform, here a mount point, so a "%c:"
// (the letter and its colon) becomes the mount point alone. "%%" is one
// percent sign. A conversion without an argument gives nothing.
std::string FormatSetupText(const char* format, std::initializer_list<std::string> args);

}  // namespace setup
