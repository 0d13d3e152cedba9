// The command-line names of the posting styles.
#include "console/format_names.h"

#include <cctype>

#include "codec/file_formats.h"

namespace console {
namespace {

// Letters (lower case) and digits only: "Alt.binaries 1" and "alt.binaries-1"
// are one name.
std::string Folded(const std::string& text) {
    std::string folded;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) {
            folded += static_cast<char>(std::tolower(u));
        }
    }
    return folded;
}

}  // namespace

int FormatByName(const std::string& text) {
    const std::string wanted = Folded(text);
    if (wanted.empty()) {
        return -1;
    }
    for (const FormatNameRow& row : FORMAT_NAMES) {
        if (Folded(row.name) == wanted || Folded(codec::FormatName(row.id)) == wanted) {
            return row.id;
        }
    }
    return -1;
}

const char* FormatCommandName(int id) {
    for (const FormatNameRow& row : FORMAT_NAMES) {
        if (row.id == id) {
            return row.name;
        }
    }
    return "";
}

}  // namespace console
