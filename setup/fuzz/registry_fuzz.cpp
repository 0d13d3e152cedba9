// Any text as a registry script for the registry editor's stand-in: the
// reading ends, and whatever associations it finds, every value made of
// them for a desktop entry or a MIME package stays one value: no line break
// that would start a key, no markup, and a program's word that the command
// line gives back whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/freedesktop.h"
#include "platform/regedit.h"
#include "platform/winexec.h"

namespace {

namespace freedesktop = platform::freedesktop;

void OneLine(const std::string& value) {
    if (value.find_first_of("\r\n") != std::string::npos) {
        __builtin_trap();
    }
}

void NoMarkup(const std::string& text) {
    if (text.find_first_of("<>\"'") != std::string::npos) {
        __builtin_trap();
    }
    for (size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
        bool known = false;
        for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
            known = known || text.compare(at, std::char_traits<char>::length(entity), entity) == 0;
        }
        if (!known) {
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::regedit::ClassesRoot root;
    std::string error;
    if (!platform::regedit::ReadScript(text, root, error)) {
        return 0;
    }
    std::vector<std::string> skipped;
    for (const auto& association : platform::regedit::AssociationsOf(root, skipped)) {
        std::string value;
        if (freedesktop::ExecValue(association.program, association.arguments, value)) {
            OneLine(value);
        }
        if (freedesktop::PathValue(association.icon, value)) {
            OneLine(value);
        }
        OneLine(freedesktop::DisplayValue(association.description));
        NoMarkup(freedesktop::XmlText(association.description));
        for (const std::string& extension : association.extensions) {
            NoMarkup(freedesktop::XmlText("*" + extension));
        }
        const std::vector<std::string> words =
            platform::SplitCommandLine(platform::QuoteCommandWord(association.program));
        if (words.size() != 1 || words[0] != association.program) {
            __builtin_trap();
        }
        const std::string part = freedesktop::NamePart(association.className);
        if (part.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-") != std::string::npos) {
            __builtin_trap();
        }
    }
    return 0;
}
