// Feeds arbitrary files (Windows PE or ELF) to the version reader.
#include "update/core/byte_source.h"
#include "update/core/elf_version_note.h"
#include "update/core/version_library.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const lumadesk::MemoryByteSource file(std::span<const std::uint8_t>(data, size));
    // The note search stays within its bounds, whatever the headers claim.
    lumadesk::ElfNoteScan scan;
    lumadesk::FindElfVersionNote(file, &scan);
    using Limits = lumadesk::ElfNoteLimits;
    if (scan.tableEntries > 2 * Limits::kMaxTableEntries || scan.areasRead > Limits::kMaxAreas ||
        scan.bytesRead > Limits::kMaxBytes || scan.notesWalked > Limits::kMaxNotes) {
        std::abort();
    }
    const auto resource = lumadesk::LoadVersionResource(file);
    if (!resource) {
        return 0;
    }
    std::span<const std::uint8_t> value;
    if (lumadesk::VerQueryValue(*resource, "\\", value)) {
        // The value lies inside the resource.
        if (value.data() < resource->data() ||
            value.data() + value.size() > resource->data() + resource->size()) {
            std::abort();
        }
    }
    return 0;
}
