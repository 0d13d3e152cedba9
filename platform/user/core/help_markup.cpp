// The help file's markup: its size, the depth of its elements and tables, and
// the spans of its table cells, counted in one pass. It needs no Qt, so it
// lives beside the class registry; the help window over Qt calls it.
#include "platform/helpwindow.h"

#include <cctype>
#include <vector>

namespace platform::help {
namespace {

// Elements that hold nothing, or that HTML closes by itself at the next of
// their kind (a help file often leaves <p>, <li> and <td> open): they never
// add to the depth.
constexpr std::string_view FLAT_ELEMENTS[] = {
    "area", "base", "br",     "col", "dd",    "dt",     "embed", "hr", "img", "input", "li",
    "link", "meta", "option", "p",   "param", "source", "td",    "th", "tr",  "wbr"};

bool IsFlat(std::string_view name) {
    for (std::string_view flat : FLAT_ELEMENTS) {
        if (name == flat) {
            return true;
        }
    }
    return false;
}

bool IsNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == ':';
}

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// A tag from the '<' at `at`: its name in lower case, whether it ends
// (</name>) or closes itself (<name/>), and the widest span it gives. `at`
// moves behind the tag's '>' (or to the end of the text).
struct Tag {
    std::string name;
    bool end = false;
    bool selfClosing = false;
    long span = 0;
};

// The number of a span attribute's value, from `at`, capped far above any
// limit (so that it cannot overflow).
long SpanValue(std::string_view text, size_t& at) {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r' ||
            text[at] == '=' || text[at] == '"' || text[at] == '\'')) {
        ++at;
    }
    long value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) {
        if (value < 1000000) {
            value = value * 10 + (text[at] - '0');
        }
        ++at;
    }
    return value;
}

Tag ReadTag(std::string_view text, size_t& at) {
    Tag tag;
    ++at;  // the '<'
    if (at < text.size() && text[at] == '/') {
        tag.end = true;
        ++at;
    }
    while (at < text.size() && IsNameCharacter(text[at])) {
        tag.name += Lower(text[at]);
        ++at;
    }
    char quote = 0;
    std::string word;
    while (at < text.size()) {
        const char c = text[at];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
            ++at;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            ++at;
            continue;
        }
        if (c == '>') {
            tag.selfClosing = at > 0 && text[at - 1] == '/';
            ++at;
            return tag;
        }
        if (IsNameCharacter(c)) {
            word += Lower(c);
            ++at;
            if (at >= text.size() || !IsNameCharacter(text[at])) {
                if (word == "colspan" || word == "rowspan") {
                    const long span = SpanValue(text, at);
                    tag.span = span > tag.span ? span : tag.span;
                }
                word.clear();
            }
            continue;
        }
        ++at;
    }
    return tag;
}

// Passes a comment, a declaration or an instruction from the '<' at `at`.
void SkipSpecial(std::string_view text, size_t& at) {
    if (text.substr(at, 4) == "<!--") {
        const size_t end = text.find("-->", at + 4);
        at = end == std::string_view::npos ? text.size() : end + 3;
        return;
    }
    const size_t end = text.find('>', at);
    at = end == std::string_view::npos ? text.size() : end + 1;
}

}  // namespace

std::string HelpMarkupProblem(std::string_view text) {
    if (text.size() > HELP_FILE_MOST) {
        return "it is larger than " + std::to_string(HELP_FILE_MOST >> 20) + " MiB";
    }
    // The elements open, innermost last. An end tag closes the innermost
    // open element of its name and those inside it, and nothing when none
    // is open, as the parser does: a stray end tag never lowers the depth.
    std::vector<std::string> open;
    int tables = 0;
    size_t at = text.find('<');
    while (at != std::string_view::npos && at < text.size()) {
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (next == '!' || next == '?') {
            SkipSpecial(text, at);
        } else if (next == '/' || std::isalpha(static_cast<unsigned char>(next)) != 0) {
            const Tag tag = ReadTag(text, at);
            if (tag.span > HELP_SPAN_MOST) {
                return "a table cell spans more than " + std::to_string(HELP_SPAN_MOST) +
                       " rows or columns";
            }
            if (tag.name.empty() || IsFlat(tag.name) || tag.selfClosing) {
                // nothing opened or closed
            } else if (tag.end) {
                for (size_t k = open.size(); k > 0; --k) {
                    if (open[k - 1] == tag.name) {
                        for (size_t j = k - 1; j < open.size(); ++j) {
                            tables -= open[j] == "table" ? 1 : 0;
                        }
                        open.resize(k - 1);
                        break;
                    }
                }
            } else {
                open.push_back(tag.name);
                if (open.size() > static_cast<size_t>(HELP_NESTING_MOST)) {
                    return "its markup nests more than " + std::to_string(HELP_NESTING_MOST) +
                           " elements";
                }
                if (tag.name == "table" && ++tables > HELP_TABLE_NESTING_MOST) {
                    return "its markup nests more than " + std::to_string(HELP_TABLE_NESTING_MOST) +
                           " tables";
                }
            }
        } else {
            ++at;
        }
        at = text.find('<', at);
    }
    return {};
}

}  // namespace platform::help
