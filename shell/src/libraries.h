// The two libraries the program is bound to at load. Their headers cannot
// meet in one source file (each declares its own WEP and LIBMAIN), so each is
// called from a file of its own.
#pragma once

// KVGETVERSION of KAVRIL3.
int HandleLibraryVersion();
// VOLTANVERSION of VOLTAN: makes sure that the library, and with it the class
// voltan, is loaded. Its result is not used.
void LoadProgressBarLibrary();
