// The MIME message around a Single File output.
#include <cstdio>

#include "mime_binhex.h"
#include "put_text.h"

namespace encoder {

// One batch state serves the whole program, built on the first call. The boundary made for a
// batch's first file stays here for the later files and the closing line.
EncoderBatch& TheEncoderBatch() {
    static EncoderBatch batch;
    return batch;
}

void MakeBoundary(int64_t inputSize, char (&boundary)[BOUNDARY_SIZE]) {
    const auto size = static_cast<uint64_t>(inputSize);
    // The subtraction wraps and is then cut to 32 bits: a size of 1000 gives
    // "1000_boundary_fffffc19", a size of 0 gives "0_boundary_1".
    std::snprintf(boundary, sizeof boundary, "%lu_boundary_%lx", static_cast<unsigned long>(size),
                  static_cast<unsigned long>(static_cast<uint32_t>(1u - size)));
}

int32_t WriteMimeLeadIn(EncodeContext& ctx, const char* name) {
    const char* e = ctx.eol;
    char* boundary = TheEncoderBatch().boundary;
    int32_t n = 0;
    // Later files reuse the stored boundary, so the first file's lead-in must run before theirs.
    if (ctx.firstOfBatch) {
        n += PutFormat(ctx, "MIME-Version: 1.0%s", e);
        MakeBoundary(ctx.sums.inputSize, TheEncoderBatch().boundary);
        n += PutFormat(ctx, "Content-Type: multipart/mixed; boundary=\"%s\"%s", boundary, e);
    }
    // For the first file the leading line end also forms the blank line that ends the message
    // headers.
    n += PutFormat(ctx, "%s--%s%s", e, boundary, e);
    if (ctx.method == codec::CodeMethod::BinHex) {
        n += PutFormat(ctx, "Content-Type: Application/mac-binhex40; name=\"%s\"%s", name, e);
        n += PutFormat(ctx, "Content-Description: \"%s binhex encoded by %s\"%s", name, "TRESSIL",
                       e);
        n += PutFormat(ctx, "Content-Disposition: attachment; filename=\"%s\"%s%s", name, e, e);
        // No line end follows the ":", because the stream's first characters continue on that
        // line.
        n += PutFormat(ctx, "%s(This file must be converted with BinHex 4.0)%s:", e, e);
    } else {
        n += PutFormat(ctx, "Content-Type: Application/octet-stream; name=\"%s\"%s", name, e);
        n += PutFormat(ctx, "Content-Description: \"%s base64 encoded by %s\"%s", name, "TRESSIL",
                       e);
        n += PutFormat(ctx, "Content-Transfer-Encoding: BASE64%s", e);
        n += PutFormat(ctx, "Content-Disposition: attachment; filename=\"%s\"%s%s", name, e, e);
    }
    return n;
}

int32_t WriteMimeClosing(EncodeContext& ctx) {
    if (!ctx.lastOfBatch) {
        return 0;
    }
    // The two hyphens after the boundary mark it as the last one.
    return PutFormat(ctx, "%s--%s--", ctx.eol, TheEncoderBatch().boundary);
}

}  // namespace encoder
