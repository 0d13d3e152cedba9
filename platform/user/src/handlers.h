// The answers that tests (platform/automation.h) give in place of a person,
// and the record of help requests. Each function answers false when no
// handler is installed, so that the caller asks the console or Qt instead.
#pragma once

#include "platform/automation.h"
#include "platform/user.h"

namespace platform::user {

bool AnswerMessageBoxByHandler(HWND owner, const char* text, const char* caption, UINT style,
                               int* answer);
// Hands a modal dialog, shown and initialised, to the test's handler.
bool RunDialogHandler(HWND dialog);
bool AnswerFileDialogByHandler(const automation::FileDialogRequest& request,
                               automation::FileDialogAnswer* answer);
void RecordHelpCall(HWND window, const char* helpFile, UINT command, ULONG_PTR data);

}  // namespace platform::user
