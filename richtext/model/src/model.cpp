// The model record: construction, loading a document, flat offsets, setting
// the selection and the vertical-merge fix-up, undo grouping.
#include "richtext_model/model.hpp"

#include <algorithm>

#include "core_base/text.hpp"
#include "core_pack/desktop.hpp"
#include "model_util.hpp"
#include "richtext_model/html.hpp"
#include "richtext_model/mention.hpp"
#include "richtext_model/spell.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_proof/proof.hpp"
#include "scribola_engine/session.hpp"
#include "text_util.hpp"

namespace richtext_model {

using scribola_doc::Document;
using scribola_doc::Paragraph;
using scribola_doc::StoryRef;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

// Writes a position in the form the commands take: the story is the string "body" or an object
// with the part's id, the path is an array of indices, and the offset is a number.
jsonkit::Value pos_arg(const Pos &p) {
    jsonkit::Object o;
    if (p.story.is_body)
        o.push("story", jsonkit::Value("body"));
    else
        o.push("story", jsonkit::Value(jsonkit::Object{{"part", jsonkit::Value(p.story.id)}}));
    jsonkit::Array path;
    for (std::uint32_t i : p.path.ix)
        path.push_back(jsonkit::Value(i));
    o.push("path", jsonkit::Value(std::move(path)));
    o.push("off", jsonkit::Value(static_cast<std::uint64_t>(p.off)));
    return jsonkit::Value(std::move(o));
}

namespace detail {


jsonkit::Value args(std::initializer_list<std::pair<std::string_view, jsonkit::Value>> members) {
    jsonkit::Object o;
    for (const auto &[k, v] : members)
        o.push(std::string(k), v);
    return jsonkit::Value(std::move(o));
}

// An offset of 0 would wrap in the first line, hence the precondition. For a one-byte character
// followed by a two-byte one, offset 3 first tries byte 2, a continuation byte, and settles on 1.
std::pair<std::size_t, char32_t> char_before(std::string_view s, std::size_t off) {
    std::size_t start = off - 1;
    while (start > 0 && core_base::text::utf8_continuation(s[start]))
        --start;
    return {start, core_base::text::utf8_decode(s, start).c};
}

char32_t char_at(std::string_view s, std::size_t off) {
    return core_base::text::utf8_decode(s, off).c;
}

} // namespace detail

using detail::walk_body;

// ---- commands, options ----

EditCommand EditCommand::font(std::string name) {
    EditCommand c(Kind::Font);
    c.text = std::move(name);
    return c;
}
EditCommand EditCommand::size(float points) {
    EditCommand c(Kind::Size);
    c.value = points;
    return c;
}
// An empty optional is passed on as it is, so the command can tell "no colour given" from black.
EditCommand EditCommand::colour(std::optional<state::Rgb> rgb) {
    EditCommand c(Kind::Color);
    c.color = rgb;
    return c;
}
EditCommand EditCommand::highlight(std::optional<std::string> name) {
    EditCommand c(Kind::Highlight);
    c.text = std::move(name);
    return c;
}
EditCommand EditCommand::aligned(scribola_doc::props::Align a) {
    EditCommand c(Kind::Align);
    c.align = a;
    return c;
}
EditCommand EditCommand::line_spacing(float multiple) {
    EditCommand c(Kind::LineSpacing);
    c.value = multiple;
    return c;
}
EditCommand EditCommand::insert_table(std::uint8_t rows, std::uint8_t cols) {
    EditCommand c(Kind::InsertTable);
    c.a = rows;
    c.b = cols;
    return c;
}
// Here a holds the columns and b the rows, the reverse of insert_table, so code that reads a and b
// has to look at the kind first.
EditCommand EditCommand::split_cells(std::uint8_t columns, std::uint8_t rows) {
    EditCommand c(Kind::SplitCells);
    c.a = columns;
    c.b = rows;
    return c;
}
EditCommand EditCommand::table_style(std::string name) {
    EditCommand c(Kind::TableStyle);
    c.text = std::move(name);
    return c;
}
// The kind itself names the flag to change, and on carries its new state.
EditCommand EditCommand::look(Kind flag, bool on) {
    EditCommand c(flag);
    c.on = on;
    return c;
}
EditCommand EditCommand::borders(std::string kind) {
    EditCommand c(Kind::Borders);
    c.text = std::move(kind);
    return c;
}
EditCommand EditCommand::shading(std::optional<state::Rgb> rgb) {
    EditCommand c(Kind::Shading);
    c.color = rgb;
    return c;
}
EditCommand EditCommand::heading(std::uint8_t level) {
    EditCommand c(Kind::Heading);
    c.a = level;
    return c;
}

// Numbers other than 0 and 1 fall through to TextOnly, so an unknown value is accepted and keeps
// the least formatting.
PasteOption paste_option(std::uint8_t value) {
    if (value == 0)
        return PasteOption::Keep;
    if (value == 1)
        return PasteOption::Merge;
    return PasteOption::TextOnly;
}

// ---- styles ----

void default_styles(Document &doc) {
    // Text that carries no language of its own is the editor's, so AutoCorrect
    // and proofing take it as Czech rather than the built-in English.
    doc.styles.mut().default_chr.lang = std::string(spell::language);
    // Normal is overwritten even in a loaded document. The style is copied, changed and put back,
    // because the pointer leads into the shared sheet, which must not be changed except through
    // mut().
    if (const auto *normal = doc.styles->get("Normal")) {
        scribola_doc::Style s = *normal;
        s.chr.font = "Aptos";
        s.chr.size = 11.0f;
        s.para.line_spacing = scribola_doc::props::LineSpacing::multiple(1.0f);
        doc.styles.mut().upsert(std::move(s));
    }
    // Added just when missing, so a document that brings its own Code style keeps it.
    if (!doc.styles->get("Code")) {
        scribola_doc::Style code;
        code.id = "Code";
        code.name = "Code";
        code.kind = scribola_doc::styles::StyleKind::Paragraph;
        code.based_on = "Normal";
        code.chr.font = "Courier New";
        code.chr.size = 10.0f;
        doc.styles.mut().upsert(std::move(code));
    }
}

// ---- construction ----

namespace {

// The editor's style sheet, the built-in one with the editor's changes: made
// once and shared by every new editor's document, each copying it only when
// its own styles change (a window makes several editors as it opens).
const scribola_doc::Cow<scribola_doc::StyleSheet> &editor_sheet() {
    static const scribola_doc::Cow<scribola_doc::StyleSheet> sheet = [] {
        Document doc = Document::new_();
        default_styles(doc);
        return doc.styles;
    }();
    return sheet;
}

} // namespace

Model::Model() = default;

// The session is made on first use, even from const methods, so constructing a Model costs next to
// nothing. The other methods here reach the session through this one and need not test session_
// for null.
scribola_engine::Session &Model::made() const {
    if (session_)
        return *session_;
    Document doc = Document::new_();
    // Shares the prepared sheet instead of running default_styles for each new model.
    doc.styles = editor_sheet();
    session_ = std::make_unique<Session>(std::move(doc));
    // The user's own words are kept in the program's data folder, as
    // "custom-dictionary.txt": what a session adds to the dictionary lasts.
    session_->user_dictionary_dir = (core_pack::desktop::Desktop::data("sevo") / "").string();
    scribola_proof::load_user_dictionary(*session_->user_dictionary_dir);
    auto &ac = session_->autocorrect;
    ac.cap_sentences = false;
    ac.cap_cells = false;
    ac.cap_days = false;
    ac.smart_quotes = false;
    ac.border_lines = false;
    ac.bold_italic = true;
    // Pasted HTML goes through the editor's own reader, which fetches
    // nothing: pictures come only from data: URIs.
    session_->services.html_import = [](std::string_view text) { return html::read(text); };
    return *session_;
}

// A model that has been moved from holds no session, so using it again makes a fresh, empty one in
// made().
Model::Model(Model &&) noexcept = default;
Model &Model::operator=(Model &&) noexcept = default;
Model::~Model() = default;

namespace {

// Run formatting that only repeats what the paragraph's style gives goes, so
// the text follows the editor's styles.
void drop_style_repeats(const scribola_doc::StyleSheet &sheet, Paragraph &p) {
    const auto resolved = sheet.resolve_char_in(p.props.style, nullptr, {});
    for (auto &run : p.runs) {
        auto &c = run.props;
        if (c.font && *c.font == resolved.font)
            c.font.reset();
        if (c.size && *c.size == resolved.size)
            c.size.reset();
        // An automatic colour on either side is left alone, as its rgb is not a chosen value to
        // compare.
        if (c.color && !c.color->is_auto && !resolved.color.is_auto &&
            c.color->rgb == resolved.color.rgb)
            c.color.reset();
    }
    p.normalize();
    p.touch();
}

} // namespace

// The order counts. The editor's styles go in first, because repeats are measured against them,
// and links are converted once the session holds the document, because that works through
// commands. History, caret and the modified flag come last, so the conversion can neither be
// undone nor make a freshly loaded document look edited.
void Model::load(Document doc) {
    default_styles(doc);
    // A handle of its own on the sheet, so the styles can be read while the blocks of the same
    // document are being changed.
    const scribola_doc::Cow<scribola_doc::StyleSheet> sheet = doc.styles;
    for (std::size_t i = 0; i < doc.body.size(); ++i)
        scribola_doc::for_each_para_mut(doc.body[i].make_mut(),
                                        [&](Paragraph &p) { drop_style_repeats(*sheet, p); });
    made().set_document(std::move(doc));
    (void)mention::convert_links(*this);
    made().reset_history();
    made().selection = Selection::caret(made().document.end_of(StoryRef::body()));
    made().modified = false;
}

// The pointers lead into doc, so the list must not outlive it or be used after its paragraphs
// change.
std::vector<std::pair<std::vector<std::uint32_t>, const Paragraph *>>
all_paragraphs(const Document &doc) {
    std::vector<std::pair<std::vector<std::uint32_t>, const Paragraph *>> out;
    walk_body(doc, [&](const std::vector<std::uint32_t> &path, const Paragraph &p) {
        out.emplace_back(path, &p);
        return true;
    });
    return out;
}

// ---- flat offsets ----

std::size_t Model::flat(const Pos &pos) const {
    // Counts bytes, with one more for the break after each paragraph passed. With the paragraphs
    // "ab" and "cde", offset 2 in the second is 3 + 2 = 5. A path the walk does not meet gives the
    // sum over the whole body plus the offset.
    std::size_t sum = 0;
    walk_body(made().document, [&](const std::vector<std::uint32_t> &path, const Paragraph &p) {
        if (path == pos.path.ix)
            return false;
        sum += p.text.size() + 1;
        return true;
    });
    return sum + pos.off;
}

// The reverse of flat. With "ab" and "cde", 2 is the end of the first paragraph, 3 the start of
// the second, and 5 is offset 2 in the second. A number past the end gives the end of the last
// paragraph, and a body without paragraphs gives offset 0 at path 0.
Pos Model::unflat(std::size_t n) const {
    // The walk does not say which paragraph is last, so the one before is
    // remembered and the end is decided after it.
    std::optional<Pos> found;
    std::vector<std::uint32_t> last_path;
    const Paragraph *last = nullptr;
    std::size_t r = n;
    walk_body(made().document, [&](const std::vector<std::uint32_t> &path, const Paragraph &p) {
        if (last) {
            // Cannot wrap: the walk goes on just when the last paragraph was shorter than r, so r
            // is at least its length plus one.
            r -= last->text.size() + 1;
        }
        const std::size_t len = p.text.size();
        last = &p;
        last_path = path;
        if (len >= r) {
            // A number that falls inside a character is moved back to its start.
            found = Pos{StoryRef::body(), scribola_doc::Path(path), detail::char_start(p.text, r)};
            return false;
        }
        return true;
    });
    if (found)
        return *found;
    if (!last)
        return Pos{StoryRef::body(), scribola_doc::Path{0}, 0};
    return Pos{StoryRef::body(), scribola_doc::Path(last_path), last->text.size()};
}

std::string Model::flat_text() const {
    std::string out;
    // A flag rather than a test for empty output, since an empty first paragraph still needs the
    // break after it. This keeps the text in step with the offsets of flat.
    bool first = true;
    walk_body(made().document, [&](const std::vector<std::uint32_t> &, const Paragraph &p) {
        if (!first)
            out += '\n';
        first = false;
        out += p.text;
        return true;
    });
    return out;
}

bool Model::is_empty() const {
    // Stops at the first paragraph with more than white space, and the walk then answers false. A
    // body without paragraphs counts as empty.
    return walk_body(made().document, [](const std::vector<std::uint32_t>&, const Paragraph& p) {
        return core_base::text::trim_white_space(p.text).empty();
    });
}

// ---- selection ----

Status Model::select(const Pos &anchor, const Pos &focus) {
    // Goes through the command, which can fail; set_selection writes the selection directly and
    // corrects the positions instead.
    return exec("select.range", detail::args({{"anchor", detail::pos_arg(anchor)},
                                              {"focus", detail::pos_arg(focus)}}));
}

// Makes a position usable in the current document. A path that does not lead to a paragraph is
// replaced by that of the last paragraph in the body. The offset is then cut to the text, so 40 in
// a paragraph of 12 bytes becomes 12, and moved back to the start of a character.
Pos Model::clamp_pos(const Pos &pos) const {
    const Document &doc = made().document;
    scribola_doc::Path path = pos.path;
    const auto *b = doc.block(pos.story, pos.path);
    if (!b || !b->is_para()) {
        std::optional<std::vector<std::uint32_t>> last;
        walk_body(doc, [&](const std::vector<std::uint32_t> &p, const Paragraph &) {
            last = p;
            return true;
        });
        path = last ? scribola_doc::Path(*last) : scribola_doc::Path{0};
    }
    Pos out{StoryRef::body(), std::move(path), 0};
    if (const Paragraph *p = doc.para_at(out))
        out.off = detail::char_start(p->text, std::min(pos.off, p->text.size()));
    return out;
}

void Model::set_selection(Pos anchor, Pos focus) {
    Session &s = made();
    s.selection = Selection{clamp_pos(anchor), clamp_pos(focus)};
    // Formatting and typing state kept for the old caret is dropped, so that it does not carry
    // over to text typed at the new place.
    s.pending_typing_props.reset();
    s.typing_merge_selection.reset();
    s.typing_chain = false;
    fix_merged_selection();
}

// For a position in a cell that continues a vertical merge, gives the end of the cell the merge
// starts in; otherwise nothing. Cells are matched by grid column rather than by index, because
// rows may differ in spans and in the columns left out before them.
std::optional<Pos> Model::merge_start(const Pos &pos) const {
    using scribola_doc::props::VMerge;
    const Document &doc = made().document;
    const auto &ix = pos.path.ix;
    // Within a table the path ends in row, cell and block, after at least one index for the table.
    // In 2, 1, 0, 3 the table is block 2, and the position is in row 1, cell 0, block 3.
    if (ix.size() <= 3)
        return std::nullopt;
    const std::vector<std::uint32_t> table_ix(ix.begin(), ix.end() - 3);
    const std::uint32_t row = ix[ix.size() - 3], cell = ix[ix.size() - 2];
    const auto *b = doc.block(pos.story, scribola_doc::Path(table_ix));
    const auto *t = b ? b->table() : nullptr;
    if (!t || row >= t->rows.size() || cell >= t->rows[row].cells.size() ||
        t->rows[row].cells[cell].props.vmerge != VMerge::Continue)
        return std::nullopt;
    // A span of 0 counts as one column, and the limit of 63 keeps a damaged value from pushing the
    // columns far out.
    const auto span = [](const scribola_doc::table::Cell &c) {
        return std::min<std::uint64_t>(c.props.span == 0 ? 1 : c.props.span, 63);
    };
    const auto before = [](const scribola_doc::table::Row &r) {
        return std::min<std::uint64_t>(r.props.grid_before, 63);
    };
    // The grid column of the cell's left edge: with 1 column left out before the row and spans of
    // 2 and 1 to the left, it is 4.
    std::uint64_t col = before(t->rows[row]);
    for (std::uint32_t c = 0; c < cell; ++c)
        col += span(t->rows[row].cells[c]);
    // Tests before it decrements, so the unsigned row runs from the one above down to 0 without
    // wrapping.
    for (std::uint32_t r = row; r-- > 0;) {
        const auto &above = t->rows[r];
        std::uint64_t end = before(above);
        // This row starts to the right of the column, so no cell of it can cover it; the search
        // goes on above.
        if (end > col)
            continue;
        std::optional<std::uint32_t> cover;
        for (std::uint32_t c = 0; c < above.cells.size(); ++c) {
            end += span(above.cells[c]);
            // The first cell whose right edge passes the column covers it. For column 2 and spans
            // of 1 and 2, the edges are 1 and 3, so cell 1 is taken.
            if (end > col) {
                cover = c;
                break;
            }
        }
        if (!cover)
            continue;
        const auto &top = above.cells[*cover];
        // Still within the merge, so its start lies further up.
        if (top.props.vmerge == VMerge::Continue)
            continue;
        std::vector<std::uint32_t> path = table_ix;
        path.push_back(r);
        path.push_back(*cover);
        path.push_back(top.blocks.empty() ? 0 : static_cast<std::uint32_t>(top.blocks.size() - 1));
        Pos out{pos.story, scribola_doc::Path(std::move(path)), 0};
        const Paragraph *p = doc.para_at(out);
        // The last block of the cell need not be a paragraph, and then there is no place to offer
        // for the caret.
        if (!p)
            return std::nullopt;
        out.off = p->text.size();
        return out;
    }
    return std::nullopt;
}

// The focus decides: if it is not in a continued cell, nothing changes, even when the anchor is. A
// collapsed selection stays collapsed, as both ends take the new place; otherwise the anchor moves
// just when it lies in a continued cell itself.
void Model::fix_merged_selection() {
    Session &s = made();
    const auto f = merge_start(s.selection.focus);
    if (!f)
        return;
    const Pos a =
        s.selection.collapsed() ? *f : merge_start(s.selection.anchor).value_or(s.selection.anchor);
    s.selection = Selection{a, *f};
}

// ---- undo grouping and commands ----

std::uint64_t Model::undo_mark() const {
    // Counts undo_base as well as the steps on the stack: a base of 100 and 5 steps give 105. The
    // sum stops at UINT64_MAX instead of wrapping to a small mark, which would merge far too much.
    const std::uint64_t base = made().undo_base, len = made().undo_stack.size();
    return base > UINT64_MAX - len ? UINT64_MAX : base + len;
}

void Model::merge_undo_since(std::uint64_t mark) {
    made().merge_undo_since(mark);
}

Status Model::exec(std::string_view id, const jsonkit::Value &a) {
    // Passes on the error alone; a value the command returns on success is dropped.
    auto r = made().run(id, a);
    if (!r)
        return std::move(r).take_err();
    return {};
}

} // namespace richtext_model
