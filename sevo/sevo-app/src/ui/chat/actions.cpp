// The actions bar of a message, its reaction chips and the reply quote.
#include "sevo_app/ui/chat/actions.hpp"

#include "core_base/text.hpp"
#include "core_clients/utf8.hpp"
#include "sevo_app/ui/chat/menu.hpp"
#include "sevo_app/ui/shared/closures.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/team/helpers.hpp"

#include <kit/menu.hpp>
#include <gui/anchored.hpp>
#include <gui/deferred.hpp>
#include <gui/img.hpp>
#include <gui/text_element.hpp>

#include <algorithm>
#include <string_view>

namespace sevo_app::ui::chat {

using style::c;
using style::s;
using views::Icon;

// ---- texts ----

namespace {

// Drops a single trailing '\r', so a body with CRLF line ends, split at '\n', shows no stray
// carriage return: "ahoj\r" gives "ahoj". The result is a view into the caller's text and owns
// nothing.
std::string_view without_cr(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

// Walks the body line by line. Without skip_blank the first pass returns, even with an empty line;
// with it, lines that trim to nothing are passed over. For "\n  a\r\nb" the result is "" without
// skip_blank and "  a" with it.
std::string first_line(std::string_view body, std::size_t chars, bool skip_blank) {
    std::size_t start = 0;
    // The test is <= so that an empty body, or the empty piece after a final '\n', still counts as
    // a line; substr at exactly size() is valid. After the last line end equals size(), so start
    // becomes size() + 1 and the loop ends.
    while (start <= body.size()) {
        // find gives npos when no '\n' is left, and as the largest size_t it loses to body.size(),
        // so the last line runs to the end of the body.
        const std::size_t end = std::min(body.find('\n', start), body.size());
        std::string_view line = without_cr(body.substr(start, end - start));
        if (!skip_blank)
            return std::string(core_base::text::utf8_first(line, chars));
        // Blank lines are passed over; the line shown keeps its own spaces.
        if (!core_clients::trim_space(line).empty())
            return std::string(core_base::text::utf8_first(line, chars));
        start = end + 1;
    }
    // Reached only with skip_blank, when every line of the body is blank.
    return {};
}

// Looks up a reaction of the form ":name:" in the map by its bare name. No result means the caller
// should draw the reaction as text, which also covers a ":name:" the map doesn't know.
std::optional<std::string> custom_picture(std::string_view emoji, const EmojiMap& map) {
    // The size test has to come before front() and back(), which need a non-empty view. It also
    // turns away a lone ":", which would pass as both opening and closing colon and make size() -
    // 2 wrap round.
    if (map.empty() || emoji.size() < 2 || emoji.front() != ':' || emoji.back() != ':')
        return std::nullopt;
    const std::string_view name = emoji.substr(1, emoji.size() - 2);
    if (auto it = map.find(name); it != map.end())
        return it->second;
    return std::nullopt;
}

// ---- operations ----

void react(Sevo& sv, std::int64_t message, std::string emoji) {
    // Only queues the request: unlike toggle_saved, it changes no held message.
    sv.queue(net::Request::React{message, std::move(emoji)});
}

// Turns the mark over in the lists held here before queuing the request, so the redraw after the
// click already shows the new state. The same message can sit in several of these lists, and a
// list left out would go on showing the old mark.
void toggle_saved(Sevo& sv, std::int64_t message) {
    auto flip = [&](std::vector<net::Msg>& list) {
        for (auto& m : list) {
            if (m.id == message)
                m.saved = !m.saved;
            // A message may also be held as an entry in another message's tail, so both levels are
            // searched. The loop doesn't stop at the first match.
            for (auto& r : m.tail)
                if (r.id == message)
                    r.saved = !r.saved;
        }
    };
    if (sv.nav.thread)
        flip(sv.nav.thread->messages);
    if (sv.nav.space_conversation && sv.nav.space_conversation->chat)
        flip(sv.nav.space_conversation->chat->messages);
    for (auto& [thread, list] : sv.loaded.thread_cache)
        flip(list);
    for (auto& [space, chat] : sv.loaded.chats) // the chats of pop-out windows
        flip(chat.messages);
    // The request carries just the id, not the state wanted, and is queued once however many
    // copies were flipped.
    sv.queue(net::Request::SaveMessage{message});
}

// Makes the message the quote of the conversation's composer and puts the keyboard there. An edit
// under way in that composer is left first; one in the thread's composer is not touched.
void quote_message(Sevo& sv, std::int64_t message, const std::string& body, gui::Window& w) {
    if (sv.nav.editing_slot == ComposerSlot::Conversation)
        sv.leave_editing(sv.app());
    // The cut is taken from the whole body, line breaks included, not from its first line as in
    // reply_to_message. The string is a copy, so the quote doesn't depend on the message staying
    // loaded.
    sv.composing.quote = std::make_pair(message, std::string(core_base::text::utf8_first(body, 80)));
    w.focus(sv.composer_focus(ComposerSlot::Conversation, sv.app()));
}

// The thread's counterpart of quote_message: it sets a reply target with author, id and a preview,
// and leaves only an edit in the thread's composer. The preview skips blank lines, so a body that
// opens with empty lines still shows some text.
void reply_to_message(Sevo& sv, std::int64_t message, gui::Window& w) {
    if (const net::Msg* m = sv.find_message(message))
        sv.conversation_view.reply_target =
            Sevo::ReplyTarget{m->author.name, message, first_line(m->body, 120, true)};
    if (sv.nav.editing_slot == ComposerSlot::Thread)
        sv.leave_editing(sv.app());
    w.focus(sv.composer_focus(ComposerSlot::Thread, sv.app()));
}

void forward_message(Sevo& sv, std::int64_t message) {
    const net::Msg* m = sv.find_message(message);
    // The preview is always present, though it may be empty: it is "" when the message isn't
    // found, and also when its first line is blank, since blank lines aren't skipped here.
    sv.view_state.forward_pending = std::make_pair(
        message, std::optional<std::string>(m ? first_line(m->body, 70, false) : ""));
    // There is one overlay slot, so opening the palette replaces a reaction picker or message menu
    // that was open.
    sv.nav.overlay = Overlay{OverlayKind::Palette};
    sv.view_state.palette_list = false;
}

// ---- the bar ----

namespace {

using Weak = gui::WeakEntity<Sevo>;

// A click that updates the main entity and redraws.
template <class F> kit::Handler on_main(const Weak& weak, F f) {
    // The handler outlives the render that made it, so it holds a weak handle and its own copy of
    // f, never a reference to the entity. The result of update is dropped on purpose: a click that
    // can't reach the entity is ignored. f is const inside this lambda, so it must be callable as
    // const.
    return [weak, f](gui::Window& w, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            f(sv, w);
            cx.notify();
        });
    };
}

kit::Button icon_button(std::string id, Icon icon, std::string tooltip, std::uint32_t colour) {
    return action_pill(gui::ElementId(std::move(id)), std::move(tooltip))
        .child(views::icon(icon, colour, 15));
}

// Both the kind and the message must match. With the picker open on message 5, the test is false
// for message 9 and for the menu of message 5.
bool overlay_is(const Sevo& sv, OverlayKind kind, std::int64_t id) {
    return sv.nav.overlay && sv.nav.overlay->kind == kind && sv.nav.overlay->message_bar() == id;
}

// Closes the message's overlay unless another has taken its place.
void close_overlay(Sevo& sv, OverlayKind kind, std::int64_t id) {
    // A close notice can arrive after another overlay has been opened. If message 9 now holds the
    // slot, a late close from message 5 must not clear it.
    if (overlay_is(sv, kind, id))
        sv.nav.overlay.reset();
}

// The domain whose custom emoji the picker offers: on a space page the
// domain of the space open there (its chat or posts loaded or not), else the
// open conversation's.
std::optional<std::int64_t> domain_in_view(const Sevo& sv) {
    // If the open space isn't listed in any of the user's domains, or the user isn't loaded yet,
    // this falls through to the open thread.
    if (sv.nav.pane.kind == PaneKind::Space && sv.loaded.me)
        for (const auto& d : sv.loaded.me->domains)
            for (const auto& sp : d.spaces)
                if (sp.id == sv.nav.pane.id)
                    return d.id;
    if (sv.nav.thread)
        return sv.nav.thread->domain;
    // Without a domain the picker offers only the fixed emoji.
    return std::nullopt;
}

// One button of the picker: `reaction` sent on message `message`, the
// picker closed first.
gui::AnyElement reaction_button(gui::ElementId id, std::string reaction, gui::Div face,
                                std::int64_t message, const Weak& weak) {
    // The caller supplies the face with its size and contents; this adds the id, centring and
    // click. The captured reaction is const in the handler, so react gets a copy and the button
    // keeps its own for another click.
    return std::move(face)
        .id(std::move(id))
        .flex()
        .items_center()
        .justify_center()
        .cursor_pointer()
        .on_click([weak, message, reaction = std::move(reaction)](const gui::ClickEvent&,
                                                                  gui::Window&, gui::App& app) {
            (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                close_overlay(s2, OverlayKind::Reactions, message);
                react(s2, message, reaction);
                cx.notify();
            });
        });
}

// The popover's grid: the team's own emoji, then the fixed forty.
gui::AnyElement reaction_picker(std::int64_t id, const Sevo& sv, const Weak& weak) {
    // All sizes go through the same scaling, so the wrap can be worked out unscaled: nine fixed
    // emoji of 28 with gaps of 2 take 268, and a tenth would need 298, more than 292.
    auto grid = gui::div()
                    .id(gui::ElementId("react-" + std::to_string(id)))
                    .flex_row()
                    .flex_wrap()
                    .w(s(292))
                    .gap(s(2));
    std::int64_t n = 0;
    if (auto domain = domain_in_view(sv))
        for (const auto& [name, url] : custom_emoji(sv, *domain)) {
            auto face = gui::div().size(s(22)).tooltip(":" + name + ":");
            // A picture that is missing or null in the cache leaves an empty square of the same
            // size, with tooltip and click intact, so the grid doesn't shift when the picture
            // arrives.
            auto it = sv.pictures.image_cache.find(url);
            if (it != sv.pictures.image_cache.end() && it->second)
                face.add_child(gui::img(it->second).size(s(18)));
            grid.add_child(reaction_button(gui::ElementId("ours", id * 100 + n++),
                                           ":" + name + ":", std::move(face), id, weak));
        }
    // The count can start again because the two groups use different id names: message 7 has
    // "ours" 700, 701 and so on beside "emoji" 700, 701.
    n = 0;
    for (auto emoji : REACTION_EMOJI)
        grid.add_child(reaction_button(
            gui::ElementId("emoji", id * 100 + n++), std::string(emoji),
            gui::div().size(s(28)).text_size(s(16)).child(gui::AnyElement(std::string(emoji))), id,
            weak));
    return grid;
}

} // namespace

// Builds the bar of one message from read-only state. sv and m are good only during this call, so
// the handlers capture the weak handle and copies of what they need. The place decides what the
// reply button does, and post_thread matters only for Posts.
gui::AnyElement render_message_actions(const Sevo& sv, std::int64_t id, const net::Msg& m,
                                        MessagePlace place, std::optional<std::int64_t> post_thread,
                                        gui::Context<Sevo>& cx) {
    const Weak weak = cx.weak_entity();
    const std::string n = std::to_string(id);
    // True while this message's picker or menu is open. The bar then stays visible without hover;
    // otherwise it would vanish as soon as the pointer left the row for the popover.
    const bool held = overlay_is(sv, OverlayKind::Reactions, id) ||
                      overlay_is(sv, OverlayKind::MoreOfMessage, id);
    const gui::Hsla shade{0, 0, 0, 0.1f};

    auto bar = gui::div()
                   .flex_row()
                   .gap(1)
                   .p(s(2))
                   .rounded(s(8))
                   .items_center()
                   .bg(c(0xFDFDFC))
                   .border(1)
                   .border_color(c(0xE6E6E4))
                   .occlude();
    if (held)
        bar.shadow({shade, {0, 4}, 6, -1}).shadow({shade, {0, 2}, 4, -2});
    else
        bar.shadow({shade, {0, 1}, 3, 0})
            .shadow({shade, {0, 1}, 2, -1})
            .visible_on_group_hover("msg");

    for (auto emoji : QUICK_REACTIONS) {
        const std::string e(emoji);
        bar.add_child(
            action_pill(gui::ElementId("q-" + n + "-" + e), "")
                .child(gui::div().text_size(s(14)).mt(-1).child(gui::AnyElement(e)))
                .on_click(on_main(weak, [id, e](Sevo& s2, gui::Window&) { react(s2, id, e); })));
    }
    bar.add_child(gui::div().w(1).h(s(14)).flex_none().mx(s(4)).bg(c(0xE6E6E4)));

    // The reaction picker, a popover of the kit open while the main
    // entity's overlay says so: Escape or a press beside it closes it, and
    // the keyboard goes back where the user was typing.
    bar.add_child(gui::AnyElement(
        kit::Popover(gui::ElementId("react-pop", id))
            .trigger(gui::AnyElement(icon_button("more-" + n, Icon::Smile, "Reakce", 0x616061)))
            .open(overlay_is(sv, OverlayKind::Reactions, id))
            .padding(8)
            .on_open_change([weak, id](bool open, gui::Window&, gui::App& app) {
                (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                    // The popover's state is kept in nav.overlay: this callback changes it, notify
                    // causes a redraw, and the redraw passes it back through open(). Changing one
                    // side without the other would leave the popover out of step with the held
                    // bar.
                    if (!open) {
                        close_overlay(s2, OverlayKind::Reactions, id);
                    } else {
                        s2.nav.overlay = Overlay{OverlayKind::Reactions, MessageSubject{id}};
                        // The team's pictures for the picker, each asked for once.
                        if (auto domain = domain_in_view(s2))
                            for (const auto& [name, url] : custom_emoji(s2, *domain))
                                if (!s2.pictures.image_cache.contains(url))
                                    s2.request_picture(url);
                    }
                    cx.notify();
                });
            })
            .content([weak, id](gui::Window&, gui::App& app) {
                // The content is built later than this render, so it reads the entity afresh
                // through the weak handle instead of using sv. If the entity is gone, an empty
                // element stands in.
                auto held = weak.upgrade();
                if (!held)
                    return gui::AnyElement(gui::div());
                return reaction_picker(id, held->read(app), weak);
            })));

    bar.add_child(
        icon_button("sv-" + n, Icon::Bookmark, "Uložit k sobě", m.saved ? 0x5F7434 : 0x616061)
            .on_click(on_main(weak, [id](Sevo& s2, gui::Window&) { toggle_saved(s2, id); })));

    const std::string rp = "rp-" + n;
    switch (place) {
    case MessagePlace::Pane:
        // The body is copied into the handler because m may no longer exist at the click. The Log
        // button carries only the id and looks the message up when pressed.
        bar.add_child(icon_button(rp, Icon::Reply, "Odpovědět s citací", 0x616061)
                          .on_click(on_main(weak, [id, body = m.body](Sevo& s2, gui::Window& w) {
                              quote_message(s2, id, body, w);
                          })));
        break;
    case MessagePlace::Posts: {
        const net::Space* space =
            sv.nav.pane.kind == PaneKind::Space ? sv.find_space(sv.nav.pane.id) : nullptr;
        // The button is left out only when the space is known and forbids replies. Outside a space
        // pane, or with the space not found, space is null and the button stays.
        if (!space || space->may_reply)
            bar.add_child(icon_button(rp, Icon::Reply, "Odpovědět", 0x616061)
                              .on_click(on_main(weak, [post_thread](Sevo& s2, gui::Window& w) {
                                  if (post_thread)
                                      s2.open_space(*post_thread, &w);
                              })));
        break;
    }
    case MessagePlace::Log:
        bar.add_child(icon_button(rp, Icon::Reply, "Odpovědět", 0x616061)
                          .on_click(on_main(weak, [id](Sevo& s2, gui::Window& w) {
                              reply_to_message(s2, id, w);
                          })));
        break;
    }

    bar.add_child(
        icon_button("fw-" + n, Icon::Forward, "Přeposlat jinam", 0x616061)
            .on_click(on_main(weak, [id](Sevo& s2, gui::Window&) { forward_message(s2, id); })));

    const MessageRef ref{weak, id};
    bar.add_child(kit::DropdownMenu(gui::ElementId("mo-menu", id))
                      .trigger(icon_button("mo-" + n, Icon::More, "Další", 0x616061))
                      .menu([ref, id](kit::PopupMenu& menu, gui::Window&, gui::App& app) {
                          message_menu(ref, id, menu, app);
                      })
                      .on_open_change([weak, id](bool open, gui::Window&, gui::App& app) {
                          (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                              // The dropdown opens by itself and isn't driven by open() as the
                              // picker is. The overlay is recorded here so that held keeps the bar
                              // visible while the menu is up.
                              if (open)
                                  s2.nav.overlay =
                                      Overlay{OverlayKind::MoreOfMessage, MessageSubject{id}};
                              else
                                  close_overlay(s2, OverlayKind::MoreOfMessage, id);
                              cx.notify();
                          });
                      }));

    // The bar floats 22 above the row: by its top-right corner over the
    // user's own bubble, else by its top-left corner just past the right edge.
    const std::int64_t me = sv.loaded.me ? sv.loaded.me->id : 0;
    // Before the user is loaded me is 0. In compact mode the user's own messages are placed like
    // everyone else's.
    const bool own_bubble = place == MessagePlace::Log && m.author.id == me && !sv.local.compact;
    auto column = gui::div().flex_col().gap(s(4)).child(std::move(bar));
    // The marker is just the point the bar hangs from. The anchor corner must match the side
    // chosen here: TopRight lets the bar grow leftwards from the marker, TopLeft rightwards.
    auto marker = gui::div().absolute().top(s(-22));
    if (own_bubble)
        marker.right(s(8));
    else
        marker.style().inset.left = gui::relative(1);
    // A left inset of 1 is the full width of the row, and the negative margin pulls the marker
    // back from there: in a row 600 wide, at a scale of 1, it lands at 560.
    if (!own_bubble)
        marker.ml(s(-40));
    // Above the rows around, inside the window 8 from its edges, and within
    // the list: let out of it, the bar of a row scrolled up under the list's
    // top would stand over the top bar and the tabs, and, the pointer on it
    // being on its row, stay there over their buttons. The pointer on the
    // bar is on its row, not on the row the bar covers.
    marker.add_child(
        gui::deferred(gui::anchored()
                           .anchor(own_bubble ? gui::Corner::TopRight : gui::Corner::TopLeft)
                           .snap_margin(s(8))
                           .child(std::move(column)),
                       1)
            .in_view());
    return marker;
}

// ---- reaction chips ----

std::vector<std::size_t> shown_reactions(std::span<const net::Reaction> reactions) {
    // Returns indexes into the span, in their original order and at most kMostReactions of them,
    // holding places for the user's own reactions that lie past the limit. Were the limit 5, with
    // eight reactions and the user's at index 6, mine_later is 1, others is 4, and the result is
    // 0, 1, 2, 3, 6.
    std::vector<std::size_t> out;
    std::size_t mine_later = 0;
    // With no more reactions than the limit this loop doesn't run, others equals the limit and
    // every index is returned.
    for (std::size_t i = kMostReactions; i < reactions.size(); ++i)
        mine_later += reactions[i].mine;
    // The min keeps the unsigned subtraction from wrapping when the user has more late reactions
    // than there are places.
    const std::size_t others = kMostReactions - std::min(mine_later, kMostReactions);
    for (std::size_t i = 0; i < reactions.size() && out.size() < kMostReactions; ++i)
        if (i < others || reactions[i].mine)
            out.push_back(i);
    return out;
}

gui::AnyElement render_reactions(const Sevo& sv, std::int64_t id,
                                  std::span<const net::Reaction> reactions,
                                  const EmojiMap& emoji, gui::Context<Sevo>& cx) {
    const Weak weak = cx.weak_entity();
    auto row = gui::div().flex_row().flex_wrap().gap(s(4)).pt(s(4));
    // A peer may give any number of reactions: past the first few the row says how many
    // more there are. Each pill is one line no wider than the row, its emoji cut with "…".
    const std::vector<std::size_t> shown = shown_reactions(reactions);
    for (std::size_t n : shown) {
        const net::Reaction& r = reactions[n];
        auto chip = gui::div()
                        .id(gui::ElementId("r-" + std::to_string(id) + "-" + r.emoji))
                        .flex_row()
                        .items_center()
                        .gap(s(4))
                        .py(s(2))
                        .px_(s(8))
                        .max_w(gui::relative(1))
                        .min_w(gui::px(0))
                        .whitespace_nowrap()
                        .rounded(s(999))
                        .border(1)
                        .text_size(s(12))
                        .cursor_pointer()
                        .bg(c(r.mine ? 0xEDF2E1 : 0xFDFDFC))
                        .border_color(c(r.mine ? 0x5F7434 : 0xE6E6E4))
                        .hover([](gui::StyleEdit& e) { e.opacity(0.85f); });
        // A custom emoji with a known address is drawn as a picture; anything else, an unknown
        // ":name:" included, goes through shown_reaction as text.
        const auto picture = custom_picture(r.emoji, emoji);
        if (picture) {
            // Until the picture is in the cache an empty square of the same size holds its place,
            // so the chip doesn't change width when it comes.
            auto it = sv.pictures.image_cache.find(*picture);
            if (it != sv.pictures.image_cache.end() && it->second)
                chip.add_child(gui::img(it->second).size(s(15)));
            else
                chip.add_child(gui::div().size(s(15)));
        } else {
            // A flex item doesn't shrink below its content unless its minimum width is zero, so
            // without min_w a long reaction text would push the chip wide instead of being cut.
            // The count beside it is flex_none and stays whole.
            chip.add_child(gui::div().flex_shrink().min_w(gui::px(0)).truncate().child(
                gui::AnyElement(shown_reaction(r.emoji))));
        }
        chip.add_child(gui::div().flex_none().text_color(c(0x616061)).child(
            gui::AnyElement(std::to_string(r.count))));
        if (std::string names = names_text(r.who); !names.empty())
            chip.tooltip_view(
                closures::shared_tooltip(std::make_shared<const std::string>(std::move(names))));
        // The emoji is copied because r points into the caller's span. The request is the same
        // whether or not the user has already reacted.
        chip.on_click(
            [weak, id, e = r.emoji](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                (void)weak.update(app, [&](Sevo& s2, gui::Context<Sevo>& c2) {
                    react(s2, id, e);
                    c2.notify();
                });
            });
        row.add_child(std::move(chip));
    }
    // The count is of kinds of reaction left out, not of people: 12 reactions with 5 shown give
    // "+7". This pill has no click handler.
    if (shown.size() < reactions.size())
        row.add_child(gui::div()
                          .id(gui::ElementId("r-" + std::to_string(id) + "-more"))
                          .flex_none()
                          .py(s(2))
                          .px_(s(8))
                          .rounded(s(999))
                          .border(1)
                          .border_color(c(0xE6E6E4))
                          .bg(c(0xFDFDFC))
                          .text_size(s(12))
                          .text_color(c(0x616061))
                          .child(gui::AnyElement("+" + std::to_string(reactions.size() - shown.size()))));
    return row;
}

// ---- reply quote ----

gui::AnyElement reply_quote(std::string name, std::string text) {
    // The text layout starts a new line at every line break, even on a line
    // that does not wrap: the quote keeps its first line, and the ellipsis
    // marks the lines left out. A longer line is cut by the layout.
    std::size_t cut = text.find_first_of("\r\n");
    // These two separators are several bytes long in UTF-8, so each is searched as a whole string;
    // find_first_of would match single bytes of them inside other characters. A failed find gives
    // npos, which min discards if any break was found.
    for (std::string_view breaks : {"\u2028", "\u2029"})
        cut = std::min(cut, text.find(breaks));
    // Everything from the first break on is replaced, the break included: "ahoj\r\nsvet" becomes
    // "ahoj…". A text that starts with a break becomes just "…", and one without breaks is left
    // alone.
    if (cut != std::string::npos)
        text.replace(cut, std::string::npos, "…");
    return gui::div()
        .flex_col()
        .py(s(4))
        .px_(s(10))
        .mb(s(4))
        .rounded(s(8))
        .bg(style::fade(0xE6E6E4, 0.55f))
        .child(
            gui::div().text_size(s(12)).font_weight(600).child(gui::AnyElement(std::move(name))))
        .child(gui::div()
                   .text_size(s(12))
                   .text_color(c(0x616061))
                   .whitespace_nowrap()
                   .overflow_hidden()
                   .text_ellipsis()
                   .child(gui::AnyElement(std::move(text))));
}

} // namespace sevo_app::ui::chat
