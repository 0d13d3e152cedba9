// The three questions of the decode job: Decode Error (resource 310) for an
// invalid data line, Retry Decoding (304) after a failed attempt, and Encode
// or Decode? (311) for a dropped file that does not look encoded.
#pragma once

#include "platform/user.h"

namespace decoder {

inline constexpr int IDD_ASKABOUTLINE = 310;
inline constexpr int IDD_TRYOVER = 304;
inline constexpr int IDD_WHICHCODE = 311;

// Decode Error: controls and answers.
inline constexpr int IDC_LINE_PROBLEM = 601;    // static: the problem text
inline constexpr int IDC_SKIPLINE = 602;        // "&Skip This Invalid Line" (default)
inline constexpr int IDC_DECODELINE = 603;      // "Decode This Invalid &Line"
inline constexpr int IDC_DECODEALLLINES = 604;  // "&Decode All Invalid Lines"
inline constexpr int IDC_SKIPALLLINES = 605;    // "Sk&ip All Invalid Lines"
inline constexpr int IDC_ABORTDECODE = 200;     // "&Abort Decode"
// Retry Decoding: controls and answers.
inline constexpr int IDC_RETRY_REASON = 240;   // static: the reason text
inline constexpr int IDC_RETRY_FORMATS = 188;  // drop-down list of decodable formats
inline constexpr int IDC_TRYALLFORMATS = 210;  // "Try &All Formats"
inline constexpr int RETRY_ABORT = 0;          // answer of "Abort Decode"
inline constexpr int RETRY_TRY_ALL = 1;        // answer of "Try &All Formats"
// Encode or Decode?: controls and answers.
inline constexpr int IDC_WHICHCODE_QUESTION = 252;  // static: the question
inline constexpr int IDC_CHOOSEENCODE = 250;        // "&Encode" (default)
inline constexpr int IDC_CHOOSEDECODE = 251;        // "&Decode"
inline constexpr int WHICHCODE_DECODE = 6;          // answer of "&Decode"
inline constexpr int WHICHCODE_ENCODE = 7;          // answer of "&Encode"
inline constexpr int WHICHCODE_CANCEL = 2;          // answer of "&Cancel"
// "&Help" in every dialog.
inline constexpr int IDC_DECODE_HELP = 525;

const DialogTemplate& DecodeErrorDialogTemplate();     // 310
const DialogTemplate& RetryDecodingDialogTemplate();   // 304
const DialogTemplate& EncodeOrDecodeDialogTemplate();  // 311

// Shown modally over `owner`: Decode Error with the problem text answers
// 200, 602, 603, 604 or 605; Retry Decoding with the reason text answers 0,
// 1 or the FileFormat id chosen in its list; Encode or Decode? (which reads
// Job().inputPath) answers 6, 7 or 2.
int AskAboutLine(HWND owner, const char* problem);
int AskRetryFormat(HWND owner, const char* reason);
int AskEncodeOrDecode(HWND owner);

}  // namespace decoder

// The dialog procedures (DialogBoxParam passes the text as lParam for the
// first two; the third takes none).
extern "C" INT_PTR ASKABOUTLINEDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" INT_PTR TRYOVERDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" INT_PTR WHICHCODEDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
