// Reads arbitrary bytes as a single-file XML document and as a settings part.
// A flat package that reads must write out again as one that reads, with as
// many parts (the content types are left out and made again, so a package of
// nothing else writes as an empty one; names that XML can't hold are passed
// over).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core_base/text.hpp"
#include "scribola_docx/flat.hpp"
#include "scribola_docx/read.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)scribola_docx::flat::sniff_xml(bytes);
    if (auto found = scribola_docx::find_root_tag(bytes)) {
        auto [begin, end, children] = *found;
        if (begin > end && !children.empty())
            std::abort();
        for (const auto& c : children)
            if (c.start < begin || c.end > end || c.start >= c.end)
                std::abort();
    }
    (void)scribola_docx::read_xml(bytes);
    auto pkg = scribola_docx::flat::read_package(bytes);
    if (!pkg || (pkg->parts.size() == 1 && pkg->parts.count("[Content_Types].xml")))
        return 0;
    scribola_docx::write::PartList parts;
    for (const auto& [name, block] : pkg->parts) {
        // Names XML can't carry (controls, broken UTF-8) are not ours to write.
        if (!core_base::text::utf8_valid(name) ||
            std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            return 0;
        parts.push_back({name, std::string(block->begin(), block->end())});
    }
    auto again = scribola_docx::flat::read_package(scribola_docx::flat::write_parts(parts));
    if (!again || again->parts.size() != pkg->parts.size())
        std::abort();
    return 0;
}
