// Workbooks come from the user's files and mail: any bytes must give sheet
// names and rows, or a message, without a crash, and the rows must keep
// within the reader's limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scribola_formats/sheet.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    namespace sheet = scribola_formats::sheet;
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    (void)sheet::detect(bytes);
    auto names = sheet::sheet_names(bytes);
    for (std::uint32_t i = 0; i < 2; ++i) {
        auto r = sheet::read_rows(bytes, sheet::SheetRef::index(i));
        if (!r.ok())
            continue;
        std::size_t cells = 0;
        for (const auto &row : r.value().rows) {
            if (row.empty() || row.back().empty() || row.size() > 1000)
                std::abort();
            cells += row.size();
        }
        if (r.value().rows.size() > 100000 || cells > 2000000)
            std::abort();
        if (!r.value().rows.empty())
            (void)sheet::field_names(r.value().rows.front().strings());
    }
    return 0;
}
