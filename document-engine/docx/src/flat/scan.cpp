/*
 * Splits XML text into events one call at a time, without building a tree or copying the source.
 * Names, attribute text and content are handed out as views, so the scanned text must outlive the
 * events. The scanner keeps a stack of open tag names to check end tags by itself, but the
 * namespace scopes are driven by the caller, who pushes an element's parsed attributes and pops
 * them at its end. Attribute text is left raw in the event and is read separately, either strictly
 * or passing over what doesn't parse. A fault moves the scanner to the end of the text, so the
 * next event is the end.
 */
#include "flat/scan.hpp"

#include "core_base/text.hpp"
#include "text_util.hpp"

namespace scribola_docx::flat {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Stops both tag names and attribute names, which is why "=" and "<" are included.
bool name_end(char c) { return blank(c) || c == '/' || c == '>' || c == '=' || c == '<'; }

} // namespace

// A ">" inside quotes doesn't count: in `<a b="x>y">` the one at 7 is passed over and 10 is
// returned. A quote closes only on the character that opened it, so an apostrophe may stand
// between double quotes.
std::size_t quoted_tag_end(std::string_view s, std::size_t from, std::size_t limit) {
    char quote = 0;
    for (std::size_t i = from; i < limit && i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

std::string_view local_name(std::string_view name) {
    auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::optional<std::string> unescape(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out.push_back(raw[i]);
            continue;
        }
        // Each "&" must have a ";" after it. For "a&amp;b" the body looked up is "amp"; setting
        // `i` to the ";" lets the loop's step move on to "b".
        auto semi = raw.find(';', i + 1);
        if (semi == std::string_view::npos)
            return std::nullopt;
        auto c = xml::reference_char(raw.substr(i + 1, semi - i - 1));
        if (!c)
            return std::nullopt;
        core_base::text::utf8_append(out, *c);
        i = semi;
    }
    return out;
}

namespace {

// Walks a tag's attributes. Strictly, the first one that does not parse ends
// the walk with nothing; otherwise it is passed over (up to the next blank)
// and the walk goes on with the one after it.
std::optional<std::vector<RawAttr>> walk_attrs(std::string_view raw, bool strict) {
    std::vector<RawAttr> out;
    std::size_t i = 0;
    bool after_value = false; // just past a closing quote: a blank must follow
    // Stops at the blank without consuming it, so the next round sees the separator it needs.
    auto skip_bad = [&] {
        while (i < raw.size() && !blank(raw[i]))
            ++i;
        after_value = false;
    };
    for (;;) {
        std::size_t before = i;
        while (i < raw.size() && blank(raw[i]))
            ++i;
        if (i >= raw.size())
            return out;
        // In `a="1"b="2"` nothing separates the two. The strict walk gives none, while the other
        // keeps `a` and passes over `b="2"`.
        if (i == before && after_value) { // attributes must be separated
            if (strict)
                return std::nullopt;
            skip_bad();
            continue;
        }
        std::size_t n = i;
        while (i < raw.size() && !name_end(raw[i]))
            ++i;
        std::string_view name = raw.substr(n, i - n);
        while (i < raw.size() && blank(raw[i]))
            ++i;
        if (name.empty() || i >= raw.size() || raw[i] != '=') {
            if (strict)
                return std::nullopt;
            if (name.empty()) // a stray "=", "/" or "<"
                skip_bad();
            // In `x="1" bare y="2"` the blanks after `bare` are already consumed, so the next
            // round starts right on `y`. With the flag still set from `x`, `y` would be taken for
            // an attribute lacking its separator and be lost.
            after_value = false; // a name alone: what follows is read afresh
            continue;
        }
        ++i;
        while (i < raw.size() && blank(raw[i]))
            ++i;
        if (i >= raw.size() || (raw[i] != '"' && raw[i] != '\'')) {
            if (strict)
                return std::nullopt;
            skip_bad(); // an unquoted value
            continue;
        }
        char q = raw[i++];
        auto close = raw.find(q, i);
        if (close == std::string_view::npos)
            return strict ? std::nullopt : std::optional(std::move(out)); // the rest is one open value
        std::string_view value = raw.substr(i, close - i);
        i = close + 1;
        after_value = true;
        // XML forbids "<" in an attribute value. The lenient walk drops just this attribute and
        // goes on after its closing quote.
        if (value.find('<') != std::string_view::npos) {
            if (strict)
                return std::nullopt;
            continue;
        }
        out.push_back({name, value});
    }
}

} // namespace

std::optional<std::vector<RawAttr>> parse_attrs(std::string_view raw) { return walk_attrs(raw, true); }

// The dereference holds because the lenient walk returns a list on each of its paths; only the
// strict one gives none.
std::vector<RawAttr> readable_attrs(std::string_view raw) { return *walk_attrs(raw, false); }

std::vector<std::pair<std::string, std::string>> namespace_decls(std::string_view raw) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& a : readable_attrs(raw))
        if ((a.name == "xmlns" || a.name.starts_with("xmlns:")) && a.value.find('"') == std::string_view::npos)
            out.emplace_back(core_base::text::utf8_lossy(a.name), core_base::text::utf8_lossy(a.value));
    return out;
}

// The position goes into the event and the message before it is moved to the end of the text.
// After that move the next call reports Eof, so a caller's loop ends even if it ignores the fault.
Event Scanner::fault(std::string m) {
    Event e;
    e.kind = Ev::Fault;
    e.begin = e.end = pos_;
    e.fault = std::move(m) + " at byte " + std::to_string(pos_);
    pos_ = s_.size();
    return e;
}

// Each event starts where the one before it ended. Text and references come as separate events, so
// "a&lt;b" gives Text, Ref, Text, and the caller joins them.
Event Scanner::next() {
    Event e;
    e.begin = pos_;
    if (pos_ >= s_.size()) {
        e.kind = Ev::Eof;
        e.end = pos_;
        return e;
    }
    std::string_view rest = s_.substr(pos_);
    if (rest[0] == '&') {
        auto semi = rest.find(';');
        if (semi == std::string_view::npos || semi == 1)
            return fault("a reference without its \";\"");
        e.kind = Ev::Ref;
        e.name = rest.substr(1, semi - 1);
        pos_ += semi + 1;
        e.end = pos_;
        return e;
    }
    if (rest[0] != '<') {
        auto stop = rest.find_first_of("<&");
        if (stop == std::string_view::npos)
            stop = rest.size();
        e.kind = Ev::Text;
        e.text = rest.substr(0, stop);
        pos_ += stop;
        e.end = pos_;
        return e;
    }
    // The search for the close starts after the opening mark, so the two can't overlap: in `<!-->`
    // the dashes of the opening don't also close the comment.
    auto skip_to = [&](std::string_view close, Ev kind, std::size_t body_at) -> Event {
        auto at = rest.find(close, body_at);
        if (at == std::string_view::npos)
            return fault("unclosed markup");
        e.kind = kind;
        e.text = rest.substr(body_at, at - body_at);
        pos_ += at + close.size();
        e.end = pos_;
        return e;
    };
    // Comments and CDATA have to be tested before the plain "<!" below, which would match them
    // too.
    if (rest.starts_with("<!--"))
        return skip_to("-->", Ev::Comment, 4);
    if (rest.starts_with("<![CDATA["))
        return skip_to("]]>", Ev::CData, 9);
    if (rest.starts_with("<?"))
        return skip_to("?>", Ev::Pi, 2);
    if (rest.starts_with("<!")) {
        // A document type declaration, its internal subset included.
        std::size_t close = xml::doctype_end(rest, 2);
        if (close != std::string_view::npos) {
            e.kind = Ev::Doctype;
            pos_ += close + 1;
            e.end = pos_;
            return e;
        }
        return fault("unclosed document type declaration");
    }
    if (rest.starts_with("</")) {
        auto close = rest.find('>');
        if (close == std::string_view::npos)
            return fault("unclosed end tag");
        // XML allows blanks before the ">" of an end tag, so `</w:p >` matches an open "w:p".
        // Names are compared as written, prefix included. The message quotes at most 60 bytes of
        // the name.
        std::string_view name = core_base::text::trim_ascii(rest.substr(2, close - 2));
        if (open_.empty() || open_.back() != name)
            return fault("end tag </" + std::string(name.substr(0, 60)) + "> doesn't match");
        open_.pop_back();
        e.kind = Ev::End;
        e.name = name;
        pos_ += close + 1;
        e.end = pos_;
        return e;
    }
    std::size_t n = 1;
    while (n < rest.size() && !name_end(rest[n]))
        ++n;
    if (n == 1)
        return fault("a tag without a name");
    auto close = quoted_tag_end(rest, n, rest.size());
    if (close == std::string_view::npos)
        return fault("unclosed tag");
    // In `<a x="1"/>` the name ends at 2 and the ">" is at 9, so the attribute text is the 6
    // characters from 2 up to the "/". Only a Start goes on the stack, as an Empty has no end tag
    // to match.
    const bool empty = rest[close - 1] == '/' && close - 1 >= n;
    e.kind = empty ? Ev::Empty : Ev::Start;
    e.name = rest.substr(1, n - 1);
    e.attrs = rest.substr(n, (empty ? close - 1 : close) - n);
    if (!empty)
        open_.push_back(e.name);
    pos_ += close + 1;
    e.end = pos_;
    return e;
}

// Remembers how many bindings there were before this element. With 3 in force and 2 declared here,
// the scope stores 3, and pop_scope cuts the list back to that. A scope is pushed even when
// nothing is declared, so that pushes and pops stay paired.
void Scanner::push_scope(const std::vector<RawAttr>& attrs) {
    scopes_.push_back(bindings_.size());
    for (const auto& a : attrs) {
        // A value whose references can't be resolved is bound as written.
        if (a.name == "xmlns")
            bindings_.push_back({"", unescape(a.value).value_or(std::string(a.value))});
        else if (a.name.starts_with("xmlns:"))
            bindings_.push_back({std::string(a.name.substr(6)), unescape(a.value).value_or(std::string(a.value))});
    }
}

void Scanner::pop_scope() {
    if (scopes_.empty())
        return;
    bindings_.resize(scopes_.back());
    scopes_.pop_back();
}

std::optional<std::string> Scanner::resolve(std::string_view name) const {
    auto colon = name.find(':');
    std::string_view prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
    // This prefix is bound by the XML namespace rules themselves, without a declaration.
    if (prefix == "xml")
        return std::string("http://www.w3.org/XML/1998/namespace");
    // Newest first, so an inner declaration hides an outer one for the same prefix. An unprefixed
    // name looks up the default namespace, which in XML applies to elements but not to attributes.
    // An empty value cancels the binding and ends the search with none.
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
        if (it->first == prefix) {
            if (it->second.empty())
                return std::nullopt;
            return it->second;
        }
    return std::nullopt;
}

} // namespace scribola_docx::flat
