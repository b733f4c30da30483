#pragma once
// The narrow interfaces through which the session reaches services that other
// parts of the engine provide: page layout, document protection, content
// controls, the drawing-object selection and the column-selection runner.
// Each has a default that keeps a session without those parts working.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_doc/forward.hpp"
#include "scribola_engine/forward.hpp"

namespace scribola_engine::session {

// A laid-out document; the layout engine derives its own type from it.
struct DocLayout {
    virtual ~DocLayout() = default;
};

// Paragraph layouts kept between layouts.
struct LayoutCache {
    virtual ~LayoutCache() = default;
    virtual void clear() {}
};

// The outline view as the layout and the hidden rule read it: the block
// indices of the collapsed headings and the three small settings.
struct OutlineView {
    std::set<std::uint32_t> collapsed;
    std::uint8_t show_level = 0;
    bool first_line_only = false;
    bool plain = false;
    bool operator==(const OutlineView&) const = default;
};

// What a cached layout was made from; a layout is reused while this is equal.
struct LayoutKey {
    std::uint64_t generation = 0;
    std::uint8_t mode = 0; // effective view mode
    float page_width = 0;
    float read_height = 0;
    std::optional<float> line_spacing;
    bool proofing = true;
    std::uint8_t numeral = 0;
    bool hide_markup = false, hide_deletions = false, hide_moved_from = false, balloons = false;
    std::optional<OutlineView> outline_view;
    std::optional<std::tuple<std::uint64_t, std::size_t, std::size_t>> typing_word;
};

// Everything the layout engine is called with.
struct LayoutOptions {
    LayoutKey key;
    std::string file_name, file_path;
    bool field_codes = false;
    bool show_hidden = false;
    bool mark_grammar = true, ignore_uppercase = true, ignore_numbers = true,
         ignore_internet = true;
    bool show_comments = true;
    // Made for export (PDF, printing) rather than the screen.
    bool for_export = false;
};

using LayoutFn = std::function<std::shared_ptr<const DocLayout>(
    const scribola_doc::Document&, LayoutCache&, const LayoutOptions&)>;

// A drawing object of the selection as the availability checks see it.
struct SelectedObject {
    enum class Kind : std::uint8_t { Picture, Shape, Group, Graphic };
    enum class GraphicKind : std::uint8_t { None, Chart, SmartArt, Ink, Other };
    Kind kind = Kind::Picture;
    bool canvas = false; // a group that is a drawing canvas
    bool floating = false;
    bool connector = false; // a shape of a connector kind
    bool holds_ink = false; // a group with an ink graphic among its members
    GraphicKind graphic = GraphicKind::None;
    bool chart_data = false;     // a chart's data that this program edits
    bool smart_art_data = false; // a SmartArt graphic's items that this program edits
    bool spanned = false;        // the selection spans exactly this object
};

struct TextBoxTarget {
    std::uint32_t id = 0;
    bool links_on = false;
};

struct ProtectVerdict {
    // The command may change only the editable regions of the document.
    bool editable_only = false;
};

class Session;
struct OutlineState;
struct LastAutocorrect;

struct Services {
    // Page layout; the default makes an empty layout.
    LayoutFn layout;
    // Document protection: refuses the command or says it is limited to editable regions.
    std::function<core_base::Result<ProtectVerdict, cmd::CmdError>(Session&, std::string_view,
                                                                   const jsonkit::Value&)>
        protect_check;
    // Whether nothing outside the editable regions changed against the snapshot.
    std::function<bool(const Session&, const scribola_doc::Document&)> editable_regions_kept;
    // Content controls: before typing (may hand over typing formatting) and before deleting.
    std::function<core_base::Result<std::optional<scribola_doc::props::CharProps>, cmd::CmdError>(
        Session&)>
        prepare_edit;
    std::function<core_base::Result<void, cmd::CmdError>(Session&, const scribola_doc::Pos&,
                                                         const scribola_doc::Pos&)>
        check_delete;
    // Runs a handler once, or once per column segment or cell.
    std::function<cmd::CmdResult(Session&, const CommandSpec&, const jsonkit::Value&)> intercept;
    // The drawing objects: selected (first one first), picked for grouping, text-box target.
    std::function<std::vector<SelectedObject>(const Session&)> selected_objects;
    std::function<std::size_t(const Session&)> picked_objects;
    std::function<std::optional<TextBoxTarget>(const Session&)> text_box_target;
    // Records formatting differences against the snapshot as tracked changes.
    std::function<void(Session&, const scribola_doc::Document&)> track_formatting;
    // Connectors: whether a command moves shapes, and rerouting (true when it changed something).
    std::function<bool(std::string_view)> reroutes_after;
    std::function<bool(Session&)> reroute;
    // The canonical name of a bibliography style the citation commands know.
    std::function<std::optional<std::string>(std::string_view)> find_citation_style;
    // A fresh paragraph-layout cache.
    std::function<std::unique_ptr<LayoutCache>()> new_layout_cache;
    // The outline view. The key by which a collapsed heading is found again
    // after an edit (nothing for a table or an index past the end); the outline
    // level of every top-level body block (1-9 headings, 10 body text); and
    // which of those blocks the view hides. Unset: collapsed headings are not
    // carried across edits and the caret is not moved out of hidden text.
    std::function<std::optional<std::uint64_t>(const scribola_doc::Blocks&, std::size_t)>
        outline_para_key;
    std::function<std::vector<std::uint8_t>(const scribola_doc::Document&)> outline_levels;
    std::function<std::vector<bool>(const std::vector<std::uint8_t>&, const OutlineView&)>
        outline_hidden;
    // AutoCorrect learning: undo calls this with the record of an automatic
    // correction that the user took back right away; the AutoCorrect settings
    // decide by their learning switches which exception list takes which word.
    std::function<void(Session&, const LastAutocorrect&)> autocorrect_rejected;
    // AutoCorrect of the word that ends at the caret, after a typed space or
    // punctuation mark (false) or before Enter (true); it may move the caret
    // and leave a correction record. The default corrects nothing.
    std::function<core_base::Result<void, cmd::CmdError>(Session&, bool)> autocorrect_word;
    // Puts back the placeholder text of the content control at the caret when
    // the last edit emptied it. The default leaves controls as they are.
    std::function<core_base::Result<void, cmd::CmdError>(Session&)> restore_placeholder;
    // The text between two asterisks or two underscores that ends at the caret
    // (at the paragraph end: true), as a byte range of the caret's paragraph.
    // The default finds none.
    std::function<std::optional<std::pair<std::size_t, std::size_t>>(Session&, bool)>
        emphasis_span;
    // The HTML reader of the pasted clipboard HTML; the default is the
    // side-format reader. Unset: HTML reads as an empty document.
    std::function<scribola_doc::Document(std::string_view)> html_import;

    Services();
    Services(const Services&);
    Services(Services&&) noexcept;
    Services& operator=(const Services&);
    Services& operator=(Services&&) noexcept;
    ~Services();

    static Services defaults();
};

} // namespace scribola_engine::session
