// The space computation of the install dialog.
#include "setup/space.h"

#include "platform/disk.h"
#include "setup/script.h"

namespace setup {

// Estimates how much disk space the selected files need and how much the destination offers.
// ComputeSpace asks for the destination's cluster size first, because SpaceOfOption rounds each
// file to it, then adds option 0 and the numbered options.
uint64_t SpaceOfOption(uint32_t clusterSize, WORD option) {
    if (ScriptRequest(REQ_OPTION_SELECTED, option, nullptr) == 0) {
        return 0;
    }
    const uint64_t cluster = clusterSize == 0 ? 1 : clusterSize;
    uint64_t total = 0;
    const LONG files = ScriptRequest(REQ_FILE_COUNT, 0, nullptr);
    for (LONG i = 0; i < files; ++i) {
        const auto index = static_cast<WORD>(i);
        if (ScriptRequest(REQ_FILE_OPTION, index, nullptr) != option) {
            continue;
        }
        // The cast to DWORD keeps a size of 2 GB or more from being sign-extended in 64 bits.
        const uint64_t size = static_cast<DWORD>(ScriptRequest(REQ_FILE_SIZE, index, nullptr));
        // With 4096-byte clusters, 1 byte counts as 4096 and 4097 bytes as 8192; an empty file
        // adds 0.
        total += (size + cluster - 1) / cluster * cluster;
    }
    return total;
}

SpaceFigures ComputeSpace(const std::string& destination) {
    SpaceFigures figures;
    DISKFREE info{};
    if (GetDiskFree(destination.c_str(), &info) == 0) {
        figures.clusterSize = info.sectorsPerCluster * info.bytesPerSector;
        figures.available = info.availableClusters * figures.clusterSize;
    } else {
        figures.clusterSize = FALLBACK_CLUSTER_SIZE;
    }
    char mount[4096];
    if (GetMountPoint(destination.c_str(), mount, sizeof mount) > 0) {
        figures.mountPoint = mount;
    }
    figures.required = SpaceOfOption(figures.clusterSize, 0);
    const LONG options = ScriptRequest(REQ_OPTION_COUNT, 0, nullptr);
    for (LONG k = 1; k <= options; ++k) {
        figures.required += SpaceOfOption(figures.clusterSize, static_cast<WORD>(k));
    }
    return figures;
}

}  // namespace setup
