// Message bodies as HTML the mail window can show: plain text as paragraphs,
// and message HTML cleaned against fixed allow-lists.
#include "core_mail/html.hpp"

#include <gumbo.h>

#include "core_base/text.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace core_mail::html {
namespace {

std::string html_ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view html_trim(std::string_view text) {
    while (!text.empty() && html_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && html_space(text.back())) text.remove_suffix(1);
    return text;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// One word of a text line, already escaped: a web address becomes a link, the
// punctuation that closes a sentence after it left outside.
void append_word(std::string& out, std::string_view word) {
    std::size_t end = word.size();
    while (end > 0 && std::string_view(",.):;").find(word[end - 1]) != std::string_view::npos) --end;
    std::string_view core = word.substr(0, end);
    if (core.starts_with("https://") || core.starts_with("http://")) {
        out += "<a href=\"";
        out += core;
        out += "\">";
        out += core;
        out += "</a>";
        out += word.substr(end);
    } else {
        out += word;
    }
}

void append_line(std::string& out, std::string_view line) {
    std::string escaped(line);
    replace_all(escaped, "&", "&amp;");
    replace_all(escaped, "<", "&lt;");
    replace_all(escaped, ">", "&gt;");
    replace_all(escaped, "\"", "&quot;");
    std::string_view rest = escaped;
    for (bool first = true;; first = false) {
        if (!first) out += ' ';
        std::size_t blank = rest.find(' ');
        append_word(out, rest.substr(0, blank));
        if (blank == std::string_view::npos) break;
        rest.remove_prefix(blank + 1);
    }
}

void append_paragraph(std::string& out, std::string_view piece) {
    out += "<p>";
    for (bool first = true; !piece.empty(); first = false) {
        std::size_t feed = piece.find('\n');
        std::string_view line = piece.substr(0, feed);
        if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (!first) out += "<br>";
        append_line(out, line);
        piece = feed == std::string_view::npos ? std::string_view() : piece.substr(feed + 1);
    }
    out += "</p>";
}

// The allow-lists. Elements not named here are taken out, their content kept.
constexpr std::string_view kElements[] = {
    "a",       "abbr",   "acronym", "area",   "article", "aside",  "b",      "bdi",
    "bdo",     "blockquote", "br",  "caption", "center", "cite",   "code",   "col",
    "colgroup", "data",  "dd",      "del",    "details", "dfn",    "div",    "dl",
    "dt",      "em",     "figcaption", "figure", "footer", "h1",   "h2",     "h3",
    "h4",      "h5",     "h6",      "header", "hgroup",  "hr",     "i",      "img",
    "ins",     "kbd",    "li",      "map",    "mark",    "nav",    "ol",     "p",
    "pre",     "q",      "rp",      "rt",     "rtc",     "ruby",   "s",      "samp",
    "small",   "span",   "strike",  "strong", "sub",     "summary", "sup",   "table",
    "tbody",   "td",     "th",      "thead",  "time",    "tr",     "tt",     "u",
    "ul",      "var",    "wbr"};

constexpr std::array<std::string_view, 4> kEverywhere = {"lang", "title", "style", "align"};

struct ElementAttributes {
    std::string_view element;
    std::array<std::string_view, 7> names;
};

constexpr ElementAttributes kPerElement[] = {
    {"a", {"href", "hreflang"}},
    {"bdo", {"dir"}},
    {"blockquote", {"cite"}},
    {"col", {"align", "char", "charoff", "span"}},
    {"colgroup", {"align", "char", "charoff", "span"}},
    {"del", {"cite", "datetime"}},
    {"ins", {"cite", "datetime"}},
    {"hr", {"align", "size", "width"}},
    {"img", {"align", "alt", "height", "src", "width"}},
    {"ol", {"start"}},
    {"q", {"cite"}},
    {"table", {"align", "char", "charoff", "summary"}},
    {"tbody", {"align", "char", "charoff"}},
    {"thead", {"align", "char", "charoff"}},
    {"tr", {"align", "char", "charoff"}},
    {"td", {"align", "char", "charoff", "colspan", "headers", "rowspan"}},
    {"th", {"align", "char", "charoff", "colspan", "headers", "rowspan", "scope"}},
};

constexpr std::array<std::string_view, 5> kSchemes = {"http", "https", "mailto", "cid", "data"};

constexpr std::array<std::string_view, 6> kVoid = {"area", "br", "col", "hr", "img", "wbr"};

template <std::size_t N>
bool listed(const std::string_view (&list)[N], std::string_view name) {
    return !name.empty() && std::find(std::begin(list), std::end(list), name) != std::end(list);
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
    return !name.empty() && std::find(list.begin(), list.end(), name) != list.end();
}

bool allowed_attribute(std::string_view element, std::string_view attribute) {
    if (listed(kEverywhere, attribute)) return true;
    for (const auto& entry : kPerElement)
        if (entry.element == element) return listed(entry.names, attribute);
    return false;
}

// The scheme of an address as a browser reads it (blanks around it and tabs
// or line breaks inside it ignored), lower case; empty for a relative one.
std::string address_scheme(std::string_view address) {
    std::string squeezed;
    for (char c : address)
        if (c != '\t' && c != '\n' && c != '\r') squeezed += c;
    std::string_view text = squeezed;
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
    std::size_t colon = text.find_first_of(":/?#");
    if (colon == std::string_view::npos || text[colon] != ':' || colon == 0) return {};
    std::string_view scheme = text.substr(0, colon);
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(scheme.front())) return {};
    for (char c : scheme)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
    return html_ascii_lower(scheme);
}

// An address attribute keeps only the allowed schemes; "data:" serves
// pictures alone, so a link never carries a document of its own.
bool allowed_address(std::string_view attribute, std::string_view value) {
    if (attribute != "href" && attribute != "src") return true;
    std::string scheme = address_scheme(value);
    if (scheme.empty()) return true;
    if (scheme == "data") return attribute == "src";
    return listed(kSchemes, scheme);
}

std::string element_name(const GumboElement& element) {
    if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return html_ascii_lower(std::string_view(piece.data, piece.length));
}

void append_text(std::string& out, std::string_view text, bool attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '&') out += "&amp;";
        // Also escaped inside quotes, so that no reader, however it recovers
        // from a broken attribute, finds a tag in a value.
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"' && attribute) out += "&quot;";
        else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
            out += "&nbsp;";
            ++i;
        } else out += c;
    }
}

class Writer {
public:
    Writer(bool allow_remote, std::atomic<bool>& blocked) : filter_{allow_remote, &blocked} {}

    // Walks the tree without recursion, so no nesting depth exhausts the stack.
    void write(const GumboNode* root, std::string& out) {
        struct Step {
            const GumboNode* node;
            std::string close; // the end tag written once the children are done
            std::size_t next = 0;
        };
        std::vector<Step> stack;
        stack.push_back({root, {}});
        while (!stack.empty()) {
            Step& top = stack.back();
            const GumboVector& children = top.node->v.element.children;
            if (top.next == children.length) {
                out += top.close;
                stack.pop_back();
                continue;
            }
            const auto* child = static_cast<const GumboNode*>(children.data[top.next++]);
            switch (child->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_CDATA:
            case GUMBO_NODE_WHITESPACE:
                append_text(out, child->v.text.text, false);
                break;
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                std::string close;
                if (open(*child, out, close)) stack.push_back({child, std::move(close)});
                break;
            }
            default: // comments and documents
                break;
            }
        }
    }

private:
    // Writes the start tag of a kept element; false when the element goes
    // with its content (or has none to write).
    bool open(const GumboNode& node, std::string& out, std::string& close) {
        const GumboElement& element = node.v.element;
        std::string name = element_name(element);
        if (name == "script" || name == "style") return false;
        if (element.tag_namespace != GUMBO_NAMESPACE_HTML || !listed(kElements, name)) return true;
        out += '<';
        out += name;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            if (attribute->attr_namespace != GUMBO_ATTR_NAMESPACE_NONE) continue;
            std::string_view key = attribute->name, value = attribute->value;
            if (!allowed_attribute(name, key) || !allowed_address(key, value)) continue;
            Verdict verdict = filter_(name, key, value);
            if (verdict.kind == Verdict::Remove) continue;
            out += ' ';
            out += key;
            out += "=\"";
            append_text(out, verdict.kind == Verdict::Use ? std::string_view(verdict.value) : value, true);
            out += '"';
        }
        if (name == "a") out += " rel=\"noopener noreferrer\"";
        out += '>';
        if (listed(kVoid, name)) return false;
        // A parser drops a line feed that opens a "pre"; keep the one the text has.
        if (name == "pre" && element.children.length > 0) {
            const auto* first = static_cast<const GumboNode*>(element.children.data[0]);
            if ((first->type == GUMBO_NODE_TEXT || first->type == GUMBO_NODE_WHITESPACE) &&
                first->v.text.text[0] == '\n')
                out += '\n';
        }
        close = "</" + name + ">";
        return true;
    }

    AttributeFilter filter_;
};

} // namespace

bool safe_declaration(std::string_view declaration) {
    std::string seen = html_ascii_lower(html_trim(declaration));
    return seen.find("url(") == std::string::npos && seen.find("expression") == std::string::npos &&
           !seen.starts_with("position");
}

Verdict AttributeFilter::operator()(std::string_view element, std::string_view attribute,
                                    std::string_view value) const {
    if (attribute == "style") {
        std::string kept;
        bool first = true;
        for (std::string_view rest = value;;) {
            std::size_t semicolon = rest.find(';');
            std::string_view piece = rest.substr(0, semicolon);
            if (safe_declaration(piece)) {
                if (!first) kept += ';';
                kept += piece;
                first = false;
            }
            if (semicolon == std::string_view::npos) break;
            rest.remove_prefix(semicolon + 1);
        }
        return {Verdict::Use, std::move(kept)};
    }
    if (element == "img" && attribute == "src") {
        std::string_view start = value;
        while (!start.empty() && html_space(start.front())) start.remove_prefix(1);
        std::string seen = html_ascii_lower(start);
        if (seen.size() <= 1) return {};
        if (seen.starts_with("data:")) return seen.starts_with("data:image/") ? Verdict{} : Verdict{Verdict::Remove, {}};
        if (seen.starts_with("http:") || seen.starts_with("https:") || seen.starts_with("//")) {
            if (allow_remote) return {};
            if (blocked) blocked->store(true);
            return {Verdict::Remove, {}};
        }
    }
    return {};
}

std::string text_to_html(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 64);
    for (;;) {
        std::size_t gap = text.find("\n\n");
        append_paragraph(out, text.substr(0, gap));
        if (gap == std::string_view::npos) break;
        text.remove_prefix(gap + 2);
    }
    return out;
}

Cleaned clean(std::string_view html, bool allow_remote) {
    std::atomic<bool> blocked{false};
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_BODY;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    options.max_errors = 0; // the parse errors are not wanted, only the repaired tree
    std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> tree(
        gumbo_parse_with_options(&options, html.data(), html.size()),
        [](GumboOutput* output) { gumbo_destroy_output(&kGumboDefaultOptions, output); });
    Cleaned result;
    result.html.reserve(html.size());
    Writer(allow_remote, blocked).write(tree->root, result.html);
    result.blocked = blocked.load();
    return result;
}

namespace {

// The most of a body the reading pane lays out. Its text is laid out as
// one paragraph per blank line, and a paragraph's layout costs over a
// hundred bytes a character: a body of one long line (megabytes without a
// line break) would cost gigabytes and seconds at every frame, to show a
// screenful. Its start is shown, a few times its length in memory.
constexpr std::size_t kShownText = 64u << 10;
// HTML is laid out by its blocks as far as it is read, so only a document
// far longer than any newsletter is cut.
constexpr std::size_t kShownHtml = 1u << 20;

// The start of a body of at most `most` bytes: cut after the last white
// space (for text) or before the last tag (for HTML) in its last kilobyte,
// else after its last whole character.
std::string_view start_of(std::string_view body, std::size_t most, bool html) {
    if (body.size() <= most)
        return body;
    std::string_view start = body.substr(0, core_base::text::utf8_back(body, most + 1));
    const std::size_t at = html ? start.rfind('<') : start.find_last_of(" \t\n");
    if (at != std::string_view::npos && start.size() - at <= 1024)
        start = start.substr(0, html ? at : at + 1);
    return start;
}

} // namespace

Cleaned shown(const mail::Message& message, bool allow_remote,
              const std::map<std::string, std::string>& inline_pictures) {
    const bool html = message.html.has_value();
    const std::string_view body = html ? std::string_view(*message.html)
                                       : message.text ? std::string_view(*message.text) : std::string_view();
    const std::string_view start = start_of(body, html ? kShownHtml : kShownText, html);
    std::string source;
    if (start.size() < body.size())
        source = "<p>" + std::string(kStartOnly) + "</p>";
    if (html)
        source += start;
    else if (message.text)
        source += text_to_html(start);
    Cleaned result = clean(source, allow_remote);
    // The references are matched as the writer put them, escaped inside quotes.
    for (const auto& [content_id, address] : inline_pictures) {
        std::string from = "src=\"cid:", to = "src=\"";
        append_text(from, content_id, true);
        append_text(to, address, true);
        from += '"';
        to += '"';
        replace_all(result.html, from, to);
    }
    return result;
}

} // namespace core_mail::html
