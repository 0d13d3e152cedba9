// The switch of the decode job's fast paths.
#include "decoder/decoder.h"

namespace decoder {
namespace {

bool fastPaths = true;

}  // namespace

void UseDecodeFastPaths(bool on) {
    fastPaths = on;
}

bool DecodeFastPathsOn() {
    return fastPaths;
}

}  // namespace decoder
