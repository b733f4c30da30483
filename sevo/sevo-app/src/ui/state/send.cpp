// Messages leaving the window: thread messages and commands, space chat
// messages with their priority, sending an unsent entry again, and the
// composers bound to one space.
#include "sevo_app/ui/state/send.hpp"

#include "richtext_model/markup.hpp"
#include "richtext_model/model.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_engine/session.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <algorithm>
#include <array>

namespace sevo_app::ui {

namespace {

constexpr std::array<const char*, 3> kPriorityText = {"", "important", "urgent"};

// The entry of a message handed to the request queue.
Unsent unsent_entry(std::int64_t local, const std::string& text,
                    const std::vector<std::int64_t>& mentions,
                    std::optional<std::int64_t> reply_to) {
    Unsent entry;
    entry.local = local;
    entry.text = text;
    entry.mentions = mentions;
    entry.reply_to = reply_to;
    return entry;
}

} // namespace

void Sevo::send_text(std::int64_t thread_id, std::string markup, std::vector<std::int64_t> mentions,
                     std::optional<std::int64_t> reply_to, std::optional<std::string> consent) {
    net::Request::SendMessage m;
    m.thread = thread_id;
    m.reply_to = reply_to;
    if (!markup.empty() && markup.front() == '/') {
        // The server reads the command; nothing waits for it here.
        m.body = std::move(markup);
        m.mentions = std::move(mentions);
        queue(std::move(m));
        return;
    }
    const std::int64_t local = ++composing.next_local_id;
    composing.unsent.push_back(unsent_entry(local, markup, mentions, reply_to));
    composing.unsent.back().thread = thread_id;
    composing.unsent.back().after = newest_loaded(thread_id, std::nullopt);
    m.body = std::move(markup);
    m.mentions = std::move(mentions);
    m.consent = std::move(consent);
    m.local = local;
    queue(std::move(m));
}

void Sevo::send_with_priority(std::int64_t space, std::string markup,
                              std::vector<std::int64_t> mentions,
                              std::optional<std::int64_t> reply_to,
                              std::optional<std::string> consent) {
    const std::string level =
        kPriorityText[std::size_t(std::exchange(composing.priority, Priority::Standard))];
    const std::int64_t local = ++composing.next_local_id;
    composing.unsent.push_back(unsent_entry(local, markup, mentions, reply_to));
    composing.unsent.back().space = space;
    composing.unsent.back().priority = level;
    composing.unsent.back().after = newest_loaded(std::nullopt, space);
    net::Request::SendChatMessage m;
    m.space = space;
    m.body = std::move(markup);
    m.reply_to = reply_to;
    m.priority = level;
    m.consent = std::move(consent);
    m.mentions = std::move(mentions);
    m.local = local;
    queue(std::move(m));
    sending.chat_list.state()->follow_end = true;
}

void Sevo::retry_unsent(std::int64_t local, std::optional<std::string> consent,
                        gui::Context<Sevo>& cx) {
    auto it = std::find_if(composing.unsent.begin(), composing.unsent.end(),
                           [&](const Unsent& u) { return u.local == local; });
    if (it == composing.unsent.end())
        return;
    Unsent entry = std::move(*it);
    composing.unsent.erase(it);
    // What the server already holds is not posted again: a send that timed
    // out may have reached it.
    if (unsent_arrived(entry)) {
        cx.notify();
        return;
    }
    if (entry.space) {
        // The entry's own priority goes out again; the composer keeps the
        // one it was set to.
        const Priority kept = std::exchange(composing.priority, net::priority(entry.priority));
        send_with_priority(*entry.space, std::move(entry.text), std::move(entry.mentions),
                           entry.reply_to, std::move(consent));
        composing.priority = kept;
    } else if (entry.thread) {
        send_text(*entry.thread, std::move(entry.text), std::move(entry.mentions), entry.reply_to,
                  std::move(consent));
    }
    // The first send may still arrive: what came after it is this message.
    if (entry.after && !composing.unsent.empty()) {
        Unsent& again = composing.unsent.back();
        again.after = again.after ? std::min(again.after, entry.after) : entry.after;
    }
    cx.notify();
}

bool take_rich_text(const SpaceComposer& composer, richtext_model::Model& editor, gui::App& app) {
    if (editor.is_empty())
        return false;
    std::string markup = richtext_model::markup::write(editor.session().document);
    editor.load(scribola_doc::Document::new_());
    (void)composer.root.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
        s.send_with_priority(composer.space, std::move(markup));
        cx.notify();
    });
    composer.list.state()->follow_end = true;
    return true;
}

} // namespace sevo_app::ui
