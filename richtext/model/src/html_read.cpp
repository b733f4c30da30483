/*
 * Reads HTML into a document after two rewrites on the text itself. Mention spans first become
 * ordinary links carrying the mention's id, then Word's list paragraphs become lists, and the
 * result goes to the general HTML import. The span rewrite can also be used alone.
 */
#include "richtext_model/html.hpp"
#include "richtext_model/mention.hpp"
#include "richtext_model/wordlist.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_formats/html.hpp"

namespace richtext_model::html {

// Copies the input through and replaces only spans that carry a quoted id and have a closing tag.
// Input without the attribute is returned at once.
std::string rewrite_mention_spans(std::string_view html) {
    constexpr std::string_view ATTR = "data-mention-id=";
    constexpr std::string_view CLOSE = "</span>";
    if (html.find(ATTR) == std::string_view::npos)
        return std::string(html);
    std::string out;
    out.reserve(html.size());
    std::size_t pos = 0;
    while (true) {
        auto open = html.find("<span", pos);
        if (open == std::string_view::npos)
            break;
        auto tag_end = html.find('>', open);
        if (tag_end == std::string_view::npos)
            break;
        out += html.substr(pos, open - pos);
        std::string_view tag = html.substr(open, tag_end + 1 - open);
        std::optional<std::string> id;
        if (auto at = tag.find(ATTR); at != std::string_view::npos) {
            std::size_t q = at + ATTR.size();
            // The value ends at the same kind of quote that opened it. An unquoted or unterminated
            // value gives no id, and the span is then copied unchanged.
            if (q < tag.size() && (tag[q] == '"' || tag[q] == '\'')) {
                auto end = tag.find(tag[q], q + 1);
                if (end != std::string_view::npos)
                    id = scribola_formats::html::unescape(tag.substr(q + 1, end - q - 1));
            }
        }
        auto close = html.find(CLOSE, tag_end + 1);
        if (id && close != std::string_view::npos) {
            out += "<a href=\"";
            out += mention::link_for(*id);
            out += "\">";
            out += html.substr(tag_end + 1, close - tag_end - 1);
            out += "</a>";
            pos = close + CLOSE.size();
        } else {
            // Only the opening tag is copied, so the search goes on inside this span and still
            // finds a mention nested in it.
            out += tag;
            pos = tag_end + 1;
        }
    }
    // Copies what follows the last handled tag, including a "<span" whose tag never ends.
    out += html.substr(pos);
    return out;
}

scribola_doc::Document read(std::string_view html) {
    std::string text = wordlist::rewrite(rewrite_mention_spans(html));
    // Pictures come only from data: URIs: the import fetches nothing.
    return scribola_formats::html::import(text);
}

} // namespace richtext_model::html
