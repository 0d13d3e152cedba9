// Loading the Qt backend, and every function of the interface that it
// carries out, as a call through its table.
#include "qt_backend.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform::user {
namespace {

constexpr char BACKEND_FILE[] = "libtressil_user_qt.so";

const QtBackendEntries* gLoaded = nullptr;

[[noreturn]] void CannotLoad(const char* why) {
    std::fprintf(stderr, "libtressil_user.so: the window layer (%s) cannot be loaded: %s\n",
                 BACKEND_FILE, why != nullptr ? why : "no reason given");
    std::_Exit(EXIT_FAILURE);
}

// The backend lies beside this library, wherever that was installed; the
// library search path is the second place to look.
void* OpenBackend() {
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&OpenBackend), &self) != 0 && self.dli_fname != nullptr) {
        std::string path = self.dli_fname;
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos) {
            path.replace(slash + 1, std::string::npos, BACKEND_FILE);
            if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                return handle;
            }
        }
    }
    return dlopen(BACKEND_FILE, RTLD_NOW | RTLD_LOCAL);
}

const QtBackendEntries* Load() {
    void* handle = OpenBackend();
    if (handle == nullptr) {
        CannotLoad(dlerror());
    }
    using EntryPoint = const QtBackendEntries* (*)();
    auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, TRESSIL_QT_BACKEND_SYMBOL));
    if (entry == nullptr) {
        CannotLoad(dlerror());
    }
    const QtBackendEntries* entries = entry();
    if (entries == nullptr || entries->size != sizeof(QtBackendEntries)) {
        CannotLoad("it was built with another table of entries");
    }
    SetStandardClassProcs(entries->standardProcs);
    return entries;
}

}  // namespace

const QtBackendEntries& QtBackend() {
    if (gLoaded == nullptr) {
        gLoaded = Load();
    }
    return *gLoaded;
}

const QtBackendEntries* LoadedQtBackend() {
    return gLoaded;
}

}  // namespace platform::user

#define TRESSIL_QT_FORWARD(result, member, function, parameters, arguments) \
    result function parameters {                                            \
        return platform::user::QtBackend().member arguments;                \
    }
TRESSIL_QT_ENTRIES(TRESSIL_QT_FORWARD)
#undef TRESSIL_QT_FORWARD
