// The disk space an installation needs and the space its destination has.
//
// Counts are 64-bit: a disk of 4 GiB or more has its true figure, and a
// required space of many large files adds up without wrapping.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

namespace setup {

struct SpaceFigures {
    uint32_t clusterSize = 0;
    uint64_t available = 0;
    uint64_t required = 0;
    // The file system's mount point, shown where the original shows a drive.
    std::string mountPoint;
};

// The cluster size taken when the destination's file system cannot be asked.
inline constexpr uint32_t FALLBACK_CLUSTER_SIZE = 4096;

// The sum over the files of option `option`, each rounded up to whole
// clusters, when that option is selected; 0 otherwise.
uint64_t SpaceOfOption(uint32_t clusterSize, WORD option);

// The figures for installing the selected files to `destination`: the
// required space is that of option 0 and of each selected option numbered 1
// up to the number of option entries.
SpaceFigures ComputeSpace(const std::string& destination);

// Bytes in whole kilobytes, rounded up (as the labels show them) or down (as
// the message about too little space says them).
inline uint64_t KilobytesUp(uint64_t bytes) {
    return bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
}
inline uint64_t KilobytesDown(uint64_t bytes) {
    return bytes / 1024;
}

}  // namespace setup
