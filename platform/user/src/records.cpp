// The layer's tables of windows and menus, and the lookup from a handle or a
// widget to its window.
#include "records.h"

#include <QVariant>
#include <QWidget>

namespace platform::user {
namespace {

// The property by which a widget names the window it stands for.
constexpr char WINDOW_PROPERTY[] = "tressilWindow";

}  // namespace

Layer& TheLayer() {
    static Layer layer;
    return layer;
}

WindowRecord* FindWindowRecord(HWND window) {
    if (window == nullptr) {
        return nullptr;
    }
    auto& windows = TheLayer().windows;
    auto it = windows.find(reinterpret_cast<uintptr_t>(window));
    if (it == windows.end()) {
        return nullptr;
    }
    return it->second.get();
}

WindowRecord* FindWindowRecord(QWidget* widget) {
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        QVariant handle = w->property(WINDOW_PROPERTY);
        if (handle.isValid()) {
            return FindWindowRecord(reinterpret_cast<HWND>(handle.value<qulonglong>()));
        }
    }
    return nullptr;
}

void TagWidget(QWidget* widget, HWND window) {
    widget->setProperty(
        WINDOW_PROPERTY,
        window == nullptr
            ? QVariant()
            : QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(window))));
}

}  // namespace platform::user
