// Any text as a setup script: the parse ends, and every request of the
// store then answers within its buffers, whatever the tables hold.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "setup/script.h"
#include "setup/space.h"

namespace {

using setup::ScriptRequest;

// The buffer starts as all zeros, so a request that gives no text passes; the trap fires only when
// a request has overwritten every byte without ending its text.
void Ask(int request, WORD index) {
    char buffer[setup::SCRIPT_TEXT_SIZE];
    std::memset(buffer, 0, sizeof buffer);
    ScriptRequest(request, index, buffer);
    // Every text a request gives ends within the buffer.
    if (std::memchr(buffer, '\0', sizeof buffer) == nullptr) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // Keeps to the limit at which the store stops reading a script file.
    if (text.size() > setup::SCRIPT_MAX_BYTES) {
        text.resize(setup::SCRIPT_MAX_BYTES);
    }
    // The result is ignored on purpose: a refused script can leave the tables partly filled, and
    // the requests must cope with that too.
    setup::ParseScript(text.c_str());

    const LONG counts[] = {ScriptRequest(setup::REQ_DISK_COUNT, 0, nullptr),
                           ScriptRequest(setup::REQ_DIR_COUNT, 0, nullptr),
                           ScriptRequest(setup::REQ_FILE_COUNT, 0, nullptr),
                           ScriptRequest(setup::REQ_ITEM_COUNT, 0, nullptr),
                           ScriptRequest(setup::REQ_OPTION_COUNT, 0, nullptr)};
    LONG most = 0;
    for (LONG count : counts) {
        most = count > most ? count : most;
    }
    for (int request = setup::REQ_APP_NAME; request <= setup::REQ_NAME_SELECTED; ++request) {
        // These four take the buffer as input, or its pointer as the new state, so a zeroed output
        // buffer does not suit them.
        if (request == setup::REQ_SET_FILE_NAME || request == setup::REQ_DIR_OF_NAME ||
            request == setup::REQ_SET_OPTION_SELECTED || request == setup::REQ_NAME_SELECTED) {
            continue;
        }
        // Runs one past the longest table, and further past the shorter ones: with 3 disks and 40
        // files, the disk requests also get indexes 3 to 40.
        for (LONG index = 0; index <= most; ++index) {
            Ask(request, static_cast<WORD>(index));
        }
        Ask(request, 0xFFFF);
    }
    // The requests that take a name, with the store's own names.
    const LONG files = ScriptRequest(setup::REQ_FILE_COUNT, 0, nullptr);
    for (LONG i = 0; i < files; ++i) {
        char name[setup::SCRIPT_TEXT_SIZE];
        ScriptRequest(setup::REQ_FILE_NAME, static_cast<WORD>(i), name);
        ScriptRequest(setup::REQ_DIR_OF_NAME, 0, name);
        ScriptRequest(setup::REQ_NAME_SELECTED, 0, name);
        // Writes back the name just read, so the setter runs without giving the next rounds a
        // different name.
        ScriptRequest(setup::REQ_SET_FILE_NAME, static_cast<WORD>(i), name);
    }
    // Option numbers 0 to 9 are tried whether or not the script has them; odd ones are selected
    // and even ones cleared before their space is computed.
    for (WORD option = 0; option < 10; ++option) {
        setup::SetOptionSelected(option, (option & 1) != 0);
        setup::SpaceOfOption(size % 2 == 0 ? 4096 : 1, option);
    }
    return 0;
}
