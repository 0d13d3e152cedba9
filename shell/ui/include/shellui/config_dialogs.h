// The three configuration dialogs: General (resource 306), Encode (307) and
// Decode (305). Their templates are data (config_templates in the sources);
// their procedures take the dialog's values into TheSettings() with
// "&Configure", and also write the dialog's group of keys with "&Save".
#pragma once

#include "platform/user.h"

// Dialog resources.
constexpr int IDD_CFGDECODE = 305;
constexpr int IDD_CFGGENERAL = 306;
constexpr int IDD_CFGENCODE = 307;

// Controls of the three dialogs. IDOK (1) is "&Configure", IDCANCEL (2)
// "Cancel".
constexpr int IDC_OUTPUTSIZE = 166;         // edit: largest encoded file size
constexpr int IDC_MINIMIZEWHENRUN = 167;    // check box
constexpr int IDC_OUTPUTSIZETEXT = 168;     // static text of IDC_OUTPUTSIZE
constexpr int IDC_STAYICONWHENDONE = 169;   // check box
constexpr int IDC_USEDEFAULTNAMES = 170;    // check box
constexpr int IDC_OVERWRITEEXISTING = 171;  // check box
constexpr int IDC_NOSTATUSMESSAGES = 172;   // check box
constexpr int IDC_DECODEJOIN = 173;         // check box
constexpr int IDC_CHECKSUM = 174;           // check box: encodechecksum, or decodetestchecksum
constexpr int IDC_EOL_CRLF = 175;           // radio button
constexpr int IDC_EOL_LF = 176;             // radio button
constexpr int IDC_AUTODETECT = 177;         // check box
constexpr int IDC_DECODELONGNAMES = 179;    // check box
constexpr int IDC_BYFILENAME = 180;         // radio button
constexpr int IDC_BYDATAINPUT = 181;        // radio button
constexpr int IDC_METHOD_UU = 182;          // radio button
constexpr int IDC_METHOD_XX = 183;          // radio button
constexpr int IDC_METHOD_MIME = 184;        // radio button
constexpr int IDC_METHOD_BINHEX = 185;      // radio button
constexpr int IDC_METHOD_YENC = 186;        // radio button
constexpr int IDC_DECODETYPETEXT = 187;     // static text of the decode format list
constexpr int IDC_FORMATLIST = 188;         // drop-down list of file formats
constexpr int IDC_SAVE = 189;               // push button "&Save"
constexpr int IDC_HELP = 525;               // push button "&Help"

// The templates, by resource.
const DialogTemplate& GeneralConfigTemplate();
const DialogTemplate& EncodeConfigTemplate();
const DialogTemplate& DecodeConfigTemplate();

// The dialog procedures. Each ends its dialog with 1, whichever button closed
// it; "&Help" opens the help file at the dialog's keyword and leaves the
// dialog open.
extern "C" INT_PTR CFGGENERALDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" INT_PTR CFGENCODEDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" INT_PTR CFGDECODEDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the dialog of `resource` (IDD_CFG...) modally over `owner` and returns
// DialogBox's result; -1 for an unknown resource.
INT_PTR RunConfigDialog(int resource, HWND owner);
