#include "sevo_app/ui/state/kept_work.hpp"

#include "sevo_app/ui/state/outbox.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sevo_app::ui {

namespace {

struct KeptWork {
    std::string server, who;
    std::unordered_map<std::int64_t, std::string> replies; // by thread
    std::unordered_map<std::int64_t, std::string> inputs;  // by space
    std::unordered_map<std::int64_t, std::string> drafts;  // the place composer's, by space
};

// One per process; touched on the UI thread only.
KeptWork& kept() {
    static KeptWork work;
    return work;
}

std::optional<std::string> take_from(std::unordered_map<std::int64_t, std::string>& from,
                                     std::int64_t id) {
    auto it = from.find(id);
    if (it == from.end())
        return std::nullopt;
    std::string text = std::move(it->second);
    from.erase(it);
    return text;
}

} // namespace

void keep_work(Sevo& s, gui::App& app) {
    KeptWork work;
    work.server = s.session.server;
    work.who = s.session.who;
    // The messages and the changes of texts the server has not taken wait in the
    // account's file, where a new sign-in finds them even after a restart.
    // A message under way when the session ended did not arrive, and a
    // change under way is refused with the session.
    for (Unsent& u : s.composing.unsent)
        if (!u.accepted && !u.error)
            u.error = "přihlášení vypršelo, zpráva neodešla";
    for (auto& [key, change] : s.composing.kept_changes)
        change.kept = true;
    keep_outbox(s, true);
    if (s.composing.draft_thread && !s.composer_empty(ComposerSlot::Conversation, app))
        work.replies[*s.composing.draft_thread] = s.composer_markup(ComposerSlot::Conversation, app);
    if (s.nav.pane.kind == PaneKind::Space && !s.composer_empty(ComposerSlot::Thread, app))
        work.inputs[s.nav.pane.id] = s.composer_markup(ComposerSlot::Thread, app);
    work.drafts = s.composing.drafts;
    if (s.nav.place && !s.composer_empty(ComposerSlot::SpaceChat, app))
        work.drafts[*s.nav.place] = s.composer_markup(ComposerSlot::SpaceChat, app);
    kept() = std::move(work);
}

void take_kept_work(Sevo& s) {
    KeptWork work = std::exchange(kept(), KeptWork{});
    if (work.server != s.session.server || work.who != s.session.who)
        return;
    // The server never took these: they are the window's own until saved.
    for (auto& [thread, text] : work.drafts) {
        s.composing.drafts_saved.insert(thread);
        s.composing.drafts.try_emplace(thread, std::move(text));
    }
    s.composing.kept_replies = std::move(work.replies);
    s.composing.kept_inputs = std::move(work.inputs);
}

std::optional<std::string> take_kept_reply(Sevo& s, std::int64_t thread) {
    return take_from(s.composing.kept_replies, thread);
}

std::optional<std::string> take_kept_input(Sevo& s, std::int64_t space) {
    return take_from(s.composing.kept_inputs, space);
}

} // namespace sevo_app::ui
