// Whether this run has a desktop to show its windows on, as far as that is
// known before Qt is loaded. The console run and the window layer decide by
// the same answer, so that a run that cannot open a window never tries to.
#pragma once

namespace platform {

// True when the environment names a display (WAYLAND_DISPLAY, or DISPLAY
// for an X server that answers) and QT_QPA_PLATFORM does not ask for a
// headless platform ("offscreen", "minimal"). An X server that does not
// answer (a DISPLAY left over in a remote shell) counts as no display, where
// Qt would end the program. Asked once; later calls give the same answer.
bool HasUsableDisplay();

// The DISPLAY whose X server did not answer; nullptr when there is none or
// it answered (or was never asked).
const char* UnreachableDisplay();

}  // namespace platform
