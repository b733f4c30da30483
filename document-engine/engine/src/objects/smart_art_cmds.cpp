// SmartArt commands: a diagram is inserted from an outline of items and
// every edit draws its picture afresh from a new copy of the outline.
#include <algorithm>

#include "core_base/text.hpp"
#include <cmath>

#include "jsonkit/write.hpp"
#include "objects/diagram_cmds.hpp"
#include "scribola_doc/diagram_specs.hpp"
#include "scribola_docx/smart_art.hpp"
#include "scribola_engine/json/graphics.hpp"
#include "scribola_engine/list_args.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::diagram {

namespace sd = scribola_doc;
using sd::graphic::Graphic;
using sd::graphic::GraphicItem;
using sd::props::Rgb;
using sd::smart_art::SmartArtSpec;

// Takes the outline by value because it is sanitized and then stored in the graphic. Sanitizing
// comes first, so the drawn items and the stored outline agree; the items are drawn before the
// move, which leaves `spec` without its contents.
Graphic smart_art_graphic(SmartArtSpec spec, const Theme& theme, float w, float h) {
    spec.sanitize();
    Graphic g;
    g.kind = sd::graphic::GraphicKind::Diagram;
    g.items = scribola_docx::smart_art::smart_art_items(spec, theme, w, h);
    g.smart_art = std::move(spec);
    g.w = w;
    g.h = h;
    return g;
}

// Draws the diagram again from its stored outline, for instance under other theme colours, at the
// size it has now. Objects that aren't graphics, and graphics without an outline, are left alone.
void redraw_smart_art(sd::InlineObject& obj, const Theme& theme) {
    auto* gr = obj.as<sd::InlineObject::Graphic>();
    if (!gr || !gr->graphic || !gr->graphic->smart_art)
        return;
    // The outline is copied into the call before the assignment replaces the graphic it came from.
    gr->graphic = smart_art_graphic(*gr->graphic->smart_art, theme, gr->w, gr->h);
}

} // namespace scribola_engine::cmd::diagram

namespace scribola_engine::cmd::handlers {

namespace sd = scribola_doc;
using sd::smart_art::SmartArtColors;
using sd::smart_art::SmartArtLayout;
using sd::smart_art::SmartArtSpec;

namespace {

// Used only in error messages, so it has to be kept in step by hand with what the reader of the
// items accepts.
constexpr const char* ITEMS_SCHEMA =
    R"~([string | {"text": string, "level"?: 0-7}] (a string's leading tabs are its level))~";
constexpr const char* LAYOUT_IDS = "basicList|process|cycle|hierarchy|pyramid|radial|matrix|venn";
constexpr const char* SCHEME_IDS = "accent1|accent2|accent3|accent4|accent5|accent6|colorful";
// The limit works in two ways: a longer list is cut to its first 100 items, while adding a shape
// to a full graphic is refused.
constexpr std::size_t MAX_ITEMS = 100;

CmdError bad(std::string text) {
    return CmdError::bad_params(std::move(text));
}

// Reads a list of items and makes sure the result isn't empty. Null isn't an array, so it is
// refused here; a caller that lets null mean "not given" has to test for it first.
core_base::Result<std::vector<sd::smart_art::SmartArtItem>, CmdError> items_arg(const jsonkit::Value& v) {
    const jsonkit::Array* list = v.as_array();
    if (!list)
        return core_base::err(bad(std::string("`items`: ") + ITEMS_SCHEMA));
    jsonkit::Array first;
    for (const auto& e : *list) {
        // The list is cut before it is parsed: of 150 entries the last 50 are dropped unread, so a
        // mistake among them raises no error.
        if (first.size() == MAX_ITEMS)
            break;
        first.push_back(e);
    }
    SEVO_TRY(auto items, list_args::read_smart_art_items(first));
    if (items.empty())
        return core_base::err(bad("`items` needs at least one item"));
    return items;
}

// Arguments that aren't an object look the same as an object without the key, so the readers below
// need only one test.
const jsonkit::Value* member(const jsonkit::Value& args, std::string_view key) {
    return args.is_object() ? args.get(key) : nullptr;
}

// Three outcomes: an empty optional when the layout is absent or null, a value when the id is
// known, and an error otherwise. The caller decides whether empty means a default or a missing
// argument.
core_base::Result<std::optional<SmartArtLayout>, CmdError> layout_arg(const jsonkit::Value& args) {
    const jsonkit::Value* v = member(args, "layout");
    if (!v || v->is_null())
        return std::optional<SmartArtLayout>{};
    if (const std::string* s = v->as_string()) {
        auto l = sd::smart_art::layout_from_id(*s);
        // The name comes from the caller, so it goes through clean_text before it is quoted in the
        // message.
        if (!l)
            return core_base::err(bad("unknown layout `" + sd::smart_art::clean_text(*s) + "`: " + LAYOUT_IDS));
        return std::optional<SmartArtLayout>(*l);
    }
    return core_base::err(bad(std::string("`layout`: ") + LAYOUT_IDS));
}

core_base::Result<std::optional<SmartArtColors>, CmdError> colors_arg(const jsonkit::Value& args) {
    const jsonkit::Value* v = member(args, "variant");
    // "colors" is read only when "variant" is absent. A null "variant" counts as present and gives
    // no colours, even if "colors" holds some.
    if (!v)
        v = member(args, "colors");
    if (!v || v->is_null())
        return std::optional<SmartArtColors>{};
    if (const std::string* s = v->as_string()) {
        auto c = sd::smart_art::colors_from_id(*s);
        if (!c)
            return core_base::err(bad("unknown colours `" + sd::smart_art::clean_text(*s) + "`: " + SCHEME_IDS));
        return std::optional<SmartArtColors>(*c);
    }
    return core_base::err(bad(std::string("`variant`: ") + SCHEME_IDS));
}

// Reads an item index that may be absent. It checks only the number; whether such an item exists
// is for the caller to test against the list.
core_base::Result<std::optional<std::size_t>, CmdError> index_arg(const jsonkit::Value& args, std::string_view key) {
    const jsonkit::Value* v = member(args, key);
    if (!v || v->is_null())
        return std::optional<std::size_t>{};
    if (v->is_number()) {
        const auto& n = v->get_number();
        // The cap matters where size_t is narrower than 64 bits: a huge index stays huge instead
        // of wrapping round to a small, valid one.
        if (n.is_u64())
            return std::optional<std::size_t>(std::size_t(std::min<std::uint64_t>(n.u64(), SIZE_MAX)));
        const double d = n.f64();
        // Fractions are cut off, so 2.9 means item 2. The cap of 1e15 keeps the conversion to an
        // integer within range and is still far beyond any list here.
        if (!n.is_i64() && std::isfinite(d) && d >= 0)
            return std::optional<std::size_t>(std::size_t(std::min(std::trunc(d), 1e15)));
        if (n.is_i64() && n.i64() >= 0)
            return std::optional<std::size_t>(std::size_t(n.i64()));
    }
    return core_base::err(bad(core_base::text::fill("`{}`: an item index (0 is the first)", {key})));
}

// JSON has no way to write infinity or NaN, so such sizes are reported as null.
jsonkit::Value finite_or_null(float v) {
    return std::isfinite(v) ? jsonkit::Value(double(v)) : jsonkit::Value();
}

using Changed = core_base::Result<void, CmdError>;

// The common path of all edits to a selected diagram: copy its outline, let the callback change
// the copy, draw a new graphic at the same size and put it in place of the old one. If the
// callback returns an error, the document hasn't been touched.
template <class Change> CmdResult edit_smart_art(Session& s, Change&& change) {
    auto at = diagram::selected_graphic(s);
    if (!at)
        return core_base::err(CmdError::failed("select a SmartArt graphic first"));
    if (!at->graphic || !at->graphic->smart_art)
        return core_base::err(CmdError::failed("this SmartArt graphic can't be edited"));
    SmartArtSpec spec = *at->graphic->smart_art;
    SEVO_CHECK(change(spec));
    auto g = diagram::smart_art_graphic(std::move(spec), s.document.settings->theme_colors, at->w, at->h);
    // The result has to be built before the graphic is moved away below. It shows the outline
    // after sanitizing, which may differ from what the callback left.
    jsonkit::Value result(jsonkit::Object{{"smartArt", json::smart_art_spec_to_value(*g.smart_art)}});
    SEVO_CHECK(diagram::replace_graphic(s, *at, std::move(g)));
    return result;
}

} // namespace

// Starts from the sample outline for the layout and replaces only what the arguments give, so a
// call without items still yields a filled diagram. All arguments are read before anything is
// inserted.
CmdResult insert_smart_art(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto layout, layout_arg(args));
    SmartArtSpec spec = SmartArtSpec::sample(layout.value_or(SmartArtLayout::BasicList));
    if (const jsonkit::Value* items = member(args, "items"); items && !items->is_null()) {
        SEVO_TRY(spec.items, items_arg(*items));
    }
    SEVO_TRY(auto colors, colors_arg(args));
    if (colors)
        spec.colors = *colors;
    // The width, 432 by default, is capped at the width of the first section; the height isn't
    // capped against the page here.
    const float w = std::min(diagram::size_arg(args, "width", 432), diagram::first_section_width(s.document));
    const float h = diagram::size_arg(args, "height", 252);
    auto g = diagram::smart_art_graphic(std::move(spec), s.document.settings->theme_colors, w, h);
    jsonkit::Value result(jsonkit::Object{{"smartArt", json::smart_art_spec_to_value(*g.smart_art)},
                                          {"width", finite_or_null(w)},
                                          {"height", finite_or_null(h)}});
    SEVO_CHECK(diagram::insert_graphic(s, std::move(g), w, h));
    return result;
}

CmdResult smart_art_items(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* items = member(args, "items");
    if (!items)
        return core_base::err(bad(std::string("`items` is required: ") + ITEMS_SCHEMA));
    SEVO_TRY(auto list, items_arg(*items));
    return edit_smart_art(s, [&](SmartArtSpec& spec) -> Changed {
        // Moving out of the captured list is fine because edit_smart_art calls the callback at
        // most once.
        spec.items = std::move(list);
        return {};
    });
}

// Adds an item next to, or with `below` one level under, the item at `after`. Text that is missing
// or isn't a string gives an item with empty text.
CmdResult smart_art_add_shape(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto after, index_arg(args, "after"));
    const jsonkit::Value* t = member(args, "text");
    const std::string text = t && t->as_string() ? sd::smart_art::clean_text(*t->as_string()) : "";
    const bool below = p::boolean(args, "below").value_or(false);
    return edit_smart_art(s, [&](SmartArtSpec& spec) -> Changed {
        const std::size_t n = spec.items.size();
        if (n >= MAX_ITEMS)
            return core_base::err(CmdError::failed("a SmartArt graphic holds at most " + std::to_string(MAX_ITEMS) +
                                                   " items"));
        if (n == 0) {
            spec.items.push_back({text, 0});
            return {};
        }
        // An index that is absent or past the end means the last item: with four items, 9 becomes
        // 3.
        const std::size_t ref = after && *after <= n - 1 ? *after : n - 1;
        const std::uint8_t level = spec.items[ref].level;
        if (below) {
            // The new item goes directly after its parent and so comes before any children already
            // there. Level 7 is the deepest, so below a level 7 item it stays at 7.
            spec.items.insert(spec.items.begin() + std::ptrdiff_t(ref + 1),
                              {text, std::uint8_t(std::min<int>(level + 1, 7))});
            return {};
        }
        std::size_t at = ref + 1;
        // Steps over the deeper items that belong to the reference item, which would otherwise
        // become children of the new one. With levels 0, 1, 1, 0 and `after` 0, it stops at 3 and
        // the new item goes in there at level 0.
        while (at < n && spec.items[at].level > level)
            ++at;
        spec.items.insert(spec.items.begin() + std::ptrdiff_t(at), {text, level});
        return {};
    });
}

namespace {

// Moves an item up or down a level together with everything under it, so the shape of its branch
// is kept. Without an index the last item is moved.
CmdResult shift_level(Session& s, const jsonkit::Value& args, bool up) {
    SEVO_TRY(auto index, index_arg(args, "index"));
    return edit_smart_art(s, [&](SmartArtSpec& spec) -> Changed {
        const std::size_t n = spec.items.size();
        if (n == 0)
            return core_base::err(CmdError::failed("the graphic has no items"));
        const std::size_t i = index.value_or(n - 1);
        if (i >= n)
            return core_base::err(CmdError::failed("no item " + std::to_string(i) + ": the graphic has " +
                                                   std::to_string(n) + " items"));
        // The loops below treat the descendants as a half-open range: `first` is included, `end`
        // is not.
        const auto [first, end] = spec.descendants(i);
        const std::uint8_t level = spec.items[i].level;
        if (up) {
            if (level == 0)
                return core_base::err(CmdError::failed("this item is already at the top level"));
            spec.items[i].level = std::uint8_t(level - 1);
            for (std::size_t k = first; k < end; ++k)
                if (spec.items[k].level > 0)
                    --spec.items[k].level;
            return {};
        }
        // The whole branch moves down together, so its deepest item decides whether there is room:
        // an item at level 6 with a child at 7 can't move, as the child would reach 8.
        std::uint8_t deepest = level;
        for (std::size_t k = first; k < end; ++k)
            deepest = std::max(deepest, spec.items[k].level);
        // An item can go down only if it then has a parent. With levels 0, 1 the second item is
        // already the first child and is refused; with 0, 1, 1 the third can become a child of the
        // second.
        if (i == 0 || spec.items[i - 1].level < level || deepest > 6)
            return core_base::err(
                CmdError::failed("this item can't go down a level (it needs an item before it at its level)"));
        ++spec.items[i].level;
        for (std::size_t k = first; k < end; ++k)
            ++spec.items[k].level;
        return {};
    });
}

} // namespace

CmdResult smart_art_promote(Session& s, const jsonkit::Value& args) {
    return shift_level(s, args, true);
}

CmdResult smart_art_demote(Session& s, const jsonkit::Value& args) {
    return shift_level(s, args, false);
}

CmdResult smart_art_layout(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto layout, layout_arg(args));
    if (!layout)
        return core_base::err(bad(std::string("`layout` is required: ") + LAYOUT_IDS));
    return edit_smart_art(s, [&](SmartArtSpec& spec) -> Changed {
        spec.layout = *layout;
        return {};
    });
}

CmdResult smart_art_colors(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto colors, colors_arg(args));
    if (!colors)
        return core_base::err(bad(std::string("`variant` is required: ") + SCHEME_IDS));
    return edit_smart_art(s, [&](SmartArtSpec& spec) -> Changed {
        spec.colors = *colors;
        return {};
    });
}

// Resets only the colours; the layout and the items are kept.
CmdResult smart_art_reset(Session& s, const jsonkit::Value&) {
    return edit_smart_art(s, [&](SmartArtSpec& spec) -> Changed {
        spec.colors = SmartArtColors::Accent1;
        return {};
    });
}

} // namespace scribola_engine::cmd::handlers
