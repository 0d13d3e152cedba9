// Menus built from templates, the system menu, and accelerator tables.
#include "menus.h"

#include <QAction>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "records.h"

namespace platform::user {
namespace {

// Keeps menus as records in one table of the layer, keyed by handle, where an item points at the
// record of its popup. The functions with a menu handle turn it into a record first and then find
// the item by position or command, so an unknown handle ends the call early. Appending, destroying
// and reverting raise the version counter of the menu structure, while enabling an item goes
// straight to its Qt action. Accelerator tables live apart from the layer; a matching key is
// checked against the window's menus before it becomes WM_COMMAND.
constexpr UINT STATE_FLAGS = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP;

// The table owns the record on the heap, so the returned pointer stays good while the table grows,
// until DestroyMenuRecord erases it. Handles count upward and are not given out again, so a stale
// one finds nothing.
MenuRecord* NewMenu(bool bar) {
    Layer& layer = TheLayer();
    auto record = std::make_unique<MenuRecord>();
    record->handle = reinterpret_cast<HMENU>(layer.nextMenu++);
    record->bar = bar;
    // Taken before the move below, which leaves `record` empty.
    MenuRecord* stored = record.get();
    layer.menus.emplace(reinterpret_cast<uintptr_t>(stored->handle), std::move(record));
    return stored;
}

void Changed() {
    ++TheLayer().menuVersion;
}

// Copies the template, so the records don't depend on it later. A popup entry gets a record and
// handle of its own; popups and separators keep the id 0.
void AddItems(MenuRecord* menu, const MenuItemTemplate* items, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const MenuItemTemplate& entry = items[i];
        MenuItemRecord item;
        item.flags = entry.flags;
        item.text = entry.text == nullptr ? "" : entry.text;
        if ((entry.flags & MF_POPUP) != 0) {
            item.popup = NewMenu(false);
            AddItems(item.popup, entry.items, entry.itemCount);
        } else if ((entry.flags & MF_SEPARATOR) == 0) {
            item.id = entry.id;
        }
        menu->items.push_back(std::move(item));
    }
}

void SetOwner(MenuRecord* menu, HWND owner) {
    menu->owner = owner;
    for (MenuItemRecord& item : menu->items) {
        if (item.popup != nullptr) {
            SetOwner(item.popup, owner);
        }
    }
}

// Drops the items but not the popup records they point at, so a caller with popups in the menu
// must destroy those first, as GetSystemMenu does.
void FillDefaultSystemMenu(MenuRecord* menu) {
    menu->items.clear();
    const MenuItemTemplate entries[] = {
        MenuItem("&Restore", SC_RESTORE),     MenuItem("Mi&nimize", SC_MINIMIZE),
        MenuItem("Ma&ximize", SC_MAXIMIZE),   MenuSeparator(),
        MenuItem("&Close\tAlt+F4", SC_CLOSE),
    };
    AddItems(menu, entries, std::size(entries));
}

struct AccelTable {
    std::vector<ACCEL> entries;
};

// These handles count from 0x100 separately from the menus', so the same number can stand for a
// menu and for an accelerator table.
struct AccelTables {
    std::unordered_map<uintptr_t, std::unique_ptr<AccelTable>> byHandle;
    uintptr_t next = 0x100;
};

AccelTables& TheAccelTables() {
    static AccelTables tables;
    return tables;
}

// A missing menu, or a command that no item carries, counts as not greyed: accelerators work
// without a menu item.
bool Greyed(MenuRecord* menu, UINT id) {
    MenuItemRecord* item = menu == nullptr ? nullptr : FindMenuItem(menu, id, MF_BYCOMMAND);
    return item != nullptr && (item->flags & (MF_GRAYED | MF_DISABLED)) != 0;
}

}  // namespace

MenuRecord* FindMenuRecord(HMENU menu) {
    if (menu == nullptr) {
        return nullptr;
    }
    auto& menus = TheLayer().menus;
    auto it = menus.find(reinterpret_cast<uintptr_t>(menu));
    return it == menus.end() ? nullptr : it->second.get();
}

// Frees the popups before the record itself, so `menu` is dangling on return. Pointers held
// elsewhere, such as a window's, are the caller's to clear.
void DestroyMenuRecord(MenuRecord* menu) {
    if (menu == nullptr) {
        return;
    }
    for (MenuItemRecord& item : menu->items) {
        DestroyMenuRecord(item.popup);
        item.popup = nullptr;
    }
    TheLayer().menus.erase(reinterpret_cast<uintptr_t>(menu->handle));
    Changed();
}

// The result points into the item vector and is good only until items are added or removed. A
// position counts in this menu alone; a command is searched depth first and the first match wins.
MenuItemRecord* FindMenuItem(MenuRecord* menu, UINT item, UINT flags) {
    if (menu == nullptr) {
        return nullptr;
    }
    if ((flags & MF_BYPOSITION) != 0) {
        return item < menu->items.size() ? &menu->items[item] : nullptr;
    }
    for (MenuItemRecord& entry : menu->items) {
        // Popups and separators have the id 0 and must not match, or a search for command 0 would
        // stop at one of them.
        if ((entry.flags & (MF_POPUP | MF_SEPARATOR)) == 0 && entry.id == item) {
            return &entry;
        }
        if (MenuItemRecord* inner = FindMenuItem(entry.popup, item, flags)) {
            return inner;
        }
    }
    return nullptr;
}

MenuRecord* EnsureSystemMenu(WindowRecord& window) {
    if (window.systemMenu == nullptr) {
        window.systemMenu = NewMenu(false);
        window.systemMenu->owner = window.handle;
        FillDefaultSystemMenu(window.systemMenu);
    }
    return window.systemMenu;
}

}  // namespace platform::user

using namespace platform::user;

// The new menu has no owner and leaves the version alone, as no window shows it yet.
HMENU LoadMenuIndirect(const MenuTemplate& menu) {
    MenuRecord* record = NewMenu(true);
    AddItems(record, menu.items, menu.itemCount);
    return record->handle;
}

HMENU GetMenu(HWND window) {
    WindowRecord* record = FindWindowRecord(window);
    return record == nullptr || record->menu == nullptr ? nullptr : record->menu->handle;
}

HMENU GetSubMenu(HMENU menu, int position) {
    MenuRecord* record = FindMenuRecord(menu);
    if (record == nullptr || position < 0 ||
        static_cast<size_t>(position) >= record->items.size()) {
        return nullptr;
    }
    MenuRecord* popup = record->items[static_cast<size_t>(position)].popup;
    return popup == nullptr ? nullptr : popup->handle;
}

// An unknown handle gives -1, which keeps it apart from an empty menu's 0.
int GetMenuItemCount(HMENU menu) {
    MenuRecord* record = FindMenuRecord(menu);
    return record == nullptr ? -1 : static_cast<int>(record->items.size());
}

// With MF_POPUP, `id` carries the handle of an existing menu instead of a command. An unknown
// popup fails before anything is added.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
    MenuRecord* record = FindMenuRecord(menu);
    if (record == nullptr) {
        return FALSE;
    }
    MenuItemRecord item;
    item.flags = flags & (STATE_FLAGS | MF_HELP);
    if ((flags & MF_POPUP) != 0) {
        item.popup = FindMenuRecord(reinterpret_cast<HMENU>(id));
        if (item.popup == nullptr) {
            return FALSE;
        }
        // The popup may have been made before it had a window, so the owner is passed down its
        // whole tree.
        SetOwner(item.popup, record->owner);
    } else if ((flags & MF_SEPARATOR) == 0) {
        item.id = static_cast<UINT>(id);
    }
    item.text = ((flags & MF_SEPARATOR) != 0 || text == nullptr) ? "" : text;
    record->items.push_back(std::move(item));
    Changed();
    return TRUE;
}

// Returns the earlier grey and disabled bits: enabling an item that was MF_GRAYED returns
// MF_GRAYED.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuItemRecord* entry = FindMenuItem(FindMenuRecord(menu), item, flags);
    if (entry == nullptr) {
        return 0xFFFFFFFF;
    }
    UINT previous = entry->flags & (MF_GRAYED | MF_DISABLED);
    entry->flags =
        (entry->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    // The pointer is null when no Qt action exists for the item; the flags then hold the state
    // alone.
    if (entry->action != nullptr) {
        entry->action->setEnabled((entry->flags & (MF_GRAYED | MF_DISABLED)) == 0);
    }
    return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItemRecord* entry = FindMenuItem(FindMenuRecord(menu), item, flags);
    return entry == nullptr ? 0xFFFFFFFF : (entry->flags & STATE_FLAGS);
}

// `size` counts the terminator: "&Close" into a buffer of 4 gives "&Cl" and returns 3.
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
    MenuItemRecord* entry = FindMenuItem(FindMenuRecord(menu), item, flags);
    if (entry == nullptr || buffer == nullptr || size <= 0) {
        return 0;
    }
    int count = std::min(static_cast<int>(entry->text.size()), size - 1);
    std::memcpy(buffer, entry->text.data(), static_cast<size_t>(count));
    buffer[count] = '\0';
    return count;
}

HMENU GetSystemMenu(HWND window, BOOL revert) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) {
        return nullptr;
    }
    MenuRecord* menu = EnsureSystemMenu(*record);
    if (revert) {
        // The items hold plain pointers, so their popups go before the refill clears the list. The
        // menu's own record stays, and its handle remains valid.
        for (MenuItemRecord& item : menu->items) {
            DestroyMenuRecord(item.popup);
        }
        FillDefaultSystemMenu(menu);
        Changed();
        return nullptr;
    }
    return menu->handle;
}

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
    if (entries == nullptr || count <= 0) {
        return nullptr;
    }
    AccelTables& tables = TheAccelTables();
    auto table = std::make_unique<AccelTable>();
    table->entries.assign(entries, entries + count);
    uintptr_t id = tables.next++;
    tables.byHandle.emplace(id, std::move(table));
    return reinterpret_cast<HACCEL>(id);
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    return TheAccelTables().byHandle.erase(reinterpret_cast<uintptr_t>(table)) != 0 ? TRUE : FALSE;
}

// Answers 1 when the key is used up, 0 when the caller should go on with the message.
int TranslateAccelerator(HWND window, HACCEL table, MSG* msg) {
    if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) {
        return 0;
    }
    const auto& tables = TheAccelTables().byHandle;
    auto found = tables.find(reinterpret_cast<uintptr_t>(table));
    WindowRecord* record = FindWindowRecord(window);
    if (found == tables.end() || record == nullptr) {
        return 0;
    }
    bool shift = (msg->lParam & KEY_SHIFT_DOWN) != 0;
    bool control = (msg->lParam & KEY_CONTROL_DOWN) != 0;
    bool alt = (msg->lParam & KEY_ALT_DOWN) != 0;
    for (const ACCEL& entry : found->second->entries) {
        if ((entry.fVirt & FVIRTKEY) == 0 || entry.key != msg->wParam) {
            continue;
        }
        // The modifiers must match exactly: an entry for Ctrl+S does not take Ctrl+Shift+S.
        if (shift != ((entry.fVirt & FSHIFT) != 0) || control != ((entry.fVirt & FCONTROL) != 0) ||
            alt != ((entry.fVirt & FALT) != 0)) {
            continue;
        }
        // A greyed command still swallows the key, but no WM_COMMAND is sent.
        if (Greyed(record->menu, entry.cmd) || Greyed(record->systemMenu, entry.cmd)) {
            return 1;
        }
        // The high word 1 marks an accelerator. The handler may destroy the table, so the loop
        // must not go on after this call.
        SendMessage(window, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
        return 1;
    }
    return 0;
}
