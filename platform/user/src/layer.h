// The inner records of the user half: windows, classes, menus and the queue.
// Shared by the layer's source files only.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/automation.h"
#include "platform/gdi.h"
#include "platform/user.h"

class QWidget;
class QMenuBar;
class QAction;
class QApplication;

namespace platform::user {

// What a window is underneath: a window of a registered class paints on a
// surface of its own; dialogs and the standard controls are Qt widgets.
enum class Kind { Custom, Dialog, Static, Button, Edit, ComboBox, ListBox };

struct ClassRecord {
    std::string name;
    WNDCLASS wc{};
    Kind kind = Kind::Custom;
    int windowCount = 0;
};

struct MenuRecord;

struct MenuItemRecord {
    UINT id = 0;
    UINT flags = 0;
    std::string text;
    MenuRecord* popup = nullptr;  // owned by the layer's menu table
    QPointer<QAction> action;
};

struct MenuRecord {
    HMENU handle = nullptr;
    bool bar = false;
    std::vector<MenuItemRecord> items;
    HWND owner = nullptr;  // the window whose bar or system menu it is
};

struct DialogState {
    DLGPROC proc = nullptr;
    LPARAM param = 0;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    int defaultId = 0;  // 0: none given (Enter answers IDOK)
    QFont font;
    int baseX = 1;  // average character width, pixels
    int baseY = 1;  // character height, pixels
};

struct PaintState {
    QImage surface;
    QRegion update;
    bool erase = true;
    int openDCs = 0;
    bool blitting = false;  // inside the widget's paint event
};

struct WindowRecord {
    HWND handle = nullptr;
    ClassRecord* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    int id = 0;
    HINSTANCE instance = nullptr;
    WindowRecord* parent = nullptr;       // children only
    WindowRecord* owner = nullptr;        // top-level windows only
    std::vector<WindowRecord*> children;  // in creation order
    std::string text;
    std::vector<uint8_t> extra;
    MenuRecord* menu = nullptr;
    MenuRecord* systemMenu = nullptr;
    QPointer<QWidget> widget;  // the client area; children live in it
    QPointer<QWidget> frame;   // the top-level widget, or the widget itself
    QPointer<QMenuBar> menuBar;
    QPointer<QMenuBar> rightMenuBar;
    std::unique_ptr<PaintState> paint;  // windows of registered classes
    std::shared_ptr<DialogState> dialog;
    bool acceptFiles = false;
    bool destroying = false;
    bool created = false;  // WM_CREATE done
    bool quiet = false;    // no notifications while the layer itself sets a control
    int lastWidth = -1;
    int lastHeight = -1;
    WPARAM lastSizeType = SIZE_RESTORED;
    std::vector<int> tabStops;  // list boxes, dialog units
    unsigned menuBuilt = 0;     // the menu structure version the Qt menu bar shows
};

struct HdcRecord;

struct Layer {
    std::unordered_map<uintptr_t, std::unique_ptr<WindowRecord>> windows;
    uintptr_t nextWindow = 0x100;
    std::unordered_map<std::string, std::unique_ptr<ClassRecord>> classes;  // lower-case names
    std::unordered_map<uintptr_t, std::unique_ptr<MenuRecord>> menus;
    uintptr_t nextMenu = 0x100;
    unsigned menuVersion = 1;              // counts changes of menu structure
    std::vector<WindowRecord*> topLevels;  // in creation order
};

Layer& TheLayer();

// Handles to records; NULL for unknown or destroyed windows.
WindowRecord* FindWindowRecord(HWND window);
WindowRecord* FindWindowRecord(QWidget* widget);  // the widget or its nearest ancestor
MenuRecord* FindMenuRecord(HMENU menu);
ClassRecord* FindClassRecord(const char* name);
void RegisterStandardClasses();

// --- application (app.cpp) -------------------------------------------------

// The Qt application, made on first need.
QApplication* EnsureApplication();
// The Qt application if it was made, NULL otherwise.
QApplication* ExistingApplication();
QString ToQt(const char* text);
std::string FromQt(const QString& text);
// A text for showing: CR LF and lone CR become LF.
QString DisplayText(const char* text);

// --- the queue (queue.cpp) ---------------------------------------------------

// Lets Qt deliver what it has, waiting for something when `wait` is set.
void RunQtOnce(bool wait);
// Takes a queued message (never WM_QUIT) for any window.
bool TakePosted(MSG* msg);
bool QuitPending();
void PostFromQt(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Throws away the queued messages of a destroyed window.
void ForgetPosted(HWND window);

// --- windows (windows.cpp) --------------------------------------------------

// Makes the Qt widgets of a window record (backend.cpp).
bool BuildWidgets(WindowRecord& window, int x, int y, int width, int height);
// Lays a dialog's frame out: client size and position in pixels.
void SetClientGeometry(WindowRecord& window, int x, int y, int width, int height);
void ShowTextInWidget(WindowRecord& window);
void ReleaseWidgets(WindowRecord& window);
QWidget* ClientWidget(HWND window);
// Sends WM_SIZE when the client size or state changed.
void ReportSize(WindowRecord& window);
LRESULT SendTo(WindowRecord& window, UINT message, WPARAM wParam, LPARAM lParam);

// --- painting (gdi.cpp) --------------------------------------------------

void ResizeSurface(WindowRecord& window, int width, int height);
// Sends WM_PAINT when the update region is not empty.
void PaintPending(WindowRecord& window);
QFont SystemFont();
QColor ToQColor(COLORREF color);
COLORREF FromQColor(const QColor& color);
QColor BrushColor(HBRUSH brush, bool* isNull);

// --- controls (controls.cpp) -----------------------------------------------

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sends WM_COMMAND with a notification to the control's parent.
void Notify(WindowRecord& control, UINT code);
// The automatic radio button was clicked: uncheck the others of its group.
void CheckRadioInGroup(WindowRecord& button);
bool IsPushButton(const WindowRecord& window);
UINT ButtonType(const WindowRecord& window);

// --- dialogs (dialogs.cpp) ---------------------------------------------------

LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Enter (or Escape) in a dialog: sends the command the dialog manager sends.
void DialogEnter(WindowRecord& dialog);
void DialogEscape(WindowRecord& dialog);
WindowRecord* DialogOf(WindowRecord& window);
// Runs a modal loop until `done` answers true.
template <typename Done>
void RunModalLoop(Done done);
bool ModalLoopStep();

// --- menus (menus.cpp) -----------------------------------------------------

// Builds the window's Qt menu bar from its menu record (backend.cpp).
void RebuildMenuBar(WindowRecord& window);
void DestroyMenuRecord(MenuRecord* menu);
MenuItemRecord* FindMenuItem(MenuRecord* menu, UINT item, UINT flags);
MenuRecord* EnsureSystemMenu(WindowRecord& window);
void ShowSystemMenu(WindowRecord& window);

// --- automation state ------------------------------------------------------

bool AnswerMessageBoxByHandler(HWND owner, const char* text, const char* caption, UINT style,
                               int* answer);
bool RunDialogHandler(HWND dialog);
bool AnswerFileDialogByHandler(const automation::FileDialogRequest& request,
                               automation::FileDialogAnswer* answer);
void RecordHelpCall(HWND window, const char* helpFile, UINT command, ULONG_PTR data);

// The current time in milliseconds since the layer started.
DWORD NowMs();

template <typename Done>
void RunModalLoop(Done done) {
    while (!done()) {
        if (!ModalLoopStep()) {
            break;
        }
    }
}

}  // namespace platform::user
