// Word 2003 elements into the package vocabulary: renamed names and
// attributes, the notes, comments, headers and footers pulled out of the text
// into parts of their own, links, annotations, and the list definitions.
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <unicode/ustring.h>

#include "core_base/text.hpp"
#include "scribola_docx/helpers.hpp"
#include "wordml2003/convert.hpp"

namespace scribola_docx::wordml2003 {

namespace {


El with_attrs(std::string_view name, Attrs attrs) {
    El e{std::string(name)};
    e.attrs = std::move(attrs);
    return e;
}

// Every conversion step appends what it makes to the list of the element
// being built: no list of its own per element converted.
using Out = std::vector<Node>;

// Elements of namespaces nobody here knows (smart tags, mostly) are unwrapped
// where text lives, so their runs and paragraphs keep their text; anywhere
// else they go with their subtree.
bool foreign(std::string_view name) { return name.starts_with("?:"); }

// Names compared by length and then one comparison of known length.
template <std::size_t N>
bool same(std::string_view name, const char (&literal)[N]) {
    // N counts the literal's closing zero, so "w:p" has N 4 and compares 3 bytes. The size test
    // comes first, which keeps memcmp from reading past the end of a shorter name.
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

// Tells by an element's source name whether unknown elements directly inside it are unwrapped.
// Unknown names count themselves, so one smart tag inside another still gives up its runs; w:r is
// not listed, so an unknown element inside a run is dropped.
bool holds_text(std::string_view name) {
    return foreign(name) || same(name, "w:body") || same(name, "w:p") || same(name, "w:hlink") ||
           same(name, "w:fldSimple") || same(name, "w:tc") || same(name, "w:hdr") || same(name, "w:ftr") ||
           same(name, "w:footnote") || same(name, "w:endnote") || same(name, "w:txbxContent") ||
           same(name, "aml:content") || same(name, "wx:sect") || same(name, "wx:sub-section") ||
           same(name, "wx:pBdrGroup");
}

// Declared ahead because this and convert_children_to call each other, one level of the tree at a
// time.
void convert_in(Conversion& c, const El& el, std::size_t table, std::size_t depth, bool in_text, Out& out);

// Whether a name is one the package vocabulary spells otherwise.
bool renamed(std::string_view name) {
    // This must stay true for exactly the names ooxml_name changes: BodyConverter writes a name as
    // it stands when this says false. A new special name there has to be added here too.
    if (name.size() < 3 || name[0] != 'w' || name[1] != ':')
        return false;
    for (std::size_t i = 2; i < name.size(); ++i)
        if (name[i] == '-')
            return true;
    return same(name, "w:vmerge") || same(name, "w:hmerge") || same(name, "w:fareast");
}

// The converted children of `el` appended to `out`; with `elements_only`,
// text between them is dropped (an unwrapped element keeps only elements).
// A step appends elements only, never text.
void convert_children_to(Conversion& c, const El& el, std::size_t table, std::size_t depth, Out& out,
                         bool elements_only = false) {
    const bool in_text = holds_text(el.name);
    for (const auto& child : el.children) {
        if (const std::string* t = child.text()) {
            if (!elements_only)
                out.emplace_back(*t);
            continue;
        }
        // Each level adds one to the depth, unwrapped levels included, and convert_in stops the
        // recursion once that passes MAX_DEPTH.
        convert_in(c, *child.element(), table, depth + 1, in_text, out);
    }
}

// The reference points into `out`, so it holds only until the next append to the same list.
El& append(Out& out, El e) { return *out.emplace_back(std::move(e)).element(); }

void convert_note(Conversion& c, const El& el, std::size_t depth, Out& out) {
    // A note with a w:type, or one met after the story limit, leaves neither a note nor a
    // reference, so the text never refers to a note that was not kept here.
    if (el.attr("w:type") || c.stories >= MAX_STORIES)
        return;
    ++c.stories;
    // The number is taken before the children are converted, so a note nested in this one gets a
    // later number. Footnotes and endnotes draw on the same counter: after footnote 5 an endnote
    // gets 6. At INT64_MAX the counter stays put instead of overflowing.
    std::string id = std::to_string(c.next_note);
    if (c.next_note < INT64_MAX)
        ++c.next_note;
    bool foot = el.name == "w:footnote";
    El note = with_attrs(el.name, {{"w:id", id}});
    // The note's content goes with the table of its own part, so a link inside a footnote adds its
    // relationship there and not to the document's table.
    note.children = convert_children(c, el, foot ? FOOTNOTE_TABLE : ENDNOTE_TABLE, depth);
    (foot ? c.footnotes : c.endnotes).push_back(std::move(note));
    append(out, with_attrs(foot ? "w:footnoteReference" : "w:endnoteReference", {{"w:id", id}}));
}

void convert_sect_pr(Conversion& c, const El& el, std::size_t table, std::size_t depth, Out& out) {
    // The package format wants header and footer references before the other section properties,
    // wherever they stood in the source, so the two kinds are collected apart and joined at the
    // end.
    std::vector<Node> refs, others;
    for (const auto& child : el.children) {
        const El* e = child.element();
        if (!e)
            continue;
        if (e->name == "w:hdr" || e->name == "w:ftr") {
            if (c.stories >= MAX_STORIES)
                continue;
            ++c.stories;
            bool header = e->name == "w:hdr";
            auto given = e->attr("w:type");
            // Only "first" and "even" are kept; a missing type or any other value becomes
            // "default".
            std::string type = given && (*given == "first" || *given == "even") ? std::string(*given) : "default";
            std::size_t k = c.headers.size();
            // The header's own relationship table has to exist before its children are converted,
            // because links and pictures inside look it up by index.
            c.tables.emplace_back();
            HeaderFooter hf;
            hf.children = convert_children(c, *e, FIRST_HEADER_TABLE + k, depth + 1);
            // Headers and footers are numbered together: k 0 for a header gives header1.xml, and k
            // 1 for a footer then gives footer2.xml.
            hf.file = std::string(header ? "header" : "footer") + std::to_string(k + 1) + ".xml";
            hf.root = e->name;
            // This relationship belongs to the part that holds the section, hence `table` and not
            // the table just added for the header's content.
            std::string id = package::add_relationship(c.tables[table], rel_type(header ? "header" : "footer"),
                                                       hf.file, false);
            c.headers.push_back(std::move(hf));
            refs.emplace_back(with_attrs(header ? "w:headerReference" : "w:footerReference",
                                         {{"w:type", type}, {"r:id", id}}));
        } else {
            // Section properties are not a place for text, so in_text is false and unknown
            // elements here go with their subtree.
            convert_in(c, *e, table, depth + 1, false, others);
        }
    }
    // Nothing more is appended to `out` before the children are set, so `sect` stays valid.
    El& sect = append(out, with_attrs("w:sectPr", convert_attrs(el.attrs)));
    for (auto& r : others)
        refs.push_back(std::move(r));
    sect.children = std::move(refs);
}

// A destination becomes a relationship and the link carries its id; with an empty or missing
// w:dest no relationship is made, and a w:bookmark alone gives a link with just w:anchor.
void convert_hlink(Conversion& c, const El& el, std::size_t table, std::size_t depth, Out& out) {
    Attrs attrs;
    if (auto dest = el.attr("w:dest"); dest && !dest->empty())
        attrs.emplace_back("r:id", package::add_relationship(c.tables[table], rel_type("hyperlink"), *dest, true));
    // Attributes not in this table are left behind. Inside this function the table's name hides
    // the function `renamed`.
    static constexpr std::pair<std::string_view, std::string_view> renamed[] = {
        {"w:bookmark", "w:anchor"}, {"w:screenTip", "w:tooltip"}, {"w:target", "w:tgtFrame"}};
    for (auto [from, to] : renamed)
        if (auto v = el.attr(from))
            attrs.emplace_back(std::string(to), std::string(*v));
    El link = with_attrs("w:hyperlink", std::move(attrs));
    link.children = convert_children(c, el, table, depth);
    append(out, std::move(link));
}

void convert_annotation(Conversion& c, const El& el, std::size_t table, std::size_t depth, Out& out) {
    // The source's own id is kept when it is a number, because the start, the end and the comment
    // itself are separate annotations that are matched by it. Anything else becomes "0".
    std::string id = "0";
    if (auto given = el.attr("aml:id"); given && core_base::text::signed_digits(*given))
        id = std::string(*given);
    // A type that matches none of the cases below, a missing one included, writes nothing, and its
    // content is dropped with it.
    auto type = el.attr("w:type").value_or("");
    const El* content = el.child("aml:content");
    // The caller picks the table: inserted and deleted text stays in the current part, while a
    // comment's text moves to the comments part. Without an aml:content the result is an empty
    // list.
    auto content_of = [&](std::size_t t) {
        return content ? convert_children(c, *content, t, depth + 1) : std::vector<Node>{};
    };
    auto marker = [&](std::string_view name, Attrs attrs) {
        for (auto& e : element_list(name, std::move(attrs)))
            append(out, std::move(e));
    };
    if (type == "Word.Bookmark.Start")
        return marker("w:bookmarkStart", {{"w:id", id}, {"w:name", std::string(el.attr("w:name").value_or(""))}});
    if (type == "Word.Bookmark.End")
        return marker("w:bookmarkEnd", {{"w:id", id}});
    if (type == "Word.Comment.Start")
        return marker("w:commentRangeStart", {{"w:id", id}});
    if (type == "Word.Comment.End")
        return marker("w:commentRangeEnd", {{"w:id", id}});
    if (type == "Word.Insertion" || type == "Word.Deletion") {
        El change = with_attrs(type == "Word.Insertion" ? "w:ins" : "w:del", annotation_attrs(id, el));
        change.children = content_of(table);
        append(out, std::move(change));
        return;
    }
    if (type == "Word.Comment") {
        if (c.stories >= MAX_STORIES)
            return;
        // The comment's body goes to the conversion's list and only a reference stays in the text.
        // The story is counted before the content is converted, so stories nested inside it meet
        // the same limit.
        ++c.stories;
        Attrs attrs = annotation_attrs(id, el);
        if (auto initials = el.attr("w:initials"))
            attrs.emplace_back("w:initials", std::string(*initials));
        El comment = with_attrs("w:comment", std::move(attrs));
        comment.children = content_of(COMMENT_TABLE);
        c.comments.push_back(std::move(comment));
        return marker("w:commentReference", {{"w:id", id}});
    }
}

void convert_generic(Conversion& c, const El& el, std::size_t table, std::size_t depth, bool in_text, Out& out) {
    // Names of an unknown prefix are not written. Those starting with "?:" still pass on their
    // child elements when the parent holds text; the others vanish whole.
    if (el.name.find(':') != std::string::npos && !known_prefix(el.name)) {
        if (in_text && foreign(el.name))
            convert_children_to(c, el, table, depth, out, true);
        return;
    }
    // The children are built in a list of their own, so `made` stays put.
    El& made = append(out, with_attrs(ooxml_name(el.name), convert_attrs(el.attrs)));
    made.children = convert_children(c, el, table, depth);
    if (std::string_view(made.name) == "v:imagedata")
        link_picture(c, made, table);
    // The value "on" is rewritten as "1" for a style's w:default alone; other values and other
    // attributes stay as convert_attrs made them.
    if (std::string_view(made.name) == "w:style")
        for (auto& [k, v] : made.attrs)
            if (k == "w:default" && v == "on")
                v = "1";
}

// Picks the conversion for one element; it may append no node, one or several.
// BodyConverter::start makes the same choices for the body, so a case added or changed here needs
// its counterpart there, or the same element would come out differently in the body and in a
// header.
void convert_in(Conversion& c, const El& el, std::size_t table, std::size_t depth, bool in_text, Out& out) {
    if (depth > MAX_DEPTH)
        return;
    // Compared as a view: lengths first, so most names go at once.
    const std::string_view n = el.name;
    if (n == "wx:sect" || n == "wx:sub-section" || n == "wx:pBdrGroup")
        return convert_children_to(c, el, table, depth, out, true);
    // These go with their whole subtree when met in the tree; list definitions, for one, are
    // converted by convert_lists from the w:lists element it is given.
    if (n == "w:fonts" || n == "w:docPr" || n == "w:lists" || n == "w:styles" || n == "w:binData" ||
        n == "w:latentStyles" || n == "w:versionOfBuiltInStyleNames")
        return;
    if (n == "w:footnote" || n == "w:endnote")
        return convert_note(c, el, depth, out);
    if (n == "w:sectPr")
        return convert_sect_pr(c, el, table, depth, out);
    if (n == "w:hlink")
        return convert_hlink(c, el, table, depth, out);
    if (n == "aml:annotation")
        return convert_annotation(c, el, table, depth, out);
    if (n == "w:listPr")
        return (void)append(out, convert_list_pr(el));
    if (n == "w:nfc")
        return (void)append(out, convert_nfc(el));
    convert_generic(c, el, table, depth, in_text, out);
}

// ---- the body, converted into the element log as it is met ----

// Nodes the tree conversion made, into the log; at the body's top (with
// `section`) section properties are held back instead.
void emit_nodes(Out& nodes, xml::ElementLog& log, std::optional<Node>* section) {
    // `section` is a single slot: when the top of the body has several section properties, the
    // last one stays. With a null `section` they are logged like other elements.
    for (auto& n : nodes) {
        if (const std::string* t = n.text()) {
            log.text(*t);
            continue;
        }
        if (section && n.element()->name == "w:sectPr") {
            *section = std::move(n);
            continue;
        }
        log.add(*n.element());
    }
}

} // namespace

// The parts of the body's children as the parser meets them: each element
// is decided on at its start, as `convert_in` decides on it, and written,
// unwrapped or skipped as it goes; the few the conversion makes anew or
// changes once made are built as trees and converted at their end.
void BodyConverter::start(std::string_view name, std::span<const std::pair<std::string, std::string>> attrs) {
    // With no frame open the parent is the body itself: its children count as depth 2, lie at the
    // top, and are in text, as holds_text says of w:body.
    std::size_t depth = 2;
    bool in_text = true, top = true;
    if (!frames_.empty()) {
        // `p` points into frames_, so it must not be read after a push; each branch that pushes
        // builds the new frame first and returns at once.
        const Frame& p = frames_.back();
        switch (p.mode) {
        // Even a skipped element gets a frame, since end() pops one for each start().
        case Mode::Skip: frames_.push_back({Mode::Skip}); return;
        case Mode::Tree:
        // Inside a tree no choice is made for the descendants: they are collected as they are, and
        // the conversion decides on them when the tree's root ends.
        case Mode::Discard: {
            El e{std::string(name)};
            e.attrs.assign(attrs.begin(), attrs.end());
            tree_.push_back(std::move(e));
            frames_.push_back({p.mode});
            return;
        }
        case Mode::Write: top = false; break;
        // An unwrapped element leaves no trace in the log, so its children stand where it stood.
        // Section properties inside a wx:sect at the top of the body are therefore still at the
        // top.
        case Mode::Unwrap: top = p.top; break;
        }
        depth = p.depth + 1;
        in_text = p.in_text;
    }
    // The frame records whether this element's children are in text, for start() to read at the
    // next level.
    auto push = [&](Mode mode, bool children_in_text) { frames_.push_back({mode, top, children_in_text, depth}); };
    // Unlike `push`, this stores the in_text of the element's own place, because end() hands it to
    // convert_in for the element itself.
    auto tree = [&](Mode mode) {
        El e{std::string(name)};
        e.attrs.assign(attrs.begin(), attrs.end());
        tree_.push_back(std::move(e));
        frames_.push_back({mode, top, in_text, depth});
    };
    if (depth > MAX_DEPTH)
        return push(Mode::Skip, false);
    const std::string_view n = name;
    if (same(n, "wx:sect") || same(n, "wx:sub-section") || same(n, "wx:pBdrGroup"))
        return push(Mode::Unwrap, true);
    if (same(n, "w:fonts") || same(n, "w:docPr") || same(n, "w:lists") || same(n, "w:styles") ||
        same(n, "w:binData") || same(n, "w:latentStyles") || same(n, "w:versionOfBuiltInStyleNames"))
        return push(Mode::Skip, false);
    // The first seven names have conversions of their own in convert_in; v:imagedata and w:style
    // are changed by convert_generic after they are made, which is too late once an element has
    // gone to the log.
    if (same(n, "w:footnote") || same(n, "w:endnote") || same(n, "w:sectPr") || same(n, "w:hlink") ||
        same(n, "aml:annotation") || same(n, "w:listPr") || same(n, "w:nfc") || same(n, "v:imagedata") ||
        same(n, "w:style"))
        return tree(Mode::Tree);
    if (n.find(':') != std::string_view::npos && !known_prefix(n)) {
        if (in_text && foreign(n))
            return push(Mode::Unwrap, true);
        return push(Mode::Skip, false);
    }
    // `written` is only a view, so a new name is kept in the member scratch_ while it is used.
    std::string_view written = n;
    if (renamed(n)) {
        scratch_ = ooxml_name(n);
        written = scratch_;
        // A name can turn into w:sectPr only by renaming: "w:sect-pr" does. At the top it is built
        // as a tree so that emit_nodes can hold it back.
        if (top && written == "w:sectPr")
            return tree(Mode::Tree);
    }
    if (!log_.begin(written))
        // Not written; what converting it does to the package still happens.
        return tree(Mode::Discard);
    // The same rule as convert_attrs, unknown prefixes left out, but a new string is made only for
    // names that change.
    for (const auto& [k, v] : attrs) {
        if (!known_prefix(k))
            continue;
        if (renamed(k))
            log_.attr(ooxml_name(k), v);
        else
            log_.attr(k, v);
    }
    // The source name is asked, not the written one, as convert_children_to does.
    push(Mode::Write, holds_text(n));
}

void BodyConverter::text(std::string_view t) {
    // Text directly under the body has no open frame and is dropped, like text directly in an
    // unwrapped element.
    if (frames_.empty())
        return;
    switch (frames_.back().mode) {
    case Mode::Write: log_.text(t); break;
    case Mode::Tree:
    case Mode::Discard: tree_.back().push_text(t); break;
    case Mode::Unwrap:
    case Mode::Skip: break;
    }
}

void BodyConverter::end() {
    if (frames_.empty())
        return;
    // A copy, because the frame is popped before its depth, in_text and top are used below.
    const Frame f = frames_.back();
    frames_.pop_back();
    if (f.mode == Mode::Write) {
        log_.end();
        return;
    }
    if (f.mode != Mode::Tree && f.mode != Mode::Discard)
        return;
    El done = std::move(tree_.back());
    tree_.pop_back();
    // An open tree around this element means it is an inner one: it joins its parent, and only the
    // root goes on to be converted.
    if (!tree_.empty()) {
        tree_.back().children.emplace_back(std::move(done));
        return;
    }
    Out nodes;
    if (f.mode == Mode::Discard) {
        // The nodes made here are thrown away; what counts is what the conversion leaves in c_,
        // such as notes, comments and relationships.
        convert_children_to(c_, done, DOCUMENT_TABLE, f.depth, nodes);
        return;
    }
    convert_in(c_, done, DOCUMENT_TABLE, f.depth, f.in_text, nodes);
    emit_nodes(nodes, log_, f.top ? &section_ : nullptr);
}

// A name without a prefix counts as known, as does one with "xml"; other prefixes must be in the
// namespace table. The "?:" names fail here, which is what sends them to the foreign test.
bool known_prefix(std::string_view name) {
    // Nearly every name of a document is of the main vocabulary.
    if (name.size() > 1 && name[0] == 'w' && name[1] == ':')
        return true;
    auto colon = name.find(':');
    if (colon == std::string_view::npos)
        return true;
    std::string_view prefix = name.substr(0, colon);
    if (prefix == "xml")
        return true;
    for (const auto& ns : xml::namespaces())
        if (ns.prefix == prefix)
            return true;
    return false;
}

std::vector<Node> convert_children(Conversion& c, const El& el, std::size_t table, std::size_t depth) {
    std::vector<Node> out;
    // Only a first guess at the size: a child may give no node, or several when it is unwrapped.
    out.reserve(el.children.size());
    convert_children_to(c, el, table, depth, out);
    return out;
}

// Converts one element outside of text, so an unknown element gives an empty list instead of its
// children. Callers must be ready for no element or several.
std::vector<El> convert_element(Conversion& c, const El& el, std::size_t table, std::size_t depth) {
    std::vector<Node> made;
    convert_in(c, el, table, depth, false, made);
    std::vector<El> out;
    out.reserve(made.size());
    for (auto& n : made)
        if (El* e = n.element())
            out.push_back(std::move(*e));
    return out;
}

// Turns hyphenated names into camel case: "w:line-pitch" loses the hyphen, the "p" after it is
// raised, and "w:linePitch" results. Names outside "w:" keep their hyphens. Several hyphens in a
// row act as one, and one at the end simply disappears.
std::string ooxml_name(std::string_view name) {
    if (!name.starts_with("w:"))
        return std::string(name);
    if (name == "w:vmerge")
        return "w:vMerge";
    if (name == "w:hmerge")
        return "w:hMerge";
    if (name == "w:fareast")
        return "w:eastAsia";
    if (name.find('-') == std::string_view::npos)
        return std::string(name);
    std::string out = "w:";
    bool upper = false;
    for (std::size_t i = 2; i < name.size();) {
        if (name[i] == '-') {
            upper = true;
            ++i;
            continue;
        }
        // Decoding steps over a whole character, so a name with multi-byte letters is never cut
        // inside one.
        auto d = core_base::text::utf8_decode(name, i);
        std::string_view ch = name.substr(i, d.length);
        i += d.length;
        if (!upper) {
            out += ch;
            continue;
        }
        upper = false;
        // Two units hold any single code point, as a surrogate pair if need be. The macro below
        // does no range check and relies on the decoder's value.
        UChar src[2];
        int32_t src_len = 0;
        U16_APPEND_UNSAFE(src, src_len, static_cast<UChar32>(d.c));
        // Room for more than one character, since upper case can be longer: "ß" becomes "SS".
        UChar dst[8];
        UErrorCode status = U_ZERO_ERROR;
        // The empty locale is ICU's root locale, so "i" gives "I" whatever language the machine is
        // set to; a null pointer would take the default locale.
        int32_t n = u_strToUpper(dst, 8, src, src_len, "", &status);
        // When the case mapping fails or does not fit, the character is kept as it was and only
        // the hyphen is lost.
        if (U_FAILURE(status) || n > 8) {
            out += ch;
            continue;
        }
        // The result is UTF-16, so surrogate pairs are joined to code points before they are
        // appended as UTF-8.
        for (int32_t k = 0; k < n;) {
            UChar32 cp;
            U16_NEXT(dst, k, n, cp);
            core_base::text::utf8_append(out, static_cast<char32_t>(cp));
        }
    }
    return out;
}

Attrs convert_attrs(const Attrs& attrs) {
    Attrs out;
    for (const auto& [k, v] : attrs)
        if (known_prefix(k))
            out.emplace_back(ooxml_name(k), v);
    return out;
}

// ---- lists ----

El val_element(std::string_view name, std::string_view value) {
    return with_attrs(name, {{"w:val", std::string(value)}});
}

// A w:listPr with w:ilvl 1 and w:ilfo 3 becomes a w:numPr with w:ilvl 1 and w:numId 3. Either is
// left out when it has no value, and everything else in the source element is dropped.
El convert_list_pr(const El& list_pr) {
    El out{"w:numPr"};
    if (const El* lvl = list_pr.child("w:ilvl"); lvl && lvl->attr("w:val"))
        out.push(val_element("w:ilvl", *lvl->attr("w:val")));
    if (const El* lfo = list_pr.child("w:ilfo"); lfo && lfo->attr("w:val"))
        out.push(val_element("w:numId", *lfo->attr("w:val")));
    return out;
}

El convert_nfc(const El& nfc) {
    static constexpr std::pair<std::uint32_t, std::string_view> formats[] = {
        {0, "decimal"},       {1, "upperRoman"},    {2, "lowerRoman"},         {3, "upperLetter"},
        {4, "lowerLetter"},   {5, "ordinal"},       {6, "cardinalText"},       {7, "ordinalText"},
        {9, "chicago"},       {14, "decimalFullWidth"}, {15, "decimalHalfWidth"}, {18, "decimalEnclosedCircle"},
        {19, "decimalFullWidth"}, {22, "decimalZero"}, {23, "bullet"},          {24, "ganada"},
        {25, "chosung"},      {26, "decimalEnclosedFullstop"}, {27, "decimalEnclosedParen"}, {255, "none"},
    };
    // The fallback for a missing, unreadable or unlisted value: " 23 " is trimmed and gives
    // "bullet", while 8 is not in the table and stays "decimal".
    std::string_view format = "decimal";
    auto n = core_base::text::plus_digits(core_base::text::trim_white_space(nfc.attr("w:val").value_or("")));
    if (n && *n <= UINT32_MAX)
        for (auto [k, name] : formats)
            if (k == *n)
                format = name;
    return val_element("w:numFmt", format);
}

void convert_lists(Conversion& c, const El& lists) {
    El numbering = with_attrs("w:numbering", c.roots);
    for (const El* def : lists.elements()) {
        if (def->name != "w:listDef" || !def->attr("w:listDefId"))
            continue;
        El abs = with_attrs("w:abstractNum", {{"w:abstractNumId", std::string(*def->attr("w:listDefId"))}});
        for (const El* child : def->elements()) {
            // This stays an optional: a w:plt without a value equals neither name below and so
            // becomes "multilevel".
            auto val = child->attr("w:val");
            if (child->name == "w:plt") {
                abs.push(val_element("w:multiLevelType", val == "HybridMultilevel" ? "hybridMultilevel"
                                                          : val == "SingleLevel"    ? "singleLevel"
                                                                                    : "multilevel"));
            } else if (child->name == "w:listStyleLink") {
                abs.push(val_element("w:numStyleLink", val.value_or("")));
            } else if (child->name == "w:lsid") {
                abs.push(val_element("w:nsid", val.value_or("")));
            } else {
                // Levels and the like take the usual path, so a w:nfc inside a level becomes its
                // w:numFmt through convert_in.
                for (auto& e : convert_element(c, *child, DOCUMENT_TABLE, 2))
                    abs.push(std::move(e));
            }
        }
        numbering.push(std::move(abs));
    }
    // A second pass, because the package format wants all abstract definitions ahead of the
    // numbers that use them.
    for (const El* list : lists.elements()) {
        if (list->name != "w:list" || !list->attr("w:ilfo") || list->elements().empty())
            continue;
        const El* ilst = list->child("w:ilst");
        if (!ilst || !ilst->attr("w:val"))
            continue;
        // A w:list with w:ilfo 3 and w:ilst 7 becomes number 3 over definition 7. The w:numId that
        // convert_list_pr writes for a paragraph comes from the same w:ilfo values, so the two
        // must keep using them unchanged.
        El num = with_attrs("w:num", {{"w:numId", std::string(*list->attr("w:ilfo"))}});
        num.push(val_element("w:abstractNumId", *ilst->attr("w:val")));
        // Of the list's children only the level overrides are converted; w:ilst has already become
        // w:abstractNumId.
        for (const El* child : list->elements())
            if (child->name == "w:lvlOverride")
                for (auto& e : convert_element(c, *child, DOCUMENT_TABLE, 2))
                    num.push(std::move(e));
        numbering.push(std::move(num));
    }
    // The part is written even when no definition or list passed the tests above; it then holds
    // just the root with its attributes.
    write_part(c, "word/numbering.xml", std::move(numbering));
}

} // namespace scribola_docx::wordml2003
