// The field machinery: complex fields met as begin, instruction, separator,
// result and end pieces scattered through runs and paragraphs, simple
// fields, the flush at a paragraph's end, and phonetic guides, which share
// the routing of field content.
#include <algorithm>

#include "core_base/text.hpp"
#include "read/props.hpp"
#include "read/story.hpp"
#include "scribola_doc/enclosure.hpp"
#include "scribola_docx/helpers.hpp"
#include "text_util.hpp"

namespace scribola_docx::read {

namespace {

using core_base::text::trim_white_space;

// Bounds on what one story can pile up: open fields, pieces held per field, instruction bytes and
// recorded size changes.
constexpr std::size_t MAX_OPEN_FIELDS = 32;
constexpr std::size_t MAX_FIELD_ITEMS = 100000;
constexpr std::size_t MAX_INSTR = 2097152;
constexpr std::size_t MAX_SIZE_MARKS = 64;

// Field codes are split at white space as the table-of-contents passes split
// them: Unicode white space, a no-break space included.
std::size_t space_at(std::string_view s, std::size_t i) {
    // Returns the byte length of the white space at `i`, so callers can step over a multi-byte
    // space whole. Zero means that there is none, and an invalid sequence counts as none.
    const auto d = core_base::text::utf8_decode(s, i);
    return d.valid && core_base::text::is_white_space(d.c) ? d.length : 0;
}

std::string_view first_word(std::string_view s) {
    const auto words = core_base::text::white_space_words(s, 1);
    return words.empty() ? std::string_view() : words.front();
}

// The field the next piece of content belongs to; none with `drop` clear
// sends it to the paragraph.
FieldState* target_field(StoryState& st, bool& drop) {
    drop = false;
    // The search runs from the innermost field outwards. Emitted fields already stand in the
    // content as markers, so they are passed over. A flushed field sends content to the paragraph,
    // and one still in its instruction, or already full, drops it.
    for (auto it = st.fields.rbegin(); it != st.fields.rend(); ++it) {
        if (it->emitted)
            continue;
        if (it->flushed)
            return nullptr;
        if (!it->separated || it->items.size() >= MAX_FIELD_ITEMS)
            drop = true;
        return drop ? nullptr : &*it;
    }
    return nullptr;
}

// True while a field still takes instruction text. A field nested in such a parent has to hand
// over its result as part of the parent's instruction.
bool collecting_instruction(const FieldState& f) { return !f.flushed && !f.emitted && !f.separated; }

InlineObject field_start(const FieldState& f) {
    return InlineObject(InlineObject::FieldStart{std::string(trim_white_space(f.instr)), f.locked, f.dirty});
}

// Sends a held piece back through the routing once its field is off the stack, so that it lands in
// an enclosing field if there is one and in the paragraph otherwise.
void send_item(StoryState& st, ParagraphBuilder& b, FieldItem item) {
    if (auto* text = std::get_if<std::string>(&item.piece))
        push_text(st, b, *text, item.props);
    else
        push_object(st, b, std::move(std::get<InlineObject>(item.piece)), item.props);
}

// The tokens of a HYPERLINK instruction and whether each was quoted.
std::vector<std::pair<std::string, bool>> link_tokens(std::string_view s) {
    std::vector<std::pair<std::string, bool>> out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (const std::size_t n = space_at(s, i)) {
            i += n;
            continue;
        }
        std::string tok;
        if (s[i] == '"') {
            ++i;
            while (i < s.size() && s[i] != '"') {
                // A backslash escapes only another backslash or a quote; before anything else it
                // stays as text, so a path written with single backslashes survives.
                if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
                    tok.push_back(s[i + 1]);
                    i += 2;
                } else {
                    tok.push_back(s[i++]);
                }
            }
            // A missing closing quote is tolerated: the token then runs to the end of the
            // instruction.
            if (i < s.size())
                ++i;
            out.emplace_back(std::move(tok), true);
        } else {
            // A quote also ends a bare token, so \l"top" splits into the switch \l and the quoted
            // token top.
            while (i < s.size() && !space_at(s, i) && s[i] != '"')
                tok.push_back(s[i++]);
            out.emplace_back(std::move(tok), false);
        }
    }
    return out;
}

// Builds the link from the first argument that is not a switch and the \l anchor: HYPERLINK
// "a.docx" \l "top" gives a.docx#top, and an anchor alone gives #top. With neither, nothing is
// returned and end_field handles the field like any other.
std::optional<std::string> hyperlink_target(std::string_view instr) {
    auto tokens = link_tokens(instr);
    if (tokens.size() < 2 || tokens[0].second || !core_base::text::ascii_iequal(tokens[0].first, "HYPERLINK"))
        return std::nullopt;
    std::optional<std::string> target;
    std::string anchor;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const auto& [tok, quoted] = tokens[i];
        // Only unquoted tokens can be switches, so a quoted target starting with a backslash is
        // still a target.
        if (!quoted && tok.starts_with("\\")) {
            std::string sw = core_base::text::ascii_lower(tok);
            // These three switches take an argument, which must be skipped or it would be mistaken
            // for the target. Other switches are passed over alone.
            if ((sw == "\\l" || sw == "\\o" || sw == "\\t") && i + 1 < tokens.size()) {
                if (sw == "\\l")
                    anchor = tokens[i + 1].first;
                ++i;
            }
            continue;
        }
        if (!target)
            target = tok;
    }
    std::string t(trim_white_space(target.value_or("")));
    std::string a(trim_white_space(anchor));
    if (!t.empty() && !a.empty())
        return t + "#" + a;
    if (!a.empty())
        return "#" + a;
    if (!t.empty())
        return t;
    return std::nullopt;
}

bool is_drawing(const InlineObject& o) {
    return o.is<InlineObject::Image>() || o.is<InlineObject::Graphic>() || o.is<InlineObject::Shape>() ||
           o.is<InlineObject::Group>();
}

// Tells whether an item puts text into a collapsed result. collapse takes its formatting from the
// first such item, so an empty piece in front does not decide how the field looks.
bool contributes_text(const FieldItem& item) {
    if (auto* text = std::get_if<std::string>(&item.piece))
        return !text->empty();
    const auto& o = std::get<InlineObject>(item.piece);
    if (o.is<InlineObject::PositionalTab>())
        return true;
    if (o.is<InlineObject::Equation>() || o.is<InlineObject::Ruby>() || o.is<InlineObject::Field>() ||
        o.is<InlineObject::Opaque>())
        return !scribola_doc::para::object_text(o).empty();
    return false;
}

// Gives the size in force at a byte offset of the instruction. Marks are in rising order, so the
// last one at or before `pos` wins: with marks at 0 and 3, offset 2 uses the first and offset 3
// the second. An empty result can also mean that the mark carried no size.
std::optional<float> size_at(const FieldState& f, std::size_t pos) {
    std::optional<float> size;
    bool found = false;
    for (const auto& [offset, s] : f.marks)
        if (offset <= pos) {
            size = s;
            found = true;
        }
    return found ? size : std::nullopt;
}

// An EQ enclosure's instruction, written in its enlarged form when the
// symbol was set larger than the text it encloses.
std::optional<std::string> enclosure_instr(const FieldState& f, std::string& result) {
    using scribola_doc::eq::EncloseShape;
    using scribola_doc::eq::Enclosure;
    auto e = Enclosure::parse(f.instr);
    if (!e)
        return std::nullopt;
    std::optional<std::size_t> symbol_pos;
    for (std::size_t i = 0; i < f.instr.size();) {
        auto d = core_base::text::utf8_decode(f.instr, i);
        if (EncloseShape::from_symbol(std::string_view(f.instr).substr(i, d.length)) == e->shape) {
            symbol_pos = i;
            break;
        }
        i += d.length;
    }
    if (!symbol_pos)
        return std::nullopt;
    // Looks for the enclosed text from the symbol onwards, by its first character. If that is not
    // found, both sizes are read at the symbol and the two compare as equal.
    std::size_t text_pos = *symbol_pos;
    if (!e->text.empty()) {
        auto first = core_base::text::utf8_decode(e->text, 0);
        std::size_t at = f.instr.find(e->text.substr(0, first.length), *symbol_pos);
        if (at != std::string::npos)
            text_pos = at;
    }
    auto symbol_size = size_at(f, *symbol_pos);
    auto text_size = size_at(f, text_pos);
    auto own = f.props.size;
    bool enlarge = false;
    if (symbol_size) {
        // The symbol must be larger than the text, and the text no smaller than the field's own
        // size. With an own size of 11, a symbol of 16 around text of 11 is enlarged, but a symbol
        // of 11 around text shrunk to 8 is not. The 0.01 absorbs rounding.
        if (text_size)
            enlarge = *symbol_size > *text_size + 0.01f && (!own || *text_size >= *own - 0.01f);
        else
            enlarge = !own || *symbol_size > *own + 0.01f;
    }
    e->enlarge = enlarge;
    // A field that brought no result shows the enclosed text instead; `result` belongs to
    // collapse, which stores it in the field.
    if (result.empty())
        result = e->text;
    return e->instr();
}

// Reduces a finished field to one object with a plain text result. The field must already be off
// the stack, because with `parent_collecting` set the back of the stack is taken to be the parent.
void collapse(StoryState& st, ParagraphBuilder& b, FieldState f, bool parent_collecting) {
    std::string result;
    const CharProps* props = nullptr;
    for (const auto& item : f.items) {
        if (auto* text = std::get_if<std::string>(&item.piece))
            result += *text;
        else
            result += scribola_doc::para::object_text(std::get<InlineObject>(item.piece));
        if (!props && contributes_text(item))
            props = &item.props;
    }
    std::string instr;
    if (auto enclosed = enclosure_instr(f, result))
        instr = std::move(*enclosed);
    else
        instr = std::string(trim_white_space(f.instr));
    InlineObject::Field field{std::move(instr), std::move(result), f.locked, f.dirty, false, std::move(f.form)};
    if (parent_collecting) {
        // A nested field inside an instruction counts by its result: if the parent has read "IF "
        // and the inner field shows 3, the parent's instruction becomes "IF 3".
        st.fields.back().instr += field.result;
        return;
    }
    CharProps chosen = props ? *props : f.props;
    push_object(st, b, InlineObject(std::move(field)), chosen);
}

} // namespace

// Looks at the whole stack, so it stays true inside the result of a field that is itself nested in
// an outer field's instruction.
bool StoryState::in_instruction() const {
    return std::any_of(fields.begin(), fields.end(), [](const FieldState& f) { return !f.separated; });
}

// Names the fields written as a start and an end marker around their content. TOC must be the
// whole first word, while ADDIN matches as a prefix, with or without a space after it.
bool is_range_field(std::string_view instr) {
    if (core_base::text::ascii_iequal(first_word(instr), "TOC"))
        return true;
    std::string_view t = trim_white_space(instr);
    return t.size() >= 5 && core_base::text::ascii_iequal(t.substr(0, 5), "ADDIN");
}

// Text goes to one of three places: the items of an open field, nowhere while an instruction is
// being read or the field is full, or straight into the paragraph. push_object follows the same
// routing.
void push_text(StoryState& st, ParagraphBuilder& b, std::string_view text, const CharProps& props) {
    if (text.empty())
        return;
    bool drop = false;
    if (FieldState* f = target_field(st, drop))
        f->items.push_back({std::string(text), props});
    else if (!drop)
        append_text(b, text, props);
}

void push_object(StoryState& st, ParagraphBuilder& b, InlineObject obj, const CharProps& props) {
    bool drop = false;
    if (FieldState* f = target_field(st, drop))
        f->items.push_back({std::move(obj), props});
    else if (!drop)
        append_object(b, std::move(obj), props);
}

void begin_field(StoryState& st, const CharProps& props, std::string instr, bool locked, bool dirty,
                 std::string form) {
    // Past the nesting limit, begins are only counted. Once one is suppressed, the ones inside it
    // must be too, so that each end is matched to its own begin: the 33rd field raises the count
    // to 1, its end lowers it to 0, and the next end closes the 32nd.
    if (st.fields.size() >= MAX_OPEN_FIELDS || st.suppressed) {
        ++st.suppressed;
        return;
    }
    FieldState f;
    f.instr = std::move(instr);
    f.props = props;
    f.locked = locked;
    f.dirty = dirty;
    f.form = std::move(form);
    st.fields.push_back(std::move(f));
}

// Adds to the innermost field's instruction, which may arrive in many pieces. Text is ignored once
// the field is separated or flushed. The limit is tested before appending, so the last piece
// accepted can go past it.
void field_instruction(StoryState& st, std::string_view text, const CharProps& props) {
    if (st.fields.empty())
        return;
    FieldState& f = st.fields.back();
    if (f.separated || f.flushed || f.instr.size() >= MAX_INSTR)
        return;
    // The mark holds the offset where this piece will start, so it must be taken before the text
    // is appended. enclosure_instr reads the marks back through size_at.
    if (f.marks.size() < MAX_SIZE_MARKS)
        f.marks.emplace_back(f.instr.size(), props.size);
    f.instr += text;
}

// Ends the instruction, after which content is gathered as the result. A range field writes its
// start marker here at once, so its content flows on to the paragraph or an outer field and can
// span paragraphs instead of being held.
void separate_field(StoryState& st, ParagraphBuilder& b) {
    if (st.suppressed || st.fields.empty())
        return;
    FieldState& f = st.fields.back();
    if (f.emitted)
        return;
    f.separated = true;
    bool parent_collecting = st.fields.size() >= 2 && collecting_instruction(st.fields[st.fields.size() - 2]);
    if (parent_collecting || f.flushed || !is_range_field(f.instr))
        return;
    // Set before the push, because target_field would otherwise choose this very field and store
    // its start marker among its own items.
    f.emitted = true;
    InlineObject start = field_start(f);
    CharProps props = f.props;
    push_object(st, b, std::move(start), props);
}

// Closes the innermost field and decides its final form. The cases are tried in order, and the
// field leaves the stack first so that whatever is pushed afterwards reaches the enclosing field
// or the paragraph.
void end_field(StoryState& st, ParagraphBuilder& b) {
    if (st.suppressed) {
        --st.suppressed;
        return;
    }
    if (st.fields.empty())
        return;
    // Worked out before the pop, while the parent is still second from the end.
    bool parent_collecting = st.fields.size() >= 2 && collecting_instruction(st.fields[st.fields.size() - 2]);
    FieldState f = std::move(st.fields.back());
    st.fields.pop_back();
    if (f.emitted) {
        push_object(st, b, InlineObject(InlineObject::FieldEnd{}), f.props);
        return;
    }
    // flush_fields has already written this field and its content to a paragraph, so there is
    // nothing left to emit.
    if (f.flushed)
        return;
    if (parent_collecting) {
        collapse(st, b, std::move(f), true);
        return;
    }
    // Without a separator the start marker was not written, so both markers are written here
    // around nothing.
    if (!f.separated && is_range_field(f.instr)) {
        push_object(st, b, field_start(f), f.props);
        push_object(st, b, InlineObject(InlineObject::FieldEnd{}), f.props);
        return;
    }
    if (core_base::text::ascii_iequal(first_word(f.instr), "HYPERLINK"))
        if (auto link = hyperlink_target(f.instr)) {
            for (auto& item : f.items) {
                // A link already on an item, such as one set by a hyperlink nested inside this
                // one, is kept.
                if (!item.props.link)
                    item.props.link = *link;
                send_item(st, b, std::move(item));
            }
            return;
        }
    // A collapsed field holds one string and one set of properties. Items whose insertion or
    // deletion marks differ from the field's, or which are drawings, would lose that, so the
    // content is written out between markers.
    bool range = std::any_of(f.items.begin(), f.items.end(), [&](const FieldItem& item) {
        auto* o = std::get_if<InlineObject>(&item.piece);
        return item.props.ins != f.props.ins || item.props.del != f.props.del || (o && is_drawing(*o));
    });
    if (range) {
        push_object(st, b, field_start(f), f.props);
        for (auto& item : f.items)
            send_item(st, b, std::move(item));
        push_object(st, b, InlineObject(InlineObject::FieldEnd{}), f.props);
        return;
    }
    collapse(st, b, std::move(f), false);
}

// Writes every field still being held into the paragraph, outermost first: the field with an empty
// result, then its items as ordinary content. Emitted fields stay open across the break. A flushed
// field remains on the stack so that its end is still matched, and later content goes directly to
// the paragraph.
void flush_fields(StoryState& st, ParagraphBuilder& b) {
    for (auto& f : st.fields) {
        if (f.flushed || f.emitted)
            continue;
        f.flushed = true;
        InlineObject::Field field{std::string(trim_white_space(f.instr)), "", f.locked, f.dirty, false,
                                  std::move(f.form)};
        f.form.clear();
        // Appends directly instead of pushing, because a push would look at the stack and could
        // put this content into an inner field not yet flushed.
        append_object(b, InlineObject(std::move(field)), f.props);
        for (auto& item : f.items) {
            if (auto* text = std::get_if<std::string>(&item.piece))
                append_text(b, *text, item.props);
            else
                append_object(b, std::move(std::get<InlineObject>(item.piece)), item.props);
        }
        f.items.clear();
    }
}

// ---- phonetic guides ----------------------------------------------------------

namespace {

// `props` stays empty when the first run has no properties, which lets read_ruby tell unset from
// default.
struct RubyPart {
    std::string text;
    std::optional<CharProps> props;
};

RubyPart read_ruby_part(const ReadCtx& ctx, const El& ruby, std::string_view name) {
    RubyPart out;
    const El* part = ruby.child(name);
    if (!part)
        return out;
    // Formatting comes from the first run alone, even when that run has none and a later one does.
    bool first = true;
    for (const El* r : part->elements()) {
        if (r->name != "w:r")
            continue;
        if (first) {
            if (const El* rpr = r->child("w:rPr"))
                out.props = read_run_props(ctx, *rpr);
            first = false;
        }
        for (const El* t : r->elements()) {
            // This test counts bytes and merely stops the gathering early; the exact cut to 4096
            // characters comes after the loops.
            if (out.text.size() >= 4096)
                break;
            if (t->name == "w:t" || t->name == "w:delText") {
                std::string piece = clean_text(t->text());
                std::replace(piece.begin(), piece.end(), '\t', ' ');
                out.text += piece;
            }
        }
    }
    out.text = first_chars(out.text, 4096);
    return out;
}

// These measures are in half-points, hence the 2. A missing properties element, child or value
// gives an empty result.
std::optional<float> ruby_measure(const El* pr, std::string_view name) {
    const El* el = pr ? pr->child(name) : nullptr;
    return el ? measure_attr(*el, "w:val", 2) : std::nullopt;
}

} // namespace

void read_ruby(ReadCtx& ctx, StoryState& st, ParagraphBuilder& b, const El& ruby, const CharProps& props) {
    RubyPart base = read_ruby_part(ctx, ruby, "w:rubyBase");
    RubyPart text = read_ruby_part(ctx, ruby, "w:rt");
    CharProps base_props = base.props.value_or(CharProps{});
    // The link and the revision marks come from the run around the guide, since the guide is
    // pushed as one object in that run. The rest of the base's formatting is its own.
    base_props.link = props.link;
    base_props.ins = props.ins;
    base_props.del = props.del;
    // A guide with no base text is left out whole, while one with no guide text becomes plain
    // text.
    if (base.text.empty())
        return;
    if (text.text.empty()) {
        push_text(st, b, base.text, base_props);
        return;
    }
    const El* pr = ruby.child("w:rubyPr");
    InlineObject::Ruby r;
    r.base = base.text;
    r.ruby = text.text;
    auto positive = [](std::optional<float> v) { return v && *v > 0 ? v : std::nullopt; };
    // An explicit size above zero wins, then the size on the base's first run.
    if (auto v = positive(ruby_measure(pr, "w:hpsBaseText")))
        r.base_size = std::min(*v, 1584.0f);
    else if (base.props && base.props->size)
        r.base_size = std::min(*base.props->size, 1584.0f);
    // The guide's size comes from the stated value, then its first run, then half the base, then
    // 5. A base of 12 with nothing else given yields 6.
    float size;
    if (auto v = positive(ruby_measure(pr, "w:hps")))
        size = *v;
    else if (text.props && text.props->size)
        size = *text.props->size;
    else if (r.base_size > 0)
        size = r.base_size / 2;
    else
        size = 5;
    r.size = std::clamp(size, 1.0f, 1584.0f);
    // A raise of 0 is valid, unlike a size of 0. If it is missing or negative, it is estimated
    // from the sizes: a base of 12 and a guide of 6 give 0.8 * 12 + 0.2 * 6 = 10.8.
    if (auto v = ruby_measure(pr, "w:hpsRaise"); v && *v >= 0)
        r.raise = std::min(*v, 1584.0f);
    else
        r.raise = std::min(0.8f * std::max(r.base_size, r.size) + 0.2f * r.size, 1584.0f);
    const El* align = pr ? pr->child("w:rubyAlign") : nullptr;
    r.align = scribola_doc::para::ruby_align_from_ooxml(align ? align->attr("w:val").value_or("") : "")
                  .value_or(scribola_doc::para::RubyAlign::Center);
    if (const El* lid = pr ? pr->child("w:lid") : nullptr)
        r.lang = first_chars(lid->attr("w:val").value_or(""), 32);
    CharProps own = text.props.value_or(CharProps{});
    // The guide's size already lives in `r.size`, so it is cleared here to keep it from being
    // stored twice. What remains is taken relative to the base's formatting.
    own.size.reset();
    own.size_cs.reset();
    r.props = scribola_doc::Boxed<CharProps>(std::move(own).minus(base_props));
    push_object(st, b, InlineObject(std::move(r)), base_props);
}

} // namespace scribola_docx::read
