// Reading the command line with getopt_long, and putting it into the run.
#include "console/command_line.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "codec/file_formats.h"
#include "codec/methods.h"
#include "console/format_names.h"
#include "console/options.h"
#include "jobcore/job_files.h"
#include "jobcore/jobstate.h"
#include "jobcore/settings.h"
#include "platform/runtime.h"

namespace console {
namespace {

// The short options: -e takes its method letter glued to it, -o a name.
// '+': the options end at the first argument that is none; ':': a missing
// value is told apart from an unknown option.
constexpr char SHORT_OPTIONS[] = "+:e::E::jJnNo:O:";

// Gives 0 for a letter that names no method, and TakeOption turns that 0 into an error. Either
// case works. The cast keeps a negative char from reaching std::tolower, where it would be
// undefined.
int16_t MethodOfLetter(char letter) {
    switch (std::tolower(static_cast<unsigned char>(letter))) {
        case 'b':
            return METHOD_BINHEX;
        case 'm':
            return METHOD_MIME;
        case 'u':
            return METHOD_UU;
        case 'x':
            return METHOD_XX;
        case 'y':
            return METHOD_YENC;
        default:
            return 0;
    }
}

// The long option that `text` (without its "--" and any "=value") names:
// itself or the one long name it begins, as getopt_long takes it; nullptr
// when none or several.
const ::option* FindLongOption(const std::string& text) {
    // An exact name wins at once, even when it also begins a longer one. Otherwise the whole table
    // is counted: "lin" fits only line-ends, while "li" fits line-ends and list-formats and so
    // gives nullptr.
    const ::option* found = nullptr;
    int matches = 0;
    for (const ::option* o = LongOptions(); o->name != nullptr; ++o) {
        const std::string name = o->name;
        if (name == text) {
            return o;
        }
        if (name.starts_with(text)) {
            found = o;
            ++matches;
        }
    }
    return matches == 1 ? found : nullptr;
}

// Where the options end: the index of the first argument that is no option
// (arguments up to it go to getopt_long), and where the names begin (behind a
// "--", one further). An argument is an option when it is a long one or when
// every letter of it is one of ours.
void FindOptionsEnd(const std::vector<std::string>& arguments, size_t* end, size_t* names) {
    // Steps over whole options together with their separate values, so that a value is never taken
    // for the first file name. Nothing is judged here: a bad long option is merely stepped over,
    // so it stays in the range getopt_long reads and is reported there.
    size_t i = 0;
    while (i < arguments.size()) {
        const std::string& a = arguments[i];
        // The "--" itself falls in neither range: getopt_long stops before it and the names start
        // behind it, so a name beginning with a dash can follow.
        if (a == "--") {
            *end = i;
            *names = i + 1;
            return;
        }
        // A lone "-" is a name (a standard stream), not an option, and so is an empty argument.
        if (a.size() < 2 || a[0] != '-') {
            break;
        }
        if (a[1] == '-') {
            // For "--format=single" the '=' is at index 8, so the name looked up is the 6
            // characters from index 2, "format".
            const size_t equals = a.find('=');
            const ::option* o = FindLongOption(
                a.substr(2, equals == std::string::npos ? std::string::npos : equals - 2));
            // Only an option that must have a value, written without "=", uses up the next
            // argument. An unknown or ambiguous one counts as a single argument.
            const bool valueBehind =
                o != nullptr && o->has_arg == required_argument && equals == std::string::npos;
            i += valueBehind ? 2 : 1;
            continue;
        }
        // Looks through a group of single letters: "-jn" is two options, while "-jeu" ends its
        // scan at the e, which owns what follows.
        bool ours = true;
        bool valueBehind = false;
        for (size_t j = 1; j < a.size(); ++j) {
            const char c = a[j];
            if (std::strchr("jJnN", c) != nullptr) {
                continue;
            }
            if (c == 'e' || c == 'E') {
                break;  // the rest is its method letter
            }
            if (c == 'o' || c == 'O') {
                // In "-jo" the o is the last letter, so the name is the next argument; in "-joout"
                // the name is the rest of this one.
                valueBehind = j + 1 == a.size();
                break;  // the rest, or the next argument, is the name
            }
            ours = false;
            break;
        }
        // An argument with a foreign letter before any e or o ends the options and becomes the
        // first name. getopt_long doesn't see it.
        if (!ours) {
            break;
        }
        // An "-o" that is the last argument steps one past the end. The std::min below brings the
        // index back, and getopt_long then reports the missing value.
        i += valueBehind ? 2 : 1;
    }
    *end = std::min(i, arguments.size());
    *names = *end;
}

// The letters of two names that differ (Levenshtein distance), for a hint at
// the option meant.
size_t Distance(const std::string& a, const std::string& b) {
    // Keeps one row of the distance table: after round i, row[j] is the distance between the first
    // i letters of `a` and the first j of `b`. "jion" against "join" gives 2, since a swap counts
    // as two replaced letters.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous round's row[j - 1], which the inner loop has already overwritten by
        // the time it is needed.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            // The cheapest of dropping a letter of `a`, adding one of `b`, or pairing the two,
            // which costs 1 only when they differ.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// `argument` must begin with "--". Several names beginning with the text make it ambiguous;
// failing that, the nearest name is offered, if one is near enough.
std::string UnknownLongOption(const std::string& argument) {
    // Without a '=' the count is npos - 2, still far beyond the text's length, so substr takes all
    // the rest.
    std::string text = argument.substr(2, argument.find('=') - 2);
    std::string error = "unrecognized option '--" + text + "'";
    std::vector<std::string> beginning;
    const char* nearest = nullptr;
    // Only names at a distance of 2 or less are offered. The comparison is strict, so of equally
    // near names the first in the table is kept.
    size_t best = 3;
    for (const ::option* o = LongOptions(); o->name != nullptr; ++o) {
        // Empty text begins every name, so without this test it would be reported as ambiguous
        // between all of them.
        if (std::string(o->name).starts_with(text) && !text.empty()) {
            beginning.push_back(std::string("--") + o->name);
        }
        const size_t d = Distance(text, o->name);
        if (d < best) {
            best = d;
            nearest = o->name;
        }
    }
    if (beginning.size() > 1) {
        error = "option '--" + text + "' is ambiguous; it may be";
        for (size_t i = 0; i < beginning.size(); ++i) {
            error += (i == 0 ? " " : ", ") + beginning[i];
        }
    } else if (nearest != nullptr) {
        error += "; did you mean '--" + std::string(nearest) + "'?";
    }
    return error;
}

// Leaves `size` untouched unless it answers true. "64k" is read as 64 with scale 1024, making
// 65536 bytes, and only that product is held against the limits.
bool ReadPartSize(const char* text, int32_t* size) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // No digits leave `end` at the start; a number too large for long long sets errno, which is
    // why errno is cleared first.
    if (end == text || errno != 0 || value < 0) {
        return false;
    }
    long long scale = 1;
    if (*end == 'k' || *end == 'K') {
        scale = 1024;
        ++end;
    } else if (*end == 'm' || *end == 'M') {
        scale = 1024 * 1024;
        ++end;
    }
    // Anything behind the suffix, as in "64kb", is refused. The division bounds the value before
    // it is multiplied, so the product cannot overflow; the + 1 lets slightly too large values
    // through to the exact test below.
    if (*end != '\0' || value > MAX_OUTPUT_SIZE / scale + 1) {
        return false;
    }
    const long long bytes = value * scale;
    if (bytes < MIN_OUTPUT_SIZE || bytes > MAX_OUTPUT_SIZE) {
        return false;
    }
    *size = static_cast<int32_t>(bytes);
    return true;
}

// One option getopt_long gave; sets line.error for a bad value.
void TakeOption(int code, const char* value, CommandLine& line) {
    // Each option overwrites its own field, so of two that contradict each other, such as --join
    // and --no-join, the later one counts.
    switch (code) {
        case 'e':
        case 'E':
            line.forceEncode = true;
            // A bare -e has no value: encodeMethod stays as it was, and ApplyCommandLine leaves
            // the method setting alone when it is 0.
            if (value != nullptr) {
                // Exactly one letter is allowed, so "-euj" is an error and not -eu followed by -j.
                const int16_t method =
                    std::strlen(value) == 1 ? MethodOfLetter(value[0]) : int16_t{0};
                if (method == 0) {
                    line.error = std::string(
                                     "-e takes one method letter, b, m, u, x or y (as in "
                                     "-eu), not '") +
                                 value + "'";
                    return;
                }
                line.encodeMethod = method;
            }
            return;
        case 'j':
        case 'J':
            line.join = true;
            return;
        case 'n':
        case 'N':
            line.ask = false;
            return;
        case 'o':
        case 'O':
            // Never null, since getopt_long reports a missing value itself. An empty one is taken
            // here and refused in ApplyCommandLine.
            line.output = value;
            return;
        case OPTION_HELP:
            line.help = true;
            return;
        case OPTION_VERSION:
            line.version = true;
            return;
        case OPTION_LIST_FORMATS:
            line.listFormats = true;
            return;
        case OPTION_FORMAT: {
            const int id = FormatByName(value);
            // Two refusals: a name no row has, and a row that exists but cannot be written. The
            // second message shows the row's own name, which may differ from what was typed.
            if (id < 0) {
                line.error = std::string("no posting style is named '") + value +
                             "' (tressil --list-formats lists them)";
            } else if (!codec::InEncodeList(id)) {
                line.error = std::string("the style '") + codec::FormatName(id) +
                             "' is only decoded, never written (tressil --list-formats lists "
                             "them)";
            } else {
                line.format = static_cast<int16_t>(id);
            }
            return;
        }
        case OPTION_PART_SIZE: {
            int32_t size = 0;
            if (!ReadPartSize(value, &size)) {
                line.error = std::string("--part-size takes a number of bytes from ") +
                             std::to_string(MIN_OUTPUT_SIZE) + " to " +
                             std::to_string(MAX_OUTPUT_SIZE) + " (a k or M behind it counts " +
                             "1024 or 1048576), not '" + value + "'";
            } else {
                line.partSize = size;
            }
            return;
        }
        case OPTION_CHECKSUMS:
            line.checksums = true;
            return;
        case OPTION_NO_CHECKSUMS:
            line.checksums = false;
            return;
        case OPTION_LINE_ENDS: {
            std::string ends = value;
            // Lowers a copy, so CRLF and crlf both work while the error still quotes the value as
            // typed.
            std::transform(ends.begin(), ends.end(), ends.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (ends == "lf") {
                line.lineEnds = EOL_LF;
            } else if (ends == "crlf") {
                line.lineEnds = EOL_CRLF;
            } else {
                line.error = std::string("--line-ends takes lf or crlf, not '") + value + "'";
            }
            return;
        }
        case OPTION_JOIN:
            line.join = true;
            return;
        case OPTION_NO_JOIN:
            line.join = false;
            return;
        case OPTION_NAME:
            if (value[0] == '\0') {
                line.error = "--name takes a name";
            } else {
                line.name = value;
            }
            return;
        case OPTION_DIRECTORY:
            if (value[0] == '\0') {
                line.error = "--directory takes a directory";
            } else {
                line.directory = value;
            }
            return;
        case OPTION_QUIET:
            line.report = ReportLevel::Quiet;
            return;
        case OPTION_VERBOSE:
            line.report = ReportLevel::Verbose;
            return;
        default:
            return;
    }
}

// The full form of a directory named relative to the current one.
std::string FullDirectory(const std::string& directory) {
    // Only puts the current directory in front; ".." and links are not resolved. When the current
    // directory cannot be read, the name comes back still relative.
    if (directory.starts_with("/")) {
        return directory;
    }
    char here[4096];
    if (GetCurrentDir(here, sizeof here) < 0) {
        return directory;
    }
    const std::string base = here;
    if (directory == ".") {
        return base;
    }
    // The root already ends in a slash: "/" and "tmp" give "/tmp", not "//tmp".
    return (base == "/" ? base : base + "/") + directory;
}

bool IsDirectory(const std::string& path) {
    // stat follows links, so a link to a directory counts. Any failure, a missing path or one that
    // may not be looked at, answers false.
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Whether the encode settings of this run write their output in parts (so
// never all of it to one place).
bool StyleWritesParts() {
    // Reads the settings as they stand, so it must run after ApplyCommandLine has put -e and
    // --format into them.
    const Settings& settings = TheSettings();
    if (settings.encodemethod == METHOD_MIME) {
        return false;  // a MIME message is always one Single File
    }
    return codec::EncodableFormat(settings.encodetype) != codec::FORMAT_SINGLE_FILE;
}

}  // namespace

// Fills a CommandLine and leaves the job and the settings alone. The first error ends the reading;
// fields set before it keep their values, and the caller must look at `error` first.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    // Only as the sole argument: h is not among the short options, so beside others "-h" would end
    // the options and be taken as a name.
    if (arguments.size() == 1 && arguments[0] == "-h") {
        line.help = true;
        return line;
    }
    size_t end = 0;
    size_t namesFrom = 0;
    FindOptionsEnd(arguments, &end, &namesFrom);

    // getopt_long wants writable C strings, so it gets copies. `texts` must be complete before
    // argv takes pointers into it, because growing it later could move them.
    std::vector<std::string> texts;
    texts.reserve(end + 1);
    texts.emplace_back("tressil");
    texts.insert(texts.end(), arguments.begin(), arguments.begin() + static_cast<long>(end));
    std::vector<char*> argv;
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(texts.size());

    // glibc starts afresh with optind 0; the messages are ours.
    optind = 0;
    opterr = 0;
    for (;;) {
        const int code = getopt_long(argc, argv.data(), SHORT_OPTIONS, LongOptions(), nullptr);
        if (code == -1) {
            break;
        }
        if (code == ':') {
            if (optopt == 'o' || optopt == 'O') {
                line.error = "-o takes a name (-o NAME, or -o - for standard output)";
            } else {
                // For a missing value, optind is already past the option, so the argument before
                // it is the one to name.
                line.error = std::string("option '") + argv[optind - 1] + "' takes a value";
            }
            break;
        }
        if (code == '?') {
            const char* argument = argv[optind - 1 < argc ? optind - 1 : argc - 1];
            // For a long option given a value it does not take, optopt holds that option's code;
            // for an unknown or ambiguous one it is 0. So "--help=1" is answered with "takes no
            // value", and "--hlep" goes on to UnknownLongOption.
            if (optopt != 0 && std::string(argument).starts_with("--")) {
                const std::string text = argument;
                line.error = "option '" + text.substr(0, text.find('=')) + "' takes no value";
            } else if (std::string(argument).starts_with("--")) {
                line.error = UnknownLongOption(argument);
            } else {
                line.error = std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
            }
            break;
        }
        TakeOption(code, optarg, line);
        if (!line.error.empty()) {
            break;
        }
    }
    // Taken from the caller's arguments, since the copies hold only the options. A "--" at the
    // very end leaves an empty range.
    line.names.assign(arguments.begin() + static_cast<long>(namesFrom), arguments.end());
    return line;
}

// Returns an empty text on success, otherwise the message. Changes made before an error are not
// undone, so the caller must give up the run then. Options that were not given leave the loaded
// settings as they are, which is why the settings must be loaded first.
std::string ApplyCommandLine(const CommandLine& line) {
    JobState& job = TheJob();
    Settings& settings = TheSettings();
    if (line.forceEncode) {
        job.forceEncode = true;
    }
    if (line.encodeMethod != 0) {
        settings.encodemethod = line.encodeMethod;
    }
    if (!line.ask) {
        job.askUser = false;
    }
    if (line.join.has_value()) {
        settings.decodejoin = *line.join ? 1 : 0;
    }
    if (line.format.has_value()) {
        settings.encodetype = *line.format;
    }
    if (line.partSize.has_value()) {
        settings.encodeoutputsize = *line.partSize;
    }
    if (line.checksums.has_value()) {
        // One option rules both directions: writing checksums when encoding and testing them when
        // decoding.
        settings.encodechecksum = *line.checksums ? 1 : 0;
        settings.decodetestchecksum = *line.checksums ? 1 : 0;
    }
    if (line.lineEnds.has_value()) {
        settings.encodecrlf = *line.lineEnds;
    }
    if (line.name.has_value()) {
        // One place is kept for the terminating null, so the longest name that fits has
        // GIVEN_NAME_SIZE - 1 characters.
        if (line.name->size() >= static_cast<size_t>(GIVEN_NAME_SIZE)) {
            return "the name given with --name is longer than " +
                   std::to_string(GIVEN_NAME_SIZE - 1) + " characters";
        }
        SetText(job.nameOverride, line.name->c_str());
    }
    job.outputDirectory.clear();
    if (line.directory.has_value()) {
        if (!IsDirectory(*line.directory)) {
            // Asked a second time only to tell the two causes apart in the message.
            struct stat status {};
            const bool exists = ::stat(line.directory->c_str(), &status) == 0;
            return "--directory=" + *line.directory + ": " +
                   (exists ? "not a directory" : std::string("no such directory"));
        }
        // Stored in full because a job changes the current directory, and a relative name would
        // then point somewhere else.
        job.outputDirectory = FullDirectory(*line.directory);
    }
    job.outputOverride[0] = '\0';
    if (line.output.has_value()) {
        const std::string& output = *line.output;
        if (IsStandardStreamName(output.c_str())) {
            // Several parts cannot share one stream, so this is refused before any file is opened.
            if (StyleWritesParts()) {
                return std::string("-o - writes one output to standard output, but the style '") +
                       codec::FormatName(codec::EncodableFormat(settings.encodetype)) +
                       "' writes parts; choose a single-part style (--format=single)";
            }
            SetText(job.outputOverride, STANDARD_STREAM_NAME);
            // Nothing is made beside the inputs: scratch files go to the
            // current directory or the one given.
            if (job.outputDirectory.empty()) {
                job.outputDirectory = FullDirectory(".");
            }
            return {};
        }
        // "out/a.txt" splits into the directory "out" and the file "a.txt". A name ending in a
        // slash leaves the file empty and is refused as a directory.
        const size_t slash = output.rfind('/');
        const std::string file = slash == std::string::npos ? output : output.substr(slash + 1);
        if (file.empty() || file == "." || file == ".." || IsDirectory(output)) {
            return "-o " + output + ": is a directory (--directory=DIR says where outputs go)";
        }
        if (file.size() >= static_cast<size_t>(GIVEN_NAME_SIZE)) {
            return "the output name given with -o is longer than " +
                   std::to_string(GIVEN_NAME_SIZE - 1) + " characters";
        }
        // A bare name belongs to the current directory. For "/a" the slash is at 0 and the part
        // before it would be empty, so the root is named outright.
        const std::string directory =
            slash == std::string::npos ? "." : (slash == 0 ? "/" : output.substr(0, slash));
        if (!IsDirectory(directory)) {
            return "-o " + output + ": no such directory: " + directory;
        }
        SetText(job.outputOverride, file.c_str());
        // The directory of the -o name replaces the one --directory gave, also when the name is
        // bare and stands for the current directory.
        job.outputDirectory = FullDirectory(directory);
    }
    return {};
}

}  // namespace console
