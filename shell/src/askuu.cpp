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

namespace {

using codec::Operation;

constexpr DWORD ASKUU_OPTIONS =
    OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;  // 0x1A04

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

// The names of a multiple selection: the directory (everything before the
// first name, without its trailing '/') joined to each name.
std::vector<std::string> SelectedNames(const char* text, WORD nameOffset) {
    std::string directory(text, nameOffset > 0 ? nameOffset - 1 : 0);
    if (directory.size() > 1 && directory.back() == '/') {
        directory.pop_back();
    }
    std::vector<std::string> names;
    const char* p = text + nameOffset;
    while (*p != '\0') {
        const char* end = std::strchr(p, ' ');
        const size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (length > 0) {
            std::string name(p, length);
            names.push_back(directory == "/" ? "/" + name : directory + "/" + name);
        }
        p += length;
        while (*p == ' ') {
            ++p;
        }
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
        ShowMessage(owner, ERROR_BOX, "Can't Read %s.", path);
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
    } else if (ofn.nFileOffset > 0 && names[ofn.nFileOffset - 1] == ' ') {
        // A multiple selection: the directory, a blank, the names. (A single
        // choice is one full name, which may hold blanks of its own.)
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
