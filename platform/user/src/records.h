// The inner records of the user half: what a window, its class, a menu and a
// dialog are underneath, and the layer's tables of windows and menus.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/classes.h"
#include "platform/gdi.h"
#include "platform/user.h"

class QAction;
class QMenuBar;
class QWidget;

namespace platform::user {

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
    HFONT font = nullptr;       // WM_SETFONT's, NULL for the dialog's own
    unsigned menuBuilt = 0;     // the menu structure version the Qt menu bar shows
};

struct Layer {
    std::unordered_map<uintptr_t, std::unique_ptr<WindowRecord>> windows;
    uintptr_t nextWindow = 0x100;
    std::unordered_map<uintptr_t, std::unique_ptr<MenuRecord>> menus;
    uintptr_t nextMenu = 0x100;
    unsigned menuVersion = 1;              // counts changes of menu structure
    std::vector<WindowRecord*> topLevels;  // in creation order
};

Layer& TheLayer();

// Handles to records; NULL for unknown or destroyed windows.
WindowRecord* FindWindowRecord(HWND window);
// The window of the widget or of its nearest tagged ancestor.
WindowRecord* FindWindowRecord(QWidget* widget);
// Marks a widget as standing for a window (NULL: for none any more).
void TagWidget(QWidget* widget, HWND window);

}  // namespace platform::user
