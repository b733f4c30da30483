// The story readers: blocks, paragraphs, paragraph content and run content.
// Properties, tables, sections, notes, drawings and content-control records
// come from their own readers; until those exist a table reads as its text in
// one paragraph, a block control as its content, and a field as its result.
#include "read/story.hpp"
#include "read/drawing.hpp"
#include "read/props.hpp"
#include "read/tables.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core_base/text.hpp"
#include "scribola_doc/linear_format.hpp"
#include "scribola_docx/helpers.hpp"
#include "scribola_docx/math.hpp"
#include "text_util.hpp"
#include "visitors.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::para::OBJ;

// The child elements of an element in order, text skipped, walked in place
// (the readers visit every paragraph and run this way: no list is built).
struct ChildElements {
    // Held by reference, and the iterators point into its child list, so the element must outlive
    // the walk and its children must not be added or removed meanwhile.
    const El& el;
    struct It {
        const xml::Node* p;
        const xml::Node* end;
        void skip() {
            // Leaves the position on an element or at the end, which is why dereferencing before
            // the end gives no null pointer.
            while (p != end && !p->element())
                ++p;
        }
        const El* operator*() const { return p->element(); }
        It& operator++() {
            ++p;
            skip();
            return *this;
        }
        bool operator!=(const It& o) const { return p != o.p; }
    };
    It begin() const {
        It i{el.children.data(), el.children.data() + el.children.size()};
        // Text may come before the first element, so the start position has to skip as well.
        i.skip();
        return i;
    }
    It end() const {
        const xml::Node* e = el.children.data() + el.children.size();
        return {e, e};
    }
};

// A missing attribute is off; a present one is on unless exact_off takes its value for off.
bool flag_attr(const El& el, std::string_view name) {
    auto v = el.attr(name);
    return v && !exact_off(*v);
}

// Run lengths are in bytes and add up to the length of the builder's text, so whatever is added to
// the text must be given here too. Text with the same properties as the last run lengthens it:
// "ab" and then "cd" make one run of 4. Empty text makes no run.
void add_run(ParagraphBuilder& b, std::size_t len, const CharProps& props) {
    if (len == 0)
        return;
    if (!b.runs.empty() && b.runs.back().props == props)
        b.runs.back().len += len;
    else
        b.runs.push_back({len, props});
}

} // namespace

// ---- builder operations ---------------------------------------------------------

void append_object(ParagraphBuilder& b, InlineObject obj, const CharProps& props) {
    // An object stands in the text as one OBJ character and in the list as one entry, both in the
    // same order. That order is what pairs them, so the two must be added together.
    b.text += OBJ;
    b.objects.push_back(std::move(obj));
    add_run(b, OBJ.size(), props);
}

// The text is taken as it is. Document text should have gone through clean_text first, or an
// object character in it would stand for an object that does not exist.
void append_text(ParagraphBuilder& b, std::string_view text, const CharProps& props) {
    b.text += text;
    add_run(b, text.size(), props);
}

// Makes document text fit for the builder: tabs stay, line feeds and carriage returns become
// spaces, and other control characters and object characters are dropped. "a", a line feed, "b"
// and a byte 0x01 come out as "a b".
std::string clean_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // Stretches that need no change are copied whole: only control
        // characters and the object character are looked at one by one.
        std::size_t j = i;
        // Eight bytes at a time first: a word with no byte below 0x20 and
        // none equal to the object character's lead byte needs no look.
        // Both tests may only err on bytes after a true hit, so a word
        // they pass holds neither, and the byte loop finds the first.
        constexpr std::uint64_t ONES = 0x0101010101010101u, HIGHS = 0x8080808080808080u;
        // The lead byte repeated in all eight places. XOR with it turns a matching byte into zero,
        // which the second half of the test looks for.
        constexpr std::uint64_t LEAD = ONES * static_cast<unsigned char>(OBJ[0]);
        while (j + 8 <= text.size()) {
            std::uint64_t w = 0;
            // memcpy reads the word from any address; a pointer cast would need alignment.
            std::memcpy(&w, text.data() + j, 8);
            const std::uint64_t lead = w ^ LEAD;
            // A high bit left over marks a hit. For byte 0x09, 0x09 - 0x20 wraps to 0xE9, and
            // masking with ~0x09 leaves 0xE0, whose high bit is set. For 0x41 the difference is
            // 0x21, with the bit clear. The ~w mask keeps bytes from 0x80 up from counting as
            // control characters.
            if ((((w - ONES * 0x20) & ~w) | ((lead - ONES) & ~lead)) & HIGHS)
                break;
            j += 8;
        }
        // Finds the exact byte in a word that had a hit, and also covers the last bytes when fewer
        // than eight remain.
        while (j < text.size()) {
            unsigned char c = static_cast<unsigned char>(text[j]);
            if (c < 0x20 || c == static_cast<unsigned char>(OBJ[0]))
                break;
            ++j;
        }
        out.append(text, i, j - i);
        if (j == text.size())
            break;
        unsigned char c = static_cast<unsigned char>(text[j]);
        // Steps over the one byte looked at; the object character branch below moves further, past
        // its whole sequence.
        i = j + 1;
        // The lead byte can also begin other characters. It is then copied alone, and its
        // following bytes come along with the next unchanged stretch.
        if (c == '\t')
            out.push_back('\t');
        else if (c == '\n' || c == '\r')
            out.push_back(' ');
        else if (c >= 0x20 && text.compare(j, OBJ.size(), OBJ) == 0)
            i = j + OBJ.size();
        else if (c >= 0x20)
            out.push_back(static_cast<char>(c));
    }
    return out;
}

scribola_doc::props::TabLeader tab_leader(std::string_view name) {
    using scribola_doc::props::TabLeader;
    if (name == "dot") return TabLeader::Dot;
    if (name == "hyphen") return TabLeader::Hyphen;
    // A heavy leader is read as an underscore, and unknown names as no leader.
    if (name == "underscore" || name == "heavy") return TabLeader::Underscore;
    if (name == "middleDot") return TabLeader::MiddleDot;
    return TabLeader::None;
}

// What a run takes from the elements around it when it has no properties of its own: the link and
// the tracked insertion and deletion.
CharProps inherited_props(const RunInherit& inherit) {
    CharProps p;
    p.link = inherit.link;
    p.ins = inherit.ins;
    p.del = inherit.del;
    return p;
}

scribola_doc::Boxed<scribola_doc::props::PropChange<CharProps>> read_rpr_change(ReadCtx& ctx, const El* rpr) {
    const El* change = rpr ? rpr->child("w:rPrChange") : nullptr;
    if (!change)
        return {};
    scribola_doc::props::PropChange<CharProps> c;
    // A change without an inner w:rPr keeps default old properties, so it is still recorded as a
    // change.
    if (const El* inner = change->child("w:rPr"))
        c.old = read_run_props(ctx, *inner).formatting();
    c.rev = revision(ctx, RevKind::Format, *change, std::nullopt);
    return scribola_doc::Boxed<scribola_doc::props::PropChange<CharProps>>(std::move(c));
}

CharProps run_char_props(ReadCtx& ctx, const El* rpr, const RunInherit& inherit) {
    CharProps p = rpr ? read_run_props(ctx, *rpr) : CharProps{};
    // Link, insertion and deletion come from the surrounding elements and overwrite whatever the
    // property reader put there.
    p.link = inherit.link;
    p.ins = inherit.ins;
    p.del = inherit.del;
    // Most runs carry no tracked change: their record then holds no rare group.
    if (auto change = read_rpr_change(ctx, rpr); change || p.rare->fmt_change)
        p.rare.mut().fmt_change = std::move(change);
    return p;
}

// ---- blocks ---------------------------------------------------------------------

const El* choose_alternate(const El& alternate) {
    // Compared with the prefixes as they are written in Requires; namespace declarations are not
    // looked up.
    static constexpr std::string_view SUPPORTED[] = {"m", "v", "wps", "wpg", "wpc", "wpi", "w14", "w15",
                                                     "a14", "w16", "wp14", "w16se", "w16cid", "w16cex",
                                                     "w16sdtdh"};
    const El* first_choice = nullptr;
    for (const El* c : alternate.elements()) {
        if (c->name != "mc:Choice")
            continue;
        // Kept as the last resort, for when no choice is supported and there is no fallback.
        if (!first_choice)
            first_choice = c;
        std::string_view req = c->attr("Requires").value_or("");
        // A choice counts as supported until a token proves otherwise, so a missing or empty
        // Requires passes. "wps w14" passes too, while a single prefix outside the list refuses
        // the choice.
        bool all = true;
        std::size_t i = 0;
        while (i < req.size() && all) {
            while (i < req.size() && core_base::text::is_ascii_space(req[i]))
                ++i;
            std::size_t start = i;
            while (i < req.size() && !core_base::text::is_ascii_space(req[i]))
                ++i;
            if (i > start) {
                std::string_view tok = req.substr(start, i - start);
                all = std::find(std::begin(SUPPORTED), std::end(SUPPORTED), tok) != std::end(SUPPORTED);
            }
        }
        // The first supported choice in document order wins, even if a later one would be
        // supported as well.
        if (all)
            return c;
    }
    if (const El* fb = alternate.child("mc:Fallback"))
        return fb;
    return first_choice;
}

void read_blocks(ReadCtx& ctx, StoryState& st, const El& parent, const Rels& rels, Blocks& out,
                 std::size_t depth) {
    // Bounds the recursion: content nested deeper than this is left out and the rest of the story
    // is still read.
    if (depth > 256)
        return;
    for (const auto& node : parent.children) {
        const El* el = node.element();
        if (!el)
            continue;
        const std::string_view name = el->name;
        if (name == "w:p") {
            scribola_doc::push_para_after_drop_cap(out, read_paragraph(ctx, st, *el, rels, depth));
        } else if (name == "w:tbl") {
            if (depth <= 95) {
                if (auto table = read_table(ctx, st, *el, rels, depth))
                    out.push_back(scribola_doc::table_block(std::move(*table)));
            } else {
                // Tables nested past what the model holds read as their text in one paragraph.
                std::string text;
                el->collect_text(text);
                out.push_back(scribola_doc::para_block(Paragraph::with_text(clean_text(text), {})));
            }
        } else if (name == "w:sdt") {
            read_block_sdt(ctx, st, *el, rels, out, depth);
        } else if (name == "m:oMath" || name == "m:oMathPara") {
            // An equation between paragraphs gets a paragraph of its own. A copy is put into a
            // temporary w:p so that read_paragraph can handle it like any other, and the source
            // tree stays unchanged.
            El p("w:p");
            p.push(el->clone());
            out.push_back(scribola_doc::para_block(read_paragraph(ctx, st, p, rels, depth)));
        } else if (name == "w:ins" || name == "w:moveTo" || name == "w:smartTag" || name == "w:customXml") {
            // The content is read into the same list, as if the wrapper were not there, with one
            // level more on the depth.
            read_blocks(ctx, st, *el, rels, out, depth + 1);
        } else if (name == "mc:AlternateContent") {
            if (const El* branch = choose_alternate(*el))
                read_blocks(ctx, st, *branch, rels, out, depth + 1);
        } else if (name == "w:bookmarkStart" || name == "w:bookmarkEnd" || name == "w:commentRangeStart" ||
                   name == "w:commentRangeEnd" || name == "w:permStart" || name == "w:permEnd") {
            // A marker between blocks has no text to stand in. It waits in st.pending until the
            // next paragraph takes it at its start, or finish_story puts it at the end of the last
            // one.
            if (auto m = range_marker(ctx, *el))
                st.pending.push_back(std::move(*m));
        } else if (name == "w:moveFromRangeStart" || name == "w:moveFromRangeEnd" ||
                   name == "w:moveToRangeStart" || name == "w:moveToRangeEnd") {
            move_range(ctx, *el);
        }
    }
}

// ---- paragraphs -------------------------------------------------------------------

namespace {

// A numbering reference that gives a level but no list takes its list from
// the nearest style of its chain that names one; without one it is dropped.
void complete_numbering(const ReadCtx& ctx, scribola_doc::ParaProps& props) {
    // The highest number stands for "no list given". A reference with a real list is left alone.
    if (!props.numbering || props.numbering->num != std::numeric_limits<std::uint32_t>::max())
        return;
    // A paragraph without a style is looked up as "Normal".
    std::string_view style = props.style ? std::string_view(*props.style) : std::string_view("Normal");
    auto chain = ctx.doc.styles->chain(style);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const auto& n = (*it)->para.numbering;
        if (n && n->num != std::numeric_limits<std::uint32_t>::max()) {
            // Only the list comes from the style; the level the paragraph gave is kept.
            props.numbering->num = n->num;
            return;
        }
    }
    props.numbering.reset();
}

} // namespace

Paragraph read_paragraph(ReadCtx& ctx, StoryState& st, const El& el, const Rels& rels, std::size_t depth) {
    Paragraph para;
    ParagraphBuilder b;
    // A paragraph of many runs gets their room at once (about a run a child
    // element), not grown by doubling: a list that grows holds its old room
    // and its new one as it moves.
    if (el.children.size() > 64)
        b.runs.reserve(el.children.size());
    // Cleared for each paragraph, so that a move name found below comes from a range seen in this
    // paragraph and not in an earlier one.
    ctx.last_move_from.reset();
    ctx.last_move_to.reset();
    // Markers left over from between the blocks go in before the content, with default properties.
    // The list is emptied explicitly because a moved-from vector has no guaranteed state.
    std::vector<InlineObject> pending = std::move(st.pending);
    st.pending.clear();
    for (auto& m : pending)
        append_object(b, std::move(m), {});

    // The move elements of the paragraph mark are only noted here. Their revision needs the name
    // of the move range, which may not be known until the paragraph's content has been read.
    const El* move_from = nullptr;
    const El* move_to = nullptr;
    if (const El* ppr = el.child("w:pPr")) {
        auto [props, mark] = read_para_props(ctx, *ppr);
        complete_numbering(ctx, props);
        para.props = std::move(props);
        para.mark = std::move(mark);
        if (const El* rpr = ppr->child("w:rPr")) {
            for (const El* c : rpr->elements()) {
                if (c->name == "w:ins")
                    para.mark.ins = revision(ctx, RevKind::Insertion, *c, std::nullopt);
                else if (c->name == "w:del")
                    para.mark.del = revision(ctx, RevKind::Deletion, *c, std::nullopt);
                else if (c->name == "w:moveTo")
                    move_to = c;
                else if (c->name == "w:moveFrom")
                    move_from = c;
            }
            // The rare group is touched only when there is a change to store or an old one to
            // replace, so ordinary paragraph marks do not get one.
            if (auto change = read_rpr_change(ctx, rpr); change || para.mark.rare->fmt_change)
                para.mark.rare.mut().fmt_change = std::move(change);
        }
        if (const El* change = ppr->child("w:pPrChange")) {
            scribola_doc::props::PropChange<scribola_doc::ParaProps> c;
            if (const El* old = change->child("w:pPr")) {
                c.old = read_para_props(ctx, *old).first;
                // The old properties can also give a level without a list, so they are completed
                // from their own style before being stored.
                complete_numbering(ctx, c.old);
                c.old = c.old.formatting();
            }
            c.rev = revision(ctx, RevKind::Format, *change, std::nullopt);
            para.props.fmt_change = scribola_doc::Boxed<scribola_doc::props::PropChange<scribola_doc::ParaProps>>(std::move(c));
        }
        // Checked after complete_numbering, which may have dropped the numbering; a numbering
        // change is kept only beside a numbering it belongs to.
        if (para.props.numbering)
            if (const El* num_pr = ppr->child("w:numPr"))
                if (const El* change = num_pr->child("w:numberingChange")) {
                    scribola_doc::props::NumChange nc;
                    nc.original = first_chars(change->attr("w:original").value_or(""), 256);
                    nc.rev = revision(ctx, RevKind::Format, *change, std::nullopt);
                    para.props.num_change = scribola_doc::Boxed<scribola_doc::props::NumChange>(std::move(nc));
                }
        if (const El* sect = ppr->child("w:sectPr"))
            para.section = scribola_doc::Boxed<scribola_doc::SectionProps>(read_section(ctx, *sect, rels));
    }

    // The children are read one level deeper, so the test stops at 255 to stay within the limit of
    // 256 used elsewhere. The paragraph itself is still returned, without its content.
    if (depth <= 255)
        for (const El* c : ChildElements{el})
            read_inline(ctx, st, b, *c, rels, RunInherit{}, depth + 1);
    flush_fields(st, b);

    // A range still open gives its name first, the innermost if there are several. Otherwise the
    // last name recorded since the reset at the start of the paragraph is used.
    auto move_name = [](const std::vector<std::pair<std::string, std::string>>& stack,
                        const std::optional<std::string>& last) -> std::optional<std::string> {
        if (!stack.empty())
            return stack.back().second;
        return last;
    };
    // Runs after the content and overwrites a deletion taken from a plain w:del on the same mark;
    // w:moveTo does the same to an insertion.
    if (move_from)
        para.mark.del = revision(ctx, RevKind::Deletion, *move_from, move_name(ctx.move_from_stack, ctx.last_move_from));
    if (move_to)
        para.mark.ins = revision(ctx, RevKind::Insertion, *move_to, move_name(ctx.move_to_stack, ctx.last_move_to));

    // A horizontal rule runs across the column whatever the width it gives:
    // the paragraph's bottom border, where the paragraph has none.
    if (const auto rule = std::exchange(st.horizontal_rule, std::nullopt); rule && !para.props.borders) {
        // The rule's height becomes the width of the border. The exchange above has already
        // cleared it from the state, so a paragraph with borders of its own does not pass the rule
        // on to the next one.
        scribola_doc::props::Borders borders;
        borders.bottom = scribola_doc::props::Border{scribola_doc::props::BorderStyle::Single, *rule, std::nullopt, 1};
        para.props.borders = borders;
    }
    para.text = std::move(b.text);
    para.runs = std::move(b.runs);
    para.objects = std::move(b.objects);
    // The text grew run by run: what it holds is all it keeps.
    if (para.text.capacity() > para.text.size() + para.text.size() / 8 + 16)
        para.text.shrink_to_fit();
    if (para.objects.capacity() > para.objects.size())
        para.objects.shrink_to_fit();
    // A paragraph that lies inside a field's instruction and shows no text of its own gets a
    // hidden mark, so that it does not appear as an empty line.
    if (st.in_instruction() && para.plain_text().empty())
        para.mark.hidden = true;
    para.normalize();
    if (para.runs.capacity() > para.runs.size() + para.runs.size() / 8 + 4)
        para.runs.shrink_to_fit();
    return para;
}

// ---- paragraph content --------------------------------------------------------------

void read_inline_children(ReadCtx& ctx, StoryState& st, ParagraphBuilder& b, const El& el,
                          const Rels& rels, const RunInherit& inherit, std::size_t depth) {
    // The depth is passed on unchanged, so callers add the level themselves; read_wrapper adds it
    // for its callers.
    if (depth > 256)
        return;
    for (const El* c : ChildElements{el})
        read_inline(ctx, st, b, *c, rels, inherit, depth);
}

namespace {

void read_wrapper(ReadCtx& ctx, StoryState& st, ParagraphBuilder& b, const El& el, const Rels& rels,
                  const RunInherit& inherit, std::size_t depth) {
    // One lower than the limit in read_inline_children, because the level is added here for the
    // children.
    if (depth > 255)
        return;
    for (const El* c : ChildElements{el})
        read_inline(ctx, st, b, *c, rels, inherit, depth + 1);
}

void read_inline_sdt(ReadCtx& ctx, StoryState& st, ParagraphBuilder& b, const El& el, const Rels& rels,
                     const RunInherit& inherit, std::size_t depth) {
    const El* content = el.child("w:sdtContent");
    // A control without content is dropped whole, so no start marker is left without its end.
    if (!content)
        return;
    const El* pr = el.child("w:sdtPr");
    scribola_doc::ContentControl control = read_sdt_pr(pr, false);
    control.end_pr_xml = element_xml_capped(el.child("w:sdtEndPr"));
    if (const El* rpr = pr ? pr->child("w:rPr") : nullptr)
        control.run_props = read_run_props(ctx, *rpr);
    // The markers take the properties of the first w:rPr found in the content, or just the
    // inherited ones.
    const El* inner_rpr = content->find("w:rPr");
    CharProps marker = inner_rpr ? run_char_props(ctx, inner_rpr, inherit) : inherited_props(inherit);
    std::size_t start = b.text.size();
    // The control's place is remembered as an index, since the object list may grow and move while
    // the content is read. Both positions are taken before the start marker is added.
    std::size_t index = b.objects.size();
    append_object(b, InlineObject(InlineObject::ControlStart{scribola_doc::Boxed<scribola_doc::ContentControl>(std::move(control))}),
                  marker);
    read_inline_children(ctx, st, b, *content, rels, inherit, depth + 1);
    auto& placed = *b.objects[index].as<InlineObject::ControlStart>()->control;
    // The placeholder text can only be filled in now, once the content is in the builder. It is
    // cut from the paragraph's text, and the object characters, the start marker's own among them,
    // are removed.
    if (placed.showing_placeholder) {
        std::string shown = b.text.substr(start);
        for (std::size_t at; (at = shown.find(OBJ)) != std::string::npos;)
            shown.erase(at, OBJ.size());
        placed.placeholder_text = clean_placeholder(shown);
    }
    // The end marker takes the properties of the last run, so it joins that run and does not start
    // a new one.
    append_object(b, InlineObject(InlineObject::ControlEnd{}), b.runs.empty() ? marker : b.runs.back().props);
}

// An equation's nodes and linear text; a colour all its runs share moves to
// the equation object's own properties.
InlineObject equation(const El& omath, bool display, scribola_doc::math::MathJc jc, CharProps& props) {
    // The props argument is changed when a shared colour is found, so the caller has to use the
    // same object for the run that holds the equation.
    InlineObject::Equation eq;
    eq.display = display;
    scribola_doc::math::Math m = math_props::collect_runs(omath, jc);
    if (auto color = visit::hoist_color(m.nodes))
        props.color = scribola_doc::props::TextColor::of(*color);
    // Written after the colour is hoisted and before the nodes are moved away; after the move
    // there would be nothing left to write.
    eq.linear = scribola_doc::math::to_linear(m.nodes);
    eq.math = std::move(m);
    return InlineObject(std::move(eq));
}

// Places a note reference that was held back, and does nothing without one. The state is cleared
// before the object is pushed, so a reference is placed once.
void emit_note(StoryState& st, ParagraphBuilder& b, RunState& rs, const CharProps& props) {
    if (!rs.note)
        return;
    InlineObject::NoteRef ref;
    ref.kind = rs.note->kind;
    ref.id = rs.note->id;
    ref.custom = rs.note->custom;
    rs.note.reset();
    push_object(st, b, InlineObject(std::move(ref)), props);
}

} // namespace

void read_inline(ReadCtx& ctx, StoryState& st, ParagraphBuilder& b, const El& el, const Rels& rels,
                 const RunInherit& inherit, std::size_t depth) {
    const std::string_view name = el.name;
    if (name == "w:r") {
        const El* rpr = el.child("w:rPr");
        CharProps props = rpr ? run_char_props(ctx, rpr, inherit) : inherited_props(inherit);
        // Fresh for each run, so a custom note mark cannot gather text from the next one.
        RunState rs;
        for (const El* c : ChildElements{el})
            read_run_item(ctx, st, b, *c, props, rels, rs, depth + 1);
        // A reference that is the last item of its run has nothing after it to set it off, so it
        // is placed here.
        emit_note(st, b, rs, props);
    } else if (name == "w:br" || name == "w:cr") {
        // A break directly in the paragraph is treated as a run of its own with inherited
        // properties.
        RunState rs;
        read_run_item(ctx, st, b, el, inherited_props(inherit), rels, rs, depth + 1);
    } else if (name == "w:hyperlink") {
        std::optional<std::string> target, anchor;
        // The first relationship with the id is used. An empty target counts as no target, and the
        // anchor alone may still make a link.
        if (auto id = el.attr("r:id"))
            for (const auto& r : rels)
                if (r.id == *id) {
                    std::string t(core_base::text::trim_white_space(r.target));
                    if (!t.empty())
                        target = std::move(t);
                    break;
                }
        if (auto a = el.attr("w:anchor"); a && !a->empty())
            anchor = std::string(*a);
        // Works on a copy, so the link ends with the element. Target "a.htm" and anchor "s1" give
        // "a.htm#s1", the anchor alone gives "#s1", and with neither an outer link stays in force.
        RunInherit inner = inherit;
        if (target && anchor)
            inner.link = *target + "#" + *anchor;
        else if (target)
            inner.link = *target;
        else if (anchor)
            inner.link = "#" + *anchor;
        read_wrapper(ctx, st, b, el, rels, inner, depth);
    } else if (name == "w:ins" || name == "w:moveTo" || name == "w:del" || name == "w:moveFrom") {
        // Sets one of the two marks on a copy and leaves the other, so a deletion inside an
        // insertion gives its runs both.
        RunInherit inner = inherit;
        if (name == "w:ins")
            inner.ins = revision(ctx, RevKind::Insertion, el, std::nullopt);
        else if (name == "w:moveTo")
            inner.ins = move_revision(ctx, MoveKind::To, el);
        else if (name == "w:del")
            inner.del = revision(ctx, RevKind::Deletion, el, std::nullopt);
        else
            inner.del = move_revision(ctx, MoveKind::From, el);
        read_wrapper(ctx, st, b, el, rels, inner, depth);
    } else if (name == "w:smartTag" || name == "w:customXml" || name == "w:dir" || name == "w:bdo") {
        read_wrapper(ctx, st, b, el, rels, inherit, depth);
    } else if (name == "w:fldSimple") {
        // The element has no run for the field itself, so the field takes the properties of its
        // first direct run.
        const El* first_run = el.child("w:r");
        const El* rpr = first_run ? first_run->child("w:rPr") : nullptr;
        CharProps props = rpr ? run_char_props(ctx, rpr, inherit) : inherited_props(inherit);
        // A simple field goes through the same begin, separate and end steps as one made of
        // w:fldChar items. The instruction is known at once and passed to begin_field, and the
        // children are read as the result.
        begin_field(st, props, std::string(el.attr("w:instr").value_or("")), flag_attr(el, "w:fldLock"),
                    flag_attr(el, "w:dirty"), {});
        separate_field(st, b);
        read_inline_children(ctx, st, b, el, rels, inherit, depth + 1);
        end_field(st, b);
    } else if (name == "w:sdt") {
        read_inline_sdt(ctx, st, b, el, rels, inherit, depth);
    } else if (name == "m:oMath") {
        CharProps props = inherited_props(inherit);
        InlineObject eq = equation(el, false, scribola_doc::math::MathJc::CenterGroup, props);
        push_object(st, b, std::move(eq), props);
    } else if (name == "m:oMathPara") {
        // The alignment belongs to the whole group and is given to each of its equations. Each
        // gets fresh properties, so a colour hoisted from one does not reach the next.
        const auto jc = math::para_jc(el);
        for (const El* c : ChildElements{el})
            if (c->name == "m:oMath") {
                CharProps props = inherited_props(inherit);
                InlineObject eq = equation(*c, true, jc, props);
                push_object(st, b, std::move(eq), props);
            }
    } else if (name == "mc:AlternateContent") {
        // The special readers go first: choosing a branch straight away would read such content as
        // ordinary children. The chart reader is asked only when the ink reader gives nothing.
        auto kept = read_ink_alternate(ctx, st.text_box_depth, st.header_footer, el, rels);
        if (!kept)
            kept = read_chartex_alternate(ctx, st.text_box_depth, el, rels);
        if (kept)
            push_object(st, b, std::move(*kept), inherited_props(inherit));
        else if (const El* branch = choose_alternate(el))
            read_inline_children(ctx, st, b, *branch, rels, inherit, depth + 1);
    } else if (name == "w:bookmarkStart" || name == "w:bookmarkEnd" || name == "w:commentRangeStart" ||
               name == "w:commentRangeEnd" || name == "w:permStart" || name == "w:permEnd") {
        // Markers go straight into the paragraph through append_object, which does not look at the
        // field state in st.
        if (auto m = range_marker(ctx, el))
            append_object(b, std::move(*m), inherited_props(inherit));
    } else if (name == "w:moveFromRangeStart" || name == "w:moveFromRangeEnd" ||
               name == "w:moveToRangeStart" || name == "w:moveToRangeEnd") {
        move_range(ctx, el);
    }
}

// ---- run content -----------------------------------------------------------------------

namespace {

std::optional<char32_t> sym_char(std::string_view raw) {
    std::string s(core_base::text::trim_white_space(raw));
    std::string_view v = s;
    // Prefixes are stripped in a fixed order, at most one from each group and then a single plus
    // sign. "U+F0B7" and "0xF0B7" both leave "F0B7".
    for (std::string_view prefix : {"0x", "0X"})
        if (v.starts_with(prefix)) {
            v.remove_prefix(2);
            break;
        }
    for (std::string_view prefix : {"U+", "u+"})
        if (v.starts_with(prefix)) {
            v.remove_prefix(2);
            break;
        }
    for (std::string_view prefix : {"#x", "#X"})
        if (v.starts_with(prefix)) {
            v.remove_prefix(2);
            break;
        }
    if (v.starts_with("+"))
        v.remove_prefix(1);
    if (v.empty())
        return std::nullopt;
    std::uint64_t n = 0;
    for (char c : v) {
        int d = core_base::text::hex_value(c);
        if (d < 0)
            return std::nullopt;
        n = n * 16 + static_cast<std::uint64_t>(d);
        // Testing after each digit keeps the number within 32 bits, so the multiplication cannot
        // overflow however long the text is.
        if (n > 0xFFFFFFFFu)
            return std::nullopt;
    }
    // Control characters, surrogates and numbers beyond Unicode's range are refused: "1F" is 31,
    // below 0x20, and gives nothing, while "41" gives the letter A.
    if (n < 0x20 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF))
        return std::nullopt;
    return static_cast<char32_t>(n);
}

} // namespace

// The height of the horizontal rule a picture element holds alone: a VML
// rectangle marked as a rule, its height from its style (a point and a half
// when it gives none).
std::optional<float> horizontal_rule(const El& pict) {
    const auto shapes = pict.elements();
    // The rectangle has to be the only element in the picture; with a second one the picture goes
    // to the ordinary readers.
    if (shapes.size() != 1 || shapes.front()->name != "v:rect" || shapes.front()->attr("o:hr") != "t")
        return std::nullopt;
    const auto v = vml_style_value(shapes.front()->attr("style").value_or(""), "height");
    // A height without a unit is in points. Heights above 12 points, as well as missing and
    // unreadable ones, give 1.5: "3pt" gives 3 and "20pt" gives 1.5.
    const auto h = v ? parse_measure(*v, 1) : std::nullopt;
    return h && *h > 0 && *h <= 12 ? *h : 1.5f;
}

void read_run_item(ReadCtx& ctx, StoryState& st, ParagraphBuilder& b, const El& el, const CharProps& props,
                   const Rels& rels, RunState& rs, std::size_t depth) {
    if (depth > 256)
        return;
    const std::string_view name = el.name;
    // A note reference is held back until it is clear whether its custom mark follows. Text items
    // are then added to the mark instead of the paragraph, and there may be several of them.
    if (rs.note) {
        if (rs.note->custom_expected && name == "w:t") {
            rs.note->custom += clean_text(el.text());
            return;
        }
        // Run properties are not content, so they do not end the wait for the mark.
        if (name == "w:rPr")
            return;
        // Any other item ends the wait. The reference is placed before that item is handled, which
        // keeps the two in document order.
        emit_note(st, b, rs, props);
    }
    if (name == "w:t" || name == "w:delText") {
        push_text(st, b, clean_text(el.text()), props);
    } else if (name == "w:tab") {
        push_text(st, b, "\t", props);
    } else if (name == "w:softHyphen") {
        // U+00AD, the soft hyphen, in UTF-8; the next branch writes U+2011, the non-breaking
        // hyphen.
        push_text(st, b, "\xC2\xAD", props);
    } else if (name == "w:noBreakHyphen") {
        push_text(st, b, "\xE2\x80\x91", props);
    } else if (name == "w:cr") {
        // Line breaks inside a field's instruction are not part of it and are dropped, here and
        // for w:br.
        if (!st.in_instruction())
            push_text(st, b, "\n", props);
    } else if (name == "w:br") {
        if (st.in_instruction())
            return;
        std::string type = core_base::text::ascii_lower(
            core_base::text::trim_white_space(el.attr("w:type").value_or("")));
        // Breaks are control characters in the text: form feed for a page, 0x0E for a column, and
        // a line feed for any other type. They are pushed without clean_text, which would turn the
        // line feed into a space and drop the other two.
        push_text(st, b, type == "page" ? "\f" : type == "column" ? "\x0E" : "\n", props);
    } else if (name == "w:sym") {
        auto c = sym_char(el.attr("w:char").value_or(""));
        if (!c)
            return;
        // The symbol font is set on a copy, so the other items of the run keep their own font.
        CharProps copy = props;
        if (auto font = el.attr("w:font");
            font && !core_base::text::trim_white_space(*font).empty())
            copy.rare.mut().sym_font = std::string(*font);
        push_text(st, b, core_base::text::utf8_encode(*c), copy);
    } else if (name == "w:ptab") {
        auto align = scribola_doc::para::ptab_align_from_ooxml(el.attr("w:alignment").value_or(""));
        auto base = scribola_doc::para::ptab_base_from_ooxml(el.attr("w:relativeTo").value_or(""));
        // A positional tab needs both attributes with known values. Otherwise an ordinary tab
        // takes its place, so the text around it stays apart.
        if (!el.attr("w:alignment") || !el.attr("w:relativeTo") || !align || !base) {
            push_text(st, b, "\t", props);
            return;
        }
        InlineObject::PositionalTab tab;
        tab.align = *align;
        tab.relative_to = *base;
        tab.leader = tab_leader(el.attr("w:leader").value_or("none"));
        push_object(st, b, InlineObject(tab), props);
    } else if (name == "w:footnoteReference" || name == "w:endnoteReference") {
        bool foot = el.local() == "footnoteReference";
        const auto& map = foot ? ctx.footnotes : ctx.endnotes;
        auto id = xml::parse_number(el.attr("w:id").value_or(""));
        // A reference with an unreadable id, or to a note the map does not hold, is left out.
        if (!id || map.empty())
            return;
        auto it = map.find(*id);
        if (it == map.end())
            return;
        // Only recorded here: the next item of the run, or the end of the run, places it.
        rs.note = RunState::Note{foot ? scribola_doc::para::NoteKind::Footnote : scribola_doc::para::NoteKind::Endnote,
                                 it->second, flag_attr(el, "w:customMarkFollows"), {}};
    } else if (name == "w:footnoteRef" || name == "w:endnoteRef") {
        auto kind = el.local() == "footnoteRef" ? scribola_doc::para::NoteKind::Footnote : scribola_doc::para::NoteKind::Endnote;
        // The mark inside a note's own text takes the id of the note being read. Outside a note,
        // or in one of the other kind, it is ignored.
        if (ctx.current_note && ctx.current_note->kind == kind)
            rs.note = RunState::Note{kind, ctx.current_note->id, false, {}};
    } else if (name == "w:commentReference") {
        auto n = comment_index(ctx, el.attr("w:id").value_or(""));
        // Marks the end of the comment's range here only if none has been recorded yet. The set
        // belongs to the context, so a second reference to the comment adds no second end.
        if (n && !ctx.ended_comments.count(*n)) {
            ctx.ended_comments.insert(*n);
            append_object(b, InlineObject(InlineObject::CommentEnd{*n}), props);
        }
    } else if (name == "w:separator" || name == "w:continuationSeparator") {
        if (ctx.in_separator)
            push_object(st, b, InlineObject::note_separator(name == "w:continuationSeparator"), props);
    } else if (name == "w:pgNum") {
        // The old page number element is turned into a PAGE field, so the model has one form for
        // both.
        push_object(st, b, InlineObject(InlineObject::Field{"PAGE", "", false, false, false, ""}), props);
    } else if (name == "w:fldChar") {
        std::string_view type = el.attr("w:fldCharType").value_or("");
        if (type == "begin") {
            std::string form;
            if (const El* ff = el.child("w:ffData"))
                form = ff->to_xml();
            // Form data over 65536 bytes is dropped whole, as cut markup would no longer be well
            // formed. The field itself stays.
            if (form.size() > 65536)
                form.clear();
            // The instruction is empty at this point: the w:instrText items that follow add it
            // piece by piece through field_instruction.
            begin_field(st, props, {}, flag_attr(el, "w:fldLock"), flag_attr(el, "w:dirty"), std::move(form));
        } else if (type == "separate") {
            separate_field(st, b);
        } else if (type == "end") {
            end_field(st, b);
        }
    } else if (name == "w:instrText" || name == "w:delInstrText") {
        field_instruction(st, el.text(), props);
    } else if (name == "mc:AlternateContent") {
        auto kept = read_ink_alternate(ctx, st.text_box_depth, st.header_footer, el, rels);
        if (!kept)
            kept = read_chartex_alternate(ctx, st.text_box_depth, el, rels);
        // The chosen branch is read with the same run state, so a note reference waiting for its
        // mark can find it inside the branch.
        if (kept)
            push_object(st, b, std::move(*kept), props);
        else if (const El* branch = choose_alternate(el))
            for (const El* c : branch->elements())
                read_run_item(ctx, st, b, *c, props, rels, rs, depth + 1);
    } else if (name == "w:ruby") {
        read_ruby(ctx, st, b, el, props);
    } else if (name == "w:drawing") {
        if (auto obj = read_anchor(ctx, st.text_box_depth, el, rels))
            push_object(st, b, std::move(*obj), props);
    } else if (name == "w:pict") {
        // A rule is no object in the text: its height waits in the story state until
        // read_paragraph turns it into a bottom border.
        if (auto rule = horizontal_rule(el)) {
            st.horizontal_rule = rule;
            return;
        }
        // Tried before the general picture reader, which may give several objects for one element.
        if (auto signature = read_signature_line(ctx, st.text_box_depth, st.header_footer, el, rels))
            push_object(st, b, std::move(*signature), props);
        else
            for (auto& obj : read_pict(ctx, st.text_box_depth, st.header_footer, el, rels))
                push_object(st, b, std::move(obj), props);
    } else if (name == "w:contentPart") {
        if (auto ink = read_content_part(ctx, el, rels))
            push_object(st, b, std::move(*ink), props);
    } else if (name == "w:object") {
        // An embedded object: its preview picture is the model's object, and
        // the object's own markup travels with it for the writer.
        std::optional<InlineObject> obj;
        auto objects = read_pict(ctx, st.text_box_depth, st.header_footer, el, rels);
        // Only the first picture is used as the preview. A w:drawing child is looked at when the
        // picture reader gives none.
        if (!objects.empty())
            obj = std::move(objects.front());
        else if (const El* drawing = el.child("w:drawing"))
            obj = read_anchor(ctx, st.text_box_depth, *drawing, rels);
        if (!obj)
            return;
        // The embedded markup hangs on an image. A preview of another kind is placed without it.
        if (auto* im = obj->as<InlineObject::Image>())
            im->ole = capture_embedded(ctx, el, rels);
        push_object(st, b, std::move(*obj), props);
    }
}

// ---- the end of a story ------------------------------------------------------------------

void finish_story(StoryState& st, Blocks& blocks) {
    // Gives markers that came after the last paragraph a place at the end of the story's text. It
    // has to run after the story's blocks are read, or markers still to come would be missed.
    if (st.pending.empty())
        return;
    std::vector<InlineObject> pending = std::move(st.pending);
    st.pending.clear();
    Blocks* list = &blocks;
    // When the last block is a table, the search goes on in the last cell of its last row, and
    // again if that cell ends in a table. More than 24 nested tables, or an empty list, ends it
    // and the markers are dropped.
    for (int tables = 0; list && !list->empty();) {
        scribola_doc::Block& last = (*list)[list->size() - 1].make_mut();
        if (Paragraph* p = last.para()) {
            for (auto& m : pending) {
                // A marker takes the properties of the run before it. Text, object and run are
                // added together, as append_object does for a paragraph still being built.
                CharProps props = p->runs.empty() ? CharProps{} : p->runs.back().props;
                p->text += OBJ;
                p->objects.push_back(std::move(m));
                p->runs.push_back({OBJ.size(), std::move(props)});
            }
            p->normalize();
            return;
        }
        auto* t = last.table();
        // A block that is neither paragraph nor table, or a table without a last cell, offers no
        // place for the markers.
        if (!t || ++tables > 24 || t->rows.empty() || t->rows.back().cells.empty())
            return;
        list = &t->rows.back().cells.back().blocks;
    }
}

} // namespace scribola_docx::read
