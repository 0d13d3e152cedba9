// The quiet seam without its printing, for fuzz targets: every message box
// takes its default button and nothing reaches standard error (a target
// shows thousands of messages a second).
#pragma once

#include "jobcore/seam.h"

namespace jobtest {

inline JobSeam SilentJobSeam() {
    JobSeam seam = QuietJobSeam();
    seam.showMessage = [](HWND, UINT style, const char*) { return DefaultMessageBoxAnswer(style); };
    return seam;
}

}  // namespace jobtest
