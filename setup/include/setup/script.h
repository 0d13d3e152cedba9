// The script store: what "SETUP.INF" says, parsed into fixed tables, and the
// one request function through which the rest of the setup program reads
// them (and changes the two things that change after parsing: whether an
// installation option is selected, and a file's name after expansion).
//
// The script is text in lines that end in CR LF, each at most 255
// characters, in sections: "[Application]" (AppName, DefDir, SpaceNeeded,
// DefPMGroup), "[Disks]", "[Dirs]", "[Files]", "[PM Info]" and "[Options]",
// up to "[End]". Texts are kept at the widths below. A display text that is
// longer is cut to its width; a name or path that is longer makes its line a
// bad line, since a cut name would name another file. Names and paths are
// wider than on the original disks: a file name here is a POSIX name (the
// libraries of the program have long ones), and a path may be as long as a
// full path of the file layer (OFS_MAXPATHNAME less its NUL).
#pragma once

#include <cstddef>

#include "platform/files.h"
#include "platform/types.h"

namespace setup {

// Widths in characters, without the NUL.
inline constexpr size_t APP_NAME_MAX = 39;
inline constexpr size_t PATH_TEXT_MAX = OFS_MAXPATHNAME - 1;
inline constexpr size_t FILE_NAME_MAX = 63;
inline constexpr size_t GROUP_FILE_MAX = 13;
inline constexpr size_t GROUP_NAME_MAX = 29;
inline constexpr size_t DISK_LABEL_MAX = 49;
inline constexpr size_t DESCRIPTION_MAX = 49;
inline constexpr size_t CAPTION_MAX = 29;
inline constexpr size_t OPTION_DESCRIPTION_MAX = 63;

// Table sizes: a table is full, and the parse stops, when its count reaches
// the size.
inline constexpr int MAX_DISKS = 16;
inline constexpr int MAX_DIRS = 64;
inline constexpr int MAX_FILES = 512;
inline constexpr int MAX_ITEMS = 32;
inline constexpr int MAX_OPTIONS = 9;

// The script is read up to this many bytes.
inline constexpr size_t SCRIPT_MAX_BYTES = 32767;
inline constexpr size_t LINE_MAX_CHARS = 255;

// A text buffer for the requests: every text they give fits.
inline constexpr size_t SCRIPT_TEXT_SIZE = PATH_TEXT_MAX + 1;

struct DiskEntry {
    WORD number;
    char label[DISK_LABEL_MAX + 1];
};

struct DirEntry {
    WORD number;
    char path[PATH_TEXT_MAX + 1];
};

struct FileEntry {
    DWORD size;
    WORD directory;
    WORD disk;
    WORD option;
    WORD compressed;
    WORD timeCheck;
    char description[DESCRIPTION_MAX + 1];
    char fileName[FILE_NAME_MAX + 1];
};

struct ItemEntry {
    char programFile[FILE_NAME_MAX + 1];
    char caption[CAPTION_MAX + 1];
    char iconFile[PATH_TEXT_MAX + 1];
    WORD iconIndex;
};

struct OptionEntry {
    WORD number;
    WORD selected;
    char description[OPTION_DESCRIPTION_MAX + 1];
};

struct SetupScript {
    char appName[APP_NAME_MAX + 1];
    char defDir[PATH_TEXT_MAX + 1];
    DWORD spaceNeeded;
    char groupFile[GROUP_FILE_MAX + 1];
    char groupName[GROUP_NAME_MAX + 1];
    DiskEntry disks[MAX_DISKS];
    int diskCount;
    DirEntry dirs[MAX_DIRS];
    int dirCount;
    FileEntry files[MAX_FILES];
    int fileCount;
    ItemEntry items[MAX_ITEMS];
    int itemCount;
    OptionEntry options[MAX_OPTIONS];
    int optionCount;
};

// The store, one for the whole run.
SetupScript& Script();

// The requests. Indexes count from 0 in table order; "by number" requests
// search the entries' number fields.
enum ScriptRequestCode : int {
    REQ_LOAD = 0,            // buffer in: the script's path -> LoadResult
    REQ_APP_NAME = 1,        // buffer out
    REQ_DEF_DIR = 2,         // buffer out
    REQ_SPACE_NEEDED = 3,    //
    REQ_DISK_COUNT = 4,      //
    REQ_DISK_LABEL = 5,      // index: disk entry; buffer out
    REQ_DISK_BY_NUMBER = 6,  // index: disk number -> the last such entry, -1
    REQ_DIR_COUNT = 7,       //
    REQ_DIR_PATH = 8,        // index: dir entry; buffer out
    REQ_DIR_BY_NUMBER = 9,   // index: dir number -> the last such entry, -1
    REQ_FILE_COUNT = 10,     //
    REQ_FILE_DESCRIPTION = 11,
    REQ_FILE_NAME = 12,
    REQ_SET_FILE_NAME = 13,  // buffer in: the new name, cut to its width
    REQ_FILE_SIZE = 14,
    REQ_FILE_DIR = 15,   // buffer out (optional): its directory's path
    REQ_FILE_DISK = 16,  // buffer out: its disk's label
    REQ_FILE_OPTION = 17,
    REQ_FILE_COMPRESSED = 18,
    REQ_FILE_SELECTED = 19,
    REQ_FILE_TIME_CHECK = 20,
    REQ_DIR_OF_NAME = 21,         // buffer in: a file name -> dir entry of its first file, -1
    REQ_OPTION_DESCRIPTION = 22,  // index: option number; buffer out -> 1 found, 0 not
    REQ_OPTION_COUNT = 23,
    REQ_OPTION_SELECTED = 24,      // index: option number
    REQ_SET_OPTION_SELECTED = 25,  // index: option number; buffer: the state (see below)
    REQ_GROUP_NAME = 26,
    REQ_GROUP_FILE = 27,
    REQ_ITEM_COUNT = 28,
    REQ_ITEM_PROGRAM = 29,  // buffer out -> request 21 for it
    REQ_ITEM_CAPTION = 30,
    REQ_ITEM_ICON = 31,      // buffer out -> MAKELONG(request 21 for it, icon index)
    REQ_NAME_SELECTED = 32,  // buffer in: a file name -> its option's selected flag
};

// Results of REQ_LOAD.
enum LoadResult : LONG {
    LOAD_DONE = 0,
    LOAD_NO_MEMORY = 1,
    LOAD_CANNOT_OPEN = 2,
    LOAD_BAD_SCRIPT = 3,
};

// The request function. Text buffers hold SCRIPT_TEXT_SIZE bytes. For
// REQ_SET_OPTION_SELECTED the buffer pointer itself is the new state:
// nonzero selects (SetOptionSelected says it plainly). An index outside its
// table gives -1 and an empty text.
LONG ScriptRequest(int request, WORD index, char* buffer);

// REQ_SET_OPTION_SELECTED, typed.
void SetOptionSelected(WORD number, bool selected);

// What the parser needs from the person at the screen: its messages (the
// limit and bad-line messages) and the hourglass while it runs. Without
// hooks it says nothing.
struct ParseHooks {
    void (*message)(const char* text);
    void (*beginWait)();
    void (*endWait)();
};
void SetParseHooks(const ParseHooks& hooks);

// Parses NUL-terminated script text into the store (REQ_LOAD reads the file
// and calls this). False for a bad script: a table overflows, a bad line,
// a file whose directory or disk has no entry (each told through the
// message hook), or a text that ends without "[End]".
bool ParseScript(const char* text);

}  // namespace setup
