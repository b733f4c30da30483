#pragma once
// Laid-out pages: the result of laying a document out, the options it is laid
// out with, the records a layout pass exchanges with the driver, and the state
// one pass threads through every placement routine (the page flow).
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "scribola_layout/fields.hpp"
#include "scribola_layout/flow.hpp"

namespace scribola_doc {
class Document;
namespace section {
struct SectionProps;
struct HeaderSet;
} // namespace section
} // namespace scribola_doc

namespace scribola_layout {

class LayoutCache;

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect &) const = default;
};

struct Page {
    // Decorations first (page borders, column separators), then the body
    // content, note areas and floating objects in placement order.
    std::vector<Placed> items;
    // The header's and the footer's records, drawn before the body's: they
    // lie under it.
    std::vector<Placed> header, footer; // in page coordinates
    std::vector<Path> floating_tables;
    std::optional<std::uint32_t> header_story, footer_story;
    std::size_t section = 0; // the section that opened the page
    Rect body;               // the text area
    std::size_t first_block = 0;
    float width = 0, height = 0;
    std::uint32_t number = 0; // what a PAGE field shows here
    float balloon_width = 0;
    std::uint8_t header_kind = 0; // 0 default, 1 first page, 2 even page
};

// A paragraph's identity in the line index.
struct LineKey {
    scribola_doc::StoryRef story;
    Path path;
    bool operator==(const LineKey &o) const { return story == o.story && path == o.path; }
};
struct LineKeyHash {
    std::size_t operator()(const LineKey &k) const;
};

// Results of the position and caret queries (hit.hpp).
struct Caret;
struct LineSpan;
struct ObjectPlacement;
struct VisualStep;
struct VerticalMove;
struct ColumnSegment;

struct DocLayout {
    std::vector<Page> pages; // never empty
    // For every paragraph with lines on some page: (page index, item index) of
    // each `Lines` item showing its lines, in page order then item order.
    std::unordered_map<LineKey, std::vector<std::pair<std::size_t, std::size_t>>, LineKeyHash> lines;
    double elapsed_ms = 0; // the whole call, all passes
    std::size_t placements = 0;

    // Read-only queries between positions and page geometry (hit.hpp). They
    // never fail: anything that is not laid out answers nothing. The hint is
    // the page the user looks at; it picks the copy of a repeated header or
    // footer paragraph.
    std::optional<scribola_doc::Pos> hit(std::size_t page, scribola_doc::StoryRef story, float x, float y) const;
    std::optional<Caret> caret_on(const scribola_doc::Pos &pos, std::size_t hint) const;
    std::optional<std::pair<scribola_doc::Pos, scribola_doc::Pos>> line_bounds(const scribola_doc::Pos &pos,
                                                                               std::size_t hint) const;
    std::optional<LineSpan> line_span(const scribola_doc::Pos &pos, std::size_t hint) const;
    // The object is named by its anchor: story, paragraph path, text offset.
    std::optional<ObjectPlacement> object(const scribola_doc::Pos &key, std::size_t hint) const;
    std::optional<ObjectPlacement> object_on_page(const scribola_doc::Pos &key, std::size_t page) const;
    VisualStep visual_step(const scribola_doc::Pos &pos, bool left, std::size_t hint) const;
    std::optional<VerticalMove> vertical(const scribola_doc::Pos &pos, bool keep_goal, std::int32_t direction,
                                         std::size_t hint, float goal_x) const;
    std::vector<ColumnSegment> column_segments(const scribola_doc::Document &doc, const scribola_doc::Pos &anchor,
                                               const scribola_doc::Pos &focus, std::size_t hint, std::size_t limit,
                                               float x1, float x2) const;
};

// View modes.
enum : std::uint8_t { ViewPrint = 0, ViewWeb = 1, ViewDraft = 2, ViewRead = 3, ViewOutline = 4 };

struct LayoutOptions {
    // The word being typed: its paragraph's stamp and byte range.
    std::optional<std::tuple<std::uint64_t, std::size_t, std::size_t>> typing_word;
    std::vector<std::uint64_t> collapsed;    // the outline view's collapsed headings
    std::uint8_t outline_level = 0;          // 1 to 9; anything else shows all
    bool outline_first_line = false;
    std::uint8_t outline_state = 2; // 2: no outline state
    std::shared_ptr<const std::string> file_name, file_path;
    bool mark_grammar = false, ignore_uppercase = false, ignore_numbers = false, ignore_internet = false;
    float view_width = 800;
    float view_height = 0;
    // The read view's own parameter: the line spacing it shows paragraphs
    // at, a multiple of single spacing that takes the place of theirs when it
    // lies from 1 to 2; read view only.
    std::optional<float> read_param;
    bool hide_deleted = false;
    bool hide_moved_from = false;
    bool show_hidden = false;
    bool no_markup = false;
    bool revision_balloons = false;
    bool check_spelling = false;
    bool balloons = false;
    bool field_codes = false;
    NumeralMode numeral_mode = NumeralMode::Arabic;
    std::uint8_t view_mode = ViewPrint;
    // Whether the result comes with its line index. A caller that reads
    // the pages once (an export) may leave it out and build it with
    // `index_lines` only when a query needs it; only without balloons,
    // whose lines the index leaves out.
    bool line_index = true;

    bool operator==(const LayoutOptions &) const = default;
};

// A footnote's laid-out content waiting for a page's note area.
struct NoteBox {
    std::vector<Placed> placed; // in note-area coordinates
    std::uint32_t note = 0;     // the note's part id
    float height = 0;
    // The room below its last line that its last paragraph's space after
    // takes, counted in `height`: the note that ends a note area keeps none
    // of it at the area's foot.
    float tail = 0;
    bool continued = false; // the remainder of a note split on an earlier page
};

// The wrap record of a floating object in page coordinates.
using FloatInfo = FlowObstacle;

struct PageCounts {
    std::vector<std::uint32_t> sections; // pages per section
    std::uint32_t total = 1;
    bool operator==(const PageCounts &) const = default;
};
// A footnote's part id to the first page its content landed on.
using NotePages = std::unordered_map<std::uint32_t, std::size_t>;
// Page index to (anchoring block, object, wrap), sorted by the pair.
using FloatMap = std::unordered_map<std::size_t, std::vector<std::tuple<std::size_t, std::size_t, FloatInfo>>>;

struct PassDone {
    DocLayout layout;
};
struct PassRecount {
    PageCounts counts;
};
struct FloatsMoved {
    FloatMap floats;
};
using PassOutcome = std::variant<PassDone, PassRecount, FloatsMoved>;

// The state one pass threads through the placement routines. A copy made
// without `pages` and `page_item_base` is a column-balancing checkpoint. Its
// fields carry the names the flow code uses throughout.
struct PageFlow {
    std::optional<std::tuple<std::size_t, std::size_t, float>> last_para_end; // pages, column, bottom
    std::optional<std::pair<std::size_t, float>> balance_limit; // page index, column height
    std::optional<std::size_t> column_break_page;
    std::vector<Page> pages;
    std::vector<std::pair<float, float>> columns; // (x, width) of the current page
    std::vector<NoteBox> notes;
    std::vector<NoteBox> carried_notes;
    std::vector<FloatInfo> floats;
    // The last framed paragraph placed: its block, its page and its box
    // (x, y, w, h), so that the next paragraph of the same frame stands under
    // it in one frame.
    std::optional<std::tuple<std::size_t, std::size_t, std::array<float, 4>>> last_frame;
    std::vector<Rect> obstacles;
    std::vector<std::size_t> para_starts;
    std::vector<std::size_t> page_item_base;
    std::optional<std::string> prev_style;
    float prev_space_after = 0;
    bool prev_contextual = false;
    bool prev_after_auto = false;
    bool prev_is_list = false;
    bool prev_keep_next = false;
    // The top of the highest note area a column of the page set at its foot:
    // the rules between the columns end above it.
    float notes_top = 1e30f;
    // The page's notes stand across its foot although it ends in columns.
    bool page_wide_notes = false;
    // Footnote separator, continuation separator, continuation notice.
    std::array<std::optional<std::pair<std::vector<Placed>, float>>, 3> separators;
    std::optional<std::uint32_t> restart_number;
    const scribola_doc::section::SectionProps *section_props = nullptr;
    // The section whose columns fill the page from `column_top` on, until
    // its rules between them are drawn (none once they are). They are drawn
    // when the stretch of columns ends: a continuous section below may set
    // other columns, and a rule down to the body's bottom would cross them.
    const scribola_doc::section::SectionProps *rule_section = nullptr;
    const FloatMap *prev_floats = nullptr;
    std::size_t section_index = 0;
    std::size_t column = 0;
    std::size_t first_item = 0; // first content item of the current page
    std::size_t prev_float_count = 0;
    float y = 0;
    float column_top = 0;
    float bottom = 0; // body bottom less the note area
    std::uint32_t page_number = 0;
    float body_bottom = 0;
    std::uint32_t line_number = 0;
    float max_y = 0;
    float max_bottom = 0;
    float footer_height = 3.4028235e38f;
    // The bottom margin of the page being opened where it is not its
    // section's (a title page with margins of its own).
    std::optional<float> page_margin_bottom;
    bool continuous = false;
    bool at_page_top = false;
    bool next_breaks = false;
    bool notes_beneath = false;
    bool page_notes_beneath = false;
    bool floats_final = false;
    // The current page is aligned and its notes placed: the end of the flow
    // finishes its last page before pages for the carried notes are opened,
    // and aligning it again would move its text and notes past its foot.
    bool page_finished = false;
    std::uint8_t valign = 0; // 0 top, 1 centre, 2 justify, 3 bottom
};

// What one pass knows beyond the page flow: the field context, the options,
// the effective sections and the pass's own records.
struct PassCtx {
    fields::FieldCtx fields;
    const scribola_doc::Document *doc = nullptr;
    const LayoutOptions *options = nullptr;
    std::uint8_t view = ViewPrint;
    bool continuous = false, non_print = false, mirror = false;
    std::uint8_t hide_deleted = 0, hide_moved = 0; // the two revision flags
    PageCounts counts;                             // of the previous pass
    // (last block, effective properties) per section.
    std::vector<std::pair<std::size_t, scribola_doc::section::SectionProps>> sections;
    std::vector<std::size_t> skip; // sorted blocks that take no room
    std::size_t placements = 0;
    // What column balancing placed again from its checkpoints: taken off
    // `placements` when the pass reports it.
    std::size_t balance_discount = 0;
    // Floats placed in this pass: identity to (page index, wrap).
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t, FloatInfo>> placed_floats;
    bool watch_page_count = true;
    // Per body block: whether it is a paragraph with borders (-1 not yet known).
    std::vector<std::int8_t> bordered;
    // The outline view's filter: each body block's outline level and whether
    // it is hidden (empty in the other views).
    std::vector<std::uint8_t> outline_levels;
    std::vector<bool> outline_hidden;
    // The wraps of the floats in a page's footer, by (section, page number,
    // first page of its section), computed once per pass.
    std::map<std::tuple<std::size_t, std::uint32_t, bool>, std::vector<FloatInfo>> footer_float_wraps;
    // What the floating objects and tables of a page's header occupy, by the
    // same key, stored once the header was laid out.
    std::map<std::tuple<std::size_t, std::uint32_t, bool>, std::vector<Rect>> header_wraps;
    // The endnotes not yet placed, in numbering order: (part id, section).
    std::vector<std::pair<std::uint32_t, std::size_t>> endnotes;

    PassCtx();
    ~PassCtx();
    PassCtx(const PassCtx &) = delete;
    PassCtx &operator=(const PassCtx &) = delete;
};

// Lays the document out. Never fails: every document yields a page.
DocLayout layout(const scribola_doc::Document &doc, LayoutCache &cache, const LayoutOptions &options);
// Fills the line index of pages laid out without one.
void index_lines(DocLayout &layout);

// One pass with what the previous passes found.
PassOutcome layout_pass(const scribola_doc::Document &doc, LayoutCache &cache, const LayoutOptions &options,
                        const NotePages &note_pages, const PageCounts &page_counts, bool may_restart_counts,
                        const FloatMap &floats, bool may_move_floats);

// The driver behind `layout`: runs the pass until page counts, float places
// and (when `multi`, footnotes numbered per page) note pages settle or their
// retries are used up, and returns the last result.
using PassFn = std::function<PassOutcome(const NotePages &note_pages, const PageCounts &page_counts,
                                         bool may_restart_counts, const FloatMap &floats, bool may_move_floats)>;
DocLayout run_passes(const scribola_doc::Document &doc, bool multi, const PassFn &pass);

// Whether a remembered float wrap stands for a new one: the new box lies
// within the old (half a point either way), of the same kind and side, and
// where the old has an outline at the same place, the same outline.
bool wrap_covers(const FloatInfo &old, const FloatInfo &nw);

// Merges the float places a pass found into the remembered ones: an entry
// covered by the remembered one leaves it; else the remembered box grows to
// the union of both and loses its contour.
void merge_float_map(FloatMap &into, const FloatMap &found);

// Finishes the current page (alignment, note area) and opens the next one for
// the block with the body top at `top`.
void new_page(PageFlow &flow, std::size_t block, float top);
// Places the waiting notes at the foot of the current page.
void place_notes(PageFlow &flow);
// The heights at which a chunk of notes may be cut: the bottoms of the lines
// of its story's own paragraphs that no unbreakable item spans, ascending.
std::vector<float> chunk_breaks(const NoteBox &chunk);
// The same, for a cut no lower than `up_to`: the breaks down to it (and a
// few below), or all of them when none lies above it.
std::vector<float> chunk_breaks(const NoteBox &chunk, float up_to);
// The part of a chunk above a cut and the part below it (continued, moved up
// to start at 0).
std::pair<NoteBox, NoteBox> split_chunk(const NoteBox &chunk, float cut);
// The current section's vertical alignment of the current page.
void align_page(PageFlow &flow);

// The header and footer a page shows and its kind (0 default, 1 first page,
// 2 even page): a section's first page shows the first-page stories when the
// section asks for a distinct first page (none when it has none); with
// distinct even and odd pages an even page shows the even stories, the
// default ones when there are none.
struct HeaderChoice {
    std::optional<std::uint32_t> header, footer;
    std::uint8_t kind = 0;
};
HeaderChoice choose_header(const scribola_doc::section::HeaderSet &headers,
                           const scribola_doc::section::HeaderSet &footers, bool title_page, bool first_of_section,
                           bool even_odd, std::uint32_t number);
// Where the body may start below the header story laid out at the section's
// text width: the top margin or the header's bottom, whichever is lower.
// `made_for`: the text width of the section the story is inherited from,
// when it differs (its percentage-wide tables keep their size).
float header_bottom(fields::FieldCtx &ctx, const scribola_doc::section::SectionProps &props,
                    std::optional<std::uint32_t> header, bool mirror, std::optional<float> made_for = std::nullopt);
// The top edge of the footer story; the largest finite value without one.
float footer_top(fields::FieldCtx &ctx, const scribola_doc::section::SectionProps &props,
                 std::optional<std::uint32_t> footer, std::optional<float> made_for = std::nullopt);

} // namespace scribola_layout
