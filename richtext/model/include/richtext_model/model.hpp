#pragma once
// The editing model behind every rich-text field: one engine editing session
// over one document, whose body is the text being edited. Every change after
// a document is installed goes through engine commands; an operation made of
// several commands undoes as one step.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "richtext_model/mention.hpp"
#include "richtext_model/state.hpp"
#include "scribola_doc/props.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_doc {
class Document;
namespace para {
struct Paragraph;
struct Run;
} // namespace para
} // namespace scribola_doc

namespace richtext_model {

using scribola_doc::Pos;
using scribola_engine::CmdError;
using Status = core_base::Result<void, CmdError>;

// What a toolbar asks of the model; `Model::command` turns it into one engine
// command. The kinds are in the order of their one-byte tags.
struct EditCommand {
    // clang-format off
    enum class Kind : std::uint8_t {
        Bold, Italic, Underline, Strikethrough, CodeFont, Font, Size, Color, Highlight, Bullets,
        Numbering, Indent, Outdent, Quote, CodeBlock, Align, LineSpacing, InsertTable,
        InsertRowAbove, InsertRowBelow, InsertColumnLeft, InsertColumnRight, DeleteRow,
        DeleteColumn, DeleteTable, MergeCells, SplitCells, TableStyle, HeaderRow, BandedRows,
        FirstColumn, Borders, Shading, Heading, Normal, ClearFormatting, Undo, Redo
    };
    // clang-format on
    Kind kind = Kind::Bold;
    // Font: the name; TableStyle: the style; Borders: the border kind;
    // Highlight: the colour name (absent: none).
    std::optional<std::string> text;
    float value = 0;                 // Size: points; LineSpacing: the multiple
    std::optional<state::Rgb> color; // Color, Shading (absent: automatic / none)
    std::uint8_t a = 0, b = 0; // InsertTable rows, cols; SplitCells columns, rows; Heading level
    bool on = false;           // HeaderRow, BandedRows, FirstColumn
    scribola_doc::props::Align align = scribola_doc::props::Align::Left;

    EditCommand() = default;
    EditCommand(Kind k) : kind(k) {}
    static EditCommand font(std::string name);
    static EditCommand size(float points);
    static EditCommand colour(std::optional<state::Rgb> c);
    static EditCommand highlight(std::optional<std::string> name);
    static EditCommand aligned(scribola_doc::props::Align a);
    static EditCommand line_spacing(float multiple);
    static EditCommand insert_table(std::uint8_t rows, std::uint8_t cols);
    static EditCommand split_cells(std::uint8_t columns, std::uint8_t rows);
    static EditCommand table_style(std::string name);
    static EditCommand look(Kind flag, bool on); // HeaderRow, BandedRows or FirstColumn
    static EditCommand borders(std::string kind);
    static EditCommand shading(std::optional<state::Rgb> c);
    static EditCommand heading(std::uint8_t level);
};

// The three ways to paste clipboard HTML.
enum class PasteOption : std::uint8_t { Keep = 0, Merge = 1, TextOnly = 2 };
// 0 keeps, 1 merges, every other value pastes text only.
PasteOption paste_option(std::uint8_t value);

// The picture the selection holds: where it starts and its size in points.
struct SelectedPicture {
    Pos pos;
    float w = 0, h = 0;
};

// The editor's base styles on a document: the editor's language as the
// default, "Normal" in Aptos 11 pt with single spacing, and a "Code"
// paragraph style unless the document has one.
void default_styles(scribola_doc::Document &doc);
// Every paragraph of the document's body in document order, with its block
// path, table cells included (rows and cells in order). The paragraphs are
// the document's own: the list holds while the document is not changed.
std::vector<std::pair<std::vector<std::uint32_t>, const scribola_doc::para::Paragraph *>>
all_paragraphs(const scribola_doc::Document &doc);
// A position as an engine command argument: {"story", "path", "off"}.
jsonkit::Value pos_arg(const Pos &p);
// The link target at an offset of a paragraph: the run that starts there wins
// over the one that ends there. Mention links give none.
std::optional<std::string> link_at(const std::vector<scribola_doc::para::Run> &runs,
                                   std::size_t off);

class Model {
public:
    // A new empty document with the editor's styles and AutoCorrect choices.
    Model();
    Model(Model &&) noexcept;
    Model &operator=(Model &&) noexcept;
    ~Model();

    scribola_engine::Session &session() { return made(); }
    const scribola_engine::Session &session() const { return made(); }

    // ---- document, flat offsets, selection ----
    // Replaces the document (formatting that repeats the paragraph style
    // dropped, mention links made mention fields); empty history, caret at
    // the end of the body.
    void load(scribola_doc::Document doc);
    // Offsets into the body's paragraph texts joined with "\n".
    std::size_t flat(const Pos &pos) const;
    Pos unflat(std::size_t n) const;
    std::string flat_text() const;
    Status select(const Pos &anchor, const Pos &focus);
    // Sets the selection directly (clamped into the body), starting a new
    // typing step.
    void set_selection(Pos anchor, Pos focus);
    bool is_empty() const;
    Pos clamp_pos(const Pos &pos) const;
    // The end of the first cell of the vertical merge a position's cell
    // continues, or nothing.
    std::optional<Pos> merge_start(const Pos &pos) const;
    void fix_merged_selection();

    // ---- typing and autoformat ----
    scribola_engine::cmd::CmdResult run(std::string_view id, const jsonkit::Value &args);
    Status type_text(std::string_view text);

    // ---- text and pictures ----
    Status insert_text(std::string_view text);
    Status paste_text(std::string_view text);
    Status delete_selection();
    Status insert_image(const std::vector<std::uint8_t> &bytes);
    std::optional<SelectedPicture> selected_picture() const;
    Status resize_picture(float width);

    // ---- links ----
    std::optional<std::pair<Pos, Pos>> link_range() const;
    std::string link_text() const;
    bool caret_touches_word() const;
    Status set_link(std::string_view target, std::optional<std::string_view> text = {});
    Status remove_link();

    // ---- mentions and completion ----
    std::vector<mention::Mention> mentions() const;
    Status insert_mention(const mention::Mention &m);
    Status select_before_caret(std::string_view query);
    Status complete_mention(std::string_view query, const mention::Mention &m);
    Status complete_text(std::string_view query, std::string_view replacement);

    // ---- editor commands ----
    Status command(const EditCommand &c);
    state::FormatState format() const;
    std::string base_font() const;

    // ---- clipboard: (plain text, HTML) ----
    std::optional<std::pair<std::string, std::string>> copy();
    std::optional<std::pair<std::string, std::string>> cut();
    Status paste(std::optional<std::string_view> text, std::optional<std::string_view> html);
    Status paste_as(PasteOption option, std::optional<std::string_view> text,
                    std::optional<std::string_view> html);

private:
    std::uint64_t undo_mark() const;
    void merge_undo_since(std::uint64_t mark);
    // Runs a command on the session, keeping only its error.
    Status exec(std::string_view id, const jsonkit::Value &args);
    bool apply_emphasis(std::uint64_t mark, Status &status);

    // The session is made when the model is first read or edited: a window
    // opens with several editors, most of which nobody types into for a
    // while (a new empty document reads the same either way).
    scribola_engine::Session &made() const;
    mutable std::unique_ptr<scribola_engine::Session> session_;
};

// A picture's file type: the one its bytes show, else the part of its name
// after the last '.' (the whole name when it has none).
std::string image_ext(std::string_view name, const std::vector<std::uint8_t> &bytes);

} // namespace richtext_model
