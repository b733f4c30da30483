// The model's side of the clipboard: the selection as plain text and HTML,
// and pasting clipboard text and HTML through the engine's paste command,
// keeping the source formatting, merging it into the editor's, or text only.
#include "model_util.hpp"
#include "richtext_model/html.hpp"
#include "richtext_model/mention.hpp"
#include "richtext_model/model.hpp"
#include "richtext_model/plain.hpp"
#include "richtext_model/wordlist.hpp"
#include "scribola_engine/paste.hpp"

namespace richtext_model {

using scribola_doc::Document;
using scribola_doc::Paragraph;

namespace {

// Clipboard HTML as the engine's paste takes it: the copied fragment, with
// mention spans as mention links and Word list paragraphs as lists.
std::string prepared_html(std::string_view html) {
    const auto fragment = scribola_engine::cmd::paste::html_fragment(html);
    return wordlist::rewrite(html::rewrite_mention_spans(fragment));
}

// The writer's outer block, whose style is the source's base font, goes.
std::string unwrapped(std::string h) {
    const auto gt = h.find('>');
    h.erase(0, gt == std::string::npos ? h.size() : gt + 1);
    constexpr std::string_view END = "</div>";
    if (h.size() >= END.size() && std::string_view(h).substr(h.size() - END.size()) == END)
        h.resize(h.size() - END.size());
    return h;
}

// Headings keep their level but not the source's inline style.
std::string without_heading_styles(std::string h) {
    for (char n : {'1', '2', '3'}) {
        const std::string open = std::string("<h") + n + " style=\"";
        for (std::size_t at = h.find(open); at != std::string::npos; at = h.find(open, at)) {
            const auto gt = h.find('>', at);
            if (gt == std::string::npos)
                break;
            h.replace(at, gt - at, std::string("<h") + n);
            at += 3;
        }
    }
    return h;
}

void strip_char_formatting(Paragraph &p) {
    for (auto &run : p.runs) {
        run.props.font.reset();
        run.props.size.reset();
        run.props.color.reset();
        run.props.shading.reset();
        run.props.highlight.reset();
    }
    p.normalize();
    p.touch();
}

} // namespace

std::optional<std::pair<std::string, std::string>> Model::copy() {
    auto &s = made();
    if (s.selection.collapsed())
        return std::nullopt;
    if (!s.run("edit.copy", detail::no_args()))
        return std::nullopt;
    if (!s.clipboard)
        return std::nullopt;
    Document doc = s.document;
    doc.body.clear();
    for (const auto &block : s.clipboard->blocks)
        doc.body.push_back(scribola_doc::BlockRef(block));
    return std::pair{plain::write(doc), html::write(doc, false).html};
}

std::optional<std::pair<std::string, std::string>> Model::cut() {
    auto clip = copy();
    if (!clip)
        return std::nullopt;
    if (!delete_selection().ok())
        return std::nullopt;
    return clip;
}

Status Model::paste(std::optional<std::string_view> text, std::optional<std::string_view> html) {
    jsonkit::Object a;
    if (text)
        a.push("text", jsonkit::Value(*text));
    if (html)
        a.push("html", jsonkit::Value(prepared_html(*html)));
    const std::uint64_t mark = undo_mark();
    if (auto st = exec("edit.paste", jsonkit::Value(std::move(a))); !st.ok())
        return st;
    if (auto converted = mention::convert_links(*this); !converted)
        return core_base::err(CmdError::failed(std::move(converted).error()));
    merge_undo_since(mark);
    return {};
}

Status Model::paste_as(PasteOption option, std::optional<std::string_view> text,
                       std::optional<std::string_view> html) {
    switch (option) {
    case PasteOption::Keep: return paste(text, html);
    case PasteOption::Merge: break;
    default: return text ? paste_text(*text) : Status{};
    }
    if (!html)
        return paste(text, std::nullopt);
    Document doc = html::read(prepared_html(*html));
    for (std::size_t i = 0; i < doc.body.size(); ++i)
        scribola_doc::for_each_para_mut(doc.body[i].make_mut(), strip_char_formatting);
    const std::string merged =
        without_heading_styles(unwrapped(html::write(doc, false).html));
    return paste(text, merged);
}

} // namespace richtext_model
