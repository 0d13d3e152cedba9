// The encoder's side of the engine calls.
#include "encoder/encoder.h"
#include "engines.h"

JobResult RunEncodeJob(HWND owner, int16_t input, int interactive) {
    return encoder::EncodeJob(owner, input, interactive);
}
