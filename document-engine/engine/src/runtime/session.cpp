/*
 * Holds the state around one open document: its selection, the formatting of text about to be
 * typed, the stamps written on saving and the reset when another document takes its place.
 * Construction and set_document both make the document non-empty before they place the caret at
 * the start of its body. Results worked out for a selection are kept next to the selection they
 * were made for, and the queries ignore them once the current one differs. The typing queries
 * return copies, so adjusting them never changes the document. A small password holder that
 * overwrites its text before letting go of it comes first.
 */
#include "scribola_engine/session.hpp"
#include "scribola_engine/speech.hpp"

#include <algorithm>
#include <cmath>

#include "core_telemetry/log.hpp"
#include "scribola_engine/speech.hpp"
#include "scribola_doc/fragment.hpp"
#include "scribola_doc/math_linear.hpp"
#include "scribola_proof/proof.hpp"
#include "core_base/text.hpp"
#include "core_base/system_error.hpp"

namespace scribola_engine::io {

namespace {
// The whole buffer, also what lies beyond the text's length from an earlier,
// longer value.
void wipe_whole(std::string& s) {
    // Growing to the capacity needs no new buffer, so the loop below reaches every byte of the old
    // one. The volatile pointer keeps the compiler from dropping writes to memory that is never
    // read again.
    s.resize(s.capacity());
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}
} // namespace

Password::Password(std::string&& s) : s_(std::move(s)) {
    // A short text lives inside the string object and a move copies it: the
    // emptied source still holds it until it is wiped too.
    wipe_whole(s);
}

Password& Password::operator=(const Password& o) {
    // Without this test, assigning a password to itself would wipe the text before it could be
    // copied. The wipe comes before the copy because the string may release its old buffer while
    // assigning.
    if (this != &o) {
        wipe();
        s_ = o.s_;
    }
    return *this;
}

void Password::wipe() { wipe_whole(s_); }

} // namespace scribola_engine::io

namespace scribola_engine::session {

using scribola_doc::Paragraph;

// ---- small records ----

std::pair<Pos, Pos> Selection::ordered() const {
    if (focus < anchor)
        return {focus, anchor};
    return {anchor, focus};
}



// ---- construction ----

Session::Session(Document doc)
    : Session(std::move(doc), cmd::shared_registry()) {}

Session::~Session() = default;

Session::Session(Document doc, std::shared_ptr<const Registry> reg)
    : document(std::move(doc)), registry(std::move(reg)), services(Services::defaults()) {
    // Must come before the two lines below: the body copy is to include whatever was filled in,
    // and the caret needs a place to stand.
    document.ensure_nonempty();
    filled_body_ = document.body;
    selection = Selection::caret(document.start_of(StoryRef::body()));
    if (const auto& style = document.settings->bib_style) {
        if (auto known = services.find_citation_style(*style))
            citation_style = *known;
    }
    layout_cache = services.new_layout_cache();
    read_aloud = std::make_shared<speech::ReadAloud>();
}

// Moves the pair of counters to a value it hasn't had, without wrapping. Once history_epoch is at
// its maximum it stays there and doc_epoch goes up instead; when both are at the maximum, nothing
// changes.
void Session::advance_history_epoch() {
    constexpr std::uint64_t MAX = UINT64_MAX;
    if (history_epoch == MAX) {
        if (doc_epoch != MAX)
            ++doc_epoch;
    } else {
        ++history_epoch;
    }
}

// Swaps in another document and clears what referred to the old one: positions, pending
// formatting, the password, undo history and layouts. A new Session field that points into the
// document needs a reset here too.
void Session::set_document(Document doc) {
    autocorrect_undo.reset();
    advance_history_epoch(); // at its maximum this advances doc_epoch instead
    if (doc_epoch != UINT64_MAX)
        ++doc_epoch;
    // Set back first, so that a document with no style, or an unknown one, doesn't inherit the
    // previous document's. This reads `doc` and so has to stay above the move.
    citation_style = "APA";
    if (const auto& style = doc.settings->bib_style) {
        if (auto known = services.find_citation_style(*style))
            citation_style = *known;
    }
    document = std::move(doc);
    document.ensure_nonempty();
    filled_body_ = document.body;
    password.reset();
    document_name.reset();
    equation_edit.reset();
    selection = Selection::caret(document.start_of(StoryRef::body()));
    pending_typing_props.reset();
    typing_word_rec.reset();
    added_objects.clear();
    block_selection.reset();
    column_mode = false;
    sel_ends_cache.reset();
    edit_positions.clear();
    go_back_cursor = 0;
    part_return_selection.reset();
    // The header and footer parts made here, and the page whose header is
    // edited, belong to the old document: the new one's parts may carry the
    // same ids, and a later save would drop them as still empty.
    new_parts.clear();
    header_page.reset();
    // The collapsed headings named blocks of the document that is gone.
    view.outline.collapsed.clear();
    reset_history();
    generated_documents.clear();
    if (generation != UINT64_MAX)
        ++generation;
    modified = false;
    cached_layout.reset();
    if (layout_cache)
        layout_cache->clear();
}

// An explicit region in the preferences wins over the system's. Page sizes are in points, so
// Letter is 612 by 792, which is 8.5 by 11 inches at 72 points each.
Document Session::blank_document() const {
    Document d = Document::new_();
    const Region r = prefs.region ? Region::from_tag(*prefs.region) : system_region;
    if (r.uses_letter()) {
        d.last_section.mut().page_w = 612;
        d.last_section.mut().page_h = 792;
    } else {
        d.last_section.mut().page_w = 595.28f;
        d.last_section.mut().page_h = 841.89f;
    }
    return d;
}

// ---- typing properties ----

namespace {

// The formatting of the character before `off`, or of the first run at offset 0. With runs of
// length 3 and 2, offset 3 still gives the first run and offset 4 the second, while run_at gives
// the second for offset 3. Past the last run, or without runs, it is the paragraph mark's.
const CharProps& run_before(const Paragraph& p, std::size_t off) {
    if (off == 0)
        return p.runs.empty() ? p.mark : p.runs.front().props;
    std::size_t start = 0;
    for (const auto& r : p.runs) {
        const std::size_t end = start + r.len;
        if (start < off && off <= end)
            return r.props;
        start = end;
    }
    return p.mark;
}

// The run holding the character at `off`, or the mark past the last one.
const CharProps* run_at(const Paragraph& p, std::size_t off) {
    std::size_t start = 0;
    for (const auto& r : p.runs) {
        const std::size_t end = start + r.len;
        if (end > off)
            return &r.props;
        start = end;
    }
    return nullptr;
}

// Text typed next to a note reference would otherwise take on the reference's own character style.
void drop_note_styles(CharProps& c) {
    if (c.style == "EndnoteReference" || c.style == "FootnoteReference")
        c.style.reset();
}

void drop_link(CharProps& c) {
    c.link.reset();
    if (c.style == "Hyperlink")
        c.style.reset();
}

} // namespace

// What text typed at the caret looks like. Pending properties win outright; otherwise it follows
// the character before the caret, minus what belongs to that character alone, such as a symbol
// font or a note style.
CharProps Session::caret_props() const {
    if (pending_typing_props)
        return *pending_typing_props;
    const Paragraph* p = document.para_at(selection.focus);
    if (!p)
        return CharProps{};
    const std::size_t off = selection.focus.off;
    CharProps out = run_before(*p, off);
    if (out.link) {
        const CharProps* next = off < p->text.size() ? run_at(*p, off) : nullptr;
        // A link is kept only when the character after the caret has the same one. Typing at the
        // end of a link therefore continues as plain text, and typing in its middle extends it.
        if (!(next && next->link == out.link))
            drop_link(out);
    }
    if (out.rare->sym_font)
        out.rare.mut().sym_font.reset();
    drop_note_styles(out);
    return out;
}

// Text that replaces a selection takes the look of the first selected character, not of the one
// before it. With runs of length 3 and 2 and a selection from offset 3, that is the second run.
// Pending properties, a bare caret or a selection that starts at a paragraph's end go through
// caret_props.
CharProps Session::typing_props() const {
    auto [start, end] = selection.ordered();
    CharProps out;
    const Paragraph* p = document.para_at(start);
    if (p && !pending_typing_props && !(start == end) && start.off < p->text.size()) {
        const CharProps* src = run_at(*p, start.off);
        out = src ? *src : p->mark;
        if (out.link)
            drop_link(out);
        drop_note_styles(out);
    } else {
        out = caret_props();
    }
    out.rtl.reset();
    return out;
}

std::uint8_t Session::units() const {
    if (prefs.units)
        return *prefs.units;
    const Region r = prefs.region ? Region::from_tag(*prefs.region) : system_region;
    return r.uses_inches() ? 0 : 1;
}

// Uses the initials from the preferences, or else the first character of each word of the author's
// name with its case unchanged: "red fox" gives "rf". Bytes that aren't valid UTF-8 count as part
// of a word.
std::string Session::user_initials() const {
    const std::string_view in = core_base::text::trim_white_space(prefs.initials);
    if (!in.empty())
        return std::string(in);
    std::string out;
    const std::string& a = prefs.author;
    bool in_word = false;
    for (std::size_t i = 0; i < a.size();) {
        const auto d = core_base::text::utf8_decode(a, i);
        const bool space = d.valid && core_base::text::is_white_space(d.c);
        if (!space && !in_word)
            out.append(a, i, d.length);
        in_word = !space;
        i += d.length;
    }
    return out;
}

void Session::stamp_save() {
    std::uint32_t pct = 100;
    // A zoom that is infinite or not a number must not reach the integer cast, so it is saved as
    // 100. Other values are rounded and held between 10 and 500: 1.254 gives 125, and 7.0 gives
    // 500.
    if (std::isfinite(view.zoom))
        pct = static_cast<std::uint32_t>(std::clamp(std::round(view.zoom * 100.0), 10.0, 500.0));
    std::optional<std::string> kind;
    if (view.fit == "onePage" || view.fit == "pageWidth" || view.fit == "textWidth")
        kind = view.fit;
    std::optional<scribola_doc::Zoom> zoom;
    // At 100 percent with no fit kind the setting is left unset, which also removes an older one
    // from the document.
    if (pct != 100 || kind)
        zoom = scribola_doc::Zoom{pct, std::move(kind)};
    if (document.settings->zoom != zoom)
        document.settings.mut().zoom = std::move(zoom);
    const std::string now = cmd::now_iso();
    document.core.mut().modified = now;
    // Filled in only once, from the same `now` as the modified time, so a first save gives both
    // the same value.
    if (document.core->created.empty())
        document.core.mut().created = now;
    document.core.mut().last_modified_by = prefs.author;
    if (document.core->revision != UINT32_MAX)
        ++document.core.mut().revision;
}

// Gives the file's name and its full path. "/a/b//" gives the name "b", because trailing slashes
// are cut first; for "/", or a path that ends in "." or "..", the whole path serves as the name.
// Without a path both parts are the document's name, or "Document1".
std::pair<std::string, std::string> Session::resolved_filenames() const {
    if (file_path) {
        std::string_view p = *file_path;
        std::string_view trimmed = p;
        while (trimmed.size() > 1 && trimmed.back() == '/')
            trimmed.remove_suffix(1);
        const std::size_t slash = trimmed.rfind('/');
        std::string_view name =
            slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
        if (name.empty() || name == "." || name == "..")
            name = p;
        // A file name need not be UTF-8; field results take it as text.
        return {core_base::text::utf8_lossy(name), core_base::text::utf8_lossy(p)};
    }
    if (document_name)
        return {*document_name, *document_name};
    return {"Document1", "Document1"};
}

void Session::save_user_dictionary(const std::vector<std::string>& words) const {
    if (!user_dictionary_dir)
        return;
    auto r =
        scribola_proof::save_user_dictionary(std::filesystem::path(*user_dictionary_dir), words);
    // A failed write is only logged; the caller gets no sign of it.
    if (!r.ok())
        SEVO_WARN("scribola_engine::session",
                  "custom dictionary: save failed: " + core_base::system_error_text(r.error()));
}

// ---- selection queries ----

const Selection& Session::sel_ends() const {
    if (sel_ends_cache && sel_ends_cache->first == selection)
        return sel_ends_cache->second;
    return selection;
}

const CellRange* Session::cell_range() const {
    if (block_selection && block_selection->made_for == selection && block_selection->cells)
        return &*block_selection->cells;
    return nullptr;
}

// Null for a contiguous block of cells as well, so callers then treat it as the ordinary range
// from start to end.
const std::vector<std::pair<Pos, Pos>>* Session::column_segments() const {
    if (block_selection && block_selection->made_for == selection &&
        (!block_selection->cells || !block_selection->cells->contiguous))
        return &block_selection->segments;
    return nullptr;
}

bool Session::selects_whole_story() const {
    auto [start, end] = selection.ordered();
    return start == document.start_of(selection.focus.story) &&
           end == document.end_of(selection.focus.story);
}

std::string Session::selected_text() const {
    // The plain text of the copied range: fields give their results and
    // equations their linear text, tabs part table cells, each row is a line.
    if (const auto* segs = column_segments()) {
        std::string out;
        for (std::size_t i = 0; i < segs->size(); ++i) {
            if (i)
                out += '\n';
            const auto& [a, b] = (*segs)[i];
            // A segment may run backwards, so its ends are put in order before copying. Segments
            // are parted by a line break, with none after the last.
            out += b < a ? document.copy_range(b, a).plain_text()
                         : document.copy_range(a, b).plain_text();
        }
        return out;
    }
    auto [s, e] = selection.ordered();
    return document.copy_range(s, e).plain_text();
}

// Brings the selection back inside the document after its content has changed. An equation being
// edited is looked up again by story, path and offset; if no equation is found there, the editing
// state is dropped, otherwise its cursor is fitted to the current tree.
void Session::clamp_selection() {
    selection.anchor = document.clamp(selection.anchor);
    selection.focus = document.clamp(selection.focus);
    if (equation_edit) {
        const scribola_doc::Block* b = document.block(equation_edit->story, equation_edit->path);
        const Paragraph* p = b ? b->para() : nullptr;
        const scribola_doc::InlineObject* o = p ? p->object_at(equation_edit->off) : nullptr;
        const auto* eq = o ? o->as<scribola_doc::InlineObject::Equation>() : nullptr;
        if (!eq) {
            equation_edit.reset();
            return;
        }
        // An equation known only by its linear text is edited as the tree
        // that text reads as.
        const bool has_tree = eq->math && (!eq->math->nodes.empty() || eq->math->linear);
        const scribola_doc::math::Nodes nodes =
            has_tree ? eq->math->nodes : scribola_doc::math_linear::parse(eq->linear);
        equation_edit->cursor = scribola_doc::math_edit::clamp(nodes, equation_edit->cursor);
    }
}

} // namespace scribola_engine::session
