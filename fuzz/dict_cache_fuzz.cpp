// Dictionary cache files from disk are untrusted: reading one must refuse it
// or give a dictionary whose lookups stay in bounds. The input's header gets
// its size and checksum made to match first, so that changed bodies reach
// the structural checks. Input: a cache file made for the stamp below.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dict_queries.hpp"
#include "scribola_proof/dict_cache.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace scribola_proof;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    dict_cache::seal(bytes);
    auto buffer = std::make_shared<std::vector<affix::FlagMask>>(bytes.size() / 16 + 1);
    std::memcpy(buffer->data(), bytes.data(), bytes.size());
    dict_cache::SourceStamp stamp{"/fuzz/zz.aff", "/fuzz/zz.dic", 1, 2, 3, 4};
    auto dict = dict_cache::from_binary(
        std::string_view(reinterpret_cast<const char*>(buffer->data()), bytes.size()), buffer,
        stamp);
    if (!dict)
        return 0;
    query_dictionary(*dict);
    return 0;
}
