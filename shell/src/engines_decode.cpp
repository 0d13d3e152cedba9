// The decoder's side of the engine calls.
#include "decoder/decoder.h"
#include "engines.h"
#include "shellui/checksum_dialog.h"

// Passes the shell's decode-side requests straight to the decoder library and the checksum dialog,
// narrowing the interactive flag to true or false and returning results unchanged.
JobResult RunDecodeJob(HWND owner, int16_t input, int interactive) {
    return decoder::DecodeJob(owner, input, interactive != 0);
}

JobResult RunInputJoin(HWND owner, const std::vector<std::string>& names) {
    return decoder::JoinInputFiles(owner, names);
}

int CountChecksumErrors() {
    return decoder::ListChecksumErrors(nullptr);
}

void ShowChecksumDetails(HWND owner) {
    shellui::ShowChecksumDetails(owner);
}
