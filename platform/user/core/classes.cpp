// The class registry.
#include "classes.h"

#include <cctype>
#include <memory>
#include <unordered_map>

#include "qt_backend.h"

namespace platform::user {
namespace {

// Null becomes the empty string, a key that no class has, since RegisterClass refuses empty names.
// The cast to unsigned char is needed because tolower is undefined for negative values.
std::string Lower(const char* text) {
    std::string name(text == nullptr ? "" : text);
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

// The registered classes by lower-case name, the standard classes among them
// from the start, and the atom that the next registered class gets.
struct ClassTable {
    // Each record has its own allocation, so a pointer from FindClassRecord stays good while other
    // classes come and go, until its own class is erased.
    std::unordered_map<std::string, std::unique_ptr<ClassRecord>> byName;
    WORD nextAtom = 0xC000;
    bool standardProcs = false;  // the standard classes have their procedures
};

struct StandardClass {
    const char* name;
    Kind kind;
};

// The order is a contract: SetStandardClassProcs gives procs[i] to entry i, so procs[0] goes to
// "#32770" and procs[5] to "listbox".
constexpr StandardClass STANDARD_CLASSES[STANDARD_CLASS_COUNT] = {
    {"#32770", Kind::Dialog}, {"static", Kind::Static},     {"button", Kind::Button},
    {"edit", Kind::Edit},     {"combobox", Kind::ComboBox}, {"listbox", Kind::ListBox},
};

ClassTable StandardClasses() {
    ClassTable table;
    for (const StandardClass& standard : STANDARD_CLASSES) {
        auto record = std::make_unique<ClassRecord>();
        record->name = standard.name;
        record->kind = standard.kind;
        record->wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        record->wc.lpszClassName = nullptr;
        table.byName.emplace(Lower(standard.name), std::move(record));
    }
    return table;
}

ClassTable& TheClasses() {
    // Built on first use, so a library that registers a class during its static initialisation
    // already finds the standard classes here.
    static ClassTable table = StandardClasses();
    return table;
}

}  // namespace

ClassRecord* FindClassRecord(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    auto& classes = TheClasses().byName;
    auto it = classes.find(Lower(name));
    return it == classes.end() ? nullptr : it->second.get();
}

void SetStandardClassProcs(const WNDPROC (&procs)[STANDARD_CLASS_COUNT]) {
    ClassTable& table = TheClasses();
    for (int i = 0; i < STANDARD_CLASS_COUNT; ++i) {
        auto it = table.byName.find(Lower(STANDARD_CLASSES[i].name));
        if (it != table.byName.end()) {
            it->second->wc.lpfnWndProc = procs[i];
        }
    }
    table.standardProcs = true;
}

}  // namespace platform::user

using namespace platform::user;

// Returns 0 for an unusable description or a name already taken in any case, so "BUTTON" collides
// with the standard "button". A refusal uses up no atom.
WORD RegisterClass(const WNDCLASS* windowClass) {
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
        windowClass->lpszClassName[0] == '\0' || windowClass->lpfnWndProc == nullptr ||
        windowClass->cbWndExtra < 0 || windowClass->cbClsExtra < 0) {
        return 0;
    }
    ClassTable& classes = TheClasses();
    std::string key = Lower(windowClass->lpszClassName);
    if (classes.byName.count(key) != 0) {
        return 0;
    }
    auto record = std::make_unique<ClassRecord>();
    record->name = windowClass->lpszClassName;
    record->wc = *windowClass;
    record->kind = Kind::Custom;
    // Taken before the move, which leaves `record` empty.
    ClassRecord* stored = record.get();
    classes.byName.emplace(key, std::move(record));
    // Points at the record's own copy of the name, so the caller's buffer need not outlive the
    // call.
    stored->wc.lpszClassName = stored->name.c_str();
    return classes.nextAtom++;
}

// Standard classes and classes that still have windows stay registered.
BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    auto& classes = TheClasses().byName;
    auto it = classes.find(Lower(className));
    if (it == classes.end() || it->second->kind != Kind::Custom || it->second->windowCount > 0) {
        return FALSE;
    }
    classes.erase(it);
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* out) {
    ClassRecord* record = FindClassRecord(className);
    if (record == nullptr || out == nullptr) {
        return FALSE;
    }
    // A standard class's procedure lives in the window layer.
    if (record->kind != Kind::Custom && !TheClasses().standardProcs) {
        // Called for its effect of loading that layer; the copy below must come afterwards to pick
        // up the procedure.
        QtBackend();
    }
    *out = record->wc;
    // This pointer is into the record and dies with it when the class is unregistered.
    out->lpszClassName = record->name.c_str();
    return TRUE;
}
