// The settings record, its groups, and loading and saving them.
#include "jobcore/settings.h"

#include <cstdio>
#include <cstring>

#include "jobcore/program.h"
#include "jobcore/seam.h"
#include "platform/profile.h"

namespace {

// Keeps one settings record in memory and moves it, group by group, between its fields and the
// text values of the file at TheProgram().configPath. Tables pair each key with the address and
// kind of its field, so one loop reads and one loop writes whichever group is given. Reading turns
// text into a field through StoreValue, and writing goes back through FormatValue. The path must
// therefore be set before the first load or save.
Settings theSettings;

// The platform's private-profile calls take a 256-byte value buffer.
constexpr int VALUE_BUFFER_SIZE = 256;

// Each kind must match the real type of its field: the address loses its type here, and StoreValue
// and FormatValue cast it back by kind alone.
const SettingsEntry GENERAL_ENTRIES[] = {
    {"minimizewhenrun", &theSettings.minimizewhenrun, SettingKind::Int16},
    {"stayiconwhendone", &theSettings.stayiconwhendone, SettingKind::Int16},
    {"usedefaultnames", &theSettings.usedefaultnames, SettingKind::Int16},
    {"overwriteexisting", &theSettings.overwriteexisting, SettingKind::Int16},
    {"nostatusmessages", &theSettings.nostatusmessages, SettingKind::Int16},
};
const SettingsEntry ENCODE_ENTRIES[] = {
    {"encodetype", &theSettings.encodetype, SettingKind::Int16},
    {"encodecrlf", &theSettings.encodecrlf, SettingKind::Int16},
    {"encodeoutputsize", &theSettings.encodeoutputsize, SettingKind::Int32},
    {"encodemethod", &theSettings.encodemethod, SettingKind::Int16},
    {"encodechecksum", &theSettings.encodechecksum, SettingKind::Int16},
};
const SettingsEntry DECODE_ENTRIES[] = {
    {"decodejoin", &theSettings.decodejoin, SettingKind::Int16},
    {"decodeautodetect", &theSettings.decodeautodetect, SettingKind::Int16},
    {"decodetype", &theSettings.decodetype, SettingKind::Int16},
    {"decodetestchecksum", &theSettings.decodetestchecksum, SettingKind::Int16},
    {"decodemethod", &theSettings.decodemethod, SettingKind::Int16},
    {"decodelongnames", &theSettings.decodelongnames, SettingKind::Int16},
};

// The counts are written by hand and bound the loops in ReadSettings and WriteSettings, so a row
// added to a table needs its count raised as well.
const SettingsGroup GENERAL_GROUP = {GENERAL_ENTRIES, 5};
const SettingsGroup ENCODE_GROUP = {ENCODE_ENTRIES, 5};
const SettingsGroup DECODE_GROUP = {DECODE_ENTRIES, 6};

// Shows the hourglass for the lifetime of the object and then the cursor it
// replaced. It keeps that cursor itself, so that it leaves the one kept by
// BeginWaitCursor alone.
class WaitCursor {
  public:
    WaitCursor() : previous_(TheJobSeam().showWaitCursor()) {}
    ~WaitCursor() { TheJobSeam().restoreCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    HCURSOR previous_;
};

void StoreValue(const SettingsEntry& entry, const char* text) {
    switch (entry.kind) {
        // A value out of range wraps instead of being clamped: "70000" is stored as 70000 - 65536
        // = 4464.
        case SettingKind::Int16:
            // The low 16 bits, as two's complement.
            *static_cast<std::int16_t*>(entry.field) =
                static_cast<std::int16_t>(static_cast<std::uint16_t>(DecimalValue(text)));
            break;
        case SettingKind::Int32:
            *static_cast<std::int32_t*>(entry.field) = DecimalValue(text);
            break;
        // The field must have room for SETTING_TEXT_SIZE characters; longer text is cut and still
        // ends in a NUL.
        case SettingKind::Text: {
            char* field = static_cast<char*>(entry.field);
            std::snprintf(field, SETTING_TEXT_SIZE, "%s", text);
            break;
        }
    }
}

// Writes numbers in plain decimal, sign included, which DecimalValue reads back to the same value.
void FormatValue(const SettingsEntry& entry, char (&text)[VALUE_BUFFER_SIZE]) {
    switch (entry.kind) {
        case SettingKind::Int16:
            std::snprintf(text, sizeof text, "%d", *static_cast<const std::int16_t*>(entry.field));
            break;
        case SettingKind::Int32:
            std::snprintf(text, sizeof text, "%ld",
                          static_cast<long>(*static_cast<const std::int32_t*>(entry.field)));
            break;
        case SettingKind::Text:
            std::snprintf(text, sizeof text, "%s", static_cast<const char*>(entry.field));
            break;
    }
}

}  // namespace

Settings& TheSettings() {
    return theSettings;
}

// Assigns into the existing record, so the field addresses in the tables and references from
// TheSettings stay valid.
void ResetSettings() {
    theSettings = Settings{};
}

// Any value other than EOL_LF means CR LF. EndOfLineLength makes the same test, and the two must
// change together.
const char* EndOfLine() {
    return theSettings.encodecrlf == EOL_LF ? "\n" : "\r\n";
}

int EndOfLineLength() {
    return theSettings.encodecrlf == EOL_LF ? 1 : 2;
}

const SettingsGroup& GeneralSettings() {
    return GENERAL_GROUP;
}
const SettingsGroup& EncodeSettings() {
    return ENCODE_GROUP;
}
const SettingsGroup& DecodeSettings() {
    return DECODE_GROUP;
}

// Skips blanks and tabs, takes one optional sign, then stops at the first character that is not a
// digit: " -12x" gives -12, and text without digits gives 0.
std::int32_t DecimalValue(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        ++text;
    }
    // Unsigned arithmetic wraps where the original's 32-bit sum would; no
    // undefined overflow.
    std::uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10u + static_cast<std::uint32_t>(*text - '0');
    }
    // Negating after the sum, still unsigned, lets "-2147483648" reach the lowest 32-bit value
    // without signed overflow.
    if (negative) {
        value = 0u - value;
    }
    return static_cast<std::int32_t>(value);
}

// The reads of the settings file, for the lifetime of the object, come from
// one read of it.
class OneReadOfTheFile {
  public:
    OneReadOfTheFile() { BeginProfileReads(TheProgram().configPath); }
    ~OneReadOfTheFile() { EndProfileReads(); }
    OneReadOfTheFile(const OneReadOfTheFile&) = delete;
    OneReadOfTheFile& operator=(const OneReadOfTheFile&) = delete;
};

// Returns how many keys gave no text. Their fields keep what they held, so defaults survive only
// if they were in the record beforehand.
int ReadSettings(const SettingsGroup& group) {
    WaitCursor wait;
    OneReadOfTheFile once;
    int missing = 0;
    for (int i = 0; i < group.count; ++i) {
        const SettingsEntry& entry = group.entries[i];
        char text[VALUE_BUFFER_SIZE];
        // With an empty default, a length of 0 covers both an absent key and an empty value;
        // neither reaches StoreValue, which would turn a number into 0.
        if (GetPrivateProfileString(SETTINGS_SECTION, entry.key, "", text, sizeof text,
                                    TheProgram().configPath) == 0) {
            ++missing;
            continue;
        }
        StoreValue(entry, text);
    }
    return missing;
}

// The outer object spans all three groups; the counts of missing keys are dropped, as an absent
// key is no error here.
void LoadSettings() {
    OneReadOfTheFile once;
    ReadSettings(GENERAL_GROUP);
    ReadSettings(ENCODE_GROUP);
    ReadSettings(DECODE_GROUP);
}

// Returns the number of keys that could not be written, 0 when all were. A refusal doesn't end the
// loop, so the file may hold a mix of new and old values.
int WriteSettings(const SettingsGroup& group) {
    WaitCursor wait;
    int refused = 0;
    for (int i = 0; i < group.count; ++i) {
        const SettingsEntry& entry = group.entries[i];
        char text[VALUE_BUFFER_SIZE];
        FormatValue(entry, text);
        if (!WritePrivateProfileString(SETTINGS_SECTION, entry.key, text,
                                       TheProgram().configPath)) {
            ++refused;
        }
    }
    return refused;
}
