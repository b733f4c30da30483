// What the find bar finds: the loaded messages of the shown conversation
// that hold the text, and the step from one hit to the next or previous.
#include "sevo_app/ui/search/find_bar.hpp"

#include "core_clients/utf8.hpp"

#include <gui/window.hpp>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace sevo_app::ui::search {

namespace {

// Where the rows of the shown conversation come from: the pane space's
// chat or posts when it is that space's, else the open thread.
struct Shown {
    const std::vector<net::Msg>* messages = nullptr;
    const std::vector<net::FeedItem>* items = nullptr;
    bool more = false;
};

Shown shown_conversation(const Sevo& sv) {
    Shown out;
    if (sv.nav.pane.kind == PaneKind::Space) {
        const auto& sc = sv.nav.space_conversation;
        if (!sc || sc->space != sv.nav.pane.id)
            return out;
        if (sc->chat) {
            out.messages = &sc->chat->messages;
            out.more = sc->chat->more;
        } else if (sc->feed) {
            out.items = &sc->feed->items;
            out.more = sc->feed->more;
        }
    } else if (sv.nav.thread) {
        out.messages = &sv.nav.thread->messages;
        out.more = sv.nav.thread->more;
    }
    return out;
}

// Each top-level message with its replies, in order, with its row.
template <class F> void each_message(const Shown& c, F f) {
    if (c.messages)
        for (std::size_t i = 0; i < c.messages->size(); ++i) {
            const net::Msg& m = (*c.messages)[i];
            f(m, i);
            for (const auto& r : m.tail)
                f(r, i);
        }
    if (c.items)
        for (std::size_t i = 0; i < c.items->size(); ++i) {
            const net::FeedItem& item = (*c.items)[i];
            f(item.head, i);
            for (const auto& r : item.tail)
                f(r, i);
        }
}

} // namespace

} // namespace sevo_app::ui::search

namespace sevo_app::ui {

using search::each_message;
using search::lower_case;
using search::Shown;
using search::shown_conversation;

std::vector<std::int64_t> Sevo::find_matches(gui::App& app) const {
    std::vector<std::int64_t> hits;
    std::string needle;
    lower_case(core_clients::trim_space(field_text(FieldId::Find, app)), needle);
    if (needle.empty())
        return hits;
    std::string body;
    each_message(shown_conversation(*this), [&](const net::Msg& m, std::size_t) {
        if (m.deleted || m.body.size() < needle.size() / 3)
            return; // lower case grows a text by at most three times
        const std::size_t n = search::lower_case_into(m.body, body);
        if (::memmem(body.data(), n, needle.data(), needle.size()))
            hits.push_back(m.id);
    });
    return hits;
}

void Sevo::find_step(int step, gui::Context<Sevo>& cx) {
    const std::vector<std::int64_t> hits = find_matches(cx.app);
    if (!nav.find_open)
        return;
    if (hits.empty()) {
        nav.scroll_mark.reset();
        cx.notify();
        return;
    }
    const auto n = std::int64_t(hits.size());
    nav.find_hit = std::size_t(((std::int64_t(nav.find_hit) + step) % n + n) % n);
    const std::int64_t hit = hits[nav.find_hit];
    nav.scroll_mark = hit;
    // The row of the top-level message that is the hit or holds it, counted
    // over every message (deleted ones too), after the "older" row.
    const Shown shown = shown_conversation(*this);
    std::optional<std::size_t> top;
    each_message(shown, [&](const net::Msg& m, std::size_t i) {
        if (!top && m.id == hit)
            top = i;
    });
    if (top && shown.items && nav.space_conversation) // the posts list brings its post into view
        nav.thread_highlight = PostToShow{nav.space_conversation->space, (*shown.items)[*top].thread};
    else if (top)
        (nav.pane.kind == PaneKind::Space ? sending.chat_list : nav.thread_list)
            .scroll_item_to_top(*top + (shown.more ? 1 : 0));
    cx.notify();
}

void Sevo::focus_finder(gui::Window& window, gui::App& app) {
    // Only where the window draws the finder (a pane or dialog may hide the
    // top bar): the keys follow the focus, and a focus on a field not drawn
    // would leave them nowhere.
    const gui::FocusHandle& finder = field(FieldId::Finder).read(app).focus;
    if (window.drew_focusable(finder))
        window.focus(finder);
}

void Sevo::open_find_bar(gui::Window& window, gui::Context<Sevo>& cx) {
    if (nav.pane.kind == PaneKind::Space
            ? !(nav.space_conversation && nav.space_conversation->space == nav.pane.id)
            : !nav.thread)
        return;
    nav.find_open = true;
    nav.find_hit = 0;
    window.focus(field(FieldId::Find).read(cx.app).focus);
    cx.notify();
}

} // namespace sevo_app::ui
