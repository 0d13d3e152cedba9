// The three questions of the decode job: Decode Error (resource 310) for an
// invalid data line, Retry Decoding (304) after a failed attempt, and Encode
// or Decode? (311) for a dropped file that does not look encoded.
#pragma once

#include "jobcore/questions.h"
#include "platform/user.h"

namespace shellui {

inline constexpr int IDD_ASKABOUTLINE = 310;
inline constexpr int IDD_TRYOVER = 304;
inline constexpr int IDD_WHICHCODE = 311;

// Decode Error: the problem text (its buttons and answers are in
// jobcore/questions.h).
inline constexpr int IDC_LINE_PROBLEM = 601;
// Decode Error: the offending line, when the problem text ends with one, in
// a read-only field of a fixed-pitch font (601 then holds the text before
// it).
inline constexpr int IDC_OFFENDING_LINE = 606;
// Retry Decoding: controls (its answers are in jobcore/questions.h).
inline constexpr int IDC_RETRY_REASON = 240;   // static: the reason text
inline constexpr int IDC_RETRY_FORMATS = 188;  // drop-down list of decodable formats
inline constexpr int IDC_TRYALLFORMATS = 210;  // "Try &All Formats"
// Encode or Decode?: controls (its answers are in jobcore/questions.h).
inline constexpr int IDC_WHICHCODE_QUESTION = 252;  // static: the question
inline constexpr int IDC_CHOOSEENCODE = 250;        // "&Encode" (default)
inline constexpr int IDC_CHOOSEDECODE = 251;        // "&Decode"
// "&Help" in every dialog.
inline constexpr int IDC_DECODE_HELP = 525;

// Shown modally over `owner`: Decode Error with the problem text answers
// 200, 602, 603, 604 or 605; Retry Decoding with the reason text answers 0,
// 1 or the FileFormat id chosen in its list; Encode or Decode? about the
// input `inputName` answers 6, 7 or 2.
int ShowDecodeErrorDialog(HWND owner, const char* problem);
int ShowRetryDecodingDialog(HWND owner, const char* reason);
int ShowEncodeOrDecodeDialog(HWND owner, const char* inputName);

}  // namespace shellui

// The dialog procedures (DialogBoxParam passes the text as lParam).
extern "C" INT_PTR ASKABOUTLINEDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" INT_PTR TRYOVERDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" INT_PTR WHICHCODEDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
