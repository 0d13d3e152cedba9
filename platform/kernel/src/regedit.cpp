// The registry editor's stand-in: REGEDIT4 scripts read, and their file
// associations applied to the user's MIME database, desktop entries and
// default applications.
#include "platform/regedit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>

#include "platform/winexec.h"
#include "programs.h"

namespace platform::regedit {
namespace {

using freedesktop::DisplayValue;
using freedesktop::ExecArgument;
using freedesktop::NamePart;
using freedesktop::XmlText;

// The match is exact in case, though blanks around the word are trimmed first. The hive name below
// is compared in lower case on both sides instead.
constexpr char HEADER[] = "REGEDIT4";
constexpr char CLASSES_ROOT[] = "HKEY_CLASSES_ROOT";
// Globs of a type weigh 50 unless they say otherwise; those of a
// registration weigh more, as the registry's word on an extension is final.
constexpr int GLOB_WEIGHT = 60;
// A script is a small text; a larger file is no script of ours.
constexpr long MAX_SCRIPT_BYTES = 1 << 20;

// Keys of a ClassesRoot are held in this form, so anything looked up there has to pass through
// here first. The cast matters because tolower is undefined for a negative char. The length in
// bytes never changes, and VerbOf counts on that.
std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Splits at line feeds and drops one carriage return before each. The result is never empty: ""
// gives one empty line, and "a\n" gives "a" and then "", so a caller that writes the lines back
// must deal with that last empty one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A string value from the opening quote at `at`: \\ is one backslash, \" a
// quote, any other backslash itself. Sets `end` behind the closing quote;
// false when there is none.
bool ReadString(const std::string& line, size_t at, std::string& value, size_t& end) {
    value.clear();
    for (size_t i = at + 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            end = i + 1;
            return true;
        }
        // Both characters are used up here, so an escaped quote cannot end the string: a\"b reads
        // as a"b. A backslash before another character falls through and is kept, so C:\dir stays
        // as it is.
        if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == '"')) {
            value += line[++i];
            continue;
        }
        value += c;
    }
    return false;
}

// The value after '=' of a value line: a string (true, `isString`), a
// deletion or a typed value (true, not a string), or nothing readable.
bool ReadValue(const std::string& rest, std::string& value, bool& isString) {
    // True only says that the value is well formed. Callers must look at `isString` before using
    // `value`, since a deletion or a typed value does not fill it.
    const std::string text = Trimmed(rest);
    isString = false;
    if (text.empty()) {
        return false;
    }
    if (text[0] == '"') {
        size_t end = 0;
        // Only blanks may follow the closing quote: "a" b is refused as a whole, not cut down to
        // a.
        if (!ReadString(text, 0, value, end) || !Trimmed(text.substr(end)).empty()) {
            return false;
        }
        isString = true;
        return true;
    }
    if (text == "-") {
        return true;
    }
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    const std::string type = Lower(text.substr(0, colon));
    // Only the word before the colon is checked, not the data behind it. The prefix test lets
    // numbered kinds through, so hex(2):41,00 counts as a typed value.
    return type == "dword" || type == "hex" || type.rfind("hex(", 0) == 0;
}

// Keeps the three members in step: each key is once in `order` and has an entry in both maps,
// which is why later code may use at() on them. When a key comes again, its first spelling and
// place stay but the newer value wins.
void Remember(ClassesRoot& root, const std::string& path, const std::string& value) {
    const std::string key = Lower(path);
    if (root.spelled.count(key) == 0) {
        root.order.push_back(key);
        root.spelled[key] = path;
    }
    root.defaults[key] = value;
}

// `key` must already be in lower case. The pointer leads into the map of `root`, so it serves only
// as long as that entry lives; null means the key had no string default, which differs from an
// empty one.
const std::string* Find(const ClassesRoot& root, const std::string& key) {
    auto found = root.defaults.find(key);
    return found == root.defaults.end() ? nullptr : &found->second;
}

// "%1" and "%L" stand for the file the command is run for.
bool IsFileWord(const std::string& word) {
    const std::string lower = Lower(word);
    return lower == "%1" || lower == "%l";
}

// Asked only after IsFileWord has said no, so a hit means the code is part of a longer word, such
// as --file=%1. The search is plain text: %list counts too, because it holds %l.
bool HoldsFileCode(const std::string& word) {
    const std::string lower = Lower(word);
    return lower.find("%1") != std::string::npos || lower.find("%l") != std::string::npos;
}

// The verb whose command the class runs: its Shell key's default, else
// "open", else the first verb with a command.
std::string VerbOf(const ClassesRoot& root, const std::string& cls) {
    // `cls` must be in lower case, while the verb comes back as the script spells it, for display.
    // A verb named by the Shell key is returned without a look for its command; AssociationsOf
    // makes that check and leaves the class out if there is none.
    const std::string* chosen = Find(root, cls + "\\shell");
    if (chosen != nullptr && !Trimmed(*chosen).empty()) {
        return Trimmed(*chosen);
    }
    if (Find(root, cls + "\\shell\\open\\command") != nullptr) {
        return "open";
    }
    const std::string prefix = cls + "\\shell\\";
    for (const std::string& key : root.order) {
        // The 8 is the length of "\command". For the class foo, the key foo\shell\edit\command has
        // 22 characters and the prefix 10, so the verb is the 22 - 10 - 8 = 4 characters from
        // position 10: edit.
        if (key.rfind(prefix, 0) == 0 && key.size() > prefix.size() + 8 &&
            key.compare(key.size() - 8, 8, "\\command") == 0) {
            const std::string verb = key.substr(prefix.size(), key.size() - prefix.size() - 8);
            // A backslash left in the middle means the command key lies deeper than directly under
            // a verb, so it names no verb of this class.
            if (verb.find('\\') == std::string::npos) {
                // The key and its spelling are equally long, so the verb sits at the same distance
                // from the end in both. Taking it from the spelling keeps its capitals.
                const std::string& spelled = root.spelled.at(key);
                return spelled.substr(spelled.size() - 8 - verb.size(), verb.size());
            }
        }
    }
    return "";
}

// The file of a DefaultIcon value "path,index" (the index is not used).
std::string IconFileOf(const std::string& value) {
    std::string path = Trimmed(value);
    // Only a number behind the last comma is an index. From "/a/b,c.png,-3" the ",-3" is dropped,
    // while "/a/b,c.png" stays whole, since "c.png" is no number.
    const size_t comma = path.rfind(',');
    if (comma != std::string::npos) {
        const std::string index = Trimmed(path.substr(comma + 1));
        const bool number =
            !index.empty() && std::all_of(index.begin() + (index[0] == '-' ? 1 : 0), index.end(),
                                          [](char c) { return c >= '0' && c <= '9'; });
        // A lone "-" passes the digit test, as no characters are left to fail it, so it has to be
        // ruled out here.
        if (number && index != "-") {
            path = Trimmed(path.substr(0, comma));
        }
    }
    // A path that splits into several words, as one with blanks may, is kept whole rather than cut
    // to its first word.
    const std::vector<std::string> words = SplitCommandLine(path);
    return words.size() == 1 ? words[0] : path;
}

// The extension goes behind a "*" in a glob, so characters with a meaning of their own there are
// refused, as are slashes and control characters. The loop starts behind the leading dot, so a
// second dot is refused too: .txt passes, .tar.gz does not.
bool UsableExtension(const std::string& extension) {
    if (extension.size() < 2 || extension[0] != '.' || !freedesktop::IsUtf8(extension)) {
        return false;
    }
    for (char c : extension.substr(1)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == '*' || c == '?' ||
            c == '[' || c == ']' || c == '.') {
            return false;
        }
    }
    return true;
}

// The types that the system's database gives `*EXT`.
std::vector<std::string> SystemTypesOf(const std::string& extension, const std::string& ours) {
    // `ours` is left out of the result because an earlier run may have put that very type into the
    // user's database, and it would otherwise be named as its own parent. A data directory without
    // a globs2 file is passed over.
    const std::string glob = "*" + Lower(extension);
    std::vector<std::string> types;
    for (const std::string& dir : freedesktop::DataDirs()) {
        std::FILE* file = std::fopen((dir + "/mime/globs2").c_str(), "r");
        if (file == nullptr) {
            continue;
        }
        char line[1024];
        while (std::fgets(line, sizeof line, file) != nullptr) {
            std::string text = line;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                text.pop_back();
            }
            if (text.empty() || text[0] == '#') {
                continue;
            }
            const size_t first = text.find(':');
            // Without the test, first + 1 would wrap round to 0 when there is no colon. For
            // 50:text/plain:*.txt the colons are at 2 and 13, which gives the type text/plain and
            // the pattern *.txt.
            const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
            if (second == std::string::npos) {
                continue;
            }
            const std::string type = text.substr(first + 1, second - first - 1);
            std::string pattern = text.substr(second + 1);
            // A further field of flags may follow the pattern; it is cut off so that the
            // comparison sees the glob alone.
            const size_t flags = pattern.find(':');
            if (flags != std::string::npos) {
                pattern.resize(flags);
            }
            if (Lower(pattern) == glob && type != ours &&
                std::find(types.begin(), types.end(), type) == types.end()) {
                types.push_back(type);
            }
        }
        std::fclose(file);
    }
    return types;
}

std::string PackageText(const Association& association) {
    const std::string type = MimeTypeOf(association.className);
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    text += "  <mime-type type=\"" + XmlText(type) + "\">\n";
    text += "    <comment>" + XmlText(association.description) + "</comment>\n";
    // Naming the system's types as parents lets programs that handle those types go on accepting
    // the files once the new type takes over the extension. The set keeps a parent shared by
    // several extensions from being written twice.
    std::set<std::string> parents;
    for (const std::string& extension : association.extensions) {
        for (const std::string& parent : SystemTypesOf(extension, type)) {
            if (parents.insert(parent).second) {
                text += "    <sub-class-of type=\"" + XmlText(parent) + "\"/>\n";
            }
        }
    }
    for (const std::string& extension : association.extensions) {
        text += "    <glob pattern=\"" + XmlText("*" + extension) + "\" weight=\"" +
                std::to_string(GLOB_WEIGHT) + "\"/>\n";
    }
    text += "  </mime-type>\n</mime-info>\n";
    return text;
}

bool EntryText(const Association& association, std::string& text, std::string& error) {
    std::string exec;
    // A command that cannot be expressed fails the whole entry, since an entry without it would
    // start nothing. An icon that cannot be expressed is merely left out further down.
    if (!freedesktop::ExecValue(association.program, association.arguments, exec)) {
        error = "the command of " + association.className + " cannot be written as an Exec line";
        return false;
    }
    const size_t slash = association.program.rfind('/');
    const std::string name =
        slash == std::string::npos ? association.program : association.program.substr(slash + 1);
    text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + DisplayValue(name) + "\n";
    text += "Comment=" + DisplayValue(association.verb + " " + association.description) + "\n";
    text += "Exec=" + exec + "\n";
    std::string icon;
    if (!association.icon.empty() && freedesktop::PathValue(association.icon, icon)) {
        text += "Icon=" + icon + "\n";
    }
    text += "MimeType=" + MimeTypeOf(association.className) + ";\n";
    // The entry stays out of the menus but can still be used to open files of its type.
    text += "NoDisplay=true\n";
    return true;
}

// A list value of mimeapps.list without `id`, and with it first when `add`.
std::string ListWith(const std::string& list, const std::string& id, bool add) {
    // For the list "a;b;" and the id b, the result is "b;a;" with `add` and "a;" without. An empty
    // result can come only without `add`, and tells the caller that the line has nothing left to
    // say.
    std::string out = add ? id + ";" : "";
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ';')) {
        if (!item.empty() && Trimmed(item) != id) {
            out += item + ";";
        }
    }
    return out;
}

// mimeapps.list with `type` defaulting to `id`: its default, first among the
// added associations, and no more among the removed ones. The rest of the
// file stays as it was.
std::string MimeAppsWith(const std::string& old, const std::string& type, const std::string& id) {
    struct Group {
        std::string header;
        std::vector<std::string> lines;
    };
    // The first group has no header and takes whatever stands before the first bracketed line, so
    // that leading comments are written back in place.
    std::vector<Group> groups(1);
    for (const std::string& line : Lines(old)) {
        const std::string trimmed = Trimmed(line);
        if (!trimmed.empty() && trimmed.front() == '[' && trimmed.back() == ']') {
            groups.push_back(Group{trimmed, {}});
        } else {
            groups.back().lines.push_back(line);
        }
    }
    // Text that ends in a line feed gives a last empty line, which would be written back as one
    // more blank line each time the file is updated. Dropping it also lets new entries follow the
    // last one directly.
    while (!groups.back().lines.empty() && Trimmed(groups.back().lines.back()).empty()) {
        groups.back().lines.pop_back();
    }
    // Leaves at most one line for `type` in the group. With `alone` the old list is discarded, so
    // the default names just this program; otherwise the other programs keep their order. A
    // missing group is made only when there is something to add.
    const auto change = [&](const std::string& header, bool add, bool alone) {
        Group* group = nullptr;
        for (Group& candidate : groups) {
            if (candidate.header == header) {
                group = &candidate;
            }
        }
        if (group == nullptr) {
            if (!add) {
                return;
            }
            groups.push_back(Group{header, {}});
            // The pointer is taken after push_back, which may move the groups elsewhere in memory.
            group = &groups.back();
        }
        bool done = false;
        for (auto it = group->lines.begin(); it != group->lines.end();) {
            const size_t equals = it->find('=');
            if (equals == std::string::npos || Trimmed(it->substr(0, equals)) != type) {
                ++it;
                continue;
            }
            const std::string list = alone ? "" : it->substr(equals + 1);
            const std::string value = ListWith(list, id, add);
            if (done || value.empty()) {
                it = group->lines.erase(it);
                continue;
            }
            *it = type + "=" + value;
            done = true;
            ++it;
        }
        if (!done && add) {
            group->lines.push_back(type + "=" + id + ";");
        }
    };
    // All three are needed: a leftover entry among the removed associations would contradict the
    // one just added.
    change("[Default Applications]", true, true);
    change("[Added Associations]", true, false);
    change("[Removed Associations]", false, false);
    std::string text;
    for (const Group& group : groups) {
        if (!group.header.empty()) {
            if (!text.empty() && text.back() != '\n') {
                text += '\n';
            }
            text += group.header + "\n";
        }
        for (const std::string& line : group.lines) {
            text += line + "\n";
        }
    }
    return text;
}

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    text.clear();
    char buffer[8192];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
        // Checked after every block, so a huge file is given up soon after the limit instead of
        // being read to its end.
        if (text.size() > static_cast<size_t>(MAX_SCRIPT_BYTES)) {
            std::fclose(file);
            error = path + " is too large for a registry script";
            return false;
        }
    }
    // fread returns 0 both at the end and on an error, so only ferror tells a complete text from a
    // broken one. It has to be asked before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

bool UpdateDatabase(const std::string& mimeDirectory, std::string& error) {
    int missing = 0;
    const std::string program = FindProgram("update-mime-database", missing);
    if (program.empty()) {
        error = "update-mime-database is not installed (Debian: shared-mime-info)";
        return false;
    }
    // The first word is the program's own name, as RunAndWait expects. Its -1 for a program that
    // could not be run is caught by the same test as a bad exit status.
    if (RunAndWait(program, {"update-mime-database", mimeDirectory}) != 0) {
        error = "update-mime-database failed on " + mimeDirectory;
        return false;
    }
    return true;
}

// The cache of the entries' types helps file managers list the program; it
// is not needed for the defaults, so a desktop without the tool does without.
void UpdateEntryCache(const std::string& applications) {
    int missing = 0;
    const std::string program = FindProgram("update-desktop-database", missing);
    if (!program.empty()) {
        RunAndWait(program, {"update-desktop-database", "-q", applications});
    }
}

}  // namespace

// Collects the string defaults of keys under the classes hive and checks the form of everything
// else without keeping it. `root` starts afresh, and after an error it may hold the part read so
// far, so it is of use only when the result is true.
bool ReadScript(const std::string& text, ClassesRoot& root, std::string& error) {
    root = ClassesRoot{};
    std::string body = text;
    // A byte order mark would otherwise be taken as part of the header and make it fail the
    // comparison.
    if (body.rfind("\xEF\xBB\xBF", 0) == 0) {
        body.erase(0, 3);
    }
    const std::vector<std::string> lines = Lines(body);
    size_t at = 0;
    while (at < lines.size() && Trimmed(lines[at]).empty()) {
        ++at;
    }
    if (at == lines.size() || Trimmed(lines[at]) != HEADER) {
        error = "not a registry script: its first line is not REGEDIT4";
        return false;
    }
    enum class Where { Nowhere, Elsewhere, Classes };
    Where where = Where::Nowhere;
    std::string path;
    for (++at; at < lines.size(); ++at) {
        // Taken before continuation lines are joined, so a message names the line where the value
        // starts.
        const size_t number = at + 1;
        std::string line = Trimmed(lines[at]);
        // A typed value may go on over several lines, each but the last
        // ending in a backslash.
        while (!line.empty() && line.front() != '[' && line.back() == '\\' &&
               at + 1 < lines.size()) {
            line.pop_back();
            line += Trimmed(lines[++at]);
        }
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']') {
                error = "line " + std::to_string(number) + ": a key without its closing bracket";
                return false;
            }
            const std::string key = line.substr(1, line.size() - 2);
            const size_t backslash = key.find('\\');
            const std::string hive = key.substr(0, backslash);
            // A key that starts with '-' asks for a deletion. It counts as elsewhere, so nothing
            // already collected is removed, and values below it are checked but dropped. For
            // HKEY_CLASSES_ROOT\.txt the path becomes .txt.
            if (!key.empty() && key[0] != '-' && Lower(hive) == Lower(CLASSES_ROOT)) {
                where = Where::Classes;
                path = backslash == std::string::npos ? "" : key.substr(backslash + 1);
            } else {
                where = Where::Elsewhere;
            }
            continue;
        }
        std::string name;
        // Stays npos when the line starts with neither '@' nor a readable quoted name, so such
        // lines end in the same error as a missing '='. That test must come before line[equals] is
        // read.
        size_t equals = std::string::npos;
        if (line[0] == '@') {
            equals = line.find_first_not_of(" \t", 1);
        } else if (line[0] == '"') {
            size_t end = 0;
            if (ReadString(line, 0, name, end)) {
                equals = line.find_first_not_of(" \t", end);
            }
        }
        if (equals == std::string::npos || line[equals] != '=') {
            error = "line " + std::to_string(number) + ": neither a key nor a value";
            return false;
        }
        std::string value;
        bool isString = false;
        if (!ReadValue(line.substr(equals + 1), value, isString)) {
            error = "line " + std::to_string(number) + ": a value that cannot be read";
            return false;
        }
        if (where == Where::Nowhere) {
            error = "line " + std::to_string(number) + ": a value before any key";
            return false;
        }
        // Named values, typed values and the default of the hive itself stop here. A deletion such
        // as @=- does so too, which leaves an earlier default in place.
        if (where == Where::Classes && line[0] == '@' && isString && !path.empty()) {
            Remember(root, path, value);
        }
    }
    return true;
}

// Works in two passes: the first groups the extensions by the class they name, the second turns
// each class into an association or a reason in `skipped`. Classes keep the order in which the
// script first names them.
std::vector<Association> AssociationsOf(const ClassesRoot& root,
                                        std::vector<std::string>& skipped) {
    std::vector<std::string> classes;
    std::map<std::string, std::vector<std::string>> extensions;
    std::map<std::string, std::string> named;  // as the first extension spells it
    for (const std::string& key : root.order) {
        if (key.empty() || key[0] != '.' || key.find('\\') != std::string::npos) {
            continue;
        }
        // The default of an extension's key is the name of its class. Lower case brings .a=Foo and
        // .b=foo together under one class.
        const std::string cls = Lower(Trimmed(root.defaults.at(key)));
        if (cls.empty()) {
            continue;
        }
        const std::string& extension = root.spelled.at(key);
        if (!UsableExtension(extension)) {
            skipped.push_back("the extension " + extension + " cannot be a file name pattern");
            continue;
        }
        if (extensions.count(cls) == 0) {
            classes.push_back(cls);
            named[cls] = Trimmed(root.defaults.at(key));
        }
        extensions[cls].push_back(extension);
    }
    std::vector<Association> associations;
    for (const std::string& cls : classes) {
        Association association;
        // The spelling of the class's own key comes first. That key is known only if it had a
        // string default, hence the fallback to the name an extension gave.
        auto spelled = root.spelled.find(cls);
        association.className = spelled != root.spelled.end() ? spelled->second : named[cls];
        const std::string* description = Find(root, cls);
        association.description =
            description != nullptr && !description->empty() ? *description : association.className;
        association.verb = VerbOf(root, cls);
        const std::string* command =
            association.verb.empty()
                ? nullptr
                : Find(root, cls + "\\shell\\" + Lower(association.verb) + "\\command");
        if (command == nullptr) {
            skipped.push_back("the class " + association.className + " has no command");
            continue;
        }
        const std::vector<std::string> words = SplitCommandLine(*command);
        // /usr/bin/view and view are accepted, bin/view is not, because a relative path would
        // depend on the directory the program is started from.
        if (words.empty() || words[0].empty() ||
            (words[0].front() != '/' && words[0].find('/') != std::string::npos)) {
            skipped.push_back("the command of " + association.className +
                              " names no program by a full path or a bare name");
            continue;
        }
        association.program = words[0];
        bool file = false;
        bool carried = true;
        // From /usr/bin/view -f %1 come the plain argument -f and a file argument. The placeholder
        // must be a word of its own, as a file argument carries no text around it.
        for (size_t i = 1; i < words.size(); ++i) {
            if (IsFileWord(words[i])) {
                association.arguments.push_back(ExecArgument{"", true});
                file = true;
            } else if (HoldsFileCode(words[i])) {
                carried = false;
            } else {
                association.arguments.push_back(ExecArgument{words[i], false});
            }
        }
        if (!carried) {
            skipped.push_back("the command of " + association.className +
                              " has the file inside a longer word");
            continue;
        }
        // A command that never mentions the file gets it as its last argument, or the program
        // would start without the file that was opened.
        if (!file) {
            association.arguments.push_back(ExecArgument{"", true});
        }
        if (const std::string* icon = Find(root, cls + "\\defaulticon")) {
            association.icon = IconFileOf(*icon);
        }
        association.extensions = extensions[cls];
        associations.push_back(association);
    }
    return associations;
}

// The package, the desktop entry and mimeapps.list must all name the same type, so each of them
// gets it from here.
std::string MimeTypeOf(const std::string& className) {
    return "application/x-" + NamePart(className);
}

// Serves both as the file name under applications and as the id in mimeapps.list; the two must
// match for the default to find its entry.
std::string EntryIdOf(const std::string& className) {
    return "regedit-" + NamePart(className) + ".desktop";
}

bool Apply(const std::vector<Association>& associations, std::string& error) {
    const std::string data = freedesktop::DataHome();
    const std::string config = freedesktop::ConfigHome();
    if (data.empty() || config.empty()) {
        error = "there is no home directory for the user's files";
        return false;
    }
    // Everything is made first, so that a command that cannot be written
    // leaves the desktop as it was.
    std::vector<std::pair<std::string, std::string>> files;
    for (const Association& association : associations) {
        std::string entry;
        if (!EntryText(association, entry, error)) {
            return false;
        }
        const std::string part = NamePart(association.className);
        files.emplace_back(data + "/mime/packages/regedit-" + part + ".xml",
                           PackageText(association));
        files.emplace_back(data + "/applications/" + EntryIdOf(association.className), entry);
    }
    // Stops at the first failure, and files already replaced stay. The entries come before
    // mimeapps.list, so that the list never names an entry that is not yet written.
    for (const auto& [path, contents] : files) {
        if (!freedesktop::ReplaceFile(path, contents)) {
            error = "cannot write " + path;
            return false;
        }
    }
    // With nothing to register, the user's defaults are not touched and the database tool need not
    // be installed.
    if (associations.empty()) {
        return true;
    }
    const std::string list = config + "/mimeapps.list";
    std::string old;
    std::string ignored;
    if (!ReadWholeFile(list, old, ignored)) {
        old.clear();
    }
    // Each association changes the text the one before it left, so the list is replaced once, with
    // all of them in it.
    std::string updated = old;
    for (const Association& association : associations) {
        updated = MimeAppsWith(updated, MimeTypeOf(association.className),
                               EntryIdOf(association.className));
    }
    if (!freedesktop::ReplaceFile(list, updated)) {
        error = "cannot write " + list;
        return false;
    }
    UpdateEntryCache(data + "/applications");
    // Runs last because the tool compiles the packages written above. Unlike the entry cache, its
    // failure is the result, although the files stay in place.
    return UpdateDatabase(data + "/mime", error);
}

bool ApplyScriptFile(const std::string& path, std::string& error) {
    std::string text;
    if (!ReadWholeFile(path, text, error)) {
        return false;
    }
    ClassesRoot root;
    if (!ReadScript(text, root, error)) {
        // The reader knows only line numbers, so the path is added here. Errors from ReadWholeFile
        // already name it.
        error = path + ": " + error;
        return false;
    }
    std::vector<std::string> skipped;
    const std::vector<Association> associations = AssociationsOf(root, skipped);
    // A class that is left out is only reported; the remaining ones are still applied.
    for (const std::string& reason : skipped) {
        std::fprintf(stderr, "regedit: %s: %s; left out\n", path.c_str(), reason.c_str());
    }
    return Apply(associations, error);
}

// The whole tail is taken as one path, so blanks inside it need no quotes. The work is finished
// before the return, and its outcome shows only on stderr: the caller gets WINEXEC_STARTED either
// way.
UINT RegeditStandIn(const std::string& tail, UINT /*show*/) {
    std::string path = Trimmed(tail);
    // The length test keeps a single quote from counting as both the opening and the closing one.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') {
        path = path.substr(1, path.size() - 2);
    }
    if (path.empty()) {
        std::fprintf(stderr, "regedit: no registry script named\n");
        return WINEXEC_STARTED;
    }
    std::string error;
    if (ApplyScriptFile(path, error)) {
        std::fprintf(stderr, "regedit: the file types of %s are registered\n", path.c_str());
    } else {
        std::fprintf(stderr, "regedit: %s\n", error.c_str());
    }
    return WINEXEC_STARTED;
}

namespace {
// The editor is there from the start, as on the original desktop.
const bool gRegistered = (RegisterStandIn("regedit", RegeditStandIn), true);
}  // namespace

}  // namespace platform::regedit
