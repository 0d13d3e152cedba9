// MIME parameters through GMime.
#include "mime_params.h"

#include <gmime/gmime.h>

namespace decoder {
namespace {

// GMime once for the whole run, with the parser options that mailers need:
// loose parameters and encoded words, as newsreaders read them.
GMimeParserOptions* Options() {
    static GMimeParserOptions* options = [] {
        g_mime_init();
        GMimeParserOptions* made = g_mime_parser_options_new();
        g_mime_parser_options_set_parameter_compliance_mode(made, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_rfc2047_compliance_mode(made, GMIME_RFC_COMPLIANCE_LOOSE);
        return made;
    }();
    return options;
}

}  // namespace

bool MimeParameter(const char* parameters, const char* key, std::string& value) {
    GMimeParamList* list = g_mime_param_list_parse(Options(), parameters);
    if (list == nullptr) {
        return false;
    }
    // GMime compares the names without regard to case.
    GMimeParam* param = g_mime_param_list_get_parameter(list, key);
    const char* text = param != nullptr ? g_mime_param_get_value(param) : nullptr;
    const bool found = text != nullptr;
    if (found) {
        value = text;
    }
    g_object_unref(list);
    return found;
}

}  // namespace decoder
