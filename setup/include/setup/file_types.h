// The file type registration: under the newer shell, the setup program
// offers to associate the encoded formats' extensions with the installed
// program. It writes a registry script beside the program and starts the
// registry editor on it ("regedit FILE"), without waiting for it.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/user.h"

namespace setup {

// Which product the script installs, told by the name of its first file.
enum ProductMask : WORD {
    PRODUCT_NONE = 0,
    PRODUCT_OLDER = 1,  // "wendex..."
    PRODUCT_MAIN = 2,   // "tressil..."
};
WORD ProductMaskOf(const std::string& firstFile);

// The registry script's path: the program's path with the extension of its
// last component replaced by ".REG", or ".REG" added when it has none.
std::string RegistryScriptPath(const std::string& programPath);

// The texts the script is written in, in order, for the program at
// `programPath` and the product `mask`. False when the path holds a line
// break, which a registry script cannot carry.
bool RegistryScriptTexts(const std::string& programPath, WORD mask,
                         std::vector<std::string>& texts);

// Asks, writes the script and starts the editor (the step of the main
// sequence).
void RegisterFileTypes(HWND progressDialog);

}  // namespace setup
