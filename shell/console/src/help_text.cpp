// --help, --version, --list-formats, the usage line and the start-up checks.
#include "console/help_text.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "codec/file_formats.h"
#include "console/command_line.h"
#include "console/format_names.h"
#include "console/options.h"
#include "console/version_value.h"
#include "jobcore/program.h"
#include "jobcore/services.h"
#include "kavril3.h"
#include "platform/files.h"
#include "platform/syscalls.h"

namespace console {
namespace {

// Holds the option table and the help texts, prints them, and checks at start-up that the library
// is new enough and the help file is there. The printing functions write to the stream their
// caller names, so the same text can go to standard output or standard error. PrintHelp walks the
// rows that HelpRows gives out, up to the null row. The two checks show a message box on failure
// and return false; what follows from that is left to the caller.
constexpr int KAVRIL3_VERSION_REQUIRED = 300;
// MB_ICONSTOP has the same value as MB_ICONHAND, so the console's Message function gives such a
// box the weight of a problem, which a quiet run shows too.
constexpr UINT ERROR_BOX = MB_OK | MB_ICONSTOP;

constexpr char USAGE_LINE[] =
    "Usage: tressil [-e[b|m|u|x|y]] [-j] [-n] [-o NAME] [OPTION]... [FILE]...";

// In getopt_long's form: with a null flag pointer the call returns the OPTION_ value of the row.
// The row of zeros ends the table and must stay last. The help rows are a separate table, so a new
// option needs its text added there too.
const ::option LONG_OPTIONS[] = {
    {"help", no_argument, nullptr, OPTION_HELP},
    {"version", no_argument, nullptr, OPTION_VERSION},
    {"list-formats", no_argument, nullptr, OPTION_LIST_FORMATS},
    {"format", required_argument, nullptr, OPTION_FORMAT},
    {"part-size", required_argument, nullptr, OPTION_PART_SIZE},
    {"checksums", no_argument, nullptr, OPTION_CHECKSUMS},
    {"no-checksums", no_argument, nullptr, OPTION_NO_CHECKSUMS},
    {"line-ends", required_argument, nullptr, OPTION_LINE_ENDS},
    {"join", no_argument, nullptr, OPTION_JOIN},
    {"no-join", no_argument, nullptr, OPTION_NO_JOIN},
    {"name", required_argument, nullptr, OPTION_NAME},
    {"directory", required_argument, nullptr, OPTION_DIRECTORY},
    {"quiet", no_argument, nullptr, OPTION_QUIET},
    {"verbose", no_argument, nullptr, OPTION_VERBOSE},
    {nullptr, 0, nullptr, 0},
};

// A row with an empty option carries on the text of the row above. Options without a short form
// are indented by four blanks, to stand under the long names of the others. The row of null
// pointers ends the loop in PrintHelp.
const HelpRow HELP_ROWS[] = {
    {"-e, -eu, -ex, -em, -eb, -ey", "encode every FILE, whatever it holds (UU, XX,"},
    {"", "MIME base64, BinHex, yEnc; no letter: the configured one)"},
    {"-j, --join", "join the FILEs into one input before decoding"},
    {"    --no-join", "decode each FILE on its own"},
    {"-n", "ask nothing: no output name is asked for, an"},
    {"", "existing output is replaced, invalid lines are"},
    {"", "decoded in spite of their errors"},
    {"-o NAME", "write the output to NAME, seen from the current"},
    {"", "directory (the parts of a multi-part encode are"},
    {"", "numbered beside it); -o - writes it to standard"},
    {"", "output"},
    {"    --format=STYLE", "encode in the posting style STYLE"},
    {"    --list-formats", "list the posting styles and exit"},
    {"    --part-size=BYTES", "the largest part a multi-part style writes, 4500"},
    {"", "to 1048576 (a k or M behind counts 1024, 1048576)"},
    {"    --checksums", "write sum -r checksum lines, and test those of a"},
    {"", "decoded input"},
    {"    --no-checksums", "write none, and test none"},
    {"    --line-ends=lf|crlf", "the line end of the encoded text"},
    {"    --name=NAME", "the name an encode writes into its begin line"},
    {"", "and headers (for standard input, also the name"},
    {"", "its output is named after)"},
    {"    --directory=DIR", "make the outputs in DIR, not beside each input"},
    {"    --quiet", "report only what failed"},
    {"    --verbose", "report also the posting style and the part table"},
    {"-h, --help", "show this help and exit"},
    {"    --version", "show the versions of tressil and KAVRIL3"},
    {nullptr, nullptr},
};

}  // namespace

const ::option* LongOptions() {
    return LONG_OPTIONS;
}

const HelpRow* HelpRows() {
    return HELP_ROWS;
}

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "%s\n%s\n", USAGE_LINE, USAGE_HINT_TEXT);
}

void PrintHelp(std::FILE* out) {
    std::fprintf(out,
                 "%s\n"
                 "Encode files for mail and news (UU, XX, MIME base64, BinHex 4.0) and decode\n"
                 "them again. A FILE is decoded when it holds encoded text, else encoded; \"-\"\n"
                 "is standard input. Options start with \"-\" and come before the FILEs; \"--\"\n"
                 "ends them. With a display and no FILE, tressil opens its window.\n\n",
                 USAGE_LINE);
    for (const HelpRow* row = HelpRows(); row->option != nullptr; ++row) {
        // The width pads but does not cut: the first row's option has 27 characters, so its text
        // starts further right than that of the others.
        std::fprintf(out, "  %-23s %s\n", row->option, row->text);
    }
    std::fprintf(out,
                 "\nThe options hold for this run; TRESSIL.INI beside the program keeps the\n"
                 "settings. What was done is reported on standard error, one line per input\n"
                 "and output.\n\n"
                 "Exit status:\n"
                 "  0  every file was done\n"
                 "  1  a bad command line, or the program could not start\n"
                 "  2  a file could not be done, or was left (a failure, a cancel, an output\n"
                 "     not replaced)\n"
                 "  3  decoded, but sizes or checksums in the input disagree with the output\n"
                 "  4  decoded in spite of invalid lines, or without its end line\n"
                 "The worst of a set counts: 2 before 3 before 4.\n");
}

// The number holds the major version in hundreds: 300 gives "3.00" and 305 gives "3.05", where the
// two-digit field keeps the zero. The array reference fixes the buffer at 16 bytes, so sizeof
// gives its full size and not that of a pointer.
void FormatLibraryVersion(int version, char (&text)[16]) {
    std::snprintf(text, sizeof text, "%d.%02d", version / 100, version % 100);
}

void PrintVersion(std::FILE* out) {
    char version[VERSION_VALUE_SIZE] = "";
    // A failed lookup and an empty value are treated alike, so that the line never ends behind the
    // program's name.
    if (GetVersionValue("ProductVersion", version) == 0 || version[0] == '\0') {
        std::snprintf(version, sizeof version, "%s", "(no version resource)");
    }
    char library[16];
    FormatLibraryVersion(KVGETVERSION(), library);
    std::fprintf(out, "tressil %s\nKAVRIL3 %s\n", version, library);
}

void PrintFormats(std::FILE* out) {
    for (const FormatNameRow& row : FORMAT_NAMES) {
        // A style outside the encode list can only be read, and its line says so. The default
        // style is tested first, so it gets its own remark whatever this value is.
        const bool written = codec::InEncodeList(row.id);
        std::fprintf(out, "%-16s %s%s\n", row.name, codec::FormatName(row.id),
                     row.id == codec::FORMAT_SINGLE_FILE ? " (the default)"
                     : written                           ? ""
                                                         : " (decoded only)");
    }
}

void PrintUsageError(std::FILE* out, const char* text) {
    // The hint follows each error, as it follows the usage line in PrintUsage.
    std::fprintf(out, "tressil: %s\n%s\n", text, USAGE_HINT_TEXT);
}

// The caller passes the version in, on the same scale as in FormatLibraryVersion: 299 (2.99)
// fails, 300 (3.00) passes.
bool CheckHandleLibrary(HWND owner, int version) {
    if (version >= KAVRIL3_VERSION_REQUIRED) {
        return true;
    }
    ShowMessage(
        owner, ERROR_BOX,
        "Version 300 or higher of KAVRIL3.DLL is Required.\r\nPlease re-install %s or\r\n%s",
        PRODUCT_NAME, SUPPORT_LINE);
    return false;
}

bool CheckHelpFile(HWND owner) {
    // Whether the file opens for reading is all that counts here (a folder
    // of that name does not): no record of its path and time, whose DOS
    // time stamp would read the time zone at every start.
    const char* path = TheProgram().helpPath;
    // An empty path is not opened at all; its -1 takes the same way as a failed open.
    const int fd = path[0] != '\0' ? platform::Sys().open(path, O_RDONLY | O_CLOEXEC, 0) : -1;
    if (fd >= 0) {
        struct stat status {};
        // A folder can be opened for reading too, so the open alone proves too little. The answer
        // is kept in a variable so that the descriptor is closed whichever way it falls. A failed
        // fstat counts as no file.
        const bool file = platform::Sys().fstat(fd, &status) == 0 && !S_ISDIR(status.st_mode);
        platform::Sys().close(fd);
        if (file) {
            return true;
        }
    }
    // An empty path, a file that can't be opened and a folder all end here with the same message.
    ShowMessage(owner, ERROR_BOX, "File %s is missing.\r\nPlease re-install %s or\r\n%s",
                TheProgram().helpPath, PRODUCT_NAME, SUPPORT_LINE);
    return false;
}

}  // namespace console
