// The input of an Encode or Decode command: the open dialog.
#pragma once

#include "codec/methods.h"
#include "jobcore/text.h"
#include "platform/user.h"

// The open dialog's buffer for the chosen names.
constexpr int ASKUU_NAMES_SIZE = 10240;

// Asks for the input of `operation` (Encode or Decode) with the open dialog,
// `path` giving the name shown first and receiving the chosen one. A single
// file is opened for reading and its KAVRIL3 handle returned; several files
// are queued as a set (WM_NEXTFILE is posted to `owner`) and -1 returned; a
// cancel, a dialog error or a file that cannot be opened returns a negative
// value after its message.
int askuu(HWND owner, codec::Operation operation, char (&path)[PATH_TEXT_SIZE]);
