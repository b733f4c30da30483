// The cached page layout, the typing word it exempts from spelling marks, and
// the queue of requests to the host.
#include "references/list_handlers.hpp"
#include "autocorrect/handlers.hpp"
#include "objects/handlers.hpp"
#include "outline/outline.hpp"
#include "selection/column_handlers.hpp"
#include "scribola_engine/controls.hpp"
#include "scribola_engine/fmt_revisions.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/protect.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/speech.hpp"
#include "scribola_formats/html.hpp"
#include "scribola_layout/display.hpp"
#include "scribola_layout/outline_view.hpp"

namespace scribola_engine::session {

namespace {

bool key_equal(const LayoutKey& a, const LayoutKey& b) {
    if (a.generation != b.generation || a.mode != b.mode)
        return false;
    // The page width only matters outside print layout.
    if (a.mode != static_cast<std::uint8_t>(ViewMode::Print) && a.page_width != b.page_width)
        return false;
    return a.read_height == b.read_height && a.line_spacing == b.line_spacing &&
           a.proofing == b.proofing && a.numeral == b.numeral && a.hide_markup == b.hide_markup &&
           a.hide_deletions == b.hide_deletions && a.hide_moved_from == b.hide_moved_from &&
           a.balloons == b.balloons && a.outline_view == b.outline_view &&
           a.typing_word == b.typing_word;
}

// The options outside the key that layout reads. They are compared as well,
// although the commands that change them ask for a new layout themselves: a
// command that forgets to can then not leave pages on screen that show the old
// file name, field codes, hidden text or spelling marks.
bool options_equal(const LayoutOptions& a, const LayoutOptions& b) {
    return a.file_name == b.file_name && a.file_path == b.file_path &&
           a.field_codes == b.field_codes && a.show_hidden == b.show_hidden &&
           a.mark_grammar == b.mark_grammar && a.ignore_uppercase == b.ignore_uppercase &&
           a.ignore_numbers == b.ignore_numbers && a.ignore_internet == b.ignore_internet &&
           a.show_comments == b.show_comments && a.for_export == b.for_export;
}

} // namespace

std::optional<std::tuple<std::uint64_t, std::size_t, std::size_t>> Session::typing_word() {
    if (typing_word_rec && selection.collapsed() && selection.focus == typing_word_rec->pos) {
        if (const scribola_doc::Paragraph* p = document.para_at(typing_word_rec->pos)) {
            auto span = speech::word_span(p->text, typing_word_rec->pos.off);
            if (span && span->first == typing_word_rec->start &&
                span->second == typing_word_rec->end)
                return std::tuple(p->rev, span->first, span->second);
        }
    }
    typing_word_rec.reset();
    return std::nullopt;
}

LayoutKey
Session::layout_key(std::optional<std::tuple<std::uint64_t, std::size_t, std::size_t>> word,
                    LayoutOptions& opts) const {
    LayoutKey k;
    k.generation = generation;
    const bool read = view.read_mode || view.mode == ViewMode::Read;
    k.mode = static_cast<std::uint8_t>(read ? ViewMode::Read : view.mode);
    k.page_width = read ? view.read_width : view.mode == ViewMode::Web ? view.web_width : 800;
    if (view.read_mode) {
        k.read_height = view.read_height;
        k.line_spacing = view.reading_line_spacing;
    }
    k.proofing = view.proofing;
    k.numeral = static_cast<std::uint8_t>(view.numeral);
    k.hide_markup = !view.show_markup;
    // A hidden mark style hides the text itself; insertions are always drawn.
    k.hide_deletions = !track_options.insertions_deletions ||
                       track_options.delete_mark == scribola_layout::display::DeleteMark::Hidden;
    k.hide_moved_from = !track_options.insertions_deletions ||
                        track_options.move_from_mark == scribola_layout::display::DeleteMark::Hidden;
    k.balloons = view.mode == ViewMode::Print && !read && !view.comments_pane && view.show_markup &&
                 !view.multi_page && track_options.balloons == 0 &&
                 track_options.insertions_deletions;
    if (k.mode == static_cast<std::uint8_t>(ViewMode::Outline))
        k.outline_view = view.outline.view();
    k.typing_word = word;
    auto [name, path] = resolved_filenames();
    opts.file_name = std::move(name);
    opts.file_path = std::move(path);
    opts.field_codes = view.show_field_codes;
    opts.show_hidden = prefs.marks.hidden || view.marks;
    opts.mark_grammar = prefs.mark_grammar;
    opts.ignore_uppercase = prefs.ignore_uppercase;
    opts.ignore_numbers = prefs.ignore_numbers;
    opts.ignore_internet = prefs.ignore_internet;
    opts.show_comments = track_options.comments;
    return k;
}

std::shared_ptr<const DocLayout>
Session::fresh_layout(std::optional<std::tuple<std::uint64_t, std::size_t, std::size_t>> word) {
    LayoutOptions opts;
    LayoutKey key = layout_key(word, opts);
    if (cached_layout && key_equal(cached_layout->key, key) &&
        options_equal(cached_layout->options, opts))
        return cached_layout->layout;
    opts.key = key;
    if (!layout_cache)
        layout_cache = services.new_layout_cache();
    auto made = services.layout(document, *layout_cache, opts);
    cached_layout = CachedLayout{made, std::move(key), std::move(opts)};
    return made;
}

std::shared_ptr<const DocLayout> Session::layout() {
    return fresh_layout(typing_word());
}

void Session::relayout() {
    cached_layout.reset();
    if (layout_cache)
        layout_cache->clear();
}

std::shared_ptr<const DocLayout> Session::export_layout_with(bool with_markup) const {
    LayoutOptions opts;
    opts.key = layout_key(std::nullopt, opts);
    opts.key.mode = static_cast<std::uint8_t>(ViewMode::Print);
    opts.key.typing_word.reset();
    opts.show_comments = with_markup && track_options.comments;
    opts.for_export = true;
    auto cache = services.new_layout_cache();
    return services.layout(document, *cache, opts);
}

void Session::reset_generation(std::uint64_t g) {
    generation = g;
    // Whatever was made for another generation names another text. This holds
    // even when the generation stays where it was: a command that changed
    // nothing may already have stamped its lasso for the generation its change
    // would have given, and the next real edit would bring that stamp back to
    // life over positions that no longer hold what it caught.
    if (cached_layout && cached_layout->key.generation != g)
        cached_layout.reset();
    if (ink_tools.lasso && ink_tools.lasso->generation != g)
        ink_tools.lasso.reset();
    if (highlight_cache && highlight_cache->first != g)
        highlight_cache.reset();
}

void Session::push_ui_request(UiRequest request) {
    if (ui_requests.size() >= UI_QUEUE_LIMIT)
        ui_requests.pop_front();
    ui_requests.push_back(std::move(request));
}

// ---- defaults of the services ----

// Out of line: a record of this many function objects is costly to compile.
Services::Services() = default;
Services::Services(const Services&) = default;
Services::Services(Services&&) noexcept = default;
Services& Services::operator=(const Services&) = default;
Services& Services::operator=(Services&&) noexcept = default;
Services::~Services() = default;

Services Services::defaults() {
    Services s;
    s.layout = lay_out_pages;
    // Document protection (protection/check.cpp, protection/regions.cpp).
    s.protect_check = [](Session& se, std::string_view id, const jsonkit::Value& args)
        -> core_base::Result<ProtectVerdict, cmd::CmdError> {
        SEVO_TRY(bool limited, cmd::protect::check(se, id, args));
        return ProtectVerdict{limited};
    };
    s.editable_regions_kept = cmd::protect::regions_kept;
    // Content-control guards (protection/controls.cpp).
    s.prepare_edit = cmd::controls::prepare_edit;
    s.check_delete = cmd::controls::check_delete;
    // Column blocks, cell ranges and the column mode (selection/column.cpp).
    s.intercept = cmd::column::intercept;
    s.selected_objects = cmd::objects::selected_for_checks;
    s.picked_objects = cmd::objects::picked_count;
    s.text_box_target = cmd::handlers::text_box_target_check;
    // Formatting revisions (review/format_revisions.cpp).
    s.track_formatting = cmd::fmt_revisions::track;
    // Glued connector ends (objects/shape_format.cpp).
    s.reroutes_after = cmd::handlers::reroutes_after;
    s.reroute = cmd::handlers::reroute;
    s.find_citation_style = [](std::string_view name) {
        const auto* style = cmd::citations::find_style(name);
        return style ? std::optional<std::string>(std::string(style->name)) : std::nullopt;
    };
    s.autocorrect_word = autocorrect::correct_word;
    s.autocorrect_rejected = autocorrect::learn_from_rejected;
    s.restore_placeholder = cmd::controls::restore_placeholder;
    s.emphasis_span = autocorrect::emphasis_span;
    // The outline view (outline/commands.cpp).
    s.outline_para_key = cmd::outline::para_key;
    s.outline_levels = scribola_layout::outline::levels;
    s.outline_hidden = cmd::outline::hidden;
    // Pasted HTML (clipboard/html.cpp).
    s.html_import = [](std::string_view html) { return scribola_formats::html::import(html); };
    s.new_layout_cache = []() -> std::unique_ptr<LayoutCache> {
        return std::make_unique<PageLayoutCache>();
    };
    return s;
}

} // namespace scribola_engine::session
