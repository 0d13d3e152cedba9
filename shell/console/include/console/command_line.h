// The program's command line: the single letters it always had (-e[b|m|u|x|y],
// -j, -n, -o NAME) and the long options of one run, read with getopt_long,
// then put into the settings and the job state of the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace console {

enum class ReportLevel { Quiet, Normal, Verbose };

struct CommandLine {
    // Asked for instead of jobs.
    bool help = false;
    bool version = false;
    bool listFormats = false;
    // What is wrong with the command line ("" when nothing); the program
    // then says it, with a hint, and does nothing else.
    std::string error;

    // -e[b|m|u|x|y]: every file is encoded; the method's setting (METHOD_...)
    // or 0 to keep the configured one.
    bool forceEncode = false;
    int16_t encodeMethod = 0;
    // -n: no questions.
    bool ask = true;
    // -o NAME: the output's name, as given ("-": standard output).
    std::optional<std::string> output;

    // The settings of this run.
    std::optional<int16_t> format;         // --format: a FileFormat row
    std::optional<int32_t> partSize;       // --part-size
    std::optional<bool> checksums;         // --checksums, --no-checksums
    std::optional<int16_t> lineEnds;       // --line-ends: EOL_LF or EOL_CRLF
    std::optional<bool> join;              // -j, --join, --no-join
    std::optional<std::string> name;       // --name
    std::optional<std::string> directory;  // --directory
    ReportLevel report = ReportLevel::Normal;

    // The file names, each as given.
    std::vector<std::string> names;
};

// Reads the arguments (without the program's name). Options come first and
// start with "-" only (a "/" starts a path); "--" ends them, and so does the
// first argument that is no option: "-" alone, a name, or a "-" followed by
// a letter that is no option of ours (that argument and the rest are file
// names). "-h" as the only argument asks for the help, as --help does.
// Unknown long options and bad values are errors.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// Puts the command line into the settings and the job state of this run
// (nothing is written to TRESSIL.INI): -o's directory, seen from the current
// directory, becomes where the outputs go, and its last part the output's
// name. Returns "" or what makes the command line unusable (a -o name that
// names a directory or does not fit, a --directory that is none, -o - with a
// posting style that writes several parts).
std::string ApplyCommandLine(const CommandLine& line);

// The text that ends every usage error.
inline constexpr char USAGE_HINT_TEXT[] = "Try 'tressil --help' for the options.";

}  // namespace console
