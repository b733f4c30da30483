// HTML comes from mail and the clipboard: any bytes must read and import
// without a crash, keep only safe links and give a document with a body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scribola_doc/document.hpp"
#include "scribola_doc/link.hpp"
#include "scribola_formats/html.hpp"

namespace {
void check_links(const std::vector<scribola_formats::model::FBlock> &blocks) {
    using namespace scribola_formats::model;
    for (const FBlock &b : blocks) {
        if (const Para *p = b.para()) {
            for (const Inline &i : p->inlines)
                if (auto *t = std::get_if<Text>(&i))
                    if (t->fmt.link && !scribola_doc::link::is_safe_href(*t->fmt.link))
                        std::abort();
        } else if (const FTable *t = b.table()) {
            for (const auto &row : t->rows)
                for (const Cell &c : row)
                    check_links(c.blocks);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view html(reinterpret_cast<const char *>(data), size);
    check_links(scribola_formats::html::read(html).blocks);
    scribola_doc::Document doc = scribola_formats::html::import(html);
    if (doc.body.empty())
        std::abort();
    // Unescaping never grows the text by more than its references allow.
    std::string u = scribola_formats::html::unescape(html);
    if (u.size() > html.size() * 2 + 4)
        std::abort();
    return 0;
}
