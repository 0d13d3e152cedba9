// The long options of the command line and the lines of --help that tell
// them: one table, which the parser, the help and the tests read.
#pragma once

#include <getopt.h>

namespace console {

// getopt_long's codes of the long options (the single letters use their own).
enum OptionCode : int {
    OPTION_HELP = 256,
    OPTION_VERSION,
    OPTION_LIST_FORMATS,
    OPTION_FORMAT,
    OPTION_PART_SIZE,
    OPTION_CHECKSUMS,
    OPTION_NO_CHECKSUMS,
    OPTION_LINE_ENDS,
    OPTION_JOIN,
    OPTION_NO_JOIN,
    OPTION_NAME,
    OPTION_DIRECTORY,
    OPTION_QUIET,
    OPTION_VERBOSE,
};

// The long options, ended by a row of zeros, as getopt_long takes them.
const ::option* LongOptions();

// One line of the option list of --help: the option as written, and what it
// does.
struct HelpRow {
    const char* option;
    const char* text;
};

// The option list, in the order --help shows it, ended by a row of nullptrs.
const HelpRow* HelpRows();

}  // namespace console
