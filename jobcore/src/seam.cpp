// The job seam in force, and the quiet table that answers when no person is
// there.
#include "jobcore/seam.h"

#include <cstdio>

#include "jobcore/questions.h"
#include "platform/message_box_styles.h"

namespace {

// A message goes to standard error, its CR LF line breaks as plain ones.
int QuietMessage(HWND /*owner*/, UINT style, const char* text) {
    std::fputs("Tressil: ", stderr);
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '\r') {
            std::fputc(*p, stderr);
        } else if (p[1] != '\n') {
            std::fputc('\n', stderr);
        }
    }
    std::fputc('\n', stderr);
    return DefaultMessageBoxAnswer(style);
}

void QuietStatus(const char* /*text*/) {}
LRESULT QuietProgress(int /*percent*/) {
    return 0;
}
void QuietPump(int /*n*/) {}
HCURSOR QuietWaitCursor() {
    return nullptr;
}
void QuietRestoreCursor(HCURSOR /*cursor*/) {}
void QuietCancelButton() {}
NameChoice QuietOutputName(HWND /*owner*/, char (&/*name*/)[PATH_TEXT_SIZE],
                           codec::Operation /*operation*/) {
    return NameChoice::Chosen;
}
int QuietLine(HWND /*owner*/, const char* /*problem*/) {
    return IDC_SKIPLINE;
}
int QuietRetry(HWND /*owner*/, const char* /*reason*/) {
    return RETRY_ABORT;
}
int QuietEncodeOrDecode(HWND /*owner*/, const char* /*inputName*/) {
    return WHICHCODE_ENCODE;
}

constexpr JobSeam QUIET_SEAM = {
    QuietMessage,    QuietStatus,        QuietProgress,       QuietPump,
    QuietWaitCursor, QuietRestoreCursor, QuietCancelButton,   QuietOutputName,
    QuietLine,       QuietRetry,         QuietEncodeOrDecode,
};

constinit JobSeam gSeam = QUIET_SEAM;

}  // namespace

const JobSeam& TheJobSeam() {
    return gSeam;
}

const JobSeam& QuietJobSeam() {
    return QUIET_SEAM;
}

void InstallJobSeam(const JobSeam& seam) {
    gSeam = seam;
}

ScopedJobSeam::ScopedJobSeam(const JobSeam& seam) : previous_(gSeam) {
    gSeam = seam;
}

ScopedJobSeam::~ScopedJobSeam() {
    gSeam = previous_;
}
