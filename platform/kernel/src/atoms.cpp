// The table of global atoms.
#include "platform/atoms.h"

#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// Keeps a process-wide table of texts numbered by 16-bit atoms, counted by reference and matched
// without regard to ASCII case. Two maps mirror each other, number to entry and lower-case text to
// number, so adding and deleting must change both. Texts of the form "#n" with n from 1 to
// MAXINTATOM - 1 bypass the table: the number is the atom itself, and no count is kept.
struct Entry {
    std::string text;  // as first added
    unsigned count = 0;
};

struct AtomTable {
    std::unordered_map<ATOM, Entry> byAtom;
    std::unordered_map<std::string, ATOM> byKey;  // lower-case text
    ATOM next = MAXINTATOM;
};

AtomTable& TheAtoms() {
    static AtomTable table;
    return table;
}

std::string Key(const char* text) {
    std::string key(text);
    for (char& c : key) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return key;
}

// The integer atom that "#n" names, 0 when the text is not one.
ATOM IntegerAtom(const char* text) {
    if (text[0] != '#' || text[1] == '\0') {
        return 0;
    }
    unsigned long value = 0;
    for (const char* p = text + 1; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return 0;
        }
        value = value * 10 + static_cast<unsigned long>(*p - '0');
        // Checked after each digit, so a long run of digits is turned down before `value` can
        // overflow.
        if (value >= MAXINTATOM) {
            return 0;
        }
    }
    return static_cast<ATOM>(value);
}

bool Usable(const char* text) {
    return text != nullptr && text[0] != '\0' && std::strlen(text) <= ATOM_TEXT_MAX;
}

// A free number for a new text atom, 0 when all are taken.
ATOM FreeAtom(AtomTable& table) {
    // One try for each number from MAXINTATOM to 0xFFFF. The search resumes after the last number
    // handed out, so a deleted atom's number is not reused until the counter wraps round to it.
    for (unsigned tries = 0; tries < 0x10000u - MAXINTATOM; ++tries) {
        const ATOM candidate = table.next;
        table.next = table.next == 0xFFFF ? MAXINTATOM : static_cast<ATOM>(table.next + 1);
        if (table.byAtom.count(candidate) == 0) {
            return candidate;
        }
    }
    return 0;
}

}  // namespace

extern "C" {

ATOM GlobalAddAtom(LPCSTR text) {
    if (!Usable(text)) {
        return 0;
    }
    if (const ATOM integer = IntegerAtom(text)) {
        return integer;
    }
    AtomTable& table = TheAtoms();
    const std::string key = Key(text);
    auto found = table.byKey.find(key);
    if (found != table.byKey.end()) {
        // The first spelling stays; each further add needs its own GlobalDeleteAtom.
        ++table.byAtom[found->second].count;
        return found->second;
    }
    const ATOM atom = FreeAtom(table);
    if (atom == 0) {
        return 0;
    }
    table.byAtom[atom] = Entry{text, 1};
    table.byKey[key] = atom;
    return atom;
}

ATOM GlobalFindAtom(LPCSTR text) {
    if (!Usable(text)) {
        return 0;
    }
    if (const ATOM integer = IntegerAtom(text)) {
        return integer;
    }
    const AtomTable& table = TheAtoms();
    auto found = table.byKey.find(Key(text));
    return found == table.byKey.end() ? 0 : found->second;
}

ATOM GlobalDeleteAtom(ATOM atom) {
    if (atom < MAXINTATOM) {
        return 0;
    }
    AtomTable& table = TheAtoms();
    auto found = table.byAtom.find(atom);
    if (found == table.byAtom.end()) {
        // Failure gives the atom back; 0 means success, the reverse of the other calls.
        return atom;
    }
    if (--found->second.count == 0) {
        // The key comes from the entry's text, so this must precede erasing the entry.
        table.byKey.erase(Key(found->second.text.c_str()));
        table.byAtom.erase(found);
    }
    return 0;
}

UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    buffer[0] = '\0';
    std::string text;
    if (atom == 0) {
        return 0;
    }
    if (atom < MAXINTATOM) {
        text = "#" + std::to_string(atom);
    } else {
        const AtomTable& table = TheAtoms();
        auto found = table.byAtom.find(atom);
        if (found == table.byAtom.end()) {
            return 0;
        }
        text = found->second.text;
    }
    // The NUL needs room too: "abc" takes a size of 4. A name that does not fit is not cut; the
    // buffer stays empty.
    if (text.size() >= static_cast<size_t>(size)) {
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<UINT>(text.size());
}

}  // extern "C"
