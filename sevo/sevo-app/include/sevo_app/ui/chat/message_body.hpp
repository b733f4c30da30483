#pragma once
// The body of a chat message drawn from its markup: one element per block
// (paragraph, quote, list item, gap, fenced code), each paragraph-like block
// as selectable text with styles, mentions, links and custom emoji. Built
// afresh on every render; nothing is kept between frames.
#include "sevo_app/select/selectable.hpp"

#include <sevo_core/markup.hpp>
#include <gui/app.hpp>
#include <gui/div.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gui {
struct ImageData;
}

namespace sevo_app::ui {

class Sevo;

// What the body asks of its caller (the main UI entity).
struct BodyHooks {
    // A link click with the link's address and text. Without one, the link
    // goes to `main` (its own server's call links open the pre-join screen),
    // or, with no main entity, is followed as `select::follow_link` does.
    select::LinkHandler on_link;
    // The picture of a custom emoji's address when it is at hand, else
    // nothing (the emoji's place stays empty until it is).
    std::function<std::shared_ptr<const gui::ImageData>(const std::string& address)> picture;
    // The main UI entity, which code blocks re-render when they fold or
    // unfold.
    gui::WeakEntity<Sevo> main;
};

// Custom emoji: name (without colons) to picture address.
using EmojiMap = std::map<std::string, std::string, std::less<>>;

// The blocks of the markup without empty code blocks, and without gaps at
// either end or two gaps in a row.
std::vector<sevo_core::markup::Block> body_blocks(std::string_view markup);

// The whole body: a column, one child per block, with the ids "<prefix>-<n>".
// `muted` draws plain text in the secondary colour (a deleted message); `me`
// is the name whose mentions stand out (empty: none do).
gui::Div message_body(std::string_view markup, std::string_view prefix, bool muted,
                       std::string_view me, const EmojiMap& emoji, const BodyHooks& hooks);

// One paragraph-like block: a wrapping row of text pieces ("<block id>-<n>")
// and emoji pictures.
gui::Div render_spans(const std::vector<sevo_core::markup::Span>& spans, bool muted,
                       std::string_view me, const EmojiMap& emoji, const std::string& block_id,
                       const BodyHooks& hooks);

// The text a link shows for `text`: the whole of it up to 58 characters,
// else the part before the first "#" or "?" and "…", at most 57 characters
// of it.
std::string link_label(std::string_view text);

} // namespace sevo_app::ui
