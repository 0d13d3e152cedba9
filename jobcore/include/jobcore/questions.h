// The answers of the decoder's three questions: Decode Error for an invalid
// data line, Retry Decoding after a failed attempt, and Encode or Decode? for
// a dropped file that does not look encoded. The Decode Error answers are the
// ids of the dialog's buttons, which is how its dialog returns them.
#pragma once

// Decode Error.
inline constexpr int IDC_ABORTDECODE = 200;     // "&Abort Decode"
inline constexpr int IDC_SKIPLINE = 602;        // "&Skip This Invalid Line" (the default)
inline constexpr int IDC_DECODELINE = 603;      // "Decode This Invalid &Line"
inline constexpr int IDC_DECODEALLLINES = 604;  // "&Decode All Invalid Lines"
inline constexpr int IDC_SKIPALLLINES = 605;    // "Sk&ip All Invalid Lines"

// Retry Decoding: these, or the FileFormat row chosen in its list.
inline constexpr int RETRY_ABORT = 0;    // "Abort Decode"
inline constexpr int RETRY_TRY_ALL = 1;  // "Try &All Formats"

// Encode or Decode?
inline constexpr int WHICHCODE_CANCEL = 2;  // "&Cancel"
inline constexpr int WHICHCODE_DECODE = 6;  // "&Decode"
inline constexpr int WHICHCODE_ENCODE = 7;  // "&Encode" (the default)
