// The open and save dialogs: a handler of the tests, the console, or Qt's
// file dialog.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app.h"
#include "handlers.h"
#include "platform/automation.h"
#include "platform/commdlg.h"
#include "queue.h"
#include "records.h"
#include "widgets.h"

namespace platform::user {
namespace {

using automation::FileDialogAnswer;
using automation::FileDialogKind;
using automation::FileDialogRequest;

// The limit counts bytes, not characters, for one part of a path between slashes.
constexpr size_t NAME_PART_LIMIT = 255;

// The error of the last file dialog, for CommDlgExtendedError.
DWORD& TheFileDialogError() {
    // One value serves the whole process. Each run of a dialog clears it first, so it describes
    // the latest dialog only.
    static DWORD error = 0;
    return error;
}

// The list is pairs of NUL-terminated strings closed by an empty one: "Text\0*.txt\0All\0*\0\0"
// gives ("Text", "*.txt") and ("All", "*"). A null or empty list gives no pairs.
std::vector<std::pair<std::string, std::string>> ParseFilters(const char* list) {
    std::vector<std::pair<std::string, std::string>> filters;
    if (list == nullptr) {
        return filters;
    }
    const char* p = list;
    while (*p != '\0') {
        std::string description = p;
        p += description.size() + 1;
        std::string patterns = p;
        p += patterns.size() + 1;
        filters.emplace_back(description, patterns);
        // An empty pattern means that the closing NUL has just been stepped over. Another round
        // would read past the end of the list. The pair itself is kept, with empty patterns.
        if (patterns.empty()) {
            break;
        }
    }
    return filters;
}

// A name this desktop cannot take.
bool Refused(const std::string& name) {
    if (name.empty()) {
        return true;
    }
    size_t part = 0;
    for (char c : name) {
        // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 names, would
        // be negative there and be taken for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
        // The count starts again at each slash, so a long path passes as long as no single part
        // exceeds the limit: a part of 255 bytes is taken, one of 256 refused.
        part = c == '/' ? 0 : part + 1;
        if (part > NAME_PART_LIMIT) {
            return true;
        }
    }
    return false;
}

std::string CurrentDir() {
    std::string dir(4096, '\0');
    // getcwd fails when the directory is gone or its path does not fit the buffer; the root then
    // stands in, so callers get an absolute path either way.
    if (getcwd(dir.data(), dir.size()) == nullptr) {
        return "/";
    }
    dir.resize(std::strlen(dir.c_str()));
    return dir;
}

// Absolute names come back unchanged. Others go behind initialDir, or behind the current directory
// when that is null or empty: "b.txt" with "/home/a" gives "/home/a/b.txt". A relative initialDir
// leaves the result relative.
std::string FullPath(const std::string& name, const char* initialDir) {
    if (!name.empty() && name[0] == '/') {
        return name;
    }
    std::string dir = initialDir != nullptr && initialDir[0] != '\0' ? initialDir : CurrentDir();
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    return dir + name;
}

// stat follows symbolic links, so a link to a regular file counts, while a directory, a device or
// a dangling link does not.
bool IsFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// "/a/b" gives "/a", "/a" gives "/" rather than an empty string, and a name without a slash gives
// ".".
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies all or nothing: the text needs room for its NUL too, so "abc" takes a size of 4. On false
// the buffer is untouched.
bool CopyInto(char* buffer, DWORD size, const std::string& text) {
    if (buffer == nullptr || text.size() + 1 > size) {
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

BOOL Fail(DWORD error) {
    TheFileDialogError() = error;
    return FALSE;
}

// Hands the refused name back in the caller's buffer, cut to nMaxFile - 1 bytes so that CopyInto
// accepts it with its NUL, and reports the error. With nMaxFile 0 nothing is written.
BOOL Refuse(OPENFILENAME* ofn, const std::string& typed) {
    std::string kept = typed.substr(0, ofn->nMaxFile > 0 ? ofn->nMaxFile - 1 : 0);
    CopyInto(ofn->lpstrFile, ofn->nMaxFile, kept);
    return Fail(FNERR_INVALIDFILENAME);
}

// Writes the chosen names into the record as the caller expects them.
BOOL Deliver(OPENFILENAME* ofn, std::vector<std::string> names) {
    // All names are checked before anything is written, so one bad name refuses the whole choice.
    // The list must not be empty, as names[0] is read below; RunFileDialog sees to that.
    for (const std::string& name : names) {
        if (Refused(name)) {
            return Refuse(ofn, name);
        }
    }
    if ((ofn->Flags & OFN_ALLOWMULTISELECT) == 0 && names.size() > 1) {
        names.resize(1);
    }
    std::string text;
    WORD offset = 0;
    if (names.size() == 1) {
        text = names[0];
        std::string base = BaseOf(text);
        // Only the last part is searched for a dot, so "/a.d/b" still gets the extension. A name
        // with any dot of its own keeps it as it is.
        if (ofn->lpstrDefExt != nullptr && ofn->lpstrDefExt[0] != '\0' &&
            base.find('.') == std::string::npos) {
            text += '.';
            text += ofn->lpstrDefExt;
        }
        // Taken after the extension is added: "/a/b.txt" has 8 bytes and its base 5, so the offset
        // is 3, the index of "b".
        offset = static_cast<WORD>(text.size() - BaseOf(text).size());
    } else {
        // The directory, then each name: behind a NUL each with
        // OFN_EXPLORER (the list ends with a second NUL), so that any name
        // survives; behind a blank each in the old form.
        const char separator = (ofn->Flags & OFN_EXPLORER) != 0 ? '\0' : ' ';
        std::string dir = DirectoryOf(names[0]);
        text = dir;
        offset = static_cast<WORD>(dir.size() + 1);
        for (const std::string& name : names) {
            // The result has room for one directory only, so names from different ones cannot be
            // expressed. The caller's buffer is still untouched here.
            if (DirectoryOf(name) != dir) {
                return Fail(CDERR_DIALOGFAILURE);
            }
            text += separator;
            text += BaseOf(name);
        }
        // This NUL ends the last name, and the one written behind the text below ends the list:
        // "/a" with b and c becomes "/a\0b\0c\0\0", 8 bytes.
        if (separator == '\0') {
            text += '\0';
        }
    }
    if (ofn->lpstrFile == nullptr || text.size() + 1 > ofn->nMaxFile) {
        // The size needed, closing NUL included, goes into the first two bytes of the buffer,
        // capped at 65535. It is copied bytewise because a char buffer need not be aligned for a
        // WORD.
        if (ofn->lpstrFile != nullptr && ofn->nMaxFile >= 2) {
            auto needed = static_cast<WORD>(std::min<size_t>(text.size() + 1, 0xFFFF));
            std::memcpy(ofn->lpstrFile, &needed, 2);
        }
        return Fail(FNERR_BUFFERTOOSMALL);
    }
    // The length comes from the string, not from strlen, since a multiple choice holds NULs
    // inside.
    std::memcpy(ofn->lpstrFile, text.data(), text.size());
    ofn->lpstrFile[text.size()] = '\0';
    ofn->nFileOffset = offset;
    ofn->nFileExtension = 0;
    if (names.size() == 1) {
        size_t dot = text.rfind('.');
        // A dot before the offset belongs to a directory and does not count. For "/a/b.txt" the
        // dot is at 4 and the extension at 5; 0 stays for a name without a dot and for several
        // names.
        if (dot != std::string::npos && dot >= offset) {
            ofn->nFileExtension = static_cast<WORD>(dot + 1);
        }
    }
    if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
        std::string title = BaseOf(names.size() == 1 ? text : names[0]);
        title = title.substr(0, ofn->nMaxFileTitle - 1);
        CopyInto(ofn->lpstrFileTitle, ofn->nMaxFileTitle, title);
    }
    TheFileDialogError() = 0;
    return TRUE;
}

// Patterns of the filter list as Qt's dialog takes them. The list was written
// for names without case, so each pattern comes in upper and lower case too,
// and "*.*" means every name.
QString QtFilter(const std::pair<std::string, std::string>& filter) {
    QStringList patterns;
    for (const QString& pattern :
         ToQt(filter.second.c_str()).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString trimmed = pattern.trimmed();
        if (trimmed == QLatin1String("*.*")) {
            trimmed = QStringLiteral("*");
        }
        // "*.txt" yields "*.txt" and "*.TXT", while "*" is the same in each case and is added
        // once.
        for (const QString& variant : {trimmed, trimmed.toUpper(), trimmed.toLower()}) {
            if (!patterns.contains(variant)) {
                patterns << variant;
            }
        }
    }
    return ToQt(filter.first.c_str()) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
           QStringLiteral(")");
}

FileDialogAnswer RunQtDialog(const FileDialogRequest& request, OPENFILENAME* ofn) {
    QWidget* parent = TopLevelWidget(ofn->hwndOwner != nullptr ? ofn->hwndOwner : DefaultOwner());
    QString dir =
        ToQt(request.initialDir.empty() ? CurrentDir().c_str() : request.initialDir.c_str());
    QFileDialog dialog(parent, ToQt(request.title.c_str()), dir);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    for (const auto& filter : request.filters) {
        filters << QtFilter(filter);
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // The caller's index counts from 1 and may lie outside the list: with three filters, 9
        // becomes 3. The clamp needs at least one filter, hence the check above.
        int index = std::clamp(request.filterIndex, 1, static_cast<int>(filters.size()));
        dialog.selectNameFilter(filters[index - 1]);
    }
    if (request.kind == FileDialogKind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // In save mode Qt asks by default before an existing file is replaced; this turns the
        // question off.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode((request.flags & OFN_ALLOWMULTISELECT) != 0 ? QFileDialog::ExistingFiles
                                                                       : QFileDialog::ExistingFile);
    }
    // A name with an asterisk is a pattern, not a file that could be selected.
    if (!request.proposedName.empty() && request.proposedName.find('*') == std::string::npos) {
        dialog.selectFile(ToQt(request.proposedName.c_str()));
    }
    dialog.setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    bool done = false;
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&done](int) { done = true; });
    dialog.show();
    // The loop ends on the finished signal or once the dialog is no longer visible. The lambda
    // above writes to a local, which is fine because the loop runs inside this call.
    RunModalLoop([&]() { return done || !dialog.isVisible(); });
    if (dialog.result() != QDialog::Accepted) {
        return FileDialogAnswer::Cancel();
    }
    std::vector<std::string> names;
    for (const QString& file : dialog.selectedFiles()) {
        names.push_back(FromQt(QDir::cleanPath(file)));
    }
    if (names.empty()) {
        return FileDialogAnswer::Cancel();
    }
    // Only saving needs this check, since the open modes above accept existing files alone. The
    // answer leads to Refuse, which reports FNERR_INVALIDFILENAME.
    if (request.kind == FileDialogKind::Save && (request.flags & OFN_PATHMUSTEXIST) != 0 &&
        !QFileInfo(ToQt(DirectoryOf(names[0]).c_str())).isDir()) {
        return FileDialogAnswer::InvalidName(names[0]);
    }
    return FileDialogAnswer::Choose(names);
}

// Nobody can be asked here, so the proposed name itself is the answer. An empty name or one with
// wildcards cancels, and so does opening something that is not an existing regular file.
FileDialogAnswer ConsoleAnswer(const FileDialogRequest& request, const OPENFILENAME* ofn) {
    const std::string& proposed = request.proposedName;
    if (proposed.empty() || proposed.find('*') != std::string::npos ||
        proposed.find('?') != std::string::npos) {
        return FileDialogAnswer::Cancel();
    }
    std::string full = FullPath(proposed, ofn->lpstrInitialDir);
    if (request.kind == FileDialogKind::Open && !IsFile(full)) {
        return FileDialogAnswer::Cancel();
    }
    return FileDialogAnswer::Choose({full});
}

BOOL RunFileDialog(OPENFILENAME* ofn, FileDialogKind kind) {
    TheFileDialogError() = 0;
    if (ofn == nullptr) {
        return Fail(CDERR_INITIALIZATION);
    }
    if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) {
        return Fail(FNERR_BUFFERTOOSMALL);
    }
    FileDialogRequest request;
    request.kind = kind;
    request.owner = ofn->hwndOwner;
    request.title = ofn->lpstrTitle != nullptr
                        ? ofn->lpstrTitle
                        : (kind == FileDialogKind::Open ? "Open" : "Save As");
    request.filters = ParseFilters(ofn->lpstrFilter);
    request.filterIndex = ofn->nFilterIndex == 0 ? 1 : static_cast<int>(ofn->nFilterIndex);
    // The buffer is input as well as output. strnlen keeps the read within nMaxFile even if the
    // caller left no NUL in it.
    request.proposedName.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    request.initialDir = ofn->lpstrInitialDir != nullptr ? ofn->lpstrInitialDir : "";
    request.flags = ofn->Flags;

    FileDialogAnswer answer = FileDialogAnswer::Cancel();
    // A handler's answer comes first in either mode; the console rule or the Qt dialog is used
    // only when none took the request.
    if (!AnswerFileDialogByHandler(request, &answer)) {
        answer = IsConsoleMode() ? ConsoleAnswer(request, ofn) : RunQtDialog(request, ofn);
    }
    switch (answer.action) {
        case FileDialogAnswer::Action::Cancel:
            TheFileDialogError() = 0;
            return FALSE;
        case FileDialogAnswer::Action::InvalidName:
            return Refuse(ofn, answer.names.empty() ? std::string() : answer.names[0]);
        case FileDialogAnswer::Action::Choose:
            if (answer.names.empty()) {
                return Fail(CDERR_DIALOGFAILURE);
            }
            for (std::string& name : answer.names) {
                // A refused name stays as typed, so that Deliver refuses it and returns that same
                // text. Completing an empty name would turn it into a directory path, which would
                // no longer be refused.
                if (!Refused(name)) {
                    name = FullPath(name, ofn->lpstrInitialDir);
                }
            }
            return Deliver(ofn, answer.names);
    }
    return Fail(CDERR_DIALOGFAILURE);
}

}  // namespace
}  // namespace platform::user

using namespace platform::user;

BOOL GetOpenFileName(OPENFILENAME* ofn) {
    return RunFileDialog(ofn, FileDialogKind::Open);
}

BOOL GetSaveFileName(OPENFILENAME* ofn) {
    return RunFileDialog(ofn, FileDialogKind::Save);
}

// Tells a cancelled dialog from a failed one, as both return FALSE: 0 after a cancel or a success,
// else the error code.
DWORD CommDlgExtendedError() {
    return TheFileDialogError();
}
