// The styles and answers of a message box: numbers that a job uses to say
// what it asks, without the window layer. The user half shows the boxes
// (platform/user.h, MessageBox); the job core's seam passes these values on.
#pragma once

#include "platform/types.h"

inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_RETRYCANCEL = 0x0005;
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_DEFBUTTON1 = 0x0000;
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;
inline constexpr UINT MB_DEFBUTTON3 = 0x0200;
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_TYPEMASK = 0x000F;
inline constexpr UINT MB_ICONMASK = 0x00F0;
inline constexpr UINT MB_DEFMASK = 0x0F00;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The answer of the box's default button (MB_DEFBUTTONn among the buttons of
// its type; the first when n is past them), which a box takes when no one
// is there to press one.
constexpr int DefaultMessageBoxAnswer(UINT style) {
    int buttons[3] = {IDOK, 0, 0};
    int count = 1;
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL:
            buttons[0] = IDOK, buttons[1] = IDCANCEL, count = 2;
            break;
        case MB_ABORTRETRYIGNORE:
            buttons[0] = IDABORT, buttons[1] = IDRETRY, buttons[2] = IDIGNORE, count = 3;
            break;
        case MB_YESNOCANCEL:
            buttons[0] = IDYES, buttons[1] = IDNO, buttons[2] = IDCANCEL, count = 3;
            break;
        case MB_YESNO:
            buttons[0] = IDYES, buttons[1] = IDNO, count = 2;
            break;
        case MB_RETRYCANCEL:
            buttons[0] = IDRETRY, buttons[1] = IDCANCEL, count = 2;
            break;
        default:
            break;
    }
    const int index = static_cast<int>((style & MB_DEFMASK) >> 8);
    return buttons[index < count ? index : 0];
}
