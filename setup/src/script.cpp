// The script store, its parser and its request function.
#include "setup/script.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/system.h"
#include "setup/strings.h"

namespace setup {
namespace {

// Reads the setup script into one fixed-size store and answers numbered requests about it. Load
// brings the file into memory and ParseScript splits it into lines, which the current section's
// line function turns into table entries. After "[End]" the files are checked against the
// directories and disks they refer to. ScriptRequest then looks entries up by position, number or
// name and copies texts out. Parsing clears the store first, so the answers describe the latest
// parse, even one that failed halfway.
SetupScript gScript;
// With no hooks set, the parser works silently and shows no wait cursor.
ParseHooks gHooks{};

constexpr char BUILT_IN_OPTION[] = "Minimum Installation";
// Given out as the description when an option number is unknown.
constexpr char NO_DESCRIPTION[] = "No description!";
// The bad line is shown up to this many characters.
constexpr int BAD_LINE_SHOWN = 240;

// Ignoring applies before the first header and after an unknown one; End stops the parse.
enum class Section { Ignoring, Application, Disks, Dirs, Files, PmInfo, Options, End };

struct SectionName {
    const char* header;
    Section section;
};

// A header is compared with the whole trimmed line, so "[Files] x" matches none of these and
// starts an ignored section.
constexpr SectionName SECTIONS[] = {
    {"[End]", Section::End},         {"[Application]", Section::Application},
    {"[Disks]", Section::Disks},     {"[Dirs]", Section::Dirs},
    {"[Files]", Section::Files},     {"[PM Info]", Section::PmInfo},
    {"[Options]", Section::Options},
};

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter because tolower is undefined for negative char values, which accented
        // letters can have.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Only blanks and tabs go. The result is a view into the caller's text and lives no longer than
// that text does.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Decimal digits from the first character on, as a 32-bit value; 0 when the
// text does not begin with a digit.
DWORD Number(std::string_view text) {
    DWORD value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        // The value wraps at 32 bits. Callers that store it in a WORD keep the low 16 bits, so
        // 65537 becomes 1.
        value = value * 10 + static_cast<DWORD>(c - '0');
    }
    return value;
}

// A display text, cut to its field.
template <size_t N>
void PutText(char (&field)[N], std::string_view text) {
    const size_t length = text.size() < N - 1 ? text.size() : N - 1;
    // An empty view may hold a null pointer, which must not be handed to memcpy.
    if (length > 0) {
        std::memcpy(field, text.data(), length);
    }
    field[length] = '\0';
}

// A name or path: false when it does not fit, since a cut one names
// another file.
template <size_t N>
bool PutName(char (&field)[N], std::string_view text) {
    // The last byte is for the terminator: a field of 13 bytes takes 12 characters and refuses 13.
    if (text.size() > N - 1) {
        return false;
    }
    PutText(field, text);
    return true;
}

void Say(const char* text) {
    if (gHooks.message != nullptr) {
        gHooks.message(text);
    }
}

void SayBadLine(std::string_view line) {
    // The copy is needed because a view has no terminator, and the message hook takes a C string.
    const std::string shown(line.substr(0, BAD_LINE_SHOWN));
    Say(("Bad Line:\r\n" + shown).c_str());
}

// Empties the whole store, then puts the built-in option in slot 0 with number 0, already
// selected. Script options therefore start at slot 1, and the built-in one counts towards
// MAX_OPTIONS.
void Reset() {
    std::memset(&gScript, 0, sizeof gScript);
    gScript.options[0].number = 0;
    gScript.options[0].selected = 1;
    PutText(gScript.options[0].description, BUILT_IN_OPTION);
    gScript.optionCount = 1;
}

// Splits at the first '=': false when there is none.
bool SplitKey(std::string_view line, std::string_view& key, std::string_view& value) {
    // Later equals signs belong to the value: "a=b=c" gives the key "a" and the value "b=c".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    key = Trim(line.substr(0, equals));
    value = Trim(line.substr(equals + 1));
    return true;
}

// The next field up to a comma: false when there is no comma.
bool NextField(std::string_view& rest, std::string_view& field) {
    // On failure the rest is left untouched, which lets callers take it as the last field of the
    // line.
    const size_t comma = rest.find(',');
    if (comma == std::string_view::npos) {
        return false;
    }
    field = Trim(rest.substr(0, comma));
    rest = rest.substr(comma + 1);
    return true;
}

// The directory markers: "!" or "@" names the system directory, "(" or ")"
// the Windows directory, whatever follows.
std::string DirectoryValue(std::string_view value) {
    char directory[150] = "";
    if (!value.empty() && (value.front() == '!' || value.front() == '@')) {
        GetSystemDirectory(directory, sizeof directory);
        return directory;
    }
    if (!value.empty() && (value.front() == '(' || value.front() == ')')) {
        GetWindowsDirectory(directory, sizeof directory);
        return directory;
    }
    return std::string(value);
}

// Full means that the entry just stored used the last slot. ParseScript treats this as a failure,
// so a script that loads has at least one slot free in the tables that report it.
enum class LineResult { Ok, Bad, Full };

// Unknown keys are accepted without effect, so only a missing "=" or a name that does not fit
// makes the line bad.
LineResult ApplicationLine(std::string_view line) {
    std::string_view key;
    std::string_view value;
    if (!SplitKey(line, key, value)) {
        return LineResult::Bad;
    }
    if (EqualNoCase(key, "AppName")) {
        // A display text may be cut to its field, while the paths below are refused when too long.
        PutText(gScript.appName, value);
    } else if (EqualNoCase(key, "DefDir")) {
        if (!PutName(gScript.defDir, value)) {
            return LineResult::Bad;
        }
    } else if (EqualNoCase(key, "SpaceNeeded")) {
        gScript.spaceNeeded = Number(value);
    } else if (EqualNoCase(key, "DefPMGroup")) {
        const size_t comma = value.find(',');
        // The value is "file,name". Without a comma both group fields stay as they were, and the
        // line still counts as good.
        if (comma != std::string_view::npos) {
            if (!PutName(gScript.groupFile, Trim(value.substr(0, comma)))) {
                return LineResult::Bad;
            }
            PutText(gScript.groupName, Trim(value.substr(comma + 1)));
        }
    }
    return LineResult::Ok;
}

LineResult DiskLine(std::string_view line) {
    std::string_view key;
    std::string_view value;
    if (!SplitKey(line, key, value)) {
        return LineResult::Bad;
    }
    // The slot at the current count is within the table, because the parse stops as soon as the
    // count reaches the limit. The other line functions rely on the same rule.
    DiskEntry& entry = gScript.disks[gScript.diskCount];
    entry.number = static_cast<WORD>(Number(key));
    PutText(entry.label, value);
    return ++gScript.diskCount == MAX_DISKS ? LineResult::Full : LineResult::Ok;
}

LineResult DirLine(std::string_view line) {
    std::string_view key;
    std::string_view value;
    if (!SplitKey(line, key, value)) {
        return LineResult::Bad;
    }
    DirEntry& entry = gScript.dirs[gScript.dirCount];
    entry.number = static_cast<WORD>(Number(key));
    // The markers are expanded before the length check, so it is the real directory that has to
    // fit. On a bad line the count is not raised.
    if (!PutName(entry.path, DirectoryValue(value))) {
        return LineResult::Bad;
    }
    return ++gScript.dirCount == MAX_DIRS ? LineResult::Full : LineResult::Ok;
}

// Letters may come in any order and case, and unknown characters are skipped. "cso12" sets
// compressed and timeCheck; at the "o" the text after it, "12", is read as option 12, and the loop
// then passes over the digits. A later "o" replaces an earlier one, and an "o" without digits
// gives 0, the number of the built-in option.
void ReadFlags(std::string_view flags, FileEntry& entry) {
    for (size_t i = 0; i < flags.size(); ++i) {
        switch (flags[i]) {
            case 'c':
            case 'C':
                entry.compressed = 1;
                break;
            case 's':
            case 'S':
                entry.timeCheck = 1;
                break;
            case 'o':
            case 'O':
                entry.option = static_cast<WORD>(Number(flags.substr(i + 1)));
                break;
            default:
                break;
        }
    }
}

// The fields are description, name, directory number, disk number and size, with flags optional.
// The first four must each be followed by a comma. Whether the two numbers exist is checked only
// after the whole script is read.
LineResult FileLine(std::string_view line) {
    std::string_view rest = line;
    std::string_view description;
    std::string_view name;
    std::string_view directory;
    std::string_view disk;
    if (!NextField(rest, description) || !NextField(rest, name) || !NextField(rest, directory) ||
        !NextField(rest, disk)) {
        return LineResult::Bad;
    }
    std::string_view size;
    std::string_view flags;
    // In "Help,app.hlp,1,2,2048" no comma follows the size, so the rest is the size and the flags
    // stay empty. With ",c" added, the size is still 2048 and "c" becomes the flags.
    if (!NextField(rest, size)) {
        size = Trim(rest);
    } else {
        flags = Trim(rest);
    }
    FileEntry& entry = gScript.files[gScript.fileCount];
    entry = FileEntry{};
    PutText(entry.description, description);
    if (!PutName(entry.fileName, name)) {
        return LineResult::Bad;
    }
    entry.directory = static_cast<WORD>(Number(directory));
    entry.disk = static_cast<WORD>(Number(disk));
    entry.size = Number(size);
    ReadFlags(flags, entry);
    return ++gScript.fileCount == MAX_FILES ? LineResult::Full : LineResult::Ok;
}

// Only the program and the comma after it are required; the caption, icon and icon index may be
// left off from the end.
LineResult ItemLine(std::string_view line) {
    std::string_view rest = line;
    std::string_view program;
    if (!NextField(rest, program)) {
        return LineResult::Bad;
    }
    std::string_view caption;
    std::string_view icon;
    std::string_view index;
    // Each failed NextField means the rest is the last field. After "app.exe,", the rest
    // "App,app.ico,2" gives the caption "App", the icon "app.ico" and the index 2, while "App"
    // alone leaves the icon and index empty.
    if (!NextField(rest, caption)) {
        caption = Trim(rest);
    } else if (!NextField(rest, icon)) {
        icon = Trim(rest);
    } else {
        index = Trim(rest);
    }
    ItemEntry& entry = gScript.items[gScript.itemCount];
    entry = ItemEntry{};
    // An empty icon name fits too. REQ_ITEM_ICON later uses the program file in its place.
    if (!PutName(entry.programFile, program) || !PutName(entry.iconFile, icon)) {
        return LineResult::Bad;
    }
    PutText(entry.caption, caption);
    entry.iconIndex = static_cast<WORD>(Number(index));
    return ++gScript.itemCount == MAX_ITEMS ? LineResult::Full : LineResult::Ok;
}

LineResult OptionLine(std::string_view line) {
    std::string_view key;
    std::string_view value;
    if (!SplitKey(line, key, value)) {
        return LineResult::Bad;
    }
    OptionEntry& entry = gScript.options[gScript.optionCount];
    entry.number = static_cast<WORD>(Number(key));
    // Options from the script start out selected; SetOptionSelected can change that later.
    entry.selected = 1;
    PutText(entry.description, value);
    return ++gScript.optionCount == MAX_OPTIONS ? LineResult::Full : LineResult::Ok;
}

int FullMessage(Section section) {
    switch (section) {
        case Section::Disks:
            return IDS_TOO_MANY_DISKS;
        case Section::Dirs:
            return IDS_TOO_MANY_DIRS;
        case Section::Files:
            return IDS_TOO_MANY_FILES;
        case Section::PmInfo:
            return IDS_TOO_MANY_ICONS;
        // Only the options table is left here, since the remaining sections do not report Full.
        default:
            return IDS_TOO_MANY_OPTIONS;
    }
}

LineResult SectionLine(Section section, std::string_view line) {
    switch (section) {
        case Section::Application:
            return ApplicationLine(line);
        case Section::Disks:
            return DiskLine(line);
        case Section::Dirs:
            return DirLine(line);
        case Section::Files:
            return FileLine(line);
        case Section::PmInfo:
            return ItemLine(line);
        case Section::Options:
            return OptionLine(line);
        // Lines of an ignored section are accepted without being looked at.
        default:
            return LineResult::Ok;
    }
}

// Turns a disk number from the script into a position in the table, or -1. The search runs
// backwards, so when a number is given twice the later entry wins.
int DiskIndex(WORD number) {
    for (int i = gScript.diskCount - 1; i >= 0; --i) {
        if (gScript.disks[i].number == number) {
            return i;
        }
    }
    return -1;
}

// Follows the same rule as DiskIndex: the last entry with the number wins, and -1 means none.
int DirIndex(WORD number) {
    for (int i = gScript.dirCount - 1; i >= 0; --i) {
        if (gScript.dirs[i].number == number) {
            return i;
        }
    }
    return -1;
}

// Every file needs a directory and a disk that the script names; without
// them it would have no place to go or no disk to ask for.
bool FilesHaveTheirPlaces(const std::vector<std::string_view>& fileLines) {
    // Done after the parse so that "[Files]" may stand before "[Dirs]" and "[Disks]". Entry i and
    // line i belong together, because a file line either adds one entry or ends the parse.
    for (int i = 0; i < gScript.fileCount; ++i) {
        if (DirIndex(gScript.files[i].directory) < 0 || DiskIndex(gScript.files[i].disk) < 0) {
            SayBadLine(fileLines[static_cast<size_t>(i)]);
            return false;
        }
    }
    return true;
}

// Ties the wait hooks to a scope, so ParseScript ends the wait on whichever return it takes.
// Copying is barred because a copy would end the same wait twice.
class WaitCursor {
  public:
    WaitCursor() {
        if (gHooks.beginWait != nullptr) {
            gHooks.beginWait();
        }
    }
    ~WaitCursor() {
        if (gHooks.endWait != nullptr) {
            gHooks.endWait();
        }
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Returns one of the LOAD_ codes. The store is touched only once parsing begins, so a failure to
// get memory or open the file leaves the previous script in place. A null path counts as a file
// that cannot be opened.
LONG Load(const char* path) {
    // The extra byte leaves room for the terminator when the file fills the whole limit.
    HGLOBAL block = GlobalAlloc(GHND, SCRIPT_MAX_BYTES + 1);
    char* text = block == nullptr ? nullptr : static_cast<char*>(GlobalLock(block));
    if (text == nullptr) {
        // The block may exist even though locking failed, and then it still has to be freed.
        if (block != nullptr) {
            GlobalFree(block);
        }
        return LOAD_NO_MEMORY;
    }
    const HFILE file = path == nullptr ? HFILE_ERROR : _lopen(path, OF_READ);
    if (file == HFILE_ERROR) {
        GlobalUnlock(block);
        GlobalFree(block);
        return LOAD_CANNOT_OPEN;
    }
    size_t got = 0;
    bool readFailed = false;
    // One read may return less than asked, so reading goes on until the end of the file or the
    // limit. A longer file is cut there and can parse only if "[End]" comes before the cut.
    while (got < SCRIPT_MAX_BYTES) {
        const UINT n = _lread(file, text + got, static_cast<UINT>(SCRIPT_MAX_BYTES - got));
        // _lread reports failure as HFILE_ERROR in an unsigned result, so it must be tested before
        // the count is added.
        if (n == static_cast<UINT>(HFILE_ERROR)) {
            readFailed = true;
            break;
        }
        if (n == 0) {
            break;
        }
        got += n;
    }
    _lclose(file);
    text[got] = '\0';
    // A script that cannot be read whole is as bad as a damaged one.
    const bool parsed = !readFailed && ParseScript(text);
    // Released only after the parse, whose line views point into this block. The store keeps
    // copies of its own.
    GlobalUnlock(block);
    GlobalFree(block);
    return parsed ? LOAD_DONE : LOAD_BAD_SCRIPT;
}

void CopyOut(char* buffer, const char* text) {
    if (buffer != nullptr) {
        // strncpy fills the unused part with zeros, so a buffer must hold SCRIPT_TEXT_SIZE bytes
        // even for a short text. A longer text is cut, and the terminator is set by hand.
        std::strncpy(buffer, text, SCRIPT_TEXT_SIZE - 1);
        buffer[SCRIPT_TEXT_SIZE - 1] = '\0';
    }
}

// Gives an empty text along with -1, so a caller that ignores the result does not read an unset
// buffer.
LONG NotThere(char* buffer) {
    CopyOut(buffer, "");
    return -1;
}

const FileEntry* FileAt(WORD index) {
    // The index is unsigned, so checking the upper end is enough. A -1 passed as a WORD becomes
    // 65535 and is compared like any other index.
    return index < gScript.fileCount ? &gScript.files[index] : nullptr;
}

const ItemEntry* ItemAt(WORD index) {
    return index < gScript.itemCount ? &gScript.items[index] : nullptr;
}

// Here the first entry with the number wins, so a script option numbered 0 cannot hide the
// built-in one in slot 0.
const OptionEntry* OptionByNumber(WORD number) {
    for (int i = 0; i < gScript.optionCount; ++i) {
        if (gScript.options[i].number == number) {
            return &gScript.options[i];
        }
    }
    return nullptr;
}

const FileEntry* FileByName(const char* name) {
    // Tested first because a string_view must not be built from a null pointer.
    if (name == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < gScript.fileCount; ++i) {
        if (EqualNoCase(gScript.files[i].fileName, name)) {
            return &gScript.files[i];
        }
    }
    return nullptr;
}

// Gives a position in the directory table, or -1 when the file is not listed or its directory
// number is unknown.
LONG DirOfName(const char* name) {
    const FileEntry* file = FileByName(name);
    return file == nullptr ? -1 : DirIndex(file->directory);
}

LONG OptionSelected(WORD number) {
    const OptionEntry* option = OptionByNumber(number);
    // A file tied to an option that the script does not define counts as not selected.
    return option == nullptr ? 0 : option->selected;
}

}  // namespace

SetupScript& Script() {
    return gScript;
}

void SetParseHooks(const ParseHooks& hooks) {
    gHooks = hooks;
}

// Returns true only when "[End]" was reached, no line was bad, no table filled up and each file
// has its directory and disk. On false the store may hold the part read so far.
bool ParseScript(const char* text) {
    WaitCursor wait;
    Reset();
    Section section = Section::Ignoring;
    // Where each file's line lies, for a message about it after the parse.
    std::vector<std::string_view> fileLines;
    const char* next = text;
    // Whatever follows "[End]" is not read.
    while (section != Section::End) {
        if (*next == '\0') {
            return false;  // the text ends without "[End]"
        }
        const char* cr = std::strchr(next, '\r');
        // Only a CR ends a line. The last line may lack one and then runs to the end of the text.
        const char* end = cr != nullptr ? cr : next + std::strlen(next);
        const std::string_view raw(next, static_cast<size_t>(end - next));
        // The LF after the CR is skipped without being looked at; a CR at the
        // very end has nothing after it.
        next = cr == nullptr ? end : (cr[1] == '\0' ? cr + 1 : cr + 2);
        const std::string_view line = Trim(raw);
        // Measured before trimming and before the section is considered, so an overlong comment or
        // ignored line fails as well.
        if (raw.size() > LINE_MAX_CHARS) {
            SayBadLine(line);
            return false;
        }
        if (!line.empty() && line.front() == '[') {
            // Set first, so that an unknown header switches to ignoring and does not continue the
            // section before it.
            section = Section::Ignoring;
            for (const SectionName& name : SECTIONS) {
                if (EqualNoCase(line, name.header)) {
                    section = name.section;
                }
            }
            continue;
        }
        if (line.empty() || line.front() == ';') {
            continue;
        }
        // Stored before the line is parsed, and only for lines that reach FileLine, which keeps
        // these positions equal to those in the file table.
        if (section == Section::Files) {
            fileLines.push_back(line);
        }
        switch (SectionLine(section, line)) {
            case LineResult::Ok:
                break;
            case LineResult::Bad:
                SayBadLine(line);
                return false;
            case LineResult::Full:
                // The message depends on which section filled its table.
                Say(SetupString(FullMessage(section)));
                return false;
        }
    }
    return FilesHaveTheirPlaces(fileLines);
}

void SetOptionSelected(WORD number, bool selected) {
    // The buffer argument serves as a yes or no here: the request only tests it for null and does
    // not read through it, so the address 1 is never used as memory.
    ScriptRequest(REQ_SET_OPTION_SELECTED, number,
                  selected ? reinterpret_cast<char*>(uintptr_t{1}) : nullptr);
}

// Answers one request; what index and buffer mean depends on it. The index is a table position for
// some requests and a number from the script for others, and the buffer may be output, an input
// name or a mere flag. Texts go to the buffer and numbers to the result. An unknown request, or a
// position outside its table, gives -1.
LONG ScriptRequest(int request, WORD index, char* buffer) {
    switch (request) {
        case REQ_LOAD:
            // For this request the buffer is the path to read.
            return Load(buffer);
        case REQ_APP_NAME:
            CopyOut(buffer, gScript.appName);
            return 0;
        case REQ_DEF_DIR:
            CopyOut(buffer, gScript.defDir);
            return 0;
        case REQ_SPACE_NEEDED:
            return static_cast<LONG>(gScript.spaceNeeded);
        case REQ_DISK_COUNT:
            return gScript.diskCount;
        case REQ_DISK_LABEL:
            if (index >= gScript.diskCount) {
                return NotThere(buffer);
            }
            CopyOut(buffer, gScript.disks[index].label);
            return 0;
        case REQ_DISK_BY_NUMBER:
            // The result is a position that REQ_DISK_LABEL accepts as its index, or -1.
            return DiskIndex(index);
        case REQ_DIR_COUNT:
            return gScript.dirCount;
        case REQ_DIR_PATH:
            if (index >= gScript.dirCount) {
                return NotThere(buffer);
            }
            CopyOut(buffer, gScript.dirs[index].path);
            return 0;
        case REQ_DIR_BY_NUMBER:
            return DirIndex(index);
        case REQ_FILE_COUNT:
            return gScript.fileCount;
        default:
            break;
    }
    // The file requests share one index check, which relies on their codes forming an unbroken
    // range from the first to the last named here.
    if (request >= REQ_FILE_DESCRIPTION && request <= REQ_FILE_TIME_CHECK) {
        const FileEntry* file = FileAt(index);
        if (file == nullptr) {
            // When a name is being set, the buffer is the caller's input and must not be
            // overwritten with an empty text.
            return NotThere(request == REQ_SET_FILE_NAME ? nullptr : buffer);
        }
        switch (request) {
            case REQ_FILE_DESCRIPTION:
                CopyOut(buffer, file->description);
                return 0;
            case REQ_FILE_NAME:
                CopyOut(buffer, file->fileName);
                return 0;
            case REQ_SET_FILE_NAME:
                // Written through the store because the looked-up entry is const. A null buffer
                // empties the name.
                PutText(gScript.files[index].fileName, buffer == nullptr ? "" : buffer);
                return 0;
            case REQ_FILE_SIZE:
                return static_cast<LONG>(file->size);
            case REQ_FILE_DIR: {
                const int dir = DirIndex(file->directory);
                if (buffer != nullptr) {
                    CopyOut(buffer, dir < 0 ? "" : gScript.dirs[dir].path);
                }
                // This is the directory number from the script, not its position; the path for it
                // goes to the buffer, or an empty text if there is none.
                return file->directory;
            }
            case REQ_FILE_DISK: {
                const int disk = DiskIndex(file->disk);
                CopyOut(buffer, disk < 0 ? "" : gScript.disks[disk].label);
                return file->disk;
            }
            case REQ_FILE_OPTION:
                return file->option;
            case REQ_FILE_COMPRESSED:
                return file->compressed;
            case REQ_FILE_SELECTED:
                return OptionSelected(file->option);
            default:
                return file->timeCheck;
        }
    }
    switch (request) {
        case REQ_DIR_OF_NAME:
            return DirOfName(buffer);
        case REQ_OPTION_DESCRIPTION: {
            const OptionEntry* option = OptionByNumber(index);
            // An unknown number still gives a text that can be shown; the result, 0 or 1, tells
            // the two cases apart.
            CopyOut(buffer, option == nullptr ? NO_DESCRIPTION : option->description);
            return option == nullptr ? 0 : 1;
        }
        case REQ_OPTION_COUNT:
            return gScript.optionCount;
        case REQ_OPTION_SELECTED:
            return OptionSelected(index);
        case REQ_SET_OPTION_SELECTED:
            for (int i = 0; i < gScript.optionCount; ++i) {
                if (gScript.options[i].number == index) {
                    gScript.options[i].selected = buffer != nullptr ? 1 : 0;
                    // Stopping at the first match changes the same entry that OptionByNumber
                    // reads.
                    break;
                }
            }
            return 0;
        case REQ_GROUP_NAME:
            CopyOut(buffer, gScript.groupName);
            return 0;
        case REQ_GROUP_FILE:
            CopyOut(buffer, gScript.groupFile);
            return 0;
        case REQ_ITEM_COUNT:
            return gScript.itemCount;
        case REQ_ITEM_PROGRAM: {
            const ItemEntry* item = ItemAt(index);
            if (item == nullptr) {
                return NotThere(buffer);
            }
            CopyOut(buffer, item->programFile);
            // The result is the position of the program's directory, or -1 when the script does
            // not list that file. The name is in the buffer either way.
            return DirOfName(item->programFile);
        }
        case REQ_ITEM_CAPTION: {
            const ItemEntry* item = ItemAt(index);
            if (item == nullptr) {
                return NotThere(buffer);
            }
            CopyOut(buffer, item->caption);
            return 0;
        }
        case REQ_ITEM_ICON: {
            const ItemEntry* item = ItemAt(index);
            if (item == nullptr) {
                return NotThere(buffer);
            }
            const char* icon = item->iconFile[0] != '\0' ? item->iconFile : item->programFile;
            CopyOut(buffer, icon);
            // The low word is the directory position and the high word the icon index: directory 2
            // with icon 3 gives 3 * 65536 + 2 = 196610. A file that is not listed gives 65535 in
            // the low word.
            return MAKELONG(static_cast<WORD>(DirOfName(icon)), item->iconIndex);
        }
        case REQ_NAME_SELECTED: {
            // The buffer is the file name to look up here, and nothing is written to it.
            const FileEntry* file = FileByName(buffer);
            return file == nullptr ? 0 : OptionSelected(file->option);
        }
        default:
            return -1;
    }
}

}  // namespace setup
