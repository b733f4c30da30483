// Reads arbitrary bytes as a server's sign-in options: any input either
// reads or fails with a reason, never crashes; a read value has whole records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "soubory/sign_in.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto options = soubory::sign_in::read_options(bytes);
    if (!options) {
        if (options.error().empty()) std::abort();
        return 0;
    }
    for (const auto& p : options->providers)
        if (p.name.size() > size || p.scopes.size() > size) std::abort();
    return 0;
}
