// The composers' and the finder's events, the drafts and the expected texts.
#include "sevo_app/ui/sevo.hpp"

#include <ctime>

namespace sevo_app::ui {

namespace {

// on_finder_event compares the start of the typed text with these and cuts off as many characters
// as they have, so what follows each must begin with the number.
std::string_view kSpaceLink = "sevo://space/";
std::string_view kTeamLink = "sevo://team/";
std::string_view kThreadLink = "sevo://thread/";

// Counts characters of UTF-8 text and not bytes, by leaving out continuation bytes, whose top two
// bits are 10. "čaj" has four bytes and counts as 3.
std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace

// Tells a text the program set from one the user typed. A match uses up one entry only, so a text
// set twice is expected twice.
bool Sevo::take_expected_text(const std::string& markup) {
    auto it = std::find(expected_texts.begin(), expected_texts.end(), markup);
    if (it == expected_texts.end())
        return false;
    expected_texts.erase(it);
    return true;
}

// Notes the text as expected before it is stored, so that the change event it causes is not taken
// for typing. An equal text returns early: with no change to report, its entry would stay in the
// list and later swallow a real edit that arrives at the same text.
void Sevo::set_composer_text(ComposerSlot slot, std::string markup) {
    Composer& c = composer(slot);
    if (c.markup == markup)
        return;
    // Copied here and moved only on the next line; the other way round, the list would get a
    // moved-from string.
    expected_texts.push_back(markup);
    c.markup = std::move(markup);
}

// Empties the composer that held the edited message. The slot is set to None first and its old
// value kept for the rest, so a call while nothing is edited clears the message number and leaves
// the composers alone.
void Sevo::leave_editing() {
    const ComposerSlot slot = std::exchange(editing_slot, ComposerSlot::None);
    editing_message = 0;
    if (slot == ComposerSlot::None)
        return;
    set_composer_text(slot, {});
    if (slot == ComposerSlot::SpaceChat)
        place.reset();
}

// While a message is edited, the composer holds that message's text, which must not replace the
// draft of the place.
void Sevo::keep_local_draft() {
    if (place && editing_slot != ComposerSlot::SpaceChat)
        drafts[*place] = space_chat_composer.markup;
}

// The quote goes in every case, the draft is queued only if it was changed. During an edit the
// dirty flag stays set, as it is cleared only inside the branch.
void Sevo::save_draft() {
    quote.reset();
    if (thread && editing_slot != ComposerSlot::Conversation && draft_dirty) {
        draft_dirty = false;
        queue(net::Request::SaveDraft{thread->id, conversation_composer.markup});
    }
}

// Writes out whatever is marked as changed: the space chat's text into the local map, the others
// as requests. Each flag is exchanged first in its condition, so it is cleared even where a later
// test fails and nothing is saved; moved behind the other tests, it would stay set.
void Sevo::flush_drafts() {
    if (std::exchange(chat_dirty, false) && place)
        drafts[*place] = space_chat_composer.markup;
    if (std::exchange(post_dirty, false) && pane.kind == PaneKind::Space &&
        editing_slot != ComposerSlot::Thread) {
        // A post's draft is stored under the chat thread of the space, so a space whose thread is
        // not known yet queues nothing.
        if (auto it = chat_threads.find(pane.id); it != chat_threads.end())
            queue(net::Request::SaveDraft{it->second, thread_composer.markup});
    }
    if (std::exchange(notes_dirty, false) && notes_tab)
        queue(net::Request::UpdateTab{*notes_tab, std::nullopt, std::nullopt,
                                      notes_composer.markup});
    if (std::exchange(draft_dirty, false) && editing_slot != ComposerSlot::Conversation && thread)
        queue(net::Request::SaveDraft{thread->id, conversation_composer.markup});
}

// Runs for the user's typing and for texts set by the program alike. Both close the notice and
// pass the completion to this slot; only typing goes on to mark a draft and tell the thread that
// someone is writing.
void Sevo::composer_changed(ComposerSlot slot, const ComposerChanged&,
                            std::optional<std::int64_t> typing_thread, ::ui::Context<Sevo>& cx) {
    notice.reset();
    completion_owner = slot;
    // The completion list itself follows the text once the editor can say
    // what stands before its caret; until then the list stays closed.
    for (ComposerSlot s : {ComposerSlot::Conversation, ComposerSlot::Thread, ComposerSlot::Notes,
                           ComposerSlot::SpaceChat})
        composer(s).owns_completion = s == completion_owner && completion.has_value();
    // Compares what the composer holds, so its markup must be up to date before this is called.
    // Without the early return, merely opening a draft would mark it as changed and report typing.
    if (take_expected_text(composer(slot).markup)) {
        cx.notify();
        return;
    }
    switch (slot) {
    case ComposerSlot::Conversation: draft_dirty = true; break;
    case ComposerSlot::Thread:
        // flush_drafts finds the thread of this text through the pane, which names a space only
        // while the pane is of that kind.
        if (pane.kind == PaneKind::Space)
            post_dirty = true;
        break;
    case ComposerSlot::SpaceChat: chat_dirty = true; break;
    default: break;
    }
    if (typing_thread)
        note_typing(*typing_thread, cx.app.now());
    cx.notify();
}

// The pasted bytes become a file first, then a request names its path together with the text
// written so far. A file that cannot be written ends the paste without a request.
void Sevo::paste_file(ComposerSlot slot, const ComposerPasted& e) {
    auto path = write_pasted(e.bytes, e.extension, std::int64_t(std::time(nullptr)));
    if (!path)
        return;
    const std::string& text = composer(slot).markup;
    // The pane's id is used as a space here, so the caller must have checked the pane's kind, as
    // on_space_composer_event does.
    if (slot == ComposerSlot::Thread) {
        queue(net::Request::StartThreadWithFiles{pane.id, text, {*path}, true});
        return;
    }
    std::optional<std::int64_t> into;
    if (slot == ComposerSlot::Conversation && thread)
        into = thread->id;
    if (slot == ComposerSlot::SpaceChat && place)
        if (auto it = chat_threads.find(*place); it != chat_threads.end())
            into = it->second;
    // With no thread to attach to, the file just written is given up again, since no request would
    // refer to it.
    if (into)
        queue(net::Request::AttachFile{*into, *path, text, true});
    else
        forget_pasted(*path);
}

void Sevo::on_conversation_composer_event(const ComposerEvent& e, ::ui::Context<Sevo>& cx) {
    if (const auto* changed = std::get_if<ComposerChanged>(&e)) {
        composer_changed(ComposerSlot::Conversation, *changed,
                         thread ? std::optional(thread->id) : std::nullopt, cx);
    } else if (std::holds_alternative<ComposerSubmit>(e)) {
        if (completion)
            completion.reset(); // accepting an entry comes with the completion list
        cx.notify();
    } else if (const auto* pasted = std::get_if<ComposerPasted>(&e)) {
        if (thread)
            paste_file(ComposerSlot::Conversation, *pasted);
    }
}

void Sevo::on_space_composer_event(const ComposerEvent& e, ::ui::Context<Sevo>& cx) {
    if (const auto* changed = std::get_if<ComposerChanged>(&e)) {
        std::optional<std::int64_t> chat;
        if (pane.kind == PaneKind::Space)
            if (auto it = chat_threads.find(pane.id); it != chat_threads.end())
                chat = it->second;
        composer_changed(ComposerSlot::Thread, *changed, chat, cx);
    } else if (std::holds_alternative<ComposerSubmit>(e)) {
        if (completion)
            completion.reset();
        cx.notify();
    } else if (const auto* pasted = std::get_if<ComposerPasted>(&e)) {
        if (pane.kind == PaneKind::Space)
            paste_file(ComposerSlot::Thread, *pasted);
    }
}

void Sevo::on_notes_event(const ComposerEvent& e, ::ui::Context<Sevo>& cx) {
    if (!std::holds_alternative<ComposerChanged>(e))
        return;
    // A text set by the program is used up here and leaves the notes unmarked, so loading a tab
    // does not send it back as an edit.
    if (!take_expected_text(notes_composer.markup))
        notes_dirty = true;
    cx.notify();
}

void Sevo::on_reply_composer_event(const ComposerEvent& e, ::ui::Context<Sevo>& cx) {
    if (const auto* changed = std::get_if<ComposerChanged>(&e)) {
        // This composer belongs to the place and not to the pane, so its thread is looked up by
        // the place. Without a known thread the change still counts, but no typing is reported.
        std::optional<std::int64_t> chat;
        if (place)
            if (auto it = chat_threads.find(*place); it != chat_threads.end())
                chat = it->second;
        composer_changed(ComposerSlot::SpaceChat, *changed, chat, cx);
    } else if (std::holds_alternative<ComposerSubmit>(e)) {
        if (place && completion)
            completion.reset();
        cx.notify();
    } else if (const auto* pasted = std::get_if<ComposerPasted>(&e)) {
        if (place)
            paste_file(ComposerSlot::SpaceChat, *pasted);
    }
}

// Takes the text as a link to a space, a team or a message first and as a search second. A link
// that does not parse, or names a space or team not known here, leaves jumped false and is
// searched for as plain text.
void Sevo::on_finder_event(::ui::Context<Sevo>& cx) {
    // A copy, since the views below point into it until the end, also after the field is emptied.
    const std::string text = field_text(FieldId::Finder, cx.app);
    std::string_view t = text;
    auto show_space = [&](std::int64_t space) {
        // The thread list is cleared and fetched only for a space not shown already, so the link
        // of the open one does not blank it.
        if (!shows_space(space)) {
            space_threads.clear();
            queue(net::Request::LoadSpaceThreads{space});
            load_conversation(space);
        }
        pane = {PaneKind::Space, space};
    };
    bool jumped = false;
    if (t.substr(0, kSpaceLink.size()) == kSpaceLink) {
        if (auto id = parse_id(t.substr(kSpaceLink.size())); id && find_space(*id)) {
            overlay.reset();
            show_space(*id);
            jumped = true;
        }
    } else if (t.substr(0, kTeamLink.size()) == kTeamLink) {
        auto id = parse_id(t.substr(kTeamLink.size()));
        const net::Team* team = nullptr;
        if (id && me)
            for (const auto& d : me->domains)
                for (const auto& tm : d.teams)
                    if (!team && tm.id == *id)
                        team = &tm;
        if (team) {
            overlay.reset();
            // A team opens at the first space marked general; a team without one gets its own
            // pane. The id is set whenever a team was found, so reading it here is sound.
            std::optional<std::int64_t> general;
            for (const auto& d : me->domains)
                for (const auto& s : d.spaces)
                    if (!general && s.team == *id && s.general)
                        general = s.id;
            if (general) {
                show_space(*general);
            } else {
                load_team(*id);
                pane = {PaneKind::Team, *id};
            }
            jumped = true;
        }
    } else if (t.substr(0, kThreadLink.size()) == kThreadLink) {
        std::string_view rest = t.substr(kThreadLink.size());
        // In "12/message/345" the separator is found at 2: the part before it gives thread 12, and
        // the part from 2 + 9 = 11 on gives message 345. Both must parse, or nothing is opened.
        auto slash = rest.find("/message/");
        if (slash != std::string_view::npos) {
            auto th = parse_id(rest.substr(0, slash));
            auto msg = parse_id(rest.substr(slash + 9));
            if (th && msg) {
                overlay.reset();
                // Saved before the other thread is asked for, as the draft is stored under the
                // thread still open.
                save_draft();
                scroll_mark = *msg;
                queue(net::Request::LoadThreadAround{*th, *msg});
                jumped = true;
            }
        }
    }
    if (jumped) {
        set_field(FieldId::Finder, {}, cx.app);
    } else if (char_count(t) > 1) {
        pane = {PaneKind::Search, 0};
        search_rows.clear();
        search_query = text;
        queue(net::Request::Search{text});
    } else if (pane.kind == PaneKind::Search) {
        pane = {PaneKind::Inbox, 0};
    }
    cx.notify();
}

} // namespace sevo_app::ui
