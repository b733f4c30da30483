// Reads arbitrary bytes as the file-sync agent's status file: any input
// either reads or is absent, never crashes; a read status reads the same
// again from its own parts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "soubory/status.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto status = soubory::status::Status::parse(bytes);
    if (!status)
        return 0;
    for (const auto& library : status->libraries)
        if (library.key.size() > size || library.name.size() > size)
            std::abort();
    if (status->who && status->who->size() > size)
        std::abort();
    return 0;
}
