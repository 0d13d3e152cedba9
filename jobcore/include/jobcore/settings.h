// The settings record: one field per key of TRESSIL.INI, its compiled-in
// defaults, and the three groups of keys that are loaded and saved together.
#pragma once

#include <cstdint>

// Radio-button numbers that the settings store for their choices.
constexpr std::int16_t EOL_CRLF = 175;        // encodecrlf: "\r\n"
constexpr std::int16_t EOL_LF = 176;          // encodecrlf: "\n"
constexpr std::int16_t METHOD_BY_NAME = 180;  // decodemethod only
constexpr std::int16_t METHOD_BY_DATA = 181;  // decodemethod only
constexpr std::int16_t METHOD_UU = 182;
constexpr std::int16_t METHOD_XX = 183;
constexpr std::int16_t METHOD_MIME = 184;
constexpr std::int16_t METHOD_BINHEX = 185;
constexpr std::int16_t METHOD_YENC = 186;
// A CodeMethod is the stored button number less this.
constexpr std::int16_t METHOD_BUTTON_OFFSET = 181;

// The limits of the largest encoded output file, and what replaces a value
// outside them.
constexpr std::int32_t MIN_OUTPUT_SIZE = 4500;
constexpr std::int32_t MAX_OUTPUT_SIZE = 1048576;
constexpr std::int32_t DEFAULT_OUTPUT_SIZE = 60000;

struct Settings {
    // General
    std::int16_t minimizewhenrun = 0;
    std::int16_t stayiconwhendone = 0;
    std::int16_t usedefaultnames = 0;
    std::int16_t overwriteexisting = 0;
    std::int16_t nostatusmessages = 0;
    // Encode
    std::int16_t encodetype = 3;  // FileFormat row; 3 is "Single File"
    std::int16_t encodecrlf = EOL_CRLF;
    std::int32_t encodeoutputsize = DEFAULT_OUTPUT_SIZE;
    std::int16_t encodemethod = METHOD_UU;
    std::int16_t encodechecksum = 0;
    // Decode
    std::int16_t decodejoin = 1;
    std::int16_t decodeautodetect = 1;
    std::int16_t decodetype = 3;
    std::int16_t decodetestchecksum = 1;
    std::int16_t decodemethod = METHOD_BY_DATA;
    // Names from the input kept whole (on this platform by default); 0: the
    // short-name rule of 8 and 3 characters.
    std::int16_t decodelongnames = 1;
};

// The process-wide settings of this run.
Settings& TheSettings();

// Puts the compiled-in defaults back (start of a run, tests).
void ResetSettings();

// The line end of encoded output: "\n" when encodecrlf is 176, else "\r\n".
// Derived on every call, so it always follows encodecrlf.
const char* EndOfLine();
// The number of characters of EndOfLine(): 1 or 2.
int EndOfLineLength();

// How a key's value is kept in its field.
enum class SettingKind : std::int16_t {
    Int16 = 1,  // field is std::int16_t*
    Int32 = 2,  // field is std::int32_t*
    Text = 3,   // field is char[SETTING_TEXT_SIZE]
};
constexpr int SETTING_TEXT_SIZE = 256;

struct SettingsEntry {
    const char* key;
    void* field;
    SettingKind kind;
};

// An ordered list of keys that are loaded and saved together.
struct SettingsGroup {
    const SettingsEntry* entries;
    int count;
};

// The groups over TheSettings(), in the order of the record: five keys each,
// six for Decode.
const SettingsGroup& GeneralSettings();
const SettingsGroup& EncodeSettings();
const SettingsGroup& DecodeSettings();

// The one section of the configuration file.
constexpr char SETTINGS_SECTION[] = "TRESSIL";

// Loads a group from the configuration file (TheProgram().configPath) and
// returns the number of its keys that were missing or empty; those fields
// keep their values. Numbers are read as DecimalValue reads them; no range
// check. Shows the hourglass cursor meanwhile.
int ReadSettings(const SettingsGroup& group);

// Start-up's load: the General, Encode and Decode groups, in this order.
void LoadSettings();

// Writes a group into the configuration file and returns the number of keys
// whose write was refused. Shows the hourglass cursor meanwhile.
int WriteSettings(const SettingsGroup& group);

// Leading blanks, an optional sign, then decimal digits up to the first other
// character, into 32 bits (wrapping like the original's arithmetic); no
// digits gives 0. nullptr gives 0.
std::int32_t DecimalValue(const char* text);
