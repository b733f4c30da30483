// The session's layout hook filled with page layout.
#include "scribola_engine/page_layout.hpp"

#include "scribola_layout/fields.hpp"

#include <string_view>

namespace scribola_engine::session {

namespace {

// The view's numeral mode as layout takes it. The session knows no language
// of its own, so System reaches layout as Arabic, for the screen and for
// export alike.
scribola_layout::NumeralMode session_numerals(std::uint8_t numeral) {
    const auto mode = static_cast<scribola_layout::NumeralMode>(numeral <= 3 ? numeral : 0);
    return scribola_layout::resolve_numeral_mode(mode, std::nullopt);
}

} // namespace

void PageLayoutCache::clear() {
    cache.clear();
}

const scribola_layout::DocLayout* pages_of(const DocLayout& layout) {
    const auto* p = dynamic_cast<const PageLayout*>(&layout);
    return p ? &p->doc : nullptr;
}

scribola_layout::LayoutOptions page_layout_options(const LayoutOptions& in) {
    scribola_layout::LayoutOptions o;
    const auto& k = in.key;
    o.view_mode = k.mode <= 4 ? k.mode : 0;
    if (in.for_export) {
        // Export lays out printed pages: proofing switches on, no marks of
        // the screen, comment balloons when the export shows comments.
        o.view_mode = 0;
        o.mark_grammar = o.ignore_uppercase = o.ignore_numbers = o.ignore_internet = true;
        o.balloons = in.show_comments;
        o.numeral_mode = session_numerals(k.numeral);
        o.file_name = std::make_shared<const std::string>(in.file_name);
        o.file_path = std::make_shared<const std::string>(in.file_path);
        return o;
    }
    o.typing_word = k.typing_word;
    if (k.outline_view) {
        const OutlineView& v = *k.outline_view;
        o.outline_level = v.show_level;
        o.outline_first_line = v.first_line_only;
        o.outline_state = v.plain ? 1 : 0;
        o.collapsed.assign(v.collapsed.begin(), v.collapsed.end());
    }
    o.file_name = std::make_shared<const std::string>(in.file_name);
    o.file_path = std::make_shared<const std::string>(in.file_path);
    o.mark_grammar = in.mark_grammar;
    o.ignore_uppercase = in.ignore_uppercase;
    o.ignore_numbers = in.ignore_numbers;
    o.ignore_internet = in.ignore_internet;
    o.view_width = k.page_width;
    o.view_height = k.read_height;
    // The read view's parameter is its line spacing, in the key only while
    // reading is forced.
    o.read_param = k.line_spacing;
    o.hide_deleted = k.hide_deletions;
    o.hide_moved_from = k.hide_moved_from;
    o.show_hidden = in.show_hidden;
    o.no_markup = k.hide_markup;
    o.revision_balloons = k.balloons;
    o.check_spelling = k.proofing;
    o.balloons = false;
    o.field_codes = in.field_codes;
    o.numeral_mode = session_numerals(k.numeral);
    return o;
}

std::shared_ptr<const DocLayout> lay_out_pages(const scribola_doc::Document& doc,
                                               LayoutCache& cache, const LayoutOptions& options) {
    auto made = std::make_shared<PageLayout>();
    const auto o = page_layout_options(options);
    if (auto* own = dynamic_cast<PageLayoutCache*>(&cache)) {
        made->doc = scribola_layout::layout(doc, own->cache, o);
    } else {
        scribola_layout::LayoutCache fresh;
        made->doc = scribola_layout::layout(doc, fresh, o);
    }
    return made;
}

} // namespace scribola_engine::session
