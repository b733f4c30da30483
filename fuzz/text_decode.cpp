// Text files come from anywhere: any bytes must decode to valid UTF-8, the
// text check must answer, and the import and export must not crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core_base/text.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_formats/html.hpp"
#include "scribola_formats/txt.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    namespace txt = scribola_formats::txt;
    if (!core_base::text::utf8_valid(txt::decode(bytes)))
        std::abort();
    if (!core_base::text::utf8_valid(scribola_formats::html::decode(bytes)))
        std::abort();
    for (std::string_view label : {"windows-1250", "shift_jis", "gbk", "big5", "euc-kr", "koi8-r", "utf-16be"})
        if (auto t = txt::decode_as(bytes, label); !t || !core_base::text::utf8_valid(*t))
            std::abort();
    (void)txt::is_text(bytes);
    const std::string out = txt::export_(txt::import(bytes));
    if (!core_base::text::utf8_valid(out))
        std::abort();
    return 0;
}
