// The handlers of the automation interface: what answers message boxes, file
// dialogs and modal dialogs for a test, and the help requests it can read back.
#include "handlers.h"

#include <utility>
#include <vector>

#include "platform/help.h"

namespace platform::user {
namespace {

// Keeps one process-wide set of test callbacks and a log of help requests. The setters in
// platform::automation swap a callback in and return the former one, so a test can put it back
// afterwards. The functions in platform::user look up their callback anew on each request, so a
// change takes effect with the next one. Help requests are only appended to the log, in order of
// arrival, until a test clears it.
struct Handlers {
    automation::MessageBoxHandler messageBox;
    automation::FileDialogHandler fileDialog;
    automation::DialogHandler dialog;
    std::vector<automation::HelpCall> helpCalls;
};

Handlers& TheHandlers() {
    static Handlers handlers;
    return handlers;
}

}  // namespace

bool AnswerMessageBoxByHandler(HWND owner, const char* text, const char* caption, UINT style,
                               int* answer) {
    // The call goes through a local copy, so a handler that installs another one while it runs
    // does not replace itself in mid-call.
    automation::MessageBoxHandler handler = TheHandlers().messageBox;
    if (!handler) {
        return false;
    }
    *answer = handler(automation::MessageBoxRequest{owner, text, caption, style});
    return true;
}

bool RunDialogHandler(HWND dialog) {
    automation::DialogHandler handler = TheHandlers().dialog;
    if (!handler) {
        return false;
    }
    handler(dialog);
    return true;
}

bool AnswerFileDialogByHandler(const automation::FileDialogRequest& request,
                               automation::FileDialogAnswer* answer) {
    automation::FileDialogHandler handler = TheHandlers().fileDialog;
    if (!handler) {
        return false;
    }
    *answer = handler(request);
    return true;
}

void RecordHelpCall(HWND window, const char* helpFile, UINT command, ULONG_PTR data) {
    automation::HelpCall call{window, helpFile == nullptr ? "" : helpFile, command, data, {}};
    // Only HELP_KEY has data read as the address of a string; for other commands it is logged as a
    // bare number and not followed.
    if (command == HELP_KEY && data != 0) {
        call.key = reinterpret_cast<const char*>(data);
    }
    TheHandlers().helpCalls.push_back(call);
}

}  // namespace platform::user

namespace platform::automation {

using platform::user::TheHandlers;

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    // The moved-from slot is assigned again at once, so no request sees it half changed.
    MessageBoxHandler previous = std::move(TheHandlers().messageBox);
    TheHandlers().messageBox = std::move(handler);
    return previous;
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
    FileDialogHandler previous = std::move(TheHandlers().fileDialog);
    TheHandlers().fileDialog = std::move(handler);
    return previous;
}

DialogHandler SetDialogHandler(DialogHandler handler) {
    DialogHandler previous = std::move(TheHandlers().dialog);
    TheHandlers().dialog = std::move(handler);
    return previous;
}

// Returns a copy, which later requests or ClearHelpCalls do not alter.
std::vector<HelpCall> HelpCalls() {
    return TheHandlers().helpCalls;
}

void ClearHelpCalls() {
    TheHandlers().helpCalls.clear();
}

}  // namespace platform::automation
