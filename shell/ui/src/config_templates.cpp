// The templates of the three configuration dialogs: controls, texts and
// positions in dialog units, in the order the dialogs create them.
#include "shellui/config_dialogs.h"

#include "shellui/dialog_styles.h"

namespace {

using namespace shellui;

// The order of the entries is also the tab order, since the dialog manager walks the controls as
// they were created. Each letter marked with & has to stay unique within the dialog: here O, F, A,
// I, M, C, S and H. Cancel has none, as Esc already sends IDCANCEL.
constexpr DialogControl GENERAL_CONTROLS[] = {
    {"button", "&Overwrite Existing Files without Asking", IDC_OVERWRITEEXISTING, CHECK_BOX, 6, 11,
     141, 12},
    {"button", "Use Default &File Names", IDC_USEDEFAULTNAMES, CHECK_BOX, 6, 32, 90, 12},
    {"button", "Sta&y ICON After En/Decoding", IDC_STAYICONWHENDONE, CHECK_BOX, 6, 54, 112, 12},
    {"button", "Become &ICON When En/Decoding", IDC_MINIMIZEWHENRUN, CHECK_BOX, 6, 75, 126, 12},
    {"button", "No Status &Messages", IDC_NOSTATUSMESSAGES, CHECK_BOX, 6, 96, 124, 12},
    {"button", "&Configure", IDOK, DEFAULT_BUTTON, 164, 6, 50, 18},
    {"button", "&Save", IDC_SAVE, BUTTON, 167, 31, 44, 16},
    {"button", "Cancel", IDCANCEL, BUTTON, 167, 54, 43, 16},
    {"button", "&Help", IDC_HELP, BUTTON, 167, 80, 43, 16},
};

// A label has to stand directly before the control it names: its marked letter moves the focus on
// to the next control, so Alt+E reaches the list and Alt+Z the size field. The list's height of
// 135 is that of the opened list, so it may reach over the groups below. The size label has an id,
// unlike the format label, because it is greyed together with its field.
constexpr DialogControl ENCODE_CONTROLS[] = {
    {"static", "&Encode File Format:", NO_ID, TEXT, 9, 4, 142, 11},
    {"combobox", "", IDC_FORMATLIST, FORMAT_LIST, 5, 17, 115, 135},
    {"button", "End of Line string", NO_ID, GROUP_BOX, 7, 41, 90, 44},
    {"button", "&DOS/Windows/Mac", IDC_EOL_CRLF, FIRST_RADIO, 15, 55, 78, 12},
    {"button", "UN&IX", IDC_EOL_LF, RADIO, 15, 69, 36, 12},
    {"button", "Encode Method", NO_ID, GROUP_BOX, 103, 41, 65, 85},
    {"button", "&UU", IDC_METHOD_UU, FIRST_RADIO, 111, 54, 46, 12},
    {"button", "&XX", IDC_METHOD_XX, RADIO, 111, 67, 28, 12},
    {"button", "&MIME", IDC_METHOD_MIME, RADIO, 111, 81, 49, 12},
    {"button", "&BinHex", IDC_METHOD_BINHEX, RADIO, 111, 95, 49, 12},
    {"button", "&yEnc", IDC_METHOD_YENC, RADIO, 111, 109, 49, 12},
    {"static", "Max Encoded File Si&ze:", IDC_OUTPUTSIZETEXT, TEXT, 10, 135, 78, 8},
    {"edit", "", IDC_OUTPUTSIZE, EDIT, 97, 133, 65, 12},
    {"button", "&Generate Checksums on Encoded Output", IDC_CHECKSUM, CHECK_BOX, 10, 149, 154, 12},
    {"button", "&Configure", IDOK, DEFAULT_BUTTON, 181, 23, 50, 18},
    {"button", "&Save", IDC_SAVE, BUTTON, 184, 50, 44, 16},
    {"button", "Cancel", IDCANCEL, BUTTON, 184, 76, 43, 16},
    {"button", "&Help", IDC_HELP, BUTTON, 184, 102, 43, 16},
};

// IDC_FORMATLIST, IDC_CHECKSUM and the method ids also occur in the Encode dialog; they do not
// clash, because a control is looked up within its own dialog window. The five single methods form
// one group with the two "Based on" choices, so choosing one clears the others.
constexpr DialogControl DECODE_CONTROLS[] = {
    {"button", "&Automatic Detection of Decode File Format", IDC_AUTODETECT, CHECK_BOX, 5, 5, 180,
     12},
    {"static", "&Decode Only This File Format:", IDC_DECODETYPETEXT, TEXT, 5, 23, 132, 8},
    {"combobox", "", IDC_FORMATLIST, FORMAT_LIST, 5, 37, 102, 97},
    {"button", "Decode Method", NO_ID, GROUP_BOX, 5, 57, 123, 109},
    {"button", "Based on Da&ta Input", IDC_BYDATAINPUT, FIRST_RADIO, 10, 69, 93, 12},
    {"button", "Based on File Na&me", IDC_BYFILENAME, RADIO, 10, 82, 81, 12},
    {"button", "&UU only", IDC_METHOD_UU, RADIO, 10, 96, 88, 12},
    {"button", "&XX only", IDC_METHOD_XX, RADIO, 10, 110, 91, 12},
    {"button", "M&IME only", IDC_METHOD_MIME, RADIO, 10, 124, 95, 12},
    {"button", "BINH&EX only", IDC_METHOD_BINHEX, RADIO, 10, 138, 97, 12},
    {"button", "&yEnc only", IDC_METHOD_YENC, RADIO, 10, 152, 97, 12},
    {"button", "Decode Multi&ple Input Files as 1 File", IDC_DECODEJOIN, CHECK_BOX, 5, 170, 137,
     12},
    {"button", "Test Chec&ksum Data if Present", IDC_CHECKSUM, CHECK_BOX, 5, 185, 122, 12},
    {"button", "Keep &Long File Names", IDC_DECODELONGNAMES, CHECK_BOX, 5, 200, 122, 12},
    {"button", "&Configure", IDOK, DEFAULT_BUTTON, 136, 44, 50, 18},
    {"button", "&Save", IDC_SAVE, BUTTON, 139, 69, 44, 16},
    {"button", "Cancel", IDCANCEL, BUTTON, 139, 92, 43, 16},
    {"button", "&Help", IDC_HELP, BUTTON, 139, 117, 43, 16},
};

// The size has to enclose the lowest control: the last check box ends at 96 + 12 = 108 of 113
// units. The number of controls is taken from the array, so a new entry needs no count here, only
// room.
constexpr DialogTemplate GENERAL_TEMPLATE = {
    "General Configuration", DIALOG, 11, 19, 228, 113, "Helv", 8, GENERAL_CONTROLS};
constexpr DialogTemplate ENCODE_TEMPLATE = {
    "Encode Configuration", DIALOG, 25, 25, 238, 164, "Helv", 8, ENCODE_CONTROLS};
constexpr DialogTemplate DECODE_TEMPLATE = {
    "Decode Configuration", DIALOG, 13, 15, 193, 214, "Helv", 8, DECODE_CONTROLS};

}  // namespace

// The reference is to a constant with static storage, so callers may keep it for the life of the
// program.
const DialogTemplate& GeneralConfigTemplate() {
    return GENERAL_TEMPLATE;
}
const DialogTemplate& EncodeConfigTemplate() {
    return ENCODE_TEMPLATE;
}
const DialogTemplate& DecodeConfigTemplate() {
    return DECODE_TEMPLATE;
}
