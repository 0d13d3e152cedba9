// The table of the layer's own modules behind LoadLibrary.
#include "platform/library.h"

#include <cctype>
#include <cstdint>
#include <string>

namespace {

struct Module {
    const char* name;
    int loads;
};

Module gModules[] = {
    {"LZEXPAND.DLL", 0},
};

// The module that a test has made missing ("" for none).
std::string gMissing;

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The module name that `name` asks for: its last component in upper case,
// with ".DLL" when it has no extension.
std::string ModuleName(const char* name) {
    std::string text(name);
    const size_t slash = text.find_last_of("/\\");
    if (slash != std::string::npos) {
        text = text.substr(slash + 1);
    }
    text = Upper(text);
    if (!text.empty() && text.find('.') == std::string::npos) {
        text += ".DLL";
    }
    return text;
}

HINSTANCE HandleOf(const Module& module) {
    return reinterpret_cast<HINSTANCE>(const_cast<Module*>(&module));
}

Module* ModuleOf(HINSTANCE handle) {
    for (Module& module : gModules) {
        if (HandleOf(module) == handle) {
            return &module;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" {

HINSTANCE LoadLibrary(LPCSTR name) {
    if (name != nullptr) {
        const std::string wanted = ModuleName(name);
        for (Module& module : gModules) {
            if (wanted == module.name && wanted != gMissing) {
                ++module.loads;
                return HandleOf(module);
            }
        }
    }
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(LOADLIBRARY_NOT_FOUND));
}

void FreeLibrary(HINSTANCE handle) {
    Module* module = ModuleOf(handle);
    if (module != nullptr && module->loads > 0) {
        --module->loads;
    }
}

BOOL IsLibraryHandle(HINSTANCE handle) {
    return ModuleOf(handle) != nullptr ? TRUE : FALSE;
}

}  // extern "C"

namespace platform {

ScopedMissingModule::ScopedMissingModule(std::string name) : previous_(gMissing) {
    gMissing = ModuleName(name.c_str());
}

ScopedMissingModule::~ScopedMissingModule() {
    gMissing = previous_;
}

}  // namespace platform
