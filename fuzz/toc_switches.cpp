// TOC instructions come from documents: any text must parse, level ranges must
// stay within 1..9 in order, and collecting entries over a small document must
// never fail or give an entry level outside 0..8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scribola_engine/references.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/styleref.hpp"

namespace {

// Tries the input in three ways: as a bare level range, as a field code whose switch arguments are
// each tried as a range, and as the tail of a TOC instruction run over one small document. That
// document is built on the first call and then shared by all later runs in the process. A broken
// rule ends in abort, which libFuzzer reports as a crash.
scribola_engine::session::Session& session() {
    static scribola_engine::session::Session s = [] {
        scribola_doc::Document d = scribola_doc::Document::from_text("Intro\nOne\nbody\nTwo\nQuote");
        const char* styles[] = {"Title", "Heading1", "", "Heading 2", "Quote"};
        for (std::uint32_t i = 0; i < 5; ++i)
            if (auto p = d.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{i}); p.ok() && *styles[i])
                p.value()->props.style = styles[i];
        // The "body" paragraph has an outline level and a TC field, so a TOC built from either has
        // something to find here.
        if (auto p = d.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{2}); p.ok()) {
            p.value()->props.outline_level = 2;
            (void)p.value()->insert_object(0, scribola_doc::InlineObject(scribola_doc::InlineObject::Field{"TC \"x\" \\l 3 \\f A", ""}), {});
        }
        return scribola_engine::session::Session(std::move(d));
    }();
    return s;
}

// Text that holds no range passes; the bounds bind only when a range comes back.
void check(std::string_view t) {
    if (auto r = scribola_engine::cmd::references::level_range(t))
        if (r->first < 1 || r->second > 9 || r->first > r->second) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace scribola_engine::cmd::references;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(text);
    const FieldCode code = FieldCode::parse(text);
    for (const auto& [c, arg] : code.switches)
        if (arg) check(*arg);
    const auto omitted = omitted_page_levels(code);
    if (omitted.first < 1 || omitted.second > 9 || omitted.first > omitted.second) std::abort();
    // The input supplies only what follows the field name: \o "1-3" is collected as TOC \o "1-3".
    const std::string instr = "TOC " + std::string(text);
    for (const auto& e : collect_toc_entries(session(), FieldCode::parse(instr)))
        if (e.level > 8 || e.text.empty()) std::abort();
    (void)scribola_layout::styleref::parse(text);
    return 0;
}
