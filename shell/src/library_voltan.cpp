// The progress bar library.
#include "libraries.h"
#include "progressbar/voltan.h"

void LoadProgressBarLibrary() {
    VOLTANVERSION();
}
