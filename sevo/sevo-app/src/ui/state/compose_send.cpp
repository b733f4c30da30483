// Completion under a composer's caret and sending from the composers.
#include "sevo_app/ui/state/sevo.hpp"

#include "core_base/text.hpp"
#include "richtext/editor.hpp"
#include "sevo_app/ui/chat/composer.hpp"
#include "sevo_app/ui/shared/closures.hpp"
#include "sevo_app/ui/state/composer_steps.hpp"
#include "sevo_core/command.hpp"
#include "sevo_core/markup.hpp"
#include "gui/window.hpp"

#include <algorithm>
#include <charconv>
#include <set>

namespace sevo_app::ui {

namespace {

constexpr std::size_t kMaxEntries = 6;

bool starts_folded(std::string_view folded_text, std::string_view folded_prefix) {
    return folded_text.substr(0, folded_prefix.size()) == folded_prefix;
}

bool has_white_space(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto d = core_base::text::utf8_decode(text, i);
        if (core_base::text::is_white_space(d.c))
            return true;
        i += d.length;
    }
    return false;
}

// Empties a composer for a send, the emptying not counted as typing: its
// markup and mentions, or nothing when the composer was editing a message,
// whose edit goes out instead.
std::optional<std::pair<std::string, std::vector<std::int64_t>>>
take_for_send(Sevo& s, ComposerSlot slot, gui::App& app) {
    s.composing.expected_texts.emplace_back();
    std::vector<std::int64_t> mentions = s.composer_mentions(slot, app);
    std::string markup = steps::take_markup(s.composer(slot), app);
    if (s.nav.editing_slot != slot)
        return std::pair{std::move(markup), std::move(mentions)};
    s.nav.editing_slot = ComposerSlot::None;
    s.queue(
        net::Request::EditMessage{s.nav.editing_message, std::move(markup), std::move(mentions)});
    return std::nullopt;
}

} // namespace

void Sevo::update_completion(std::string_view text) {
    composing.completion.reset();
    std::size_t at = text.size();
    while (at > 0 && std::string_view("@:/!").find(text[at - 1]) == std::string_view::npos)
        --at;
    if (at == 0)
        return;
    const char trigger = text[at - 1];
    const std::string_view query = text.substr(at);
    if (has_white_space(query))
        return;
    if ((trigger == '/' || trigger == '!') &&
        (at != 1 || composing.completion_owner == ComposerSlot::Thread))
        return;

    std::vector<CompletionEntry> entries;
    if (trigger == '!') {
        entries = keyword_candidates(query);
    } else if (trigger == '/') {
        for (const auto* c : sevo_core::command::commands_like(query))
            entries.push_back({std::string(c->name) + " ", c->shape(), std::string(c->about),
                               std::nullopt, std::nullopt, 2});
    } else {
        const net::Domain* domain = nullptr;
        if (loaded.me) {
            for (const auto& d : loaded.me->domains) {
                if (composing.completion_owner == ComposerSlot::Conversation) {
                    if (nav.thread && d.id == nav.thread->domain)
                        domain = &d;
                } else if (nav.pane.kind == PaneKind::Space) {
                    for (const auto& s : d.spaces)
                        if (s.id == nav.pane.id)
                            domain = &d;
                }
                if (domain)
                    break;
            }
        }
        if (!domain)
            return;
        const std::string folded = sevo_core::markup::fold(query);
        if (trigger == '@') {
            entries = people_candidates(domain->people, folded, kMaxEntries);
            for (const auto& t : domain->teams)
                if (t.name.find(' ') == std::string::npos &&
                    starts_folded(sevo_core::markup::fold(t.name), folded))
                    entries.push_back({t.name + " ", t.name, "tým", std::nullopt, std::nullopt, 2});
            for (std::string_view word : {"všichni", "tady"})
                if (starts_folded(sevo_core::markup::fold(word), folded))
                    entries.push_back({std::string(word) + " ", std::string(word), "", std::nullopt,
                                       std::nullopt, 2});
        } else if (!folded.empty()) {
            std::vector<std::pair<std::string, std::string>> emoji;
            for (auto& [name, address] : custom_emoji(domain->id))
                emoji.emplace_back(name, std::move(address));
            entries = emoji_candidates(emoji, folded, emoji.size());
            std::stable_sort(entries.begin(), entries.end(),
                             [](const CompletionEntry& a, const CompletionEntry& b) {
                                 return a.label < b.label;
                             });
        }
    }
    if (entries.empty())
        return;
    if (entries.size() > kMaxEntries)
        entries.resize(kMaxEntries);
    // The popup draws the team's pictures once they are in the cache.
    for (const auto& e : entries)
        if (e.picture && !pictures.image_cache.contains(*e.picture))
            request_picture(*e.picture);
    composing.completion = Completion{std::string(query), std::move(entries), 0, trigger};
}

void Sevo::accept_completion(gui::Context<Sevo>& cx) {
    if (!composing.completion)
        return;
    Completion list = std::move(*composing.completion);
    const std::size_t i = list.selected < list.entries.size() ? list.selected : 0;
    CompletionEntry chosen = std::move(list.entries[i]);
    // The trigger stays with the list until the entry is in.
    composing.completion = Completion{list.query, {}, 0, list.trigger};
    insert_completion(std::move(list.query), std::move(chosen.insert), std::move(chosen.mention),
                      cx);
}

void Sevo::insert_completion(std::string query, std::string insert,
                             std::optional<std::pair<std::string, std::int64_t>> mention,
                             gui::Context<Sevo>& cx) {
    const char trigger = composing.completion ? composing.completion->trigger : '@';
    steps::CompletionItem item;
    item.query = std::string(1, trigger) + query;
    if (mention)
        item.mention = steps::CompletionItem::Mention{trigger, std::move(mention->first),
                                                      mention->second};
    else
        item.replacement = std::move(insert);
    steps::apply_completion(composer(composing.completion_owner), item, cx.app);
    composing.completion.reset();
    sync_completion_owner(cx.app);
    cx.notify();
}

void Sevo::sync_completion_owner(gui::App& app) {
    for (ComposerSlot slot : {ComposerSlot::Conversation, ComposerSlot::Thread,
                              ComposerSlot::SpaceChat, ComposerSlot::Notes})
        steps::set_completion_owner(
            composer(slot), composing.completion && composing.completion_owner == slot, app);
}

// The notes composer is left out: it sends nothing, so with Ctrl+Enter off
// Enter there would do nothing at all instead of breaking the line.
void Sevo::apply_enter_setting(gui::App& app) {
    for (ComposerSlot slot :
         {ComposerSlot::Conversation, ComposerSlot::Thread, ComposerSlot::SpaceChat})
        steps::set_send_key_mode(composer(slot), local.ctrl_enter ? 1 : 0, app);
}

void Sevo::send(std::optional<gui::FocusHandle> focused, gui::Context<Sevo>& cx) {
    if (focused && *focused == composer_focus(ComposerSlot::SpaceChat, cx.app)) {
        send_space_chat(cx);
    } else if (focused && *focused == composer_focus(ComposerSlot::Thread, cx.app)) {
        if (nav.pane.kind == PaneKind::Space)
            post_new_thread(nav.pane.id, cx);
    } else {
        send_conversation(cx);
    }
}

void Sevo::send_conversation(gui::Context<Sevo>& cx) {
    if (!nav.thread || composer_empty(ComposerSlot::Conversation, cx.app))
        return;
    auto taken = take_for_send(*this, ComposerSlot::Conversation, cx.app);
    const auto quoted = std::exchange(composing.quote, std::nullopt);
    if (taken)
        send_text(nav.thread->id, std::move(taken->first), std::move(taken->second),
                  quoted ? std::optional(quoted->first) : std::nullopt);
    drop_sent_draft(ComposerSlot::Conversation, 0);
    cx.notify();
}

bool Sevo::refuses_posts(std::int64_t space) const {
    const net::Space* found = find_space(space);
    return found && net::space_kind(found->kind) != net::SpaceKind::Direct && !found->may_start;
}

void Sevo::drop_sent_draft(ComposerSlot slot, std::int64_t space) {
    switch (slot) {
    case ComposerSlot::Conversation:
        composing.draft_dirty = false;
        if (nav.thread)
            queue(net::Request::SaveDraft{nav.thread->id, {}});
        break;
    case ComposerSlot::Thread:
        // The composer's text is kept as a direct chat's draft, or as a
        // channel's new post: either goes.
        composing.post_dirty = false;
        view_state.post_drafts.erase(space);
        if (auto it = composing.chat_threads.find(space);
            it != composing.chat_threads.end() && is_direct_space(space))
            queue(net::Request::SaveDraft{it->second, {}});
        break;
    case ComposerSlot::SpaceChat:
        composing.chat_dirty = false;
        if (nav.place) {
            composing.drafts.erase(*nav.place);
            queue(net::Request::SaveDraft{*nav.place, {}});
        }
        break;
    case ComposerSlot::Notes:
    case ComposerSlot::None:
        break;
    }
}

void Sevo::post_new_thread(std::int64_t space, gui::Context<Sevo>& cx) {
    const net::Space* found = find_space(space);
    if (found && net::space_kind(found->kind) == net::SpaceKind::Direct) {
        if (composer_empty(ComposerSlot::Thread, cx.app))
            return;
        if (auto taken = take_for_send(*this, ComposerSlot::Thread, cx.app)) {
            // The pending quote is the message answered from the log.
            const auto quoted = std::exchange(conversation_view.reply_target, std::nullopt);
            view_state.post_quote.reset();
            send_with_priority(space, std::move(taken->first), std::move(taken->second),
                               quoted ? std::optional(quoted->message) : std::nullopt);
            drop_sent_draft(ComposerSlot::Thread, space);
        }
        cx.notify();
        return;
    }
    if (refuses_posts(space) || !composer_has_text(cx.app))
        return;
    const std::string subject =
        std::string(core_base::text::trim_white_space(field_text(FieldId::Subject, cx.app)));
    composing.expected_texts.emplace_back();
    std::vector<std::int64_t> mentions = composer_mentions(ComposerSlot::Thread, cx.app);
    std::string body = steps::take_markup(composing.thread_composer, cx.app);
    set_field(FieldId::Subject, {}, cx.app);
    // Kept until the server answers, so that a post it does not take comes
    // back (`post_answered`).
    PostDraft sent{subject, body, nav.post_with_subject};
    const Asking asked = queue(net::Request::StartThread{space, std::move(body), subject,
                                                         nav.post_with_subject, std::move(mentions)});
    view_state.posts_sent.emplace(asked, std::pair{space, std::move(sent)});
    drop_sent_draft(ComposerSlot::Thread, space);
    // The new-post form closes with its send, as a post of a new thread
    // clears the composer-open and announcement flags.
    nav.new_post_open = nav.post_with_subject = false;
    cx.notify();
}

// A new post the server did not take goes back into the composer of its
// space when that is free, else among the space's kept drafts: its text is
// not lost.
void Sevo::post_answered(Asking asked, bool went, gui::App& app) {
    auto found = view_state.posts_sent.find(asked);
    if (found == view_state.posts_sent.end())
        return;
    auto [space, post] = std::move(found->second);
    view_state.posts_sent.erase(found);
    if (went)
        return;
    const bool composer_free = composer_empty(ComposerSlot::Thread, app) &&
                               core_base::text::trim_white_space(field_text(FieldId::Subject, app)).empty();
    if (shows_space(space) && composer_free) {
        set_field(FieldId::Subject, post.subject, app);
        set_composer_text(ComposerSlot::Thread, post.body, app);
        nav.new_post_open = true;
        nav.post_with_subject = post.with_subject;
        return;
    }
    view_state.post_drafts.try_emplace(space, std::move(post));
}

// The reply composer's text into the thread open on the space page (or the
// edit of a message, which leaves the thread's draft alone); the thread's
// kept draft goes with a reply, and the editor closes.
void Sevo::send_space_chat(gui::Context<Sevo>& cx) {
    if (!nav.place || composer_empty(ComposerSlot::SpaceChat, cx.app))
        return;
    const std::int64_t into = *nav.place;
    if (auto taken = take_for_send(*this, ComposerSlot::SpaceChat, cx.app)) {
        send_text(into, std::move(taken->first), std::move(taken->second));
        drop_sent_draft(ComposerSlot::SpaceChat, 0);
    }
    composing.chat_dirty = false;
    // The card shows "Odpovědět" again.
    nav.place.reset();
    cx.notify();
}

std::vector<std::int64_t> Sevo::composer_mentions(ComposerSlot slot, gui::App& app) const {
    std::vector<std::int64_t> out;
    const auto editor = composer(slot);
    if (!editor)
        return out;
    for (const auto& m : editor.read(app).model.mentions()) {
        std::int64_t id = 0;
        const char* end = m.id.data() + m.id.size();
        if (!m.id.empty() && std::from_chars(m.id.data(), end, id).ptr == end)
            out.push_back(id);
    }
    return out;
}

std::unordered_map<std::string, std::string> Sevo::name_index() const {
    std::unordered_map<std::string, std::string> index;
    if (!loaded.me)
        return index;
    std::set<std::string> ambiguous;
    for (const auto& d : loaded.me->domains)
        for (const auto& who : d.people) {
            auto [it, added] = index.emplace(closures::lower_name(who.name), std::to_string(who.id));
            if (!added && it->second != std::to_string(who.id))
                ambiguous.insert(it->first);
        }
    for (const auto& key : ambiguous)
        index.erase(key);
    return index;
}

// Into the composer whose picker it was chosen in, the thread composer
// (slot 1), at its caret: the picker stands on that composer, so the emoji
// goes where the user is writing.
void Sevo::insert_emoji(std::string text, gui::Window& window, gui::Context<Sevo>& cx) {
    steps::insert_text(composing.thread_composer, text, cx.app);
    window.focus(composer_focus(ComposerSlot::Thread, cx.app));
    cx.notify();
}

} // namespace sevo_app::ui
