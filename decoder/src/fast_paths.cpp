// The switch of the decode job's fast paths.
#include "decoder/fast_paths.h"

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
