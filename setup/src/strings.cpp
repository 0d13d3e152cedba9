// The string table, kept as data, and the filling of its texts.
#include "setup/strings.h"

#include <cstddef>
#include <string>

namespace setup {
namespace {

// Keeps the message formats by id and fills them with ready-made strings. SetupString finds a
// format by linear search, and FormatSetupText replaces its conversions in order, so numbers must
// already be text when they are passed in.
struct SetupStringEntry {
    int id;
    const char* text;
};

constexpr SetupStringEntry STRINGS[] = {
    {IDS_NO_LZEXPAND, "Cannot find the %s File.\nPlease verify the distribution diskette."},
    {IDS_NO_MEMORY, "Insufficient memory to run Setup.\nClose some applications and try again."},
    {IDS_NO_SCRIPT, "The %s file cannot be found.\nPlease verify the distribution diskette."},
    {IDS_NOT_ENOUGH_SPACE,
     "Drive %c: contains %ldK of free disk space.\nSetup requires a minimum of %ldK.\nPlease "
     "select another drive or make enough disk space available."},
    {IDS_CANNOT_CREATE_DIR,
     "The %s directory cannot be created.\nEnter another directory or try another drive."},
    {IDS_CANCEL_QUESTION,
     "Setup has not completed installing %s.\nAre you sure you want to cancel?"},
    {IDS_NOT_INSTALLED,
     "%s has not been successfully installed.\nYou must run Setup again before using %s."},
    {IDS_INSTALLED_ADDED, "Setup has installed %s successfully\nand added it to %s."},
    {IDS_INSTALLED_NOT_ADDED, "Setup has installed %s successfully\nbut did not add it to %s!"},
    {IDS_NO_MEMORY_TO_COPY,
     "Insufficient memory to copy file.\nClose another application or cancel Setup."},
    {IDS_CANNOT_CREATE_FILE, "Cannot create destination file.\nTry again or cancel Setup."},
    {IDS_TOO_MANY_DISKS, "Too Many Disks!"},
    {IDS_TOO_MANY_DIRS, "Too Many Directories!"},
    {IDS_TOO_MANY_ICONS, "Too Many ICONs!"},
    {IDS_TOO_MANY_FILES, "Too Many Files!"},
    {IDS_BAD_SCRIPT, "SETUP.INF file is bad!\nCannot Continue!"},
    {IDS_NO_COMPRESSION, "Compression Feature Not Supported by %s!"},
    {IDS_TOO_MANY_OPTIONS, "Too Many Installation Options!"},
    {IDS_SAME_DIRECTORY, "Source and Destination Directory cannot be the Same!"},
    {IDS_CANNOT_CREATE_REGISTRY, "Can't create registry file %s!"},
};

}  // namespace

const char* SetupString(int id) {
    for (const SetupStringEntry& entry : STRINGS) {
        if (entry.id == id) {
            return entry.text;
        }
    }
    // An unknown id gives a valid pointer, not null, because FormatSetupText reads its format
    // without a check.
    return "";
}

// The conversion letter does not change how an argument is written. "Drive %c: contains %ldK" with
// "/home" and "500" gives "Drive /home contains 500K".
std::string FormatSetupText(const char* format, std::initializer_list<std::string> args) {
    std::string out;
    auto next = args.begin();
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        const char* conversion = p + 1;
        if (*conversion == '%') {
            out += '%';
            p = conversion;
            continue;
        }
        // Steps over the l, so that p later lands on the d and both letters are consumed.
        if (*conversion == 'l' && conversion[1] == 'd') {
            ++conversion;
        }
        if (*conversion != 's' && *conversion != 'd' && *conversion != 'c') {
            // A lone % at the end of the format also comes here: it is copied, and the loop then
            // meets the terminator.
            out += *p;  // not a conversion of ours: the text as it is
            continue;
        }
        // A conversion without an argument left adds nothing, and surplus arguments are ignored.
        if (next != args.end()) {
            out += *next++;
        }
        p = conversion;
        if (*conversion == 'c' && p[1] == ':') {
            ++p;  // the mount point stands for the letter and its colon
        }
    }
    return out;
}

}  // namespace setup
