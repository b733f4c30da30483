// Probing and decoding pictures of every format under a small budget.
#include "scribola_geom/picture.hpp"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto p = scribola_geom::picture::probe(bytes);
    if (p.ok()) (void)p->decode(64u << 20);
    return 0;
}
