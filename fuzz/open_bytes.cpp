// Opens arbitrary bytes through the open road under a name whose extension
// the first byte chooses, so the content checks meet every expected kind; a
// document that opens must save in the JSON form and open again from it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scribola_engine/io.hpp"
#include "scribola_engine/session.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::array<std::string_view, 10> names = {
        "fuzz.docx", "fuzz.doc", "fuzz.json", "fuzz.txt", "fuzz", "fuzz.rtf", "fuzz.html", "fuzz.xml",
        "fuzz.bin", "fuzz.dotm"};
    if (size == 0)
        return 0;
    const std::string_view name = names[data[0] % names.size()];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    static const auto region = scribola_engine::session::Region::from_tag("en-US");
    auto opened = scribola_engine::io::open_bytes_in(name, bytes, std::nullopt, region);
    if (!opened)
        return 0;
    auto json = scribola_engine::io::save_bytes_opts("again.json", opened.value().document, {});
    if (!json)
        std::abort();
    if (!scribola_engine::io::open_bytes("again.json", *json))
        std::abort();
    return 0;
}
