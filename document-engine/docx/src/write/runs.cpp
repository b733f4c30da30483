// The inline-object writer: markers, fields, positional tabs, equations and
// kept markup. Drawings, notes and ruby come with their writers.
#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "scribola_docx/helpers.hpp"
#include "scribola_docx/math.hpp"
#include "scribola_docx/xml.hpp"
#include "scribola_doc/enclosure.hpp"
#include "scribola_doc/resolve.hpp"
#include "write/ctx.hpp"

namespace scribola_docx::write {

namespace {

using scribola_doc::CharProps;
using scribola_doc::InlineObject;

// The unanchored replies in the thread of an anchored comment, in id order.
const std::vector<std::uint32_t>& unanchored_replies(WriteCtx& ctx, std::uint32_t id) {
    // The map is built on the first call and kept in ctx, so later calls are plain lookups. The
    // comments and their anchors must therefore stay as they are while one context writes.
    if (!ctx.thread_replies) {
        auto& map = ctx.thread_replies.emplace();
        const auto& comments = ctx.doc->comments.get();
        // A comment counts as anchored when a CommentStart with its id stands in some paragraph of
        // some story. Such a reply writes its own range and must not be listed under its parent as
        // well.
        std::set<std::uint32_t> anchored;
        bool any_reply = false;
        for (const auto& [cid, c] : comments)
            any_reply = any_reply || c.parent.has_value();
        // Only replies need the set of anchors, so a document without any skips the walk through
        // every paragraph.
        if (any_reply)
            for (auto story : ctx.doc->all_stories())
                for (const auto& path : ctx.doc->para_paths(story)) {
                    const auto* b = ctx.doc->block(story, path);
                    const auto* p = b ? b->para() : nullptr;
                    if (!p)
                        continue;
                    for (const auto& o : p->objects)
                        if (const auto* s = o.as<InlineObject::CommentStart>())
                            anchored.insert(s->id);
                }
        for (const auto& [cid, c] : comments) {
            // Top-level comments and replies with a range of their own get no entry. With 1
            // anchored, 2 replying to 1 and 3 replying to 2, both without ranges, the map ends up
            // with 1 holding 2 and 3.
            if (!c.parent || anchored.count(cid))
                continue;
            // Up the chain of parents to the first anchored one (no loops).
            std::optional<std::uint32_t> at = c.parent;
            // Seeding the set with the reply itself ends a loop. If 5 and 6 name each other as
            // parent, the walk from 5 goes to 6, then back to 5, where the insert fails; 5 is not
            // anchored, so nothing is recorded.
            std::set<std::uint32_t> seen{cid};
            while (at && !anchored.count(*at) && seen.insert(*at).second) {
                const auto it = comments.find(*at);
                // A parent id that is not among the comments ends the chain, and the reply is then
                // listed under no one.
                at = it == comments.end() ? std::nullopt : it->second.parent;
            }
            if (at && anchored.count(*at))
                map[*at].push_back(cid);
        }
    }
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const std::vector<std::uint32_t> none;
    const auto it = ctx.thread_replies->find(id);
    return it == ctx.thread_replies->end() ? none : it->second;
}

// The id is the map's size before the insertion: the first name gets 0, the next new one 1. A name
// already present keeps its id, because emplace does not overwrite, and that is how a bookmark's
// start and end come to share one, whichever is written first.
std::string bookmark_id(WriteCtx& ctx, const std::string& name) {
    auto [it, added] = ctx.bookmark_ids.emplace(name, static_cast<std::uint32_t>(ctx.bookmark_ids.size()));
    return std::to_string(it->second);
}

// Markup kept from a file goes out verbatim only when it stands on its own in
// the part; anything else is dropped with a warning.
bool kept_markup_ok(std::string_view markup, std::string_view what) {
    // A refusal costs only the markup: the reason goes to the log and the caller goes on, either
    // without the piece or with the object's text in its place.
    auto checked = xml::check_kept_markup(markup);
    if (checked)
        return true;
    SEVO_WARN("scribola_docx::write",
              "docx: kept " + std::string(what) + " markup left out: " + checked.error().text());
    return false;
}

// This run opens no revision of its own. Callers put it inside the one they have open, or wrap it
// themselves as write_inline_object does for a lone field end.
void write_field_end(std::string& out, const CharProps& props) {
    xml::write_start(out, "w:r");
    write_rpr_element(out, props);
    xml::write_empty(out, "w:fldChar", {{"w:fldCharType", "end"}});
    xml::write_end(out, "w:r");
}

// The revision encloses the run, and the run's properties must be its first child, so content may
// be appended only after this returns. Each call needs a close_full with the same props, or the
// elements no longer nest.
void open_full(WriteCtx& ctx, std::string& out, const CharProps& props) {
    open_revision(ctx, out, props);
    xml::write_start(out, "w:r");
    write_run_props(ctx, out, props);
}

// Closes in the reverse order of open_full: the run first, then the revision around it.
void close_full(WriteCtx& ctx, std::string& out, const CharProps& props) {
    xml::write_end(out, "w:r");
    close_revision(*ctx.doc, out, props);
}

// These are the attribute values of w:leader. The default covers the case of no leader as well as
// any value without a name here.
std::string_view leader_name(scribola_doc::props::TabLeader l) {
    using scribola_doc::props::TabLeader;
    switch (l) {
    case TabLeader::Dot: return "dot";
    case TabLeader::Hyphen: return "hyphen";
    case TabLeader::Underscore: return "underscore";
    case TabLeader::MiddleDot: return "middleDot";
    default: return "none";
    }
}

} // namespace

// Writes the content of a run the caller has already opened. Tabs and line breaks are elements of
// their own in a run, so the text is cut around them: "a", tab, "b" gives a text element, w:tab
// and another text element. Deleted text needs w:delText in place of w:t.
void write_run_text(std::string& out, std::string_view text, bool deleted) {
    std::string piece;
    auto flush = [&]() {
        // Skipping an empty piece avoids empty text elements when a tab or break comes first, last
        // or next to another. The preserve attribute keeps leading and trailing spaces, which a
        // cut next to a tab can easily leave.
        if (!piece.empty())
            xml::write_text_element(out, deleted ? "w:delText" : "w:t", {{"xml:space", "preserve"}}, piece);
        piece.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        auto d = core_base::text::utf8_decode(text, i);
        if (d.c == '\t') {
            flush();
            xml::write_empty(out, "w:tab");
        } else if (d.c == '\n' || d.c == '\r') {
            flush();
            xml::write_empty(out, "w:br");
        } else if (d.c >= 0x20 && d.c != 0xFFFC) {
            // The original bytes are copied, not encoded again. Other control characters, which
            // XML 1.0 does not allow, and U+FFFC, the placeholder for an embedded object, match no
            // branch and are left out.
            piece.append(text, i, d.length);
        }
        i += d.length;
    }
    flush();
}

namespace {

// A start whose comment is not in the document's table writes nothing. write_comment_range_end
// makes the same test, so the two halves of a range are written or left out together.
void write_comment_range_start(WriteCtx& ctx, std::string& out, const InlineObject::CommentStart& cs) {
    if (!ctx.doc->comments.get().count(cs.id))
        return;
    xml::write_empty(out, "w:commentRangeStart", {{"w:id", std::to_string(cs.id)}});
    // A reply without a range of its own borrows the range of its anchored ancestor, so its start
    // goes right beside it. The end writer asks for the same list and closes each of them.
    for (std::uint32_t reply : unanchored_replies(ctx, cs.id))
        xml::write_empty(out, "w:commentRangeStart", {{"w:id", std::to_string(reply)}});
}

// The end of a comment's range and its reference, and those of the replies
// that have no range of their own.
void write_comment_range_end(WriteCtx& ctx, std::string& out, const InlineObject::CommentEnd& ce) {
    const auto& doc = *ctx.doc;
    if (!doc.comments.get().count(ce.id))
        return;
    // Style ids can differ from one document to another while the built-in name stays, so the
    // style is looked up by name without regard to case. The first character style that matches
    // wins, and the fixed id serves when none does.
    std::string style = "CommentReference";
    for (const auto& s : doc.styles.get().styles)
        if (s.kind == scribola_doc::styles::StyleKind::Character &&
            core_base::text::ascii_iequal(s.name, "annotation reference")) {
            style = s.id;
            break;
        }
    // The anchored comment comes first and its replies follow in the order used for the starts.
    // Each id gets its range end and then a run with its reference, so a comment with two such
    // replies writes three pairs.
    std::vector<std::uint32_t> ids{ce.id};
    for (std::uint32_t reply : unanchored_replies(ctx, ce.id))
        ids.push_back(reply);
    for (std::uint32_t n : ids) {
        std::string id = std::to_string(n);
        xml::write_empty(out, "w:commentRangeEnd", {{"w:id", id}});
        xml::write_start(out, "w:r");
        xml::write_start(out, "w:rPr");
        xml::write_empty(out, "w:rStyle", {{"w:val", style}});
        xml::write_end(out, "w:rPr");
        xml::write_empty(out, "w:commentReference", {{"w:id", id}});
        xml::write_end(out, "w:r");
    }
}

// The group and the editor are optional: an empty one is left out altogether, not written as an
// empty attribute. The id is what ties this to the w:permEnd written for the matching PermEnd.
void write_perm_start(std::string& out, const InlineObject::PermStart& ps) {
    std::vector<xml::Attr> attrs;
    std::string id = std::to_string(ps.id);
    attrs.emplace_back("w:id", id);
    if (!ps.group.empty())
        attrs.emplace_back("w:edGrp", ps.group);
    if (!ps.editor.empty())
        attrs.emplace_back("w:ed", ps.editor);
    xml::write_empty(out, "w:permStart", xml::Attrs(attrs));
}

// One run holding one field instruction element.
void write_instr_run(std::string& out, std::string_view text, bool deleted, const CharProps& props) {
    // The run goes inside the revision and the field the caller has opened. Splitting an
    // instruction over several such runs is what lets its parts have different sizes; a deleted
    // one needs w:delInstrText.
    xml::write_start(out, "w:r");
    write_rpr_element(out, props);
    xml::write_text_element(out, deleted ? "w:delInstrText" : "w:instrText", {{"xml:space", "preserve"}}, text);
    xml::write_end(out, "w:r");
}

// An enclosed character goes out as Word lays it out: the symbol and the
// text in instruction runs of their own sizes, so that the symbol is drawn
// round the text; such a field has no result.
void write_enclosure_field(WriteCtx& ctx, std::string& out, const scribola_doc::eq::Enclosure& e, bool locked,
                           const CharProps& props) {
    const auto& doc = *ctx.doc;
    // Rounds to the nearest half point, the unit in which the format stores font sizes and raised
    // or lowered positions.
    auto half = [](double v) { return static_cast<float>(std::round(v * 2) / 2); };
    // Sizes are worked out from the run's own size, or from the one its styles resolve to when it
    // sets none.
    double s = props.size ? *props.size : doc.styles->resolve_char_in(std::nullopt, nullptr, props).size;
    // NaN is caught first because clamp cannot bring it into range. Everything below can then
    // count on a size from 1 to 1638 points.
    s = std::isnan(s) ? 1 : std::clamp<double>(s, 1, 1638);
    CharProps symbol = props, text = props;
    // Either the symbol grows round text of normal size, or the text shrinks to fit a normal
    // symbol. At 11 points, enlarging gives a symbol of 16.5 lowered by 2; otherwise the text
    // becomes 7.5 raised by 1. The floor of 1 matters for tiny text: at size 1 the rounding alone
    // would give 0.5.
    if (e.enlarge) {
        symbol.size = half(1.5 * s);
        symbol.position = half(-0.2 * s);
    } else {
        text.size = std::max(1.0f, half(0.7 * s));
        text.position = half(0.1 * s);
    }
    bool deleted = deleted_text(doc, props);
    // One revision spans all the runs of the field, so an inserted or deleted field is marked as a
    // whole.
    open_revision(ctx, out, props);
    xml::write_start(out, "w:r");
    write_rpr_element(out, props);
    if (locked)
        xml::write_empty(out, "w:fldChar", {{"w:fldCharType", "begin"}, {"w:fldLock", "1"}});
    else
        xml::write_empty(out, "w:fldChar", {{"w:fldCharType", "begin"}});
    xml::write_end(out, "w:r");
    // The head ends just after the symbol, which follows the opening parenthesis.
    const std::string w = e.word_instr();
    std::size_t open = w.find('(');
    // Four bytes are one for the parenthesis and three for a symbol such as ○ in UTF-8. In "eq
    // \o(○,5)" the parenthesis is at 5, so the cut falls at 9 and the rest is ",5)". Taking the
    // smaller value keeps the cut inside a short instruction.
    std::size_t cut = std::min(w.size(), open == std::string::npos ? 3 : open + 4);
    std::string_view rest = std::string_view(w).substr(cut);
    auto boundary = [&](std::size_t i) { return (static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80; };
    std::string_view inner;
    // Drops the first and last byte of the rest, the comma and the closing parenthesis, which go
    // out below in runs of the normal size: ",5)" leaves "5". The boundary tests keep either cut
    // from splitting a character; if one fails, the inner text stays empty.
    if (rest.size() >= 2 && boundary(1) && boundary(rest.size() - 1))
        inner = rest.substr(1, rest.size() - 2);
    write_instr_run(out, " " + w.substr(0, cut), deleted, symbol);
    write_instr_run(out, ",", deleted, props);
    write_instr_run(out, inner, deleted, text);
    write_instr_run(out, ")", deleted, props);
    write_field_end(out, props);
    close_revision(doc, out, props);
}

// A whole field: its code, its result as one run, and its end.
void write_field_object(WriteCtx& ctx, std::string& out, const InlineObject::Field& f, const CharProps& props) {
    const auto& doc = *ctx.doc;
    // An instruction that parses as an enclosed character takes its own path, and the field's
    // stored result, dirty flag and form data are not written for it.
    if (auto e = scribola_doc::eq::Enclosure::parse(f.instr)) {
        write_enclosure_field(ctx, out, *e, f.locked, props);
        return;
    }
    // The legacy form-field data belongs inside the opening field character.
    std::string_view form;
    // Form data that fails the check is left out on its own; the field is still written.
    if (!f.form.empty() && kept_markup_ok(f.form, "form field"))
        form = f.form;
    open_revision(ctx, out, props);
    write_field_begin(doc, out, f.instr, f.locked, f.dirty, form, props);
    // Without a result there is no result run at all, and the end follows directly. The result
    // passes through write_run_text, so tabs and breaks in it become elements.
    if (!f.result.empty()) {
        xml::write_start(out, "w:r");
        write_rpr_element(out, props);
        write_run_text(out, f.result, deleted_text(doc, props));
        xml::write_end(out, "w:r");
    }
    write_field_end(out, props);
    close_revision(doc, out, props);
}

void write_positional_tab(WriteCtx& ctx, std::string& out, const InlineObject::PositionalTab& tab,
                          const CharProps& props) {
    using scribola_doc::para::PTabAlign;
    using scribola_doc::para::PTabBase;
    // Each attribute has a fallback for values not tested by name: margin as the base, left as the
    // alignment and none as the leader.
    open_full(ctx, out, props);
    xml::write_empty(out, "w:ptab",
                     {{"w:relativeTo", tab.relative_to == PTabBase::Indent ? "indent" : "margin"},
                      {"w:alignment", tab.align == PTabAlign::Center  ? "center"
                                      : tab.align == PTabAlign::Right ? "right"
                                                                      : "left"},
                      {"w:leader", leader_name(tab.leader)}});
    close_full(ctx, out, props);
}

// The numbered rows of a displayed equation array take the next numbers of
// the document after their "#" mark; false when no row took one.
bool numbered_equation_rows(WriteCtx& ctx, const scribola_doc::math::Math& m, scribola_doc::math::Math& numbered) {
    using scribola_doc::math::MNode;
    // Works on a copy, so the numbers appear only in the output and the document keeps its bare
    // marks. The caller must already have checked that the first node is an equation array, since
    // the loop below uses it as one without a test.
    numbered.jc = m.jc;
    numbered.nodes = m.nodes;
    bool changed = false;
    for (auto& row : numbered.nodes[0].as<MNode::EqArr>()->rows) {
        if (!scribola_doc::math::has_number_mark(row))
            continue;
        // Each marked row moves the counter on, even one that is then left as it stands because
        // text follows its mark. At the top value the counter stays put and does not wrap to 0.
        // Calling this twice for one equation would count its rows twice.
        if (ctx.equation_numbers != UINT32_MAX)
            ++ctx.equation_numbers;
        // Finds the first run of the row that contains "#". Only the row's direct runs are looked
        // at, so when the search reaches the end the row keeps its form.
        std::size_t k = 0;
        while (k < row.size() &&
               !(row[k].is_run() && row[k].as<MNode::Run>()->run.text.find('#') != std::string::npos))
            ++k;
        if (k == row.size())
            continue;
        const std::string& t = row[k].as<MNode::Run>()->run.text;
        // A number is added only when the mark is the very last thing in the row. A row ending in
        // "x#" gets one; "x#(3)" already says what follows the mark and stays unchanged.
        if (t.find('#') + 1 != t.size() || k + 1 != row.size())
            continue;
        // With the counter at 4, two marked rows get 5 and 6. The string t lies inside this row,
        // so it must not be used after the push, which may move the row's nodes.
        row.push_back(MNode::run(std::to_string(ctx.equation_numbers)));
        changed = true;
    }
    return changed;
}

// The equation goes out without a run or revision round it; of the character properties only the
// colour is handed on. An automatic colour counts as none.
void write_equation_object(WriteCtx& ctx, std::string& out, const InlineObject::Equation& eq,
                           const CharProps& props) {
    std::optional<scribola_doc::props::Rgb> color;
    if (props.color && !props.color->is_auto)
        color = props.color->rgb;
    // An equation without a parsed form is written from an empty one, with its linear text still
    // passed along.
    static const scribola_doc::math::Math none;
    const scribola_doc::math::Math& m = eq.math ? *eq.math : none;
    using scribola_doc::math::MNode;
    // Only a displayed equation that is nothing but one equation array can take numbers. When no
    // row took one, the model's own nodes are written below and the copy is dropped.
    if (eq.display && m.nodes.size() == 1 && m.nodes[0].is<MNode::EqArr>()) {
        scribola_doc::math::Math numbered;
        if (numbered_equation_rows(ctx, m, numbered)) {
            math::write_omml(out, eq.linear, eq.display, numbered, color);
            return;
        }
    }
    math::write_omml(out, eq.linear, eq.display, m, color);
}

// Kept markup goes out as it came; other opaque objects as their text.
void write_opaque_object(WriteCtx& ctx, std::string& out, const InlineObject::Opaque& o, const CharProps& props) {
    // Accepted markup is added without a run or revision, as it brings its own elements. Markup of
    // another format, or refused by the check, falls back to the text; with no text either,
    // nothing is written.
    if (o.format == "docx" && kept_markup_ok(o.xml, "inline")) {
        out += o.xml;
    } else if (!o.text.empty()) {
        open_full(ctx, out, props);
        xml::write_text_element(out, deleted_text(*ctx.doc, props) ? "w:delText" : "w:t",
                                {{"xml:space", "preserve"}}, o.text);
        close_full(ctx, out, props);
    }
}

// A note reference; inside the note's own story, the mark that shows its
// number.
void write_note_reference(WriteCtx& ctx, std::string& out, const InlineObject::NoteRef& note,
                          const CharProps& props) {
    // A reference without a style or vertical alignment of its own is raised.
    CharProps raised = props;
    // Either setting on the run is taken as a deliberate choice and left alone, so a style that
    // already raises the mark is not overruled.
    if (!raised.style && !raised.vert_align)
        raised.vert_align = scribola_doc::props::VertAlign::Superscript;
    // True when the story being written is the very note this reference names; both kind and id
    // must agree, because a footnote and an endnote may share an id.
    bool own = ctx.note_kind && *ctx.note_kind == note.kind && ctx.note_id == note.id;
    if (own) {
        // The pending mark is taken once and cleared. The first reference to the note inside its
        // own story shows the mark, and any later one finds nothing and writes nothing.
        auto mark = ctx.pending_note_mark;
        ctx.pending_note_mark.reset();
        if (!mark)
            return;
        open_full(ctx, out, raised);
        // A custom mark is plain text; otherwise the pending value is the name of the element that
        // shows the number.
        if (!note.custom.empty())
            xml::write_text_element(out, "w:t", {{"xml:space", "preserve"}}, note.custom);
        else
            xml::write_empty(out, *mark);
        close_full(ctx, out, raised);
        return;
    }
    std::string id = std::to_string(note_ref_id(ctx, note.kind, note.id));
    bool footnote = note.kind == scribola_doc::para::NoteKind::Footnote;
    open_full(ctx, out, raised);
    std::vector<xml::Attr> attrs;
    // The attribute says that the mark is the text after the reference and not an automatic
    // number, so it must go together with the text written below, in the same run.
    if (!note.custom.empty())
        attrs.emplace_back("w:customMarkFollows", "1");
    attrs.emplace_back("w:id", id);
    xml::write_empty(out, footnote ? "w:footnoteReference" : "w:endnoteReference", xml::Attrs(attrs));
    if (!note.custom.empty())
        xml::write_text_element(out, "w:t", {{"xml:space", "preserve"}}, note.custom);
    close_full(ctx, out, raised);
}

// Ruby: its properties in half points, the ruby text, then the base text.
void write_ruby_object(WriteCtx& ctx, std::string& out, const InlineObject::Ruby& ruby, const CharProps& props) {
    using scribola_doc::para::RubyAlign;
    // The ruby properties count in half points: 5 points become "10", and 5.25 points round up to
    // "11".
    auto half_points = [](double v) { return std::to_string(static_cast<long long>(std::round(2 * v))); };
    // A size that is not finite becomes 5, while a finite one is only held between 1 and 1584, so
    // 0 becomes 1. A raise that is negative or not finite becomes 0.
    double r = std::isfinite(ruby.size) ? std::clamp<double>(ruby.size, 1, 1584) : 5;
    double raise = std::isfinite(ruby.raise) && ruby.raise > 0 ? std::min<double>(ruby.raise, 1584) : 0;
    // The base size comes from the ruby itself if it is usable, then from the run, then from the
    // default of 10.5. The run's size is not tested here, which is why the result is checked once
    // more for being finite before the clamp.
    double base = std::isfinite(ruby.base_size) && ruby.base_size > 0 ? ruby.base_size
                  : props.size                                           ? *props.size
                                                                         : 10.5;
    if (!std::isfinite(base))
        base = 10.5;
    base = std::clamp<double>(base, 1, 1584);
    std::string_view align = "center";
    switch (ruby.align) {
    case RubyAlign::Center: align = "center"; break;
    case RubyAlign::DistributeLetter: align = "distributeLetter"; break;
    case RubyAlign::DistributeSpace: align = "distributeSpace"; break;
    case RubyAlign::Left: align = "left"; break;
    case RubyAlign::Right: align = "right"; break;
    case RubyAlign::RightVertical: align = "rightVertical"; break;
    }
    open_revision(ctx, out, props);
    xml::write_start(out, "w:r");
    write_rpr_element(out, props);
    // The ruby sits inside an outer run and holds two inner ones. Its children must come in this
    // order: properties, ruby text, base text.
    xml::write_start(out, "w:ruby");
    xml::write_start(out, "w:rubyPr");
    xml::write_empty(out, "w:rubyAlign", {{"w:val", align}});
    xml::write_empty(out, "w:hps", {{"w:val", half_points(r)}});
    xml::write_empty(out, "w:hpsRaise", {{"w:val", half_points(raise)}});
    xml::write_empty(out, "w:hpsBaseText", {{"w:val", half_points(base)}});
    xml::write_empty(out, "w:lid", {{"w:val", ruby.lang.empty() ? std::string("ja-JP") : ruby.lang}});
    xml::write_end(out, "w:rubyPr");
    // The ruby text starts from the base run's properties, and its own are laid over them. The
    // size is set last, so that it agrees with w:hps whatever the overlay brought.
    CharProps rt = props;
    if (ruby.props)
        rt.overlay(*ruby.props);
    rt.size = static_cast<float>(r);
    // Deletion is decided by the outer run's properties for both texts, since one revision
    // encloses the whole ruby.
    bool deleted = deleted_text(*ctx.doc, props);
    xml::write_start(out, "w:rt");
    xml::write_start(out, "w:r");
    write_rpr_element(out, rt);
    xml::write_text_element(out, deleted ? "w:delText" : "w:t", {{"xml:space", "preserve"}}, ruby.ruby);
    xml::write_end(out, "w:r");
    xml::write_end(out, "w:rt");
    xml::write_start(out, "w:rubyBase");
    xml::write_start(out, "w:r");
    write_rpr_element(out, props);
    xml::write_text_element(out, deleted ? "w:delText" : "w:t", {{"xml:space", "preserve"}}, ruby.base);
    xml::write_end(out, "w:r");
    xml::write_end(out, "w:rubyBase");
    xml::write_end(out, "w:ruby");
    xml::write_end(out, "w:r");
    close_revision(*ctx.doc, out, props);
}

} // namespace

// Sends each kind of object to its writer; a kind that matches no branch writes nothing. Branches
// differ in who opens the revision and the run: markers have none, field halves open theirs here,
// and most other writers see to it themselves. Only drawings use rels and depth.
void write_inline_object(WriteCtx& ctx, std::string& out, const InlineObject& obj, const CharProps& props,
                         Rels& rels, std::size_t depth) {
    const auto& doc = *ctx.doc;
    if (const auto* b = obj.as<InlineObject::BookmarkStart>()) {
        xml::write_empty(out, "w:bookmarkStart", {{"w:id", bookmark_id(ctx, b->name)}, {"w:name", b->name}});
    } else if (const auto* e = obj.as<InlineObject::BookmarkEnd>()) {
        xml::write_empty(out, "w:bookmarkEnd", {{"w:id", bookmark_id(ctx, e->name)}});
    } else if (const auto* cs = obj.as<InlineObject::CommentStart>()) {
        write_comment_range_start(ctx, out, *cs);
    } else if (const auto* ce = obj.as<InlineObject::CommentEnd>()) {
        write_comment_range_end(ctx, out, *ce);
    } else if (const auto* ps = obj.as<InlineObject::PermStart>()) {
        write_perm_start(out, *ps);
    } else if (const auto* pe = obj.as<InlineObject::PermEnd>()) {
        xml::write_empty(out, "w:permEnd", {{"w:id", std::to_string(pe->id)}});
    } else if (const auto* fs = obj.as<InlineObject::FieldStart>()) {
        // The two halves of an open field may lie far apart, so each gets a complete revision of
        // its own. One left open between them would enclose whatever stands there and break the
        // nesting.
        open_revision(ctx, out, props);
        write_field_begin(doc, out, fs->instr, fs->locked, fs->dirty, {}, props);
        close_revision(doc, out, props);
    } else if (obj.is<InlineObject::FieldEnd>()) {
        open_revision(ctx, out, props);
        write_field_end(out, props);
        close_revision(doc, out, props);
    } else if (const auto* f = obj.as<InlineObject::Field>(); f && ctx.toc_start_para && is_toc_instr(f->instr)) {
        // The table of contents' field opens at its first entry instead.
        ctx.toc_start_para = false;
        // Keeps what is needed to open the field later, with the properties of this run. As the
        // flag is cleared first, a second table of contents field met before it is set again is
        // written whole by the next branch.
        ctx.pending_toc_field = WriteCtx::TocField{f->instr, f->locked, f->dirty, props};
    } else if (f) {
        // The pointer f was set by the condition above and is still in scope, so every field that
        // is not put off lands here.
        write_field_object(ctx, out, *f, props);
    } else if (const auto* tab = obj.as<InlineObject::PositionalTab>()) {
        write_positional_tab(ctx, out, *tab, props);
    } else if (const auto* eq = obj.as<InlineObject::Equation>()) {
        write_equation_object(ctx, out, *eq, props);
    } else if (const auto* o = obj.as<InlineObject::Opaque>()) {
        write_opaque_object(ctx, out, *o, props);
    } else if (const auto* note = obj.as<InlineObject::NoteRef>()) {
        write_note_reference(ctx, out, *note, props);
    } else if (const auto* ruby = obj.as<InlineObject::Ruby>()) {
        write_ruby_object(ctx, out, *ruby, props);
    } else if (obj.is<InlineObject::Image>() || obj.is<InlineObject::Shape>() || obj.is<InlineObject::Group>() ||
               obj.is<InlineObject::Graphic>()) {
        // The drawing is written to a buffer first, because the run may be opened only once it is
        // known to have content. An empty result leaves no empty run or revision behind.
        std::string drawing;
        write_drawing_object(ctx, drawing, obj, props, rels, depth);
        if (!drawing.empty()) {
            open_full(ctx, out, props);
            out += drawing;
            close_full(ctx, out, props);
        }
    }
}

} // namespace scribola_docx::write
