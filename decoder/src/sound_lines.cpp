// Sound data lines, many groups at a time.
#include "sound_lines.h"

#include "sound_lines_inline.h"

namespace decoder {

using codec::CodeMethod;

// Turns the run-time method into a compile-time one, so that each case gets its own inlined copy
// of the line decoder. The template argument and the group decoder must name the same alphabet,
// because whole groups go through the decoder and a short last group through the method's own
// table.
int DecodeSoundLine(DecodeContext& context, const char* line, int length, CodeMethod method,
                    uint8_t* out, PartRecord& record, LineSums sums) {
    switch (method) {
        case CodeMethod::UU:
            return sound_lines::DecodeLineOf<CodeMethod::UU>(
                context, line, length, out, record, sums, GroupRunDecoderFor(GroupAlphabet::UU));
        case CodeMethod::XX:
            return sound_lines::DecodeLineOf<CodeMethod::XX>(
                context, line, length, out, record, sums, GroupRunDecoderFor(GroupAlphabet::XX));
        case CodeMethod::MIME:
            return sound_lines::DecodeLineOf<CodeMethod::MIME>(
                context, line, length, out, record, sums, GroupRunDecoderFor(GroupAlphabet::MIME));
        default:
            return -1;
    }
}

}  // namespace decoder
