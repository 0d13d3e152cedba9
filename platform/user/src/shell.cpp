// Dropped files: the drops that WM_DROPFILES hands over, until DragFinish.
#include "shell.h"

#include <QWidget>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/shellapi.h"
#include "records.h"

namespace platform::user {
namespace {

// Keeps the names and point of each drop in a table keyed by the record's own address, and that
// address doubles as the HDROP. MakeDrop enters a record, the query functions look it up before
// reading it, and DragFinish erases it. A handle that is not in the table gets 0 or FALSE.
// DragAcceptFiles stands apart and only sets whether a window takes drops.
struct DropRecord {
    std::vector<std::string> names;
    POINT point;
};

std::unordered_map<DropRecord*, std::unique_ptr<DropRecord>>& TheDrops() {
    static std::unordered_map<DropRecord*, std::unique_ptr<DropRecord>> drops;
    return drops;
}

DropRecord* FindDrop(HDROP drop) {
    // The cast pointer serves only as a key here, so an unknown or null handle is never
    // dereferenced.
    auto* record = reinterpret_cast<DropRecord*>(drop);
    return TheDrops().count(record) != 0 ? record : nullptr;
}

}  // namespace

HDROP MakeDrop(const std::vector<std::string>& names, POINT point) {
    auto record = std::make_unique<DropRecord>(DropRecord{names, point});
    // Taken before the move below, which leaves record empty.
    DropRecord* key = record.get();
    TheDrops().emplace(key, std::move(record));
    return reinterpret_cast<HDROP>(key);
}

}  // namespace platform::user

using namespace platform::user;

void DragAcceptFiles(HWND window, BOOL accept) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) {
        return;
    }
    record->acceptFiles = accept != FALSE;
    if (record->widget != nullptr && record->paint != nullptr) {
        record->widget->setAcceptDrops(record->acceptFiles);
    }
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
    DropRecord* record = FindDrop(drop);
    if (record == nullptr) {
        return 0;
    }
    if (index == 0xFFFFFFFF) {
        return static_cast<UINT>(record->names.size());
    }
    if (index >= record->names.size()) {
        return 0;
    }
    const std::string& name = record->names[index];
    if (buffer == nullptr) {
        return static_cast<UINT>(name.size());
    }
    if (size == 0) {
        return 0;
    }
    // One byte is kept for the terminator: a 10-character name with size 8 copies 7 characters and
    // returns 7. The check for 0 above keeps size - 1 from wrapping.
    UINT count = std::min(static_cast<UINT>(name.size()), size - 1);
    std::memcpy(buffer, name.data(), count);
    buffer[count] = '\0';
    return count;
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
    DropRecord* record = FindDrop(drop);
    if (record == nullptr || point == nullptr) {
        return FALSE;
    }
    *point = record->point;
    return TRUE;
}

void DragFinish(HDROP drop) {
    TheDrops().erase(reinterpret_cast<DropRecord*>(drop));
}
