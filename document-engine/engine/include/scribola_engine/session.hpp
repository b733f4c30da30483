#pragma once
// The editing session: the one object that owns an open document, its
// selection, typing state, undo history, view and option settings, the cached
// layout, the queue of requests to the host, and the shared command table.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/document.hpp"
#include "scribola_doc/freeform.hpp"
#include "scribola_doc/fragment.hpp"
#include "scribola_doc/math_edit.hpp"
#include "scribola_engine/autocorrect.hpp"
#include "scribola_engine/clipboard.hpp"
#include "scribola_engine/cmd.hpp"
#include "scribola_engine/find.hpp"
#include "scribola_engine/keymap.hpp"
#include "scribola_engine/ribbon.hpp"
#include "scribola_engine/services.hpp"
#include "scribola_geom/region.hpp"
#include "jsonkit/value.hpp"

namespace scribola_engine::speech {
class ReadAloud;
}

namespace scribola_engine::print {
struct PrintPlan;
}

namespace scribola_engine::recovery {
struct RecoveryLink;
struct RecoveryDocument;
}

namespace scribola_engine::io {

// A document password, overwritten with zero bytes before it is released.
// It is made by its constructors (the name `new` is a keyword here).
class Password {
public:
    Password() = default;
    // Taking over a string wipes what the emptied string still holds.
    explicit Password(std::string&& s);
    explicit Password(std::string_view copy) : s_(copy) {}
    explicit Password(const char* copy) : s_(copy) {}
    Password(const Password&) = default;
    Password& operator=(const Password& o);
    ~Password() { wipe(); }
    void wipe();
    const std::string& value() const { return s_; }
    bool empty() const { return s_.empty(); }

private:
    std::string s_;
};

} // namespace scribola_engine::io

namespace scribola_engine::cmd::draw {

// A pen of the user's own in the pen gallery.
struct CustomPen {
    scribola_doc::freeform::InkTool kind = scribola_doc::freeform::InkTool::Pen;
    scribola_doc::props::Rgb color;
    float width = 1.5f; // points
    bool operator==(const CustomPen&) const = default;

    // {"kind", "color": "RRGGBB", "width"}; a width that is not finite is null.
    jsonkit::Value into_value() const;
};

} // namespace scribola_engine::cmd::draw

namespace scribola_engine::session {

using scribola_doc::Document;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_doc::math_edit::MathPos;
using scribola_doc::props::CharProps;

// ---- selection ----

struct Selection {
    Pos anchor;
    Pos focus;

    static Selection caret(const Pos& p) { return {p, p}; }
    bool collapsed() const { return anchor == focus; }
    // The two ends in document order; equal ends give the anchor first.
    std::pair<Pos, Pos> ordered() const;
    bool operator==(const Selection&) const = default;
};

// ---- table cell range (table commands) ----
// A rectangle of one table: rows top..bottom and grid columns left..right, all
// inclusive. `contiguous` when it lies in one row or spans the whole grid width,
// so that the selection's two ends cover exactly its cells.
struct CellRange {
    scribola_doc::Path path;
    StoryRef story;
    std::size_t first_row = 0, last_row = 0, first_col = 0, last_col = 0;
    bool contiguous = false;

    // (row, cell index) of every cell of rows first_row..last_row whose grid
    // columns meet first_col..last_col, row by row.
    std::vector<std::pair<std::uint32_t, std::uint32_t>>
    cells(const scribola_doc::Table& t) const;
    bool operator==(const CellRange&) const = default;
};

// A column or table-cell selection, valid only while the selection equals `made_for`.
struct BlockSelection {
    Selection made_for;
    std::vector<std::pair<Pos, Pos>> segments;
    std::optional<CellRange> cells{};
    float x_from = 0, x_to = 0;
    bool operator==(const BlockSelection&) const = default;
};

// An equation object being edited in place.
struct EquationEdit {
    StoryRef story;
    scribola_doc::Path path;
    std::size_t off = 0;
    MathPos cursor;
    std::uint64_t stamp = 0;
    bool operator==(const EquationEdit&) const = default;
};

// What the last equation command did to an equation, for the dispatcher:
// cleared before every command.
struct EditReport {
    bool in_place = false;      // an equation object was edited in place
    bool nodes_changed = false; // its tree or its linear-format flag changed
    bool changed = false;       // anything of it changed
    bool built_up = false;      // typed text was built up or autocorrected
    bool selection_moved = false;
    bool operator==(const EditReport&) const = default;
};

// ---- settings ----

enum class ViewMode : std::uint8_t { Print = 0, Web = 1, Draft = 2, Read = 3, Outline = 4 };
enum class Numeral : std::uint8_t { Arabic = 0, Hindi = 1, Context = 2, System = 3 };

// A collapsed heading of the outline view: its top-level body block and the
// key of its paragraph when it was collapsed, by which it is found again after edits.
struct CollapsedHeading {
    std::uint32_t index = 0;
    std::uint64_t key = 0;
    bool operator==(const CollapsedHeading&) const = default;
};

struct OutlineState {
    std::vector<CollapsedHeading> collapsed; // ascending index, no index twice
    std::uint8_t show_level = 0;             // 0 shows every level, 1-9 headings up to it
    bool first_line_only = false;
    bool plain = false; // character formatting hidden
    bool operator==(const OutlineState&) const = default;

    // The copy the layout and the hidden rule read (outline/commands.cpp).
    OutlineView view() const;
};

// The ink tools: the pen gallery, each tool's width and colour, what a pen
// gesture does, and the strokes the lasso caught. They belong to the
// session, not the document: undo leaves them alone.
struct InkTools {
    struct ToolSetting {
        float width = 1.5f;
        scribola_doc::props::Rgb color;
    };
    using CustomPen = cmd::draw::CustomPen;
    struct LassoSelection {
        std::vector<Pos> items;
        std::size_t page = 0;
        std::uint64_t generation = 0;
    };
    enum class InkMode : std::uint8_t { Select, Lasso, Eraser, Pen };
    std::vector<CustomPen> pens;
    std::optional<LassoSelection> lasso;
    ToolSetting pen{1.5f, {0, 0, 0}}, pencil{1.0f, {0x59, 0x59, 0x59}}, highlighter{12.0f, {0xFF, 0xFF, 0}};
    bool ink_to_shape = false, replaying = false;
    InkMode mode = InkMode::Select;
    scribola_doc::freeform::InkTool tool = scribola_doc::freeform::InkTool::Pen; // with Mode::Pen
};

// The page colour of read mode.
enum class ReadingPageColor : std::uint8_t { None, Sepia, Inverse };

struct ViewState {
    double zoom = 1.0;
    ViewMode mode = ViewMode::Print;
    bool read_mode = false, focus_mode = false, full_screen_view = false, marks = false,
         ruler = true, gridlines = false, table_gridlines = true, nav_pane = false,
         styles_pane = false, inspector_pane = false, comments_pane = false,
         clipboard_pane = false, smart_art_pane = false, accessibility_pane = false,
         alt_text_pane = false, format_shape_pane = false, multi_page = false,
         single_column = false;
    std::string fit;
    bool dark_mode = false, show_markup = true, track_changes_pane = false, proofing = true;
    Numeral numeral = Numeral::Arabic;
    bool hide_ink = false, show_field_codes = false, hide_white_space = false, design_mode = false,
         full_screen = false;
    OutlineState outline;
    // Not serialised.
    float web_width = 800, read_width = 300, read_height = 500, reading_text_size = 1.0f;
    std::optional<float> reading_line_spacing, reading_column_width;
    ReadingPageColor reading_page_color = ReadingPageColor::None;

    // The "view.state" form, in its key order; "draw" is the ink tools.
    jsonkit::Value to_json(const InkTools& ink) const;
};

struct FormattingMarks {
    bool tabs = false, spaces = false, paragraphs = false, hidden = false;
    bool operator==(const FormattingMarks&) const = default;
};

struct Prefs {
    std::string author = "Scribola User";
    std::string initials;
    std::optional<std::uint8_t> units;
    std::optional<std::string> region;
    bool typing_replaces_selection = true;
    bool insert_key_overtype = false;
    bool overtype = false;
    FormattingMarks marks;
    bool check_spelling = true, mark_grammar = true, ignore_uppercase = true, ignore_numbers = true,
         ignore_internet = true;
    std::optional<std::string> dictionaries_folder, user_templates_folder;
};

// The review display options the session itself reads.
struct TrackingOptions {
    bool comments = true, ink = true, insertions_deletions = true, formatting = true,
         track_formatting = true;
    std::uint8_t balloons = 2; // revisions 0, inline 1, commentsAndFormatting 2
    // The drawing of marks: the comments' place (margin 0, selected 1), the
    // mark styles in the order of their names (review/markup.cpp) and the
    // colours, none meaning by author (or automatic for the changed lines).
    std::uint8_t comment_display = 0, insert_mark = 0, delete_mark = 0, changed_lines = 0,
                 move_from_mark = 1, move_to_mark = 1;
    std::optional<scribola_doc::props::Rgb> insert_color, delete_color, changed_lines_color,
        move_from_color = scribola_doc::props::Rgb{0x1A, 0x7F, 0x37},
        move_to_color = scribola_doc::props::Rgb{0x1A, 0x7F, 0x37};
    bool operator==(const TrackingOptions&) const = default;
};

using Region = scribola_geom::region::Region;

// How a filter rule compares a record's value with its own.
enum class FilterOp : std::uint8_t {
    Equal, NotEqual, Less, Greater, LessOrEqual, GreaterOrEqual, Blank, NotBlank, Contains, NotContains
};

// One rule of the recipient filter: the record's value in `field` compared
// with `value`; `or_join` starts a new group (and binds tighter than or).
struct FilterRule {
    std::string field, value;
    bool or_join = false;
    FilterOp op = FilterOp::Equal;
    bool operator==(const FilterRule&) const = default;
};

// One sort key of the recipient list.
struct RecipientSort {
    std::string field; // spelled as in the list's fields
    bool descending = false;
    bool operator==(const RecipientSort&) const = default;
};

// The mail merge of the session: the recipient list (its field names and
// every record), the filter and sort, the records that merge, the previewed
// one, and the kind of merge. Not part of the document or its undo.
struct RecipientList {
    std::vector<std::string> fields;
    std::vector<std::vector<std::string>> source;
    std::vector<std::vector<std::string>> records;
    std::vector<FilterRule> rules;
    std::vector<RecipientSort> sort;
    std::size_t current = 0;
    bool previewing = false;
    bool highlight = false;
    std::string kind = "letters";
};

// A document that a command such as compare or merge produced.
struct GeneratedDocument {
    std::string title, second;
    Document document;
};


// ---- undo ----

struct Undo {
    std::string label;
    Document document;
    Selection selection;
    std::optional<BlockSelection> block_selection;
    std::optional<CharProps> typing_props;
};
using UndoRef = std::shared_ptr<Undo>;

// A request to the host user interface: {"open": name, ...}.
using UiRequest = jsonkit::Value;

struct TypingWord {
    Pos pos;
    std::size_t start = 0, end = 0;
    bool operator==(const TypingWord&) const = default;
};

// What to scroll into view: the selection, or while an equation is being
// edited, that equation with its cursor.
struct Reveal {
    Selection selection;
    std::optional<EquationEdit> equation;
    std::optional<std::uint64_t> seq;
};

struct MacroRecording {
    std::string name;
    std::vector<std::pair<std::string, jsonkit::Value>> steps;
};

// A saved version of the document: its label, when it was saved, the copy.
struct SavedVersion {
    std::string label, date;
    Document document;
};

// What a tracked cut leaves for the next paste to complete as a move: the
// cut's deletion revision, its clipboard text and the author who cut.
struct PendingMove {
    std::uint32_t revision = 0;
    std::string text{};
    std::string author{};
};

// What the last typing or deleting command did, for the dispatcher: cleared
// before every command.
struct TypingReport {
    bool present = false;
    bool split = false;   // a paragraph was split or a rule changed the paragraph
    bool touched = false; // the same, or a content control handed over formatting
    bool automatic = false; // a quote or an AutoFormat rule changed the typed text
    bool operator==(const TypingReport&) const = default;
};

// The entry paragraphs of the table-of-contents module's last update (references/toc.cpp).
struct TocMemo;

class Session {
public:
    // ---- document and selection ----
    Document document;
    Selection selection;
    std::optional<BlockSelection> block_selection;
    // While on, the caret commands extend the column block.
    bool column_mode = false;
    std::vector<Pos> added_objects;
    std::optional<EquationEdit> equation_edit;
    // How text typed into an equation is read (LaTeX or the linear form) and
    // whether it goes in as normal text; not saved with the document.
    bool math_input_latex = false, math_normal_text = false;
    EditReport equation_report;
    std::optional<Selection> part_return_selection;
    std::optional<CharProps> pending_typing_props;
    std::optional<TypingWord> typing_word_rec;
    std::optional<Selection> typing_merge_selection;
    // The selection ends that a column selection reports for `made_for`.
    std::optional<std::pair<Selection, Selection>> sel_ends_cache;
    // Remembered column of vertical caret movement.
    std::optional<float> goal_x;

    // ---- command machinery ----
    std::shared_ptr<const Registry> registry;
    std::optional<std::pair<std::string, jsonkit::Value>> last_command;
    std::optional<MacroRecording> macro_recording;
    // The saved macros by name: (command id, arguments) steps.
    std::map<std::string, std::vector<std::pair<std::string, jsonkit::Value>>> macros;
    // Version history, oldest first, at most 50; the AutoSave switch.
    std::vector<SavedVersion> versions;
    bool autosave = true;
    // The word count's remembered choice of counting notes and text boxes.
    bool count_text_boxes = false;
    // The building blocks saved in this session, by name (both galleries).
    std::map<std::string, scribola_doc::Fragment> building_blocks;
    // The immersive reading view and the page movement (side by side or vertical).
    bool immersive = false, side_to_side = false;
    // Detect the language of text automatically (a preference).
    bool detect_language = false;
    std::string last_error;
    bool hint_quiet = false, hint_reveal = false, hint_reveal_soft = false, hint_extra = false;
    bool selection_moved = false, host_notice = false, host_notice_suppressed = false;
    bool merge_next = false, merge_equation_typing = false;
    // Left by a handler that only moved whole rows of one top-level body
    // table: the body index, the block it replaced there and the block it put
    // in its place, made of the same rows. The rows keep their cells, so the
    // after-command filling of empty cells need not walk that table again when
    // nothing else in the body changed. Only identities; cleared by every run.
    struct MovedRows {
        std::size_t index = 0;
        const scribola_doc::Block* before = nullptr;
        const scribola_doc::Block* after = nullptr;
    };
    std::optional<MovedRows> moved_rows;
    std::deque<UiRequest> ui_requests;
    std::optional<Reveal> reveal;
    // The id of the command whose handler is running (empty outside a run).
    std::string running_command;
    Services services;

    // ---- history ----
    std::vector<UndoRef> undo_stack, redo_stack;
    std::uint64_t undo_base = 0;
    bool typing_chain = false;
    bool step_open = false;
    std::uint64_t generation = 1;
    std::uint64_t doc_epoch = 1;
    std::uint64_t history_epoch = 0;
    bool modified = false;
    std::vector<Pos> edit_positions;
    std::uint64_t go_back_cursor = 0;
    std::optional<PendingMove> pending_move;
    // ---- clipboard (cut, copy, paste, Spike, clipboard history) ----
    // The engine's own clipboard: the last copied or cut fragment, its text
    // and the HTML last built for the host.
    std::optional<scribola_doc::Fragment> clipboard;
    std::string clipboard_text;
    std::string clipboard_html;
    // Named collected fragments; the Spike is "Spike". Not part of undo.
    std::map<std::string, scribola_doc::Fragment> fragment_store;
    // Recent copies, newest first.
    std::vector<cmd::edit::ClipItem> clip_history;
    // ---- find and replace, format painter (edit/) ----
    // What to find and replace with, and the options, kept for later finds.
    std::string find_text, replace_with;
    cmd::find_pattern::FindOptions find_options;
    bool find_highlight = false;
    // The matches of the last search in document order, and the current one.
    std::vector<cmd::edit::FindMatch> find_results;
    std::size_t find_current = 0;
    // Match ranges kept for highlighting with the generation they belong to.
    std::optional<std::pair<std::uint64_t, std::vector<std::pair<Pos, Pos>>>> highlight_cache;
    // The copied formatting of the format painter, present while it is active.
    std::optional<CharProps> painter_chars;
    scribola_doc::props::ParaProps painter_para;
    bool painter_sticky = false;
    // ---- AutoCorrect (autocorrect/) ----
    std::optional<LastAutocorrect> autocorrect_undo;
    AutoCorrectPrefs autocorrect;
    TypingReport typing_report;
    std::map<std::string, jsonkit::Value> editable_ranges;
    std::vector<GeneratedDocument> generated_documents;

    // ---- drawing objects and host files (object commands) ----
    // Whether a command may read the "path" argument from the host's files.
    // Only the automation host sets it, whose commands all come from its own
    // user; the app's windows do not, and hand file bytes over as data. Off
    // by default, so arguments from a document, a message or the server never
    // reach a file.
    bool allow_host_paths = false;
    // For a picture made by a pixel edit, the media id of the picture it was
    // first made from. Entries are only added; undo leaves them alone.
    std::map<std::string, std::string> picture_originals;
    // The look (artistic effect, picture style, border) a drawn picture shows,
    // by the media id of the drawn picture: the next look command redraws its
    // base instead of dressing the dressed picture. Not saved, not undone.
    struct PictureLook {
        std::string base;
        std::optional<std::string> effect, style;
        std::optional<std::pair<scribola_doc::props::Rgb, std::uint32_t>> border;
        scribola_doc::Bytes rendered; // the media store's own buffer
    };
    std::map<std::string, PictureLook> picture_looks;
    using InkTools = session::InkTools;
    InkTools ink_tools;

    // ---- character formatting and styles ----
    // The colour that "format.highlight" without a colour applies or removes;
    // not part of the document.
    scribola_doc::props::Highlight remembered_highlight = scribola_doc::props::Highlight::Yellow;
    // Set by every command that changes the style sheet.
    bool styles_changed = false;

    // ---- file and identity ----
    std::optional<std::string> file_path;
    std::optional<std::string> document_name;
    std::optional<io::Password> password;
    std::string citation_style = "APA";
    std::optional<std::string> user_dictionary_dir;
    std::optional<std::vector<std::uint8_t>> file_bytes;
    // The language tag saved for future blank documents.
    std::optional<std::string> default_language;
    // Print Markup: exports, prints and copies show tracked changes and comments.
    bool print_markup = false;
    // The view zoom follows the window size (the whole-page and page-width fits).
    bool zoom_follows_window = false;
    // The host's recovery worker, when the host attached one.
    std::shared_ptr<recovery::RecoveryLink> recovery_link;
    // ---- options and personal templates (file/options.cpp, file/user_templates.cpp) ----
    // The app's own Templates folder: the personal templates are listed from it
    // when none was chosen in the options, as their "auto" setting promises.
    std::optional<std::string> own_templates_dir;

    // ---- settings and host-side state ----
    // The user's key assignments over the built-in shortcuts, and the user's
    // ribbon and toolbar over the built-in ones; neither is saved here.
    keymap::KeyMap key_map;
    ribbon::RibbonLayout ribbon;
    ViewState view;
    Prefs prefs;
    TrackingOptions track_options;
    Region system_region;
    std::map<std::string, std::string> autotext;
    RecipientList mail_merge;
    // Reading aloud: made with the session (reading SCRIBOLA_SPEECH then);
    // dropping the session stops its reading.
    std::shared_ptr<speech::ReadAloud> read_aloud;

    // ---- layout ----
    struct CachedLayout {
        std::shared_ptr<const DocLayout> layout;
        LayoutKey key;
        LayoutOptions options; // the rest of what it was made with
    };
    std::optional<CachedLayout> cached_layout;
    std::unique_ptr<LayoutCache> layout_cache;

    // ---- table of contents (references/toc.cpp) ----
    // The entry paragraphs the last update made, by content: making the same
    // entry again reuses that paragraph with its stamp, which the layout
    // cache already knows.
    std::shared_ptr<TocMemo> toc_memo;

    // ---- header and footer editing (headers/commands.cpp) ----
    // The header and footer parts this session's commands made (a save leaves
    // out those still empty), and the page whose header or footer is edited.
    std::vector<std::uint32_t> new_parts;
    std::optional<std::size_t> header_page;

    // ---- construction and lifecycle ----
    explicit Session(Document doc);
    Session(Document doc, std::shared_ptr<const Registry> registry);
    Session(const Session&) = delete;
    ~Session();
    Session& operator=(const Session&) = delete;

    void set_document(Document doc);
    Document blank_document() const;

    // ---- queries ----
    CharProps caret_props() const;
    CharProps typing_props() const;
    std::uint8_t units() const;
    std::string user_initials() const;
    void stamp_save();
    std::pair<std::string, std::string> resolved_filenames() const;
    // Writes the user dictionary into `user_dictionary_dir`; a failure is only logged.
    void save_user_dictionary(const std::vector<std::string>& words) const;
    const std::string& author() const { return prefs.author; }
    bool track_changes() const { return document.settings->track_changes; }

    // ---- selection queries ----
    const Selection& sel_ends() const;
    const CellRange* cell_range() const;
    const std::vector<std::pair<Pos, Pos>>* column_segments() const;
    bool selects_whole_story() const;
    std::string selected_text() const;
    void clamp_selection();

    // ---- dispatch ----
    cmd::CmdResult run(std::string_view id, const jsonkit::Value& args);

    // ---- recovery (file/recovery.cpp) ----
    // The copies the recovery worker last reported; none without a link.
    std::vector<recovery::RecoveryDocument> recovery_documents() const;
    // Has the worker discard the current document's own copy before the
    // document gets a password (a copy is never kept of a protected one).
    core_base::Result<void, cmd::CmdError> release_recovery_copy();

    // ---- undo ----
    bool checkpoint(std::string_view label);
    void push_undo(std::string_view label, Document doc, Selection sel);
    bool undo();
    bool redo();
    std::uint64_t undo_steps(std::uint64_t n);
    // Whether the newest step of the stack may be taken: always in an
    // unprotected document, else only a step protected in the same way.
    bool may_take(const std::vector<UndoRef>& stack) const;
    // The absolute position of the next step: undo_base + the stack's length.
    std::uint64_t undo_mark() const { return undo_base + undo_stack.size(); }
    void merge_undo_since(std::uint64_t mark);
    void reset_history();
    std::optional<Pos> go_back();
    void record_edit_position();

    // ---- layout and host requests ----
    std::shared_ptr<const DocLayout> layout();
    std::optional<std::tuple<std::uint64_t, std::size_t, std::size_t>> typing_word();
    std::shared_ptr<const DocLayout>
    fresh_layout(std::optional<std::tuple<std::uint64_t, std::size_t, std::size_t>> word);
    void relayout();
    std::shared_ptr<const DocLayout> export_layout_with(bool with_markup) const;
    // Printing (file/print.cpp): the pages of `layout` that the selection's
    // ends lie on, and the PDF bytes of a print job with the plan that made
    // them.
    std::pair<std::size_t, std::size_t> current_pages(const DocLayout& layout) const;
    core_base::Result<std::pair<std::string, print::PrintPlan>, cmd::CmdError>
    print_pdf(const jsonkit::Value& args) const;
    void reset_generation(std::uint64_t g);
    void push_ui_request(UiRequest request);
    // The index of the page the user looks at. The layout queries start there,
    // so a caret in a header or footer lands in the copy on that page.
    std::size_t page_hint() const { return page_hint_; }
    void set_page_hint(std::size_t page) { page_hint_ = page; }

    static constexpr std::size_t UNDO_LIMIT = 500;
    static constexpr std::size_t UI_QUEUE_LIMIT = 64;

private:
    std::size_t page_hint_ = 0;

    // ---- the steps of `run`, in order ----
    struct Run;
    void reset_run_flags(Run& r);
    bool look_up_command(Run& r);
    void decide_undo_merge(Run& r);
    std::optional<cmd::CmdError> check_available(Run& r);
    std::optional<cmd::CmdError> check_protection(Run& r);
    void record_for_repeat_and_macros(Run& r);
    void leave_equation_editing(Run& r);
    void take_snapshot(Run& r);
    void open_undo_step(Run& r);
    void drop_pending_move(Run& r);
    void note_state_before_handler(Run& r);
    cmd::CmdResult run_handler(Run& r);
    void keep_to_editable_regions(Run& r, cmd::CmdResult& result);
    void roll_back(Run& r);
    void settle_document_change(Run& r);
    void update_reveal(Run& r);
    void remember_part_return(Run& r);
    void update_typing_chain_and_edit_positions(Run& r);
    void follow_collapsed_headings(Run& r);
    void keep_caret_visible_in_outline(Run& r);
    void drop_added_objects(Run& r);
    void track_typing_word(Run& r);
    // Whether the body is known to have a paragraph in every table cell
    // without walking it again (see `moved_rows`).
    bool body_filled_but_for_moved_rows(const Run& r) const;

    void advance_history_epoch();
    // Moves the top step of `from` onto `to`, swapping its state in; false when `from` is empty.
    bool step_history(std::vector<UndoRef>& from, std::vector<UndoRef>& to);
    LayoutKey layout_key(std::optional<std::tuple<std::uint64_t, std::size_t, std::size_t>> word,
                         LayoutOptions& opts) const;

    // The body as the last filling of empty cells left it (handles only):
    // after a command only the chunks no longer shared with it are looked at.
    scribola_doc::Blocks filled_body_;
};

} // namespace scribola_engine::session

// The session's records in the document form's value converters.
namespace scribola_engine::json {

// "mode", "pen", "pencil", "highlighter", "pens", "inkToShape"; the lasso and
// the replay are the session's own and not shown.
jsonkit::Value ink_tools_to_value(const session::InkTools& tools);
// Members of the view-state object, appended in the caller's order.
void value_entry_numeral(jsonkit::Object& view, session::Numeral numeral);
void value_entry_draw(jsonkit::Object& view, const session::InkTools& tools);

} // namespace scribola_engine::json
