/*
 * Turns a message's markup text into elements. message_body walks the blocks that body_blocks
 * keeps and stacks them in a column: paragraphs, quotes and list items go through render_spans,
 * code through code_block, and an empty line becomes a gap. render_spans gathers text, runs and
 * links in a Pieces, which is closed into one selectable text at every known emoji, because a
 * picture is an element of its own. Ids grow along the same path, from the message's prefix over
 * the block's number to the piece's. No state is kept between calls; pictures and link handling
 * come in through the hooks.
 */
#include "sevo_app/ui/chat/message_body.hpp"

#include "sevo_app/ui/chat/card_nodes.hpp"
#include "sevo_app/ui/chat/code_block.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include "core_kit/face.hpp"
#include "core_kit/kit_theme.hpp"
#include "core_kit/theme.hpp"

#include <core_base/text.hpp>
#include <gui/img.hpp>

#include <variant>

namespace sevo_app::ui {

namespace {

namespace markup = sevo_core::markup;
using markup::Look;

bool is_blank(const markup::Block& b) {
    return std::holds_alternative<markup::Block::Blank>(b.kind);
}

// Empty text counts as white space. Bytes that are not valid UTF-8 do not, so a code block holding
// such bytes is kept by body_blocks.
bool only_white_space(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        auto d = core_base::text::utf8_decode(s, i);
        if (!d.valid || !core_base::text::is_white_space(d.c))
            return false;
        i += d.length;
    }
    return true;
}

// A paragraph's pieces as they are gathered: text with its runs and links.
struct Pieces {
    std::string text;
    std::vector<select::Span> runs;
    std::vector<select::Link> links;
    std::vector<gui::AnyElement> children;

    // Runs are byte ranges into text, which is why the size is read both before and after the
    // append: after "ab ", a "č" of two bytes gets the run 3 to 5. Empty pieces are dropped, so no
    // run has zero length.
    void add(std::string_view piece, select::Span look) {
        if (piece.empty())
            return;
        look.start = text.size();
        text += piece;
        look.end = text.size();
        runs.push_back(look);
    }
    // Closes the gathered text into one element. The number in its id is its place among all
    // children, emoji included, so text, emoji, text gives "-0" and "-2". With nothing gathered it
    // adds nothing, so two emoji in a row have no empty text between them.
    void flush(const std::string& block_id, const select::LinkHandler& on_link) {
        if (text.empty())
            return;
        children.push_back(gui::AnyElement(
            select::Selectable(block_id + "-" + std::to_string(children.size()), std::move(text),
                               std::move(runs), std::move(links), on_link)));
        // A moved-from string or vector may hold anything, so all three are cleared before the
        // next piece counts its offsets from 0.
        text.clear();
        runs.clear();
        links.clear();
    }
};

} // namespace

// Up to 58 characters are shown as they are. A longer text loses everything from its first '#' or
// '?', whichever comes sooner; when neither occurs, both finds give npos and the whole text stays
// as head. So 30 characters followed by '?' and 40 more become those 30 and "…".
std::string link_label(std::string_view text) {
    constexpr std::size_t kLongest = 58;
    if (core_base::text::utf8_count(text) <= kLongest)
        return std::string(text);
    std::string_view head = text.substr(0, std::min(text.find('#'), text.find('?')));
    // A head that is still too long is cut to 57 characters, so that with the "…" it comes to 58.
    // The count is in characters, not bytes, so no letter is split.
    if (core_base::text::utf8_count(head) > kLongest)
        head = core_base::text::utf8_first(head, kLongest - 1);
    return std::string(head) + "…";
}

// Drops code blocks without visible text, and blanks at the start, at the end and after another
// blank. The code test comes first, so the blanks on both sides of a dropped block merge: blank,
// paragraph, blank, empty code, blank, paragraph, blank becomes paragraph, blank, paragraph.
std::vector<markup::Block> body_blocks(std::string_view text) {
    std::vector<markup::Block> kept;
    for (markup::Block& b : markup::blocks(text)) {
        if (auto* code = std::get_if<markup::Block::Code>(&b.kind);
            code && only_white_space(code->text))
            continue;
        if (is_blank(b) && (kept.empty() || is_blank(kept.back())))
            continue;
        kept.push_back(std::move(b));
    }
    while (!kept.empty() && is_blank(kept.back()))
        kept.pop_back();
    return kept;
}

// A paragraph's spans are drawn here, each with its own look: italic and
// struck-through text read apart from plain text in a message, so no list of
// runs that folds them into plain stands between the markup and the body.
gui::Div render_spans(const std::vector<markup::Span>& spans, bool muted, std::string_view me,
                       const EmojiMap& emoji, const std::string& block_id, const BodyHooks& hooks) {
    using style::s;
    // Without a handler of its own, a link goes to the main entity, which
    // opens its own server's call links in the app; with no main entity at
    // all, to the checked opener.
    select::LinkHandler on_link = hooks.on_link;
    if (!on_link && hooks.main.upgrade())
        on_link = [main = hooks.main](const std::string& target, const std::string& text, gui::Window& w,
                                      gui::App& a) { incall::follow_call_link(main, target, text, w, a); };
    if (!on_link)
        on_link = &select::follow_link;
    const std::uint32_t plain = muted ? 0x616061 : 0x1D1C1D;
    // Both sides are compared in lower case with the "@" in front: a user "Ab" gives "@ab", which
    // the mention "@AB" matches. An empty name leaves this empty, and the mention case below then
    // matches nobody.
    const std::string mine = me.empty() ? std::string() : "@" + core_kit::lower_case(me);
    Pieces p;
    for (const markup::Span& span : spans) {
        switch (span.look) {
        case Look::Plain:
            p.add(span.text, {.colour = plain});
            break;
        case Look::Bold:
            p.add(span.text, {.weight = 600.f});
            break;
        case Look::Italic:
            p.add(span.text, {.colour = 0x616061u, .weight = 300.f});
            break;
        case Look::BoldItalic:
            p.add(span.text, {.colour = 0x616061u, .weight = 600.f});
            break;
        case Look::Strike:
            p.add(span.text, {.colour = 0x616061u, .strikethrough = true});
            break;
        case Look::Code:
            p.add(span.text, {.background = 0xF4F4F3u, .code = true});
            break;
        case Look::Mention: {
            bool me_too = !mine.empty() && core_kit::lower_case(span.text) == mine;
            p.add(span.text, {.colour = me_too ? 0xA44B35u : 0x5F7434u, .weight = 500.f});
            break;
        }
        case Look::Link: {
            std::string address = span.link.value_or("");
            std::string shown = link_label(span.text);
            if (shown.empty())
                break; // a link with no text shows nothing to click
            std::string description = views::link_copy_text(span.text, address);
            // The link's range is taken around the add, so it covers exactly the shown label:
            // after 4 bytes of text, a label of 10 bytes gives 4 to 14. The description is made
            // from the full text, not from the shortened label.
            std::uint64_t start = p.text.size();
            p.add(shown, {.colour = 0x5F7434u});
            p.links.push_back({address, description, start, p.text.size()});
            break;
        }
        case Look::Emoji: {
            auto it = emoji.find(span.text);
            // A name without a picture in the map stays in the running text as it was typed,
            // colons included, and does not split the piece.
            if (it == emoji.end()) {
                p.add(":" + span.text + ":", {});
                break;
            }
            // The text so far has to become a child before the picture does, or the picture would
            // stand in front of the words it follows.
            p.flush(block_id, on_link);
            // While the picture is not at hand, an empty box of the same size takes its place, so
            // the line does not shift when it arrives.
            auto data = hooks.picture ? hooks.picture(it->second) : nullptr;
            if (data)
                p.children.push_back(gui::AnyElement(gui::img(data).w(s(19)).h(s(19))));
            else
                p.children.push_back(gui::AnyElement(gui::div().flex_none().w(s(19)).h(s(19))));
            break;
        }
        }
    }
    // Without this last flush, everything after the last emoji, or a paragraph with no emoji at
    // all, would be lost.
    p.flush(block_id, on_link);
    // The pieces stand on their text's baseline, an emoji picture with its bottom on it.
    return gui::div()
        .flex_row()
        .flex_wrap()
        .items_baseline()
        .max_w(gui::relative(1))
        .text_size(s(14))
        .children(std::move(p.children));
}

gui::Div message_body(std::string_view text, std::string_view prefix, bool muted,
                       std::string_view me, const EmojiMap& emoji, const BodyHooks& hooks) {
    using style::s;
    const bool contrast = core_kit::RAIL[3] != 0;
    const gui::Hsla secondary = contrast ? gui::rgb(0xD8D8D8) : style::c(0x616061);
    gui::Div column = gui::div().flex_col().gap(s(1)).w_full();
    std::size_t i = 0;
    for (const markup::Block& b : body_blocks(text)) {
        // Numbers count the kept blocks only: the third one under the prefix "m42" is "m42-2",
        // whatever body_blocks dropped before it.
        const std::string id = std::string(prefix) + "-" + std::to_string(i++);
        if (auto* para = std::get_if<markup::Block::Paragraph>(&b.kind)) {
            column =
                std::move(column).child(render_spans(para->spans, muted, me, emoji, id, hooks));
        } else if (auto* quote = std::get_if<markup::Block::Quote>(&b.kind)) {
            column = std::move(column).child(
                gui::div()
                    .flex_row()
                    .items_stretch()
                    .gap(s(8))
                    .my(s(2))
                    .child(gui::div().w(s(2)).flex_none().rounded(s(999)).bg(
                        contrast ? gui::rgb(0xB4B4B4) : style::c(0xE6E6E4)))
                    .child(gui::div().flex_1().text_color(secondary).child(
                        render_spans(quote->spans, muted, me, emoji, id, hooks))));
        } else if (auto* item = std::get_if<markup::Block::Item>(&b.kind)) {
            // The marker has a fixed width, wider for ordered items, so the texts of neighbouring
            // items of one kind start at the same place whatever their markers' length.
            column = std::move(column).child(gui::div()
                                                 .flex_row()
                                                 .gap(s(8))
                                                 .child(gui::div()
                                                            .flex_none()
                                                            .w(s(item->ordered ? 22 : 10))
                                                            .text_size(s(14))
                                                            .text_color(secondary)
                                                            .child(gui::AnyElement(item->marker)))
                                                 .child(gui::div().flex_1().child(render_spans(
                                                     item->spans, muted, me, emoji, id, hooks))));
        } else if (auto* code = std::get_if<markup::Block::Code>(&b.kind)) {
            column = std::move(column).child(code_block(code->lang, code->text, id, hooks.main));
        } else {
            // Reached by every kind not tested above, the blank block among them. body_blocks lets
            // no two blanks follow each other, so several empty lines in a message still make one
            // gap.
            column = std::move(column).child(gui::div().h(s(7)));
        }
    }
    return column;
}

} // namespace sevo_app::ui
