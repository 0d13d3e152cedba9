// The system colours (0x00BBGGRR): the classic desktop scheme until Qt is
// there, then the desktop's palette, which the Qt backend writes into the
// same table and follows whenever it changes.
#pragma once

#include "platform/types.h"

namespace platform::user {

inline constexpr int SYS_COLOUR_COUNT = 21;

struct SysColourTable {
    bool fromDesktop = false;
    COLORREF colors[SYS_COLOUR_COUNT] = {
        0xC0C0C0,  // COLOR_SCROLLBAR
        0x808000,  // COLOR_BACKGROUND
        0x800000,  // COLOR_ACTIVECAPTION
        0x808080,  // COLOR_INACTIVECAPTION
        0xC0C0C0,  // COLOR_MENU
        0xFFFFFF,  // COLOR_WINDOW
        0x000000,  // COLOR_WINDOWFRAME
        0x000000,  // COLOR_MENUTEXT
        0x000000,  // COLOR_WINDOWTEXT
        0xFFFFFF,  // COLOR_CAPTIONTEXT
        0xC0C0C0,  // COLOR_ACTIVEBORDER
        0xC0C0C0,  // COLOR_INACTIVEBORDER
        0x808080,  // COLOR_APPWORKSPACE
        0x800000,  // COLOR_HIGHLIGHT
        0xFFFFFF,  // COLOR_HIGHLIGHTTEXT
        0xC0C0C0,  // COLOR_BTNFACE
        0x808080,  // COLOR_BTNSHADOW
        0x808080,  // COLOR_GRAYTEXT
        0x000000,  // COLOR_BTNTEXT
        0xC0C0C0,  // COLOR_INACTIVECAPTIONTEXT
        0xFFFFFF,  // COLOR_BTNHIGHLIGHT
    };
};

SysColourTable& TheSysColourTable();

}  // namespace platform::user
