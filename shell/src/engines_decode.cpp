// The decoder's side of the engine calls.
#include "decoder/checksum_report.h"
#include "decoder/decode_job.h"
#include "decoder/join.h"
#include "engines.h"

int16_t RunDecodeJob(HWND owner, int16_t input, int interactive) {
    return decoder::DecodeJob(owner, input, interactive != 0);
}

int16_t RunInputJoin(HWND owner, int16_t files) {
    return decoder::JoinParts(owner, files, false, decoder::JOIN_INPUT_FILES);
}

int CountChecksumErrors() {
    return decoder::ListChecksumErrors(nullptr);
}

void ShowChecksumDetails(HWND owner) {
    DialogBox(decoder::ChecksumDialogTemplate(), owner, CHECKSUMDLG);
}
