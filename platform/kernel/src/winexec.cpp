// WinExec: the stand-ins of the layer, and other programs started without a
// shell.
#include "platform/winexec.h"

#include <cctype>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "programs.h"

namespace platform {
namespace {

// The map is built on the first call, so a registration made while other files' static objects are
// being set up still finds it ready.
std::map<std::string, StandIn>& TheStandIns() {
    static std::map<std::string, StandIn> standIns;
    return standIns;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char matters: toupper is undefined for negative values other than
        // EOF, which a plain char above 127 may be.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The stand-in's key for a program's word: upper case, without ".EXE".
std::string StandInKey(const std::string& word) {
    std::string key = Upper(word);
    // "calc.exe" becomes "CALC"; a word that is only ".EXE" is kept, so the suffix alone never
    // yields an empty key.
    if (key.size() > 4 && key.compare(key.size() - 4, 4, ".EXE") == 0) {
        key.resize(key.size() - 4);
    }
    return key;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Where the first word ends and the rest begins: the tail a stand-in gets.
std::string TailAfterFirstWord(const std::string& line) {
    // Follows the same quoting rules as SplitCommandLine, so both agree on where the first word
    // ends. The tail is returned as typed, with its quotes and inner blanks.
    size_t at = 0;
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    bool quoted = false;
    while (at < line.size() && (quoted || !IsBlank(line[at]))) {
        if (line[at] == '"') {
            // For a doubled quote this steps over the first one and the common increment over the
            // second, so the word stays quoted.
            if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
                ++at;
            } else {
                quoted = !quoted;
            }
        }
        ++at;
    }
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    return line.substr(at);
}

UINT ResultOfErrno(int error) {
    switch (error) {
        case ENOENT:
            return WINEXEC_FILE_NOT_FOUND;
        case ENOTDIR:
            return WINEXEC_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
            return WINEXEC_ACCESS_DENIED;
        case ENOEXEC:
            return WINEXEC_BAD_FORMAT;
        default:
            return WINEXEC_NO_MEMORY;
    }
}

}  // namespace

// Quotes may open in the middle of a word: a" "b c gives the words "a b" and "c". A pair of quotes
// with nothing inside gives an empty word, and an unclosed quote runs to the end of the line.
std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at])) {
            ++at;
        }
        if (at == line.size()) {
            break;
        }
        std::string word;
        bool quoted = false;
        while (at < line.size() && (quoted || !IsBlank(line[at]))) {
            const char c = line[at++];
            if (c != '"') {
                word += c;
            } else if (quoted && at < line.size() && line[at] == '"') {
                word += '"';
                ++at;
            } else {
                quoted = !quoted;
            }
        }
        words.push_back(word);
    }
    return words;
}

// The reverse of SplitCommandLine: a "b becomes "a ""b". An empty word needs its quotes, or it
// would vanish when the line is split.
std::string QuoteCommandWord(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
        return word;
    }
    std::string quoted = "\"";
    for (char c : word) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

// A later registration under the same key replaces the earlier one; "calc.exe" and "CALC" are the
// same key.
void RegisterStandIn(const std::string& name, StandIn standIn) {
    TheStandIns()[StandInKey(name)] = standIn;
}

ScopedStandIn::ScopedStandIn(std::string name, StandIn standIn) : name_(StandInKey(name)) {
    auto& standIns = TheStandIns();
    auto found = standIns.find(name_);
    existed_ = found != standIns.end();
    previous_ = existed_ ? found->second : nullptr;
    standIns[name_] = standIn;
}

ScopedStandIn::~ScopedStandIn() {
    if (existed_) {
        TheStandIns()[name_] = previous_;
    } else {
        // Erased and not set to null: a null entry makes WinExec report that the file is not
        // found, whereas no entry lets it search for a program.
        TheStandIns().erase(name_);
    }
}

}  // namespace platform

extern "C" UINT WinExec(LPCSTR commandLine, UINT show) {
    using namespace platform;
    if (commandLine == nullptr) {
        return WINEXEC_FILE_NOT_FOUND;
    }
    const std::string line = commandLine;
    const std::vector<std::string> words = SplitCommandLine(line);
    if (words.empty() || words[0].empty()) {
        return WINEXEC_FILE_NOT_FOUND;
    }
    if (words[0].find('/') == std::string::npos) {
        auto& standIns = TheStandIns();
        auto found = standIns.find(StandInKey(words[0]));
        if (found != standIns.end()) {
            if (found->second == nullptr) {
                return WINEXEC_FILE_NOT_FOUND;
            }
            return found->second(TailAfterFirstWord(line), show);
        }
    }
    int error = 0;
    const std::string program = FindProgram(words[0], error);
    if (program.empty()) {
        return ResultOfErrno(error);
    }
    // All the words are passed on, the first as typed, beside the path that was found.
    error = StartDetached(program, words);
    return error == 0 ? WINEXEC_STARTED : ResultOfErrno(error);
}
