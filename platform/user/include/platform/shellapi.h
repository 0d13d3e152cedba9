// Files dropped on a window from the file manager (Qt's drag and drop).
//
// A window that accepts files receives WM_DROPFILES (posted) with wParam the
// HDROP of the drop: the dropped local files, in the order the file manager
// gave them, as full paths. The receiver reads them with DragQueryFile and
// releases the drop with DragFinish. Drops of anything but local files are
// refused.
#pragma once

#include "platform/types.h"
#include "platform/user.h"

// Accepts (TRUE) or refuses (FALSE) dropped files on the window.
void DragAcceptFiles(HWND window, BOOL accept);

// index 0xFFFFFFFF: the number of files. Otherwise the length of name `index`
// without its NUL when buffer is NULL, or it copies at most size - 1
// characters and a NUL and returns the count copied; 0 for a bad index.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
// Where the files were dropped, in client coordinates.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);
