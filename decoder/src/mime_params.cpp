// MIME parameters through GMime. GMime and what it stands on (GLib, GIO,
// GPGME and a dozen more) take longer to load and relocate than a small
// decode takes in all, so a plain list is read here and GMime is opened with
// dlopen by the first list that is not plain.
#include "mime_params.h"

#include <dlfcn.h>
#include <gmime/gmime.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace decoder {
namespace {

// The GMime functions this file calls, as GMime's own header declares them.
struct GMimeCalls {
    decltype(&g_mime_init) init;
    decltype(&g_mime_parser_options_new) optionsNew;
    decltype(&g_mime_parser_options_set_parameter_compliance_mode) setParameterMode;
    decltype(&g_mime_parser_options_set_rfc2047_compliance_mode) setRfc2047Mode;
    decltype(&g_mime_param_list_parse) listParse;
    decltype(&g_mime_param_list_get_parameter) listGet;
    decltype(&g_mime_param_get_value) paramValue;
    decltype(&g_object_unref) unref;
};

template <typename Function>
void Bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) {
        std::fprintf(stderr, "tressil: %s lacks %s: %s\n", TRESSIL_GMIME_LIBRARY, name, dlerror());
        std::_Exit(EXIT_FAILURE);
    }
}

// Without GMime no MIME name can be read; going on would write outputs
// under wrong names, so the run ends as it did when the program could not
// be loaded without the library.
GMimeCalls LoadGMime() {
    void* library = dlopen(TRESSIL_GMIME_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "tressil: cannot load %s: %s\n", TRESSIL_GMIME_LIBRARY, dlerror());
        std::_Exit(EXIT_FAILURE);
    }
    GMimeCalls calls{};
    Bind(library, "g_mime_init", calls.init);
    Bind(library, "g_mime_parser_options_new", calls.optionsNew);
    Bind(library, "g_mime_parser_options_set_parameter_compliance_mode", calls.setParameterMode);
    Bind(library, "g_mime_parser_options_set_rfc2047_compliance_mode", calls.setRfc2047Mode);
    Bind(library, "g_mime_param_list_parse", calls.listParse);
    Bind(library, "g_mime_param_list_get_parameter", calls.listGet);
    Bind(library, "g_mime_param_get_value", calls.paramValue);
    Bind(library, "g_object_unref", calls.unref);
    return calls;
}

struct GMime {
    GMimeCalls calls;
    GMimeParserOptions* options;
};

// GMime once for the whole run, with the parser options that mailers need:
// loose parameters and encoded words, as newsreaders read them.
const GMime& TheGMime() {
    static const GMime gmime = [] {
        GMime made{LoadGMime(), nullptr};
        made.calls.init();
        made.options = made.calls.optionsNew();
        made.calls.setParameterMode(made.options, GMIME_RFC_COMPLIANCE_LOOSE);
        made.calls.setRfc2047Mode(made.options, GMIME_RFC_COMPLIANCE_LOOSE);
        return made;
    }();
    return gmime;
}

// RFC 2045's token characters: printable ASCII but blanks and tspecials.
bool IsTokenCharacter(char c) {
    return c > ' ' && c < 0x7F && std::strchr("()<>@,;:\\\"/[]?=", c) == nullptr;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Parameter names in any case, as GMime compares them.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

PlainReading ReadPlainParameter(const char* parameters, const char* key, std::string& value) {
    const std::string_view text(parameters != nullptr ? parameters : "");
    // What GMime reads in its own ways (continuations, charsets, percent
    // codes, encoded words, escapes, comments, other bytes) is not plain.
    for (char c : text) {
        if ((c < ' ' && c != '\t') || c >= 0x7F || c == '*' || c == '%' || c == '\\' || c == '(' ||
            c == '\'') {
            return PlainReading::NotPlain;
        }
    }
    if (text.find("=?") != std::string_view::npos) {
        return PlainReading::NotPlain;
    }
    size_t at = 0;
    auto skipBlanks = [&] {
        while (at < text.size() && IsBlank(text[at])) {
            ++at;
        }
    };
    bool found = false;
    std::string_view foundValue;
    skipBlanks();
    while (at < text.size()) {
        const size_t nameStart = at;
        while (at < text.size() && IsTokenCharacter(text[at])) {
            ++at;
        }
        const std::string_view name = text.substr(nameStart, at - nameStart);
        skipBlanks();
        if (name.empty() || at >= text.size() || text[at] != '=') {
            return PlainReading::NotPlain;
        }
        ++at;
        skipBlanks();
        std::string_view parameterValue;
        if (at < text.size() && text[at] == '"') {
            const size_t close = text.find('"', at + 1);
            if (close == std::string_view::npos) {
                return PlainReading::NotPlain;
            }
            parameterValue = text.substr(at + 1, close - at - 1);
            at = close + 1;
            // Blanks at the ends or in a row, which a reader may fold.
            if (parameterValue.empty() || IsBlank(parameterValue.front()) ||
                IsBlank(parameterValue.back()) ||
                parameterValue.find("  ") != std::string_view::npos ||
                parameterValue.find('\t') != std::string_view::npos) {
                return PlainReading::NotPlain;
            }
        } else {
            const size_t valueStart = at;
            while (at < text.size() && IsTokenCharacter(text[at])) {
                ++at;
            }
            parameterValue = text.substr(valueStart, at - valueStart);
            if (parameterValue.empty()) {
                return PlainReading::NotPlain;
            }
        }
        skipBlanks();
        if (at < text.size()) {
            if (text[at] != ';') {
                return PlainReading::NotPlain;
            }
            ++at;
            skipBlanks();
            // A list ends in a parameter, not in a separator.
            if (at >= text.size()) {
                return PlainReading::NotPlain;
            }
        }
        if (SameName(name, key != nullptr ? key : "")) {
            if (found) {
                return PlainReading::NotPlain;  // which one counts is GMime's to say
            }
            found = true;
            foundValue = parameterValue;
        }
    }
    if (!found) {
        return PlainReading::Absent;
    }
    value.assign(foundValue);
    return PlainReading::Found;
}

bool MimeParameter(const char* parameters, const char* key, std::string& value) {
    switch (ReadPlainParameter(parameters, key, value)) {
        case PlainReading::Found:
            return true;
        case PlainReading::Absent:
            return false;
        case PlainReading::NotPlain:
            break;
    }
    return MimeParameterByGMime(parameters, key, value);
}

bool MimeParameterByGMime(const char* parameters, const char* key, std::string& value) {
    const GMime& gmime = TheGMime();
    GMimeParamList* list = gmime.calls.listParse(gmime.options, parameters);
    if (list == nullptr) {
        return false;
    }
    // GMime compares the names without regard to case.
    GMimeParam* param = gmime.calls.listGet(list, key);
    const char* text = param != nullptr ? gmime.calls.paramValue(param) : nullptr;
    const bool found = text != nullptr;
    if (found) {
        value = text;
    }
    gmime.calls.unref(list);
    return found;
}

}  // namespace decoder
