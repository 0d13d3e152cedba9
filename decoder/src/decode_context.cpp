// The process-wide decode context and the small operations on it.
#include "decode_context.h"

#include <cstdarg>
#include <cstdio>

#include "jobcore/jobstate.h"

namespace decoder {
namespace {

DecodeContext theContext;

constexpr const char* STATE_NAMES[DECODE_STATE_COUNT] = {
    "LOOKFORHEADERTYPE",   "PARSEBEGINLINE",       "PREPAREHEADER",
    "DECODELINES",         "PREPARETRAILER",       "CLEANFINISH",
    "BADFINISH",           "FINDSEPARATOR",        "FINDSTARTOFDATA",
    "LOOKFORPARTCHECKSUM", "LOOKFORTOTALCHECKSUM", "CRITICALERROR",
};

}  // namespace

const char* DecodeStateName(int state) {
    return state >= 0 && state < DECODE_STATE_COUNT ? STATE_NAMES[state] : "";
}

DecodeContext& TheDecodeContext() {
    return theContext;
}

void SetDecodeState(DecodeContext& context, DecodeState s) {
    context.previousState = context.state;
    context.state = s;
    context.running = true;
}

void SetErrorText(DecodeContext& context, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts the text to the buffer and always ends it with a NUL.
    std::vsnprintf(context.errorText, sizeof context.errorText, format, arguments);
    va_end(arguments);
}

codec::CodeMethod JobMethod() {
    return TheJob().codeMethod;
}

void SetJobMethod(codec::CodeMethod method) {
    TheJob().codeMethod = method;
}

}  // namespace decoder
