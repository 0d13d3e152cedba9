// The main window: its class TRESSIL, its three children and their layout,
// and its window procedure MAINWNDPROC.
#pragma once

#include "platform/user.h"

inline constexpr char MAIN_CLASS[] = "TRESSIL";
inline constexpr char MAIN_TITLE[] = "Tressil";
// The Cancel button's caption, with its mnemonic.
inline constexpr char CANCEL_TEXT[] = "&Cancel";

// What start-up keeps of the main window for the whole run.
struct MainWindowState {
    HWND main = nullptr;
    HWND statusLine = nullptr;
    HWND progressBar = nullptr;
    HWND cancelButton = nullptr;
    HACCEL accelerators = nullptr;
    HCURSOR hourglass = nullptr;
    COLORREF windowColour = 0;
    COLORREF captionColour = 0;
    HBRUSH classBrush = nullptr;       // the class's brush, released with the class
    HBRUSH backgroundBrush = nullptr;  // the brush the background is painted with now
    bool classRegistered = false;
    // A person sees the window (there is a display): a command-line set then
    // tells what did not go well before the window closes. In the console
    // its exit status says it.
    bool onDisplay = false;
};

MainWindowState& TheMainWindow();

// Reads COLOR_WINDOW and COLOR_ACTIVECAPTION into the state.
void ReadWindowColours();

// Registers the class TRESSIL (style CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS,
// MAINWNDPROC, the icon, the arrow cursor, a brush of the window colour, the
// menu). False when the platform refuses.
bool RegisterMainClass(HINSTANCE instance);
// Unregisters the class when this run registered it and releases its brush.
void UnregisterMainClass(HINSTANCE instance);

// Loads the accelerators, creates the main window (two thirds of the screen
// wide, a third high) and its children, loads the hourglass and shows the
// window with `show`. NULL when the main window cannot be made.
HWND CreateMainWindow(HINSTANCE instance, int show);

// Where a child lies in the client area.
struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ChildPlacements {
    Placement statusLine;    // the top third, the whole width
    Placement progressBar;   // the bottom quarter, the whole width
    Placement cancelButton;  // the middle quarter of each side
};

// The layout rule for a client rectangle (integer division drops the
// remainder).
ChildPlacements LayoutChildren(const RECT& client);

// The children at the smallest client area the window may be given, for a
// font of these base units (GetDialogBaseUnits): the Cancel button the size
// of a usual push button, the status line's third more than two lines high.
ChildPlacements MinimumChildPlacements(int charWidth, int charHeight);

extern "C" LRESULT MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
