// The save dialog for an output file, with its filters, title and the
// retries after an invalid name.
#pragma once

#include "codec/methods.h"
#include "jobcore/seam.h"
#include "platform/user.h"

namespace shellui {

// Runs the dialog over `owner`, pre-filled with `name`; a choice goes into
// `name`. Cancelled when the user cancels, when the dialog fails ("MakeOutFile():
// Common Dialog Error %ld!"), or when an invalid name is refused with nothing
// typed over the "*.*" that replaced it.
NameChoice AskOutputName(HWND owner, char (&name)[PATH_TEXT_SIZE], codec::Operation operation);

}  // namespace shellui
