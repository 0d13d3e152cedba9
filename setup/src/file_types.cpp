// The file type registration: the registry script and the editor.
#include "setup/file_types.h"

#include <cctype>
#include <string>

#include "platform/files.h"
#include "platform/winexec.h"
#include "setup/run.h"
#include "setup/script.h"
#include "setup/strings.h"

namespace setup {
namespace {

struct FileType {
    const char* className;
    const char* description;
    WORD mask;
};

constexpr FileType FILE_TYPES[] = {
    {"UUEncodedFile", "UU Encoded File", 3},
    {"XXEncodedFile", "XX Encoded File", 3},
    {"MIMEEncodedFile", "MIME base64 Encoded File", 2},
    {"BinhexEncodedFile", "Binhex Encoded File", 2},
};

struct Extension {
    const char* extension;
    int type;
    WORD mask;
};

constexpr Extension EXTENSIONS[] = {
    {".uue", 0, 3}, {".uu", 0, 3},  {".xxe", 1, 3}, {".xx", 1, 3},  {".mme", 2, 2},
    {".mm", 2, 2},  {".b64", 2, 2}, {".hqx", 3, 2}, {".hex", 3, 2},
};

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const std::string start(prefix);
    if (text.size() < start.size()) {
        return false;
    }
    for (size_t i = 0; i < start.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != start[i]) {
            return false;
        }
    }
    return true;
}

// A text as a string value of the script: backslashes doubled and quotes
// escaped, as the script's format has them.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string Section(const std::string& key, const std::string& value) {
    return "[HKEY_CLASSES_ROOT\\" + key + "]\r\n@=\"" + value + "\"\r\n\r\n";
}

// Writes the texts, each write checked; false when one fell short.
bool WriteAll(HFILE file, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        if (_lwrite(file, text.data(), static_cast<UINT>(text.size())) != text.size()) {
            return false;
        }
    }
    return true;
}

void CannotCreate(HWND owner, const std::string& path) {
    ShowSetupMessage(owner, IDS_CANNOT_CREATE_REGISTRY, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL,
                     {path});
}

}  // namespace

WORD ProductMaskOf(const std::string& firstFile) {
    if (StartsWithNoCase(firstFile, "wendex")) {
        return PRODUCT_OLDER;
    }
    if (StartsWithNoCase(firstFile, "tressil")) {
        return PRODUCT_MAIN;
    }
    return PRODUCT_NONE;
}

std::string RegistryScriptPath(const std::string& programPath) {
    const size_t slash = programPath.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t period = programPath.rfind('.');
    // A period of a directory, or one that begins a hidden name, starts no
    // extension.
    if (period == std::string::npos || period <= nameStart) {
        return programPath + ".REG";
    }
    return programPath.substr(0, period) + ".REG";
}

bool RegistryScriptTexts(const std::string& programPath, WORD mask,
                         std::vector<std::string>& texts) {
    if (programPath.find_first_of("\r\n") != std::string::npos) {
        return false;
    }
    texts.clear();
    texts.push_back("REGEDIT4\r\n\r\n");
    for (const Extension& row : EXTENSIONS) {
        if ((row.mask & mask) != 0) {
            texts.push_back(Section(row.extension, FILE_TYPES[row.type].className));
        }
    }
    // The program's word of the command is quoted when it holds a blank, so
    // that the editor cannot take a part of the path for the program.
    const std::string command = Escaped(platform::QuoteCommandWord(programPath) + " %1");
    const std::string icon = Escaped(programPath) + ",0";
    for (const FileType& type : FILE_TYPES) {
        if ((type.mask & mask) == 0) {
            continue;
        }
        const std::string name = type.className;
        texts.push_back(Section(name, type.description));
        texts.push_back(Section(name + "\\Shell", "Decode"));
        texts.push_back(Section(name + "\\Shell\\Decode\\Command", command));
        texts.push_back(Section(name + "\\DefaultIcon", icon));
    }
    return true;
}

void RegisterFileTypes(HWND progress) {
    const std::string question = FormatSetupText(
        "Do you want to update the registry for %s file type associations?", {Run().caption});
    if (MessageBox(progress, question.c_str(), Run().caption.c_str(), MB_YESNO | MB_ICONQUESTION) !=
        IDYES) {
        return;
    }
    char first[SCRIPT_TEXT_SIZE] = "";
    ScriptRequest(REQ_FILE_NAME, 0, first);
    const std::string program = FormatSetupText("%s/%s", {Run().destinationDirectory, first});
    const std::string path = RegistryScriptPath(program);
    std::vector<std::string> texts;
    if (!RegistryScriptTexts(program, ProductMaskOf(first), texts)) {
        CannotCreate(nullptr, path);
        return;
    }
    OFSTRUCT record{};
    const HFILE file = OpenFile(path.c_str(), &record, OF_CREATE | OF_WRITE);
    if (file == HFILE_ERROR) {
        CannotCreate(nullptr, path);
        return;
    }
    const bool written = WriteAll(file, texts);
    if (_lclose(file) == HFILE_ERROR || !written) {
        // A part of a script would be applied as if it were the whole.
        OpenFile(path.c_str(), &record, OF_DELETE);
        CannotCreate(nullptr, path);
        return;
    }
    WinExec(("regedit " + path).c_str(), SW_SHOW);
}

}  // namespace setup
