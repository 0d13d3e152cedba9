// Messages, the status line, progress, the pump, the wait cursor, the Cancel
// button and the decoder's questions: composed here, shown by the job seam.
#include "jobcore/services.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "codec/file_formats.h"
#include "jobcore/jobstate.h"
#include "jobcore/seam.h"
#include "jobcore/signals.h"

namespace {

// Builds a text in a fixed buffer; whatever does not fit is cut.
template <int LIMIT>
class BoundedText {
  public:
    void Append(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        int room = LIMIT - length_;
        if (room <= 0) {
            return;
        }
        va_list args;
        va_start(args, format);
        int wanted = std::vsnprintf(text_ + length_, static_cast<size_t>(room) + 1, format, args);
        va_end(args);
        if (wanted > 0) {
            length_ += wanted < room ? wanted : room;
        }
    }
    const char* c_str() const { return text_; }

  private:
    char text_[LIMIT + 1] = "";
    int length_ = 0;
};

HCURSOR keptCursor = nullptr;
bool cursorKept = false;
int messageError = 0;

}  // namespace

int ShowMessage(HWND owner, UINT style, const char* format, ...) {
    // A message about a failed call follows the call at once: its cause is
    // still in errno.
    messageError = errno;
    char text[MESSAGE_TEXT_LIMIT + 1] = "";
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        if (std::vsnprintf(text, sizeof text, format, args) < 0) {
            text[0] = '\0';
        }
        va_end(args);
    }
    const int answer = TheJobSeam().showMessage(owner, style, text);
    errno = messageError;
    return answer;
}

int MessageError() {
    return messageError;
}

void ShowInputChanged(HWND owner, const char* name, int64_t before, int64_t after) {
    ShowMessage(owner, MB_ICONHAND,
                "Input File %s Changed While Being Read:\r\nSize %lld Bytes at the Start, %lld "
                "Bytes Now.",
                name, static_cast<long long>(before), static_cast<long long>(after));
}

const char* SetStatusText(codec::Operation operation, codec::CodeMethod method, const char* input,
                          const char* output, int part, int parts) {
    static BoundedText<STATUS_TEXT_LIMIT> line;
    line = BoundedText<STATUS_TEXT_LIMIT>{};
    bool hasInput = input != nullptr && input[0] != '\0';
    bool hasOutput = output != nullptr && output[0] != '\0';
    if (hasOutput) {
        line.Append("%s %s - Type %s", codec::MethodName(method), codec::OperationName(operation),
                    codec::FormatName(TheJob().fileFormat));
        if (part > 0 && parts <= 0) {
            line.Append(" - Part %d", part);
        } else if (parts > 1) {
            line.Append(" - Part %d of %d", part, parts);
        }
        if (hasInput) {
            line.Append("\r\n%s --> %s", BaseName(input), BaseName(output));
        }
    } else if (hasInput) {
        line.Append("%s", input);
    }
    TheJobSeam().showStatus(line.c_str());
    return line.c_str();
}

LRESULT ReportProgress(int percent) {
    return TheJobSeam().showProgress(percent);
}

int ProcessPendingMessages(int n) {
    TheJobSeam().pumpMessages(n);
    // A signal noted since stops the job as the Cancel button does.
    if (PendingSignal() != 0) {
        TheJob().cancelRequested = true;
    }
    return n;
}

void BeginWaitCursor() {
    HCURSOR previous = TheJobSeam().showWaitCursor();
    // A second call before EndWaitCursor would replace an hourglass: keep the
    // cursor from before the first, so that End gives the user that one back.
    if (!cursorKept) {
        keptCursor = previous;
        cursorKept = true;
    }
}

void EndWaitCursor() {
    if (cursorKept) {
        TheJobSeam().restoreCursor(keptCursor);
        keptCursor = nullptr;
        cursorKept = false;
    }
}

void ShowCancelButton() {
    TheJobSeam().showCancelButton();
}

int AskAboutLine(HWND owner, const char* problem) {
    return TheJobSeam().askAboutLine(owner, problem);
}

int AskRetryFormat(HWND owner, const char* reason) {
    return TheJobSeam().askRetryFormat(owner, reason);
}

int AskEncodeOrDecode(HWND owner) {
    return TheJobSeam().askEncodeOrDecode(owner, InputName());
}
