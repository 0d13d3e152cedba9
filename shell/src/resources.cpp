// The menu, the accelerator table and the icon of the program.
#include "shell/resources.h"

#include <array>

#include "shell/ids.h"

namespace {

// Holds the menu, the keyboard shortcuts and the icon as constant tables, and hands them to the
// main window's code. The menu tables are put together at compile time, while the accelerator
// table and the icon are made on the first request and kept for later calls. Menu items and
// shortcuts meet only in the IDM_ command numbers they share. The text after a tab in an item
// merely shows a key, so a changed shortcut must be changed in both tables.
constexpr MenuItemTemplate FILE_ITEMS[] = {
    MenuItem("&Encode...\tF2", IDM_ENCODE),
    MenuItem("&Decode...\tF3", IDM_DECODE),
    MenuSeparator(),
    MenuItem("E&xit\tF10", IDM_EXIT),
};

constexpr MenuItemTemplate CONFIGURE_ITEMS[] = {
    MenuItem("&General...\tF5", IDM_CFGGENERAL),
    MenuItem("&Encode...\tF6", IDM_CFGENCODE),
    MenuItem("&Decode...\tF7", IDM_CFGDECODE),
};

// The letter after each ampersand picks the item from the keyboard and differs from the others in
// this menu: Commands holds C, so the two "Can't" items use D and E.
constexpr MenuItemTemplate HELP_ITEMS[] = {
    MenuItem("&Index\tF1", IDM_HELPINDEX),
    MenuItem("&Keyboard", IDM_HELPKEYBOARD),
    MenuItem("&Commands", IDM_HELPCOMMANDS),
    MenuItem("&Procedures", IDM_HELPPROCEDURES),
    MenuSeparator(),
    MenuItem("&About...\tShift-F1", IDM_ABOUT),
    MenuItem("&Technical Support\tF9", IDM_HELPSUPPORT),
    MenuSeparator(),
    MenuItem("Can't &Decode", IDM_HELPCANTDECODE),
    MenuItem("Can't &Encode", IDM_HELPCANTENCODE),
};

// The Help menu's title begins with a backspace, which puts it at the right
// end of the menu bar.
constexpr MenuItemTemplate MENU_BAR[] = {
    MenuPopup("&File", FILE_ITEMS),
    MenuPopup("C&onfigure", CONFIGURE_ITEMS),
    MenuPopup("\b&Help", HELP_ITEMS),
};

constexpr MenuTemplate MAIN_MENU = MakeMenuTemplate(MENU_BAR);

constexpr ACCEL ACCELERATORS[] = {
    {FVIRTKEY, VK_F1, IDM_HELPINDEX},  {FVIRTKEY | FSHIFT, VK_F1, IDM_ABOUT},
    {FVIRTKEY, VK_F2, IDM_ENCODE},     {FVIRTKEY, VK_F3, IDM_DECODE},
    {FVIRTKEY, VK_F5, IDM_CFGGENERAL}, {FVIRTKEY, VK_F6, IDM_CFGENCODE},
    {FVIRTKEY, VK_F7, IDM_CFGDECODE},  {FVIRTKEY, VK_F9, IDM_HELPSUPPORT},
    {FVIRTKEY, VK_F10, IDM_EXIT},
};

// The icon, one letter of the classic 16-colour palette a pixel: a sheet of
// text (white with grey lines) beside a sheet of blocks, and below them a red
// arrow from the one to the other.
constexpr int ICON_SIZE = 32;
// Each string must have exactly ICON_SIZE letters, because ProgramIcon indexes that many in every
// row and the compiler does not check the lengths.
constexpr const char* ICON_ROWS[ICON_SIZE] = {
    "................................", ".KKKKKKKKKKK......KKKKKKKKKKK...",
    ".KWWWWWWWWWK......KWWWWWWWWWK...", ".KWkkkkkkWWK......KWbbWbbWbbK...",
    ".KWWWWWWWWWK......KWbbWbbWbbK...", ".KWkkkkkkkWK......KWWWWWWWWWK...",
    ".KWWWWWWWWWK......KWbbWWWbbWK...", ".KWkkkkWWWWK......KWbbWWWbbWK...",
    ".KWWWWWWWWWK......KWWWWWWWWWK...", ".KWkkkkkkWWK......KWbbWbbWbbK...",
    ".KWWWWWWWWWK......KWbbWbbWbbK...", ".KWkkkkkkkWK......KWWWWWWWWWK...",
    ".KWWWWWWWWWK......KWWWbbWbbWK...", ".KWkkkkkWWWK......KWWWbbWbbWK...",
    ".KWWWWWWWWWK......KWWWWWWWWWK...", ".KKKKKKKKKKK......KKKKKKKKKKK...",
    "................................", "...........R....................",
    "...........RR...................", "...RRRRRRRRRRR..................",
    "...RRRRRRRRRRRR.................", "...RRRRRRRRRRR..................",
    "...........RR...................", "...........R....................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
    "................................", "................................",
};

// The dots of the drawing have no case of their own and take the default, light grey.
COLORREF IconColour(char letter) {
    switch (letter) {
        case 'K':
            return RGB(0, 0, 0);
        case 'W':
            return RGB(255, 255, 255);
        case 'k':
            return RGB(128, 128, 128);
        case 'b':
            return RGB(0, 0, 128);
        case 'R':
            return RGB(255, 0, 0);
        case 'T':
            return RGB(0, 128, 128);
        default:
            return RGB(192, 192, 192);
    }
}

}  // namespace

// The window class is given the address of this template, so it must refer to static storage and
// not to a temporary.
const MenuTemplate& MainMenuTemplate() {
    return MAIN_MENU;
}

HACCEL LoadMainAccelerators() {
    // Made once, on the first call. Later calls return the same handle, even a null one, so a
    // failure is not tried again and no caller may destroy the table.
    static HACCEL table =
        CreateAcceleratorTable(ACCELERATORS, static_cast<int>(std::size(ACCELERATORS)));
    return table;
}

HICON ProgramIcon() {
    static HICON icon = [] {
        std::array<COLORREF, ICON_SIZE * ICON_SIZE> pixels{};
        for (int y = 0; y < ICON_SIZE; ++y) {
            for (int x = 0; x < ICON_SIZE; ++x) {
                // Pixels run row by row from the top: the R in row 17, column 11 lands at 17 * 32
                // + 11 = 555 as red.
                pixels[static_cast<size_t>(y * ICON_SIZE + x)] = IconColour(ICON_ROWS[y][x]);
            }
        }
        HICON made = CreateIconFromPixels(ICON_SIZE, ICON_SIZE, pixels.data());
        // A failed icon is not registered under the module's name, but the null handle is still
        // kept and returned from then on.
        if (made != nullptr) {
            SetIconResource(MODULE_NAME, made);
        }
        return made;
    }();
    return icon;
}
