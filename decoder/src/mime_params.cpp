// MIME parameters through GMime. GMime and what it stands on (GLib, GIO,
// GPGME and a dozen more) take longer to load and relocate than a small
// decode takes in all, and most runs read no MIME parameter, so GMime is
// opened with dlopen by the first parameter that is looked up.
#include "mime_params.h"

#include <dlfcn.h>
#include <gmime/gmime.h>

#include <cstdio>
#include <cstdlib>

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

}  // namespace

bool MimeParameter(const char* parameters, const char* key, std::string& value) {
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
