// The parse loop: text, end tags, skipped content, ruby and MathML around
// the builder.
#include <algorithm>

#include "core_base/text.hpp"
#include "html/html_builder.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_formats/mathml.hpp"

namespace scribola_formats::html {

namespace {

// Reaching this cap is no error: the loop in parse_with ends and the document read so far is
// returned.
constexpr std::size_t kMaxTokens = 50'000'000;
constexpr std::size_t kMaxMathTokens = 80'000;
// The math element itself counts towards this limit.
constexpr std::size_t kMaxMathOpen = 65;
constexpr std::size_t kMaxRubyTokens = 4096;

// The white space that text() collapses. Vertical tab and no-break space are not in it and stay in
// the text, although unicode_blank accepts both.
bool parse_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\x0C' || c == '\r';
}

bool unicode_blank(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// True for an empty string; malformed UTF-8 counts as content.
bool all_unicode_blank(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto d = core_base::text::utf8_decode(s, i);
        if (!d.valid || !unicode_blank(d.c))
            return false;
        i += d.length;
    }
    return true;
}

// Words split at Unicode white space, joined by single spaces.
std::string normalise_title(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    // A gap is only remembered, and written as a space once another word follows, so blanks at
    // either end leave nothing: " a \n b " becomes "a b".
    bool gap = false;
    while (i < s.size()) {
        auto d = core_base::text::utf8_decode(s, i);
        if (d.valid && unicode_blank(d.c)) {
            gap = true;
        } else {
            if (gap && !out.empty())
                out.push_back(' ');
            gap = false;
            out.append(s.substr(i, d.length));
        }
        i += d.length;
    }
    return out;
}

// Cuts a namespace prefix at the last colon, so "m:math" is handled as "math".
std::string_view local_name(std::string_view n) {
    auto colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Joins the tokenizer to the builder. parse_with hands each token to text, end_tag or start;
// skip_content, collect_math and collect_ruby then move the same tokenizer forward themselves, so
// the main loop carries on after the content they used up. What they find reaches the document
// through the builder's current paragraph.
struct Reader {
    Tokenizer tok;
    Builder b;

    void text(std::string_view t);
    void code_text(std::string_view t);
    void end_tag(const std::string &name);
    void start(StartTag &tag);
    void skip_content(std::string_view name);
    void collect_math(const StartTag &tag);
    void collect_ruby();
};

// Sends a run of text along one of several paths: into the title, to code_text for preformatted
// elements, unchanged where white space is preserved, or with its white space collapsed. The order
// of the checks matters, since text in the head must not open a paragraph.
void Reader::text(std::string_view t) {
    // Inside the head just the title's text is kept.
    if (b.head_open()) {
        if (b.title_buf)
            b.title_buf->append(t);
        return;
    }
    if (t.empty())
        return;
    // Table, row and cell elements exist only while a table is open.
    for (std::size_t i = b.tables.empty() ? 0 : b.stack.size(); i-- > 0;) {
        std::uint8_t k = b.stack[i].kind;
        // White space between the tags of a table is layout of the source and would otherwise open
        // paragraphs there. Other text outside the cells is kept.
        if (k == kTable || k == kRow) {
            if (all_unicode_blank(t))
                return;
            break;
        }
        if (k == kCell)
            break;
    }
    if (b.pre_open()) {
        code_text(t);
        return;
    }
    model::Fmt fmt = b.inner_fmt();
    // White space can be preserved by the element's pre flag without a preformatted element being
    // open; such text stays in an ordinary paragraph.
    if (!b.stack.empty() && b.stack.back().pre) {
        model::Para &p = b.current_para();
        bool was_empty = p.inlines.empty();
        p.push_text(t, fmt);
        // ends_pre follows the last text added, and starts_pre just the first. finish_para reads
        // both to decide how far each side may be trimmed.
        b.ends_pre = true;
        if (was_empty)
            b.starts_pre = true;
        return;
    }
    // With no paragraph, or an empty one, a leading space is dropped as if a space came before it.
    // After an inline that is not text it is kept.
    bool prev_space = true;
    if (b.para && !b.para->inlines.empty()) {
        prev_space = false;
        if (auto *last = std::get_if<model::Text>(&b.para->inlines.back()))
            prev_space = !last->text.empty() && (last->text.back() == ' ' || last->text.back() == '\n');
    }
    std::string out;
    out.reserve(t.size());
    std::size_t i = 0;
    while (i < t.size()) {
        if (parse_space(t[i])) {
            while (i < t.size() && parse_space(t[i]))
                ++i;
            // Only the first space of this run can double one already written: after "a ", the
            // text " b  c" adds "b c".
            if (!(out.empty() && prev_space))
                out.push_back(' ');
            continue;
        }
        out.push_back(t[i++]);
    }
    // Returning here keeps a blank run from opening a paragraph, which would use up a pending page
    // break.
    if (out.empty())
        return;
    model::Para &p = b.current_para();
    bool was_empty = p.inlines.empty();
    p.push_text(out, fmt);
    b.ends_pre = false;
    if (was_empty)
        b.starts_pre = false;
}

// Turns each line of preformatted text into its own paragraph. The last line stays open, so that
// text from a following inline element continues it.
void Reader::code_text(std::string_view t) {
    model::Fmt fmt = b.inner_fmt();
    fmt.code = false;
    El *pre = nullptr;
    for (std::size_t i = b.stack.size(); i-- > 0;)
        if (b.stack[i].kind == kPre) {
            pre = &b.stack[i];
            break;
        }
    std::size_t start = 0;
    bool first = true;
    for (;;) {
        std::size_t nl = t.find('\n', start);
        std::string_view piece = t.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // A line break ends the line before it. If that line was empty, an empty paragraph is
        // filed, but not before the element has had some text: "\na\n\nb" gives "a", an empty line
        // and "b", without one in front.
        if (!first) {
            if (b.para && !b.para->inlines.empty()) {
                b.finish_para();
            } else if (pre && pre->has_para) {
                b.current_para();
                b.finish_para();
            }
        }
        first = false;
        // Drops the carriage return that "\r\n" leaves at the end of a line.
        while (!piece.empty() && piece.back() == '\r')
            piece.remove_suffix(1);
        if (!piece.empty()) {
            b.current_para().push_text(piece, fmt);
            // current_para may not move the stack, so `pre` is still valid.
            if (pre)
                pre->has_para = true;
        }
        if (nl == std::string_view::npos)
            break;
        start = nl + 1;
    }
}

// Closes the matching open element together with everything still open inside it. An end tag
// without a match in its scope is ignored. How far out the search may go depends on the name.
void Reader::end_tag(const std::string &name) {
    auto &stack = b.stack;
    if (name == "td" || name == "th" || name == "tr") {
        std::uint8_t want = name == "tr" ? kRow : kCell;
        for (std::size_t i = stack.size(); i-- > 0;) {
            if (stack[i].kind == want) {
                b.close_to(i);
                return;
            }
            // An end tag in a nested table must not close a cell or row of the table around it.
            if (stack[i].kind == kTable)
                return;
        }
        return;
    }
    if (name == "title") {
        if (b.title_buf) {
            b.meta.title = normalise_title(*b.title_buf);
            b.title_buf.reset();
        }
        return;
    }
    // This search passes through cells and rows, so the innermost open table closes even if their
    // end tags were left out.
    if (name == "table") {
        for (std::size_t i = stack.size(); i-- > 0;)
            if (stack[i].name.size() == 5 && stack[i].name == "table") {
                b.close_to(i);
                return;
            }
        return;
    }
    for (std::size_t i = stack.size(); i-- > 0;) {
        if (stack[i].name == name) {
            b.close_to(i);
            return;
        }
        // Other end tags cannot reach out of the cell or table they stand in, so a stray one
        // leaves the table intact.
        if (stack[i].kind == kTable || stack[i].kind == kCell)
            return;
    }
}

// Searches the raw input instead of reading tokens, because a "<" in a script starts no tag. The
// name must be in lower case, as only the input's letters are lowered. On return the tokenizer
// stands after the end tag, or at the end of input if there is none.
void Reader::skip_content(std::string_view name) {
    std::string_view in = tok.input;
    std::size_t at = tok.pos;
    for (;;) {
        std::size_t lt = in.find("</", at);
        if (lt == std::string_view::npos) {
            tok.pos = in.size();
            return;
        }
        std::size_t n = lt + 2;
        // The subtraction cannot wrap, as n lies at most at the end of the input after "</" was
        // found.
        bool match = in.size() - n >= name.size();
        for (std::size_t k = 0; match && k < name.size(); ++k)
            match = core_base::text::ascii_lower(in[n + k]) == name[k];
        if (match) {
            std::size_t after = n + name.size();
            // The name must end here: "</scripts>" does not close a script.
            if (after >= in.size() || parse_space(in[after]) || in[after] == '/' || in[after] == '>') {
                std::size_t gt = in.find('>', after);
                tok.pos = gt == std::string_view::npos ? in.size() : gt + 1;
                return;
            }
        }
        at = lt + 2;
    }
}

// A math element is gathered into a tree (at most 65 elements deep and
// 80,000 tokens long) for the MathML reader; none of it leaks into the text.
void Reader::collect_math(const StartTag &tag) {
    std::size_t open = 1;
    std::size_t count = 0;
    mathml::El root;
    root.name = tag.name;
    root.attrs = tag.attrs;
    // Each pointer leads into the children of the one before it. Children are added to the
    // innermost element alone, so a growing vector moves no element that is still open.
    std::vector<mathml::El *> stack{&root};
    std::vector<std::string> names{"math"};
    bool closed = false;
    while (auto t = next_token(tok)) {
        if (auto *s = std::get_if<StartTag>(&*t)) {
            // Past the open cap the element still joins the tree as a
            // child; only its own content falls to the innermost open one.
            mathml::Item item;
            item.el.name = s->name;
            item.el.attrs = std::move(s->attrs);
            auto &kids = stack.back()->children;
            kids.push_back(std::move(item));
            // An element past the cap gets no entry in either list, which keeps names and stack in
            // step.
            if (!s->self_closing && names.size() < kMaxMathOpen) {
                names.push_back(std::string(local_name(s->name)));
                stack.push_back(&kids.back().el);
            }
        } else if (auto *e = std::get_if<EndTag>(&*t)) {
            std::string_view ln = local_name(e->name);
            bool done = false;
            // Closes the innermost element of that name and all inside it; an unknown end tag
            // changes nothing. Index 0 is the outer math element, which ends the gathering, and
            // the stack still keeps its root pointer then.
            for (std::size_t i = names.size(); i-- > 0;)
                if (names[i] == ln) {
                    if (i == 0)
                        done = true;
                    names.resize(i);
                    stack.resize(std::max<std::size_t>(i, 1));
                    break;
                }
            if (done) {
                closed = true;
                break;
            }
        } else if (auto *x = std::get_if<TextTok>(&*t)) {
            if (!x->text.empty()) {
                mathml::Item item;
                item.is_text = true;
                item.text = std::move(x->text);
                stack.back()->children.push_back(std::move(item));
            }
        }
        if (++count >= kMaxMathTokens)
            break;
    }
    // Past the cap: read on to the matching end of this math element.
    while (!closed && (count >= kMaxMathTokens)) {
        auto t = next_token(tok);
        if (!t)
            break;
        if (auto *s = std::get_if<StartTag>(&*t)) {
            if (!s->self_closing && local_name(s->name) == "math")
                ++open;
        } else if (auto *e = std::get_if<EndTag>(&*t)) {
            if (local_name(e->name) == "math" && --open == 0)
                break;
        }
    }
    // The check comes after the reading, so the formula's tokens are used up even where the result
    // is dropped.
    if (b.head_open())
        return;
    // The paragraph is opened only when there is an equation to put in it.
    if (auto eq = mathml::read(root))
        b.current_para().inlines.emplace_back(std::move(*eq));
}

// Gathers text into a base and an annotation until the ruby element ends. The current mode decides
// where text goes, and text inside rp is dropped. The base "A" with "x" in rt ends as one Ruby
// inline with both strings.
void Reader::collect_ruby() {
    std::string base, annotation;
    enum { Base, Annotation, Paren } mode = Base;
    std::size_t depth = 0;
    for (std::size_t n = 0; n < kMaxRubyTokens; ++n) {
        // The position is kept so that a tag can be given back to the main loop.
        std::size_t before = tok.pos;
        auto t = next_token(tok);
        if (!t)
            break;
        if (auto *s = std::get_if<StartTag>(&*t)) {
            // A block tag ends a ruby element that was left open. The tokenizer is set back, so
            // that the main loop reads the tag again and handles it normally.
            if (depth == 0 && block_kind(s->name).first != 255) {
                tok.pos = before;
                break;
            }
            if (s->name == "rb")
                mode = Base;
            else if (s->name == "rt")
                mode = Annotation;
            else if (s->name == "rp")
                mode = Paren;
            else if (s->name == "ruby" && !s->self_closing)
                ++depth;
        } else if (auto *e = std::get_if<EndTag>(&*t)) {
            if (depth == 0 && block_kind(e->name).first != 255) {
                tok.pos = before;
                break;
            }
            // After any of these parts ends, loose text belongs to the base again.
            if (e->name == "rb" || e->name == "rt" || e->name == "rp") {
                mode = Base;
            } else if (e->name == "ruby") {
                // The end of a nested ruby only lowers the depth; its text has joined the outer
                // strings.
                if (depth == 0)
                    break;
                --depth;
            }
        } else if (auto *x = std::get_if<TextTok>(&*t)) {
            if (mode == Base)
                base += x->text;
            else if (mode == Annotation)
                annotation += x->text;
        }
    }
    if (b.head_open())
        return;
    bool pre = !b.stack.empty() && b.stack.back().pre;
    base = ruby_text(pre, base);
    annotation = ruby_text(pre, annotation);
    model::Fmt fmt = b.inner_fmt();
    // A Ruby inline needs both parts. A single part becomes plain text, and with neither no
    // paragraph is opened.
    if (!base.empty() && !annotation.empty())
        b.current_para().inlines.emplace_back(model::Ruby{base, annotation, fmt});
    else if (!base.empty())
        b.current_para().push_text(base, fmt);
    else if (!annotation.empty())
        b.current_para().push_text(annotation, fmt);
}

// Handles the elements whose content is read or skipped as a whole and leaves all others to the
// builder.
void Reader::start(StartTag &tag) {
    static constexpr std::string_view head_names[] = {
        "html", "head",     "base",     "link",     "meta",     "style",   "title",
        "script", "bgsound", "basefont", "noframes", "noscript", "template"};
    // An element that does not belong in a head ends one still open, as when the page goes
    // straight from its title to a paragraph. Otherwise the text that follows would be lost to the
    // head check in text().
    if (b.head_open() &&
        std::find(std::begin(head_names), std::end(head_names), tag.name) == std::end(head_names))
        for (std::size_t i = 0; i < b.stack.size(); ++i)
            if (b.stack[i].kind == kHead) {
                b.close_to(i);
                break;
            }
    // A self-closing tag has no content to gather, and searching for its end tag would swallow
    // what follows.
    if (!tag.self_closing) {
        if (local_name(tag.name) == "math") {
            collect_math(tag);
            return;
        }
        if (tag.name == "ruby") {
            collect_ruby();
            return;
        }
        if (tag.name == "style" || tag.name == "script" || tag.name == "noscript" ||
            tag.name == "template" || tag.name == "textarea") {
            skip_content(tag.name);
            return;
        }
    }
    b.start_tag(tag.name, tag.attrs, tag.self_closing);
}

} // namespace

// Runs the token loop, closes what the input left open and moves the blocks and metadata out of
// the builder. Input that breaks off early still gives a document.
model::FDoc parse_with(std::string_view html, const PictureLoader &loader) {
    Reader r;
    r.tok.input = html;
    // The builder borrows the loader for this call; the reader does not outlive it.
    r.b.loader = &loader;
    std::size_t count = 0;
    while (count < kMaxTokens) {
        auto t = next_token(r.tok);
        if (!t)
            break;
        ++count;
        if (auto *x = std::get_if<TextTok>(&*t))
            r.text(x->text);
        else if (auto *e = std::get_if<EndTag>(&*t))
            r.end_tag(e->name);
        else
            r.start(std::get<StartTag>(*t));
    }
    // Closing first files the open cells and tables, and the second call then finishes a paragraph
    // that no block element held.
    r.b.close_to(0);
    r.b.finish_para();
    auto &c = r.b.containers;
    // Containers still left over are folded into the one below, after its own blocks, so their
    // content is not lost.
    while (c.size() > 1) {
        auto top = std::move(c.back());
        c.pop_back();
        for (auto &blk : top)
            c.back().push_back(std::move(blk));
    }
    // A title without an end tag is kept as gathered, without passing through normalise_title.
    if (r.b.title_buf)
        r.b.meta.title = *r.b.title_buf;
    model::FDoc doc;
    if (!c.empty())
        doc.blocks = std::move(c.front());
    doc.meta = std::move(r.b.meta);
    return doc;
}

model::FDoc read(std::string_view html) {
    static const PictureLoader none;
    return parse_with(html, none);
}

// Builds a section with fixed sizes: margins of 72 on a page of 612 by 792 leave 468 by 648 for
// the text. Use import_on to give other sizes or a picture loader.
scribola_doc::Document import(std::string_view html) {
    model::SectionProps section;
    section.page_w = 612;
    section.page_h = 792;
    section.margin_top = section.margin_bottom = section.margin_left = section.margin_right = 72;
    section.header = section.footer = 36;
    return model::to_doc_in(read(html), std::move(section));
}

scribola_doc::Document import_on(std::string_view html, const PictureLoader &loader,
                                 const model::SectionProps &section) {
    return model::to_doc_in(parse_with(html, loader), section);
}

} // namespace scribola_formats::html
