/*
 * Finds a format's index in FILE_FORMATS by exact, case-sensitive name.
 */
#include "codec/file_formats.h"

namespace codec {

int FormatIdForName(std::string_view name) {
    for (int id = 0; id < FORMAT_COUNT; ++id) {
        if (name == FILE_FORMATS[id].name) {
            return id;
        }
    }
    // Unknown names get this valid id, not an error.
    return FORMAT_SINGLE_FILE;
}

}  // namespace codec
