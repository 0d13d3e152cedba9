// The open dialog for the input of an Encode or Decode command.
#include "shell/askuu.h"

#include <cstring>
#include <string>
#include <vector>

#include "jobcore/jobstate.h"
#include "jobcore/services.h"
#include "kavril3.h"
#include "platform/commdlg.h"
#include "platform/memory.h"
#include "shell/dispatch.h"
#include "shell/ids.h"
#include "shell/read_problem.h"

namespace {

using codec::Operation;

// The multiple selection comes back as a list (OFN_EXPLORER), so that names
// with blanks in them survive.
constexpr DWORD ASKUU_OPTIONS = OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST |
                                OFN_FILEMUSTEXIST | OFN_EXPLORER;  // 0x81A04

constexpr UINT ERROR_BOX = MB_OK | MB_ICONSTOP;

// Pairs of description and patterns, each ended by a NUL, the list by a
// second NUL.
constexpr char ENCODE_FILTERS[] =
    "All Files\0*.*\0"
    "Archive Files\0*.arc;*.zip;*.zoo;*.lzh\0"
    "Executable Files\0*.exe;*.com\0";
constexpr char DECODE_FILTERS[] =
    "Encoded Files\0*.UUE;*.XXE;*.MME;*.UU;*.XX;*.MM;*.B64;*.HQX;*.HEX\0"
    "UUencoded Files\0*.UUE;*.UU\0"
    "XXencoded Files\0*.XXE;*.XX\0"
    "MIME Files\0*.MME;*.MM;*.B64\0"
    "BINHEX Files\0*.HQX;*.HEX\0"
    "All Files\0*.*\0";

// The names of a multiple selection: the directory (the text before the
// first NUL) joined to each name of the list behind it, which a second NUL
// ends.
std::vector<std::string> SelectedNames(const char* text, WORD nameOffset) {
    std::string directory(text);
    if (directory.size() > 1 && directory.back() == '/') {
        directory.pop_back();
    }
    std::vector<std::string> names;
    for (const char* p = text + nameOffset; *p != '\0'; p += std::strlen(p) + 1) {
        names.push_back(directory == "/" ? "/" + std::string(p) : directory + "/" + p);
    }
    return names;
}

// The one file chosen, opened for reading.
int OpenChosen(HWND owner, Operation operation, const char* chosen, char (&path)[PATH_TEXT_SIZE]) {
    if (std::strlen(chosen) >= static_cast<size_t>(PATH_TEXT_SIZE)) {
        // A cut name would name another file.
        ShowMessage(owner, ERROR_BOX, "Can't Read %s.", chosen);
        return -1;
    }
    SetText(path, chosen);
    int16_t mode = 0;
    if (operation == Operation::Decode) {
        if (MethodFromName(path) != WM_DECODEFILE) {
            // No method is told by this name: let the data tell it, rather
            // than the method a job before this one left behind.
            TheJob().codeMethod = codec::CodeMethod::Auto;
        }
        mode = KV_FTYPE_TEXT | KV_CR_ENDS_LINE;
    }
    int16_t handle = KVLOPEN(path, 0, mode);
    if (handle < 0) {
        const std::string reason = ReadProblem(path);
        ShowMessage(owner, ERROR_BOX, "Can't Read %s.%s%s%s", path, reason.empty() ? "" : "\r\n",
                    reason.c_str(), reason.empty() ? "" : ".");
    }
    return handle;
}

}  // namespace

int askuu(HWND owner, Operation operation, char (&path)[PATH_TEXT_SIZE]) {
    HGLOBAL block = GlobalAlloc(GHND, ASKUU_NAMES_SIZE);
    char* names = block != nullptr ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (names == nullptr) {
        if (block != nullptr) {
            GlobalFree(block);
        }
        ShowMessage(owner, ERROR_BOX, "askuu(): Can't get pathname buffer memory!");
        return -1;
    }
    std::strncpy(names, path, ASKUU_NAMES_SIZE - 1);

    char title[PATH_TEXT_SIZE] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = operation == Operation::Encode ? ENCODE_FILTERS : DECODE_FILTERS;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = names;
    ofn.nMaxFile = ASKUU_NAMES_SIZE;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = nullptr;
    ofn.lpstrTitle = codec::OperationName(operation);
    ofn.Flags = ASKUU_OPTIONS;

    int result = -1;
    if (!GetOpenFileName(&ofn)) {
        if (DWORD error = CommDlgExtendedError(); error != 0) {
            ShowMessage(owner, ERROR_BOX, "askuu(): Common Dialog Error %ld!",
                        static_cast<long>(error));
        }
    } else if (ofn.nFileOffset > 0 && names[ofn.nFileOffset - 1] == '\0') {
        // A multiple selection: the directory, then the names, each ended by
        // a NUL. (A single choice is one full name.)
        std::vector<std::string> chosen = SelectedNames(names, ofn.nFileOffset);
        if (chosen.size() > 1) {
            TheJob().listMode = true;
            QueueInputNames(owner, chosen);
            if (TheFileQueue().count > 0) {
                PostMessage(owner, WM_NEXTFILE, 0, 0);
            } else {
                TheJob().listMode = false;
            }
        } else if (chosen.size() == 1) {
            result = OpenChosen(owner, operation, chosen[0].c_str(), path);
        }
    } else {
        result = OpenChosen(owner, operation, names, path);
    }
    GlobalUnlock(block);
    GlobalFree(block);
    return result;
}
