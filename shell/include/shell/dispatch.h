// Turning requests into jobs: the commands of the menu and the system menu,
// dropped files, the queue of input files, the join of a set and the running
// of one job.
#pragma once

#include <string>
#include <vector>

#include "codec/methods.h"
#include "platform/user.h"

// WM_ENCODEFILE or WM_DECODEFILE for a queued file, by forceEncode and the
// decodemethod setting; sets codeMethod when it answers WM_DECODEFILE by the
// name's extension, by the data (Auto) or by a fixed method.
UINT MethodFromName(const char* name);

// Puts `names` into the queue as a new set, in order, however many there are.
// A name longer than 128 characters is left out with a message (a cut name
// would name another file). Returns the number of names left out.
int QueueInputNames(HWND owner, const std::vector<std::string>& names);

// WM_COMMAND, WM_SYSCOMMAND and WM_DROPFILES of the main window.
LRESULT OnCommand(HWND main, WPARAM wParam, LPARAM lParam);
LRESULT OnSysCommand(HWND main, WPARAM wParam, LPARAM lParam);
LRESULT OnDropFiles(HWND main, WPARAM wParam);

// WM_NEXTFILE: joins the set when the join rules hold, else posts the current
// entry as WM_ENCODEFILE or WM_DECODEFILE.
void OnNextFile(HWND main);
// WM_ENCODEFILE and WM_DECODEFILE: opens the named file and runs its job.
void OnQueuedFile(HWND main, codec::Operation operation, const char* name);

// Runs one job on the open KAVRIL3 handle `input` between SetBusy(1) and
// SetBusy(0), then what follows it (AfterJob, or the encode that a decode
// hands over).
void RunJob(HWND main, codec::Operation operation, int input, bool ask);
