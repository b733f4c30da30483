// The composers' and the finder's events, the drafts and the expected texts.
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/state/kept_work.hpp"
#include "core_base/text.hpp"

#include "core_clients/utf8.hpp"
#include "richtext/editor.hpp"
#include "richtext_model/markup.hpp"
#include "scribola_engine/session.hpp"
#include "sevo_app/ui/chat/composer.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/home/links.hpp"
#include "sevo_app/ui/search/search.hpp"
#include "sevo_app/ui/shared/closures.hpp"
#include "sevo_app/ui/state/composer_steps.hpp"
#include "gui/div.hpp"
#include "gui/view_element.hpp"
#include "gui/window.hpp"

#include <algorithm>
#include <ctime>

namespace sevo_app::ui {

namespace {

// The caret's paragraph from its start to the caret.
std::string before_caret(const gui::Entity<richtext::RichText>& editor, gui::App& app) {
    if (!editor)
        return {};
    const auto& model = editor.read(app).model;
    const std::string flat = model.flat_text();
    std::string_view upto = std::string_view(flat).substr(
        0, std::min(flat.size(), model.flat(model.session().selection.focus)));
    if (auto nl = upto.rfind('\n'); nl != std::string_view::npos)
        upto.remove_prefix(nl + 1);
    return std::string(upto);
}

} // namespace

bool Sevo::take_expected_text(const std::string& markup) {
    auto it = std::find(composing.expected_texts.begin(), composing.expected_texts.end(), markup);
    if (it == composing.expected_texts.end())
        return false;
    composing.expected_texts.erase(it);
    return true;
}

gui::Entity<richtext::RichText> Sevo::composer(ComposerSlot slot) const {
    switch (slot) {
    case ComposerSlot::Thread: return composing.thread_composer;
    case ComposerSlot::Notes: return composing.notes_composer;
    case ComposerSlot::SpaceChat: return composing.space_chat_composer;
    default: return composing.conversation_composer;
    }
}

std::string Sevo::composer_markup(ComposerSlot slot, gui::App& app) const {
    const auto editor = composer(slot);
    if (!editor)
        return {};
    return richtext_model::markup::write(editor.read(app).model.session().document);
}

bool Sevo::composer_empty(ComposerSlot slot, gui::App& app) const {
    const auto editor = composer(slot);
    return !editor || editor.read(app).model.is_empty();
}

gui::FocusHandle Sevo::composer_focus(ComposerSlot slot, gui::App& app) const {
    const auto editor = composer(slot);
    return editor ? editor.read(app).focus : gui::FocusHandle{};
}

gui::Div Sevo::composer_view(ComposerSlot slot) const {
    gui::Div element = chat::pass_completion_keys(gui::div().key_context("Composer").w_full());
    if (const auto editor = composer(slot))
        element = std::move(element).child(gui::view(editor));
    return element;
}

void Sevo::set_composer_text(ComposerSlot slot, std::string markup, gui::App& app) {
    // Every setting is expected once, also the same text again: a change
    // event the editor sends for it takes its own entry.
    composing.expected_texts.push_back(markup);
    steps::set_content(composer(slot), markup,
                       closures::name_lookup(std::make_shared<const closures::NameIndex>(name_index())), app);
    // The editor may write the text back otherwise (a mention it resolved, a
    // space it folded): its change event then carries that text.
    std::string stored = composer_markup(slot, app);
    if (stored == markup)
        return;
    std::erase(composing.expected_texts, markup);
    composing.expected_texts.push_back(std::move(stored));
}

void Sevo::leave_editing(gui::App& app) {
    const ComposerSlot slot = std::exchange(nav.editing_slot, ComposerSlot::None);
    if (slot == ComposerSlot::None)
        return;
    set_composer_text(slot, {}, app);
    if (slot == ComposerSlot::SpaceChat)
        nav.place.reset();
}

void Sevo::keep_local_draft(gui::App& app) {
    composing.chat_dirty = false;
    if (!nav.place || nav.editing_slot == ComposerSlot::SpaceChat)
        return;
    std::string markup = composer_markup(ComposerSlot::SpaceChat, app);
    // Blank text keeps no local draft. It empties the server's only where the
    // window held a draft of the thread, which the editor then showed: a
    // draft the server keeps that the user never saw (written elsewhere, or
    // not come yet) is not erased by an editor opened and left empty.
    if (core_clients::trim_space(markup).empty()) {
        if (composing.drafts.erase(*nav.place) == 0)
            return;
    } else {
        composing.drafts[*nav.place] = markup;
    }
    composing.drafts_saved.insert(*nav.place);
    queue(net::Request::SaveDraft{*nav.place, std::move(markup)});
}

void Sevo::take_thread_composer(const net::Conversation& c, gui::App& app) {
    // What the composer holds of another thread (typed while this one was on
    // its way, or left when the thread closed) goes back to that thread.
    if (composing.draft_thread && *composing.draft_thread != c.id)
        save_draft(app);
    if (composer_empty(ComposerSlot::Conversation, app)) {
        // A save of the thread's draft the server has not taken yet is newer
        // than the page's.
        const std::string* on_way = draft_on_way(c.id);
        const std::string& draft = on_way ? *on_way : c.draft;
        if (auto kept = take_kept_reply(*this, c.id))
            set_composer_text(ComposerSlot::Conversation, std::move(*kept), app);
        else if (!draft.empty())
            set_composer_text(ComposerSlot::Conversation, draft, app);
    }
    composing.draft_thread = c.id;
}

void Sevo::take_server_drafts(const net::Feed& page) {
    for (const net::FeedItem& item : page.items) {
        // The open editor holds what the user writes there; the thread's
        // draft on the server is taken once it has closed.
        if (item.thread == 0 || nav.place == item.thread)
            continue;
        // What this window saved of the thread, or a reply it is sending
        // there (which empties the draft), is newer than a page that may
        // have been asked for before.
        const bool sending = std::any_of(composing.unsent.begin(), composing.unsent.end(),
                                         [&](const Unsent& u) { return u.thread == item.thread; });
        if (sending || composing.drafts_saved.contains(item.thread))
            continue;
        const std::string* on_way = draft_on_way(item.thread);
        const std::string& draft = on_way ? *on_way : item.draft;
        if (core_clients::trim_space(draft).empty())
            composing.drafts.erase(item.thread);
        else
            composing.drafts[item.thread] = draft;
    }
}

void Sevo::save_draft(gui::App& app) {
    composing.draft_dirty = false;
    // The text goes to the thread it belongs to, not to the open one: a
    // second thread asked for before the first came would otherwise store
    // the emptied composer over the open thread's draft.
    const auto owner = std::exchange(composing.draft_thread, std::nullopt);
    // While a sent message is being edited the composer holds that
    // message's text, not the reply being written: saved as the thread's
    // draft, it would come back as a reply to send a second time.
    if (nav.editing_slot != ComposerSlot::Conversation && owner)
        queue(net::Request::SaveDraft{*owner, composer_markup(ComposerSlot::Conversation, app)});
    composing.quote.reset();
    leave_editing(app);
    set_composer_text(ComposerSlot::Conversation, {}, app);
}

void Sevo::flush_drafts(gui::App& app) {
    if (composing.chat_dirty)
        keep_local_draft(app);
    if (composing.post_dirty) {
        // Outside a space the composer holds no chat's text, and a post
        // being edited is no draft. A chat whose page has not come yet has
        // no thread to keep it in: the change stays to be saved, by a later
        // tick or on the way out of the chat.
        const auto it = composing.chat_threads.find(nav.pane.id);
        if (nav.pane.kind != PaneKind::Space || nav.editing_slot == ComposerSlot::Thread) {
            composing.post_dirty = false;
        } else if (it != composing.chat_threads.end()) {
            composing.post_dirty = false;
            queue(net::Request::SaveDraft{it->second, composer_markup(ComposerSlot::Thread, app)});
        }
    }
    if (std::exchange(composing.notes_dirty, false) && loaded.notes_tab)
        queue(net::Request::UpdateTab{*loaded.notes_tab, std::nullopt, std::nullopt,
                                      composer_markup(ComposerSlot::Notes, app)});
    // Not while a sent message is being edited there (see save_draft).
    if (std::exchange(composing.draft_dirty, false) &&
        nav.editing_slot != ComposerSlot::Conversation && composing.draft_thread)
        queue(net::Request::SaveDraft{*composing.draft_thread,
                                      composer_markup(ComposerSlot::Conversation, app)});
}

void Sevo::composer_changed(ComposerSlot slot, std::optional<std::int64_t> typing_thread,
                            gui::Context<Sevo>& cx) {
    composing.completion_owner = slot;
    update_completion(before_caret(composer(slot), cx.app));
    sync_completion_owner(cx.app);
    // A change the program made (a draft put in, the text taken for a send)
    // leaves the notice it may just have set.
    if (take_expected_text(composer_markup(slot, cx.app))) {
        cx.notify();
        return;
    }
    loaded.notice.clear();
    // The user writes here: the keyboard comes back here after a layer.
    if (!window_sync.layer_seen)
        window_sync.typing_focus = composer_focus(slot, cx.app);
    switch (slot) {
    case ComposerSlot::Conversation:
        // Typed where no draft was put in: the text is the shown thread's.
        if (!composing.draft_thread && nav.thread)
            composing.draft_thread = nav.thread->id;
        composing.draft_dirty = true;
        break;
    case ComposerSlot::Thread:
        // Only a direct chat keeps a draft of the space composer on the server.
        if (nav.pane.kind == PaneKind::Space && is_direct_space(nav.pane.id))
            composing.post_dirty = true;
        break;
    case ComposerSlot::SpaceChat: composing.chat_dirty = true; break;
    default: break;
    }
    wake_drafts(cx);
    if (typing_thread)
        note_typing(*typing_thread, cx.app.now());
    cx.notify();
}

void Sevo::paste_file(ComposerSlot slot, const richtext::RichTextEvent& e, gui::App& app) {
    std::optional<std::int64_t> into;
    if (slot == ComposerSlot::Conversation && nav.thread)
        into = nav.thread->id;
    if (slot == ComposerSlot::SpaceChat)
        into = nav.place;
    if ((slot != ComposerSlot::Thread && !into) ||
        (slot == ComposerSlot::Thread && refuses_posts(nav.pane.id)))
        return;
    const std::string_view bytes(reinterpret_cast<const char*>(e.bytes.data()), e.bytes.size());
    // The file must be whole before its request is queued; a failed write
    // leaves the editor as it was.
    auto path = write_pasted(bytes, e.format, std::max<std::int64_t>(0, std::time(nullptr)));
    if (!path)
        return;
    std::string text;
    if (!composer_markup(slot, app).empty()) {
        composing.expected_texts.emplace_back(); // the emptying is no typing
        text = steps::take_markup(composer(slot), app);
    }
    const bool with_text = !text.empty();
    if (slot == ComposerSlot::Thread)
        queue(net::Request::StartThreadWithFiles{nav.pane.id, std::move(text), {*path}, true});
    else
        queue(net::Request::AttachFile{*into, *path, std::move(text), true});
    if (with_text)
        drop_sent_draft(slot, nav.pane.id);
}

void Sevo::on_conversation_composer_event(const richtext::RichTextEvent& e,
                                          gui::Context<Sevo>& cx) {
    switch (e.kind) {
    case richtext::RichTextEvent::Changed:
        composer_changed(ComposerSlot::Conversation,
                         nav.thread ? std::optional(nav.thread->id) : std::nullopt, cx);
        break;
    case richtext::RichTextEvent::Submit:
        if (composing.completion)
            accept_completion(cx);
        else
            send_conversation(cx);
        break;
    case richtext::RichTextEvent::PastedPicture:
        paste_file(ComposerSlot::Conversation, e, cx.app);
        cx.notify();
        break;
    }
}

void Sevo::on_space_composer_event(const richtext::RichTextEvent& e, gui::Context<Sevo>& cx) {
    switch (e.kind) {
    case richtext::RichTextEvent::Changed: {
        // Typing notices go to a direct chat's conversation only.
        std::optional<std::int64_t> chat;
        if (nav.pane.kind == PaneKind::Space && is_direct_space(nav.pane.id))
            if (auto it = composing.chat_threads.find(nav.pane.id);
                it != composing.chat_threads.end())
                chat = it->second;
        composer_changed(ComposerSlot::Thread, chat, cx);
        break;
    }
    case richtext::RichTextEvent::Submit:
        if (composing.completion)
            accept_completion(cx);
        else if (nav.pane.kind == PaneKind::Space)
            post_new_thread(nav.pane.id, cx);
        break;
    case richtext::RichTextEvent::PastedPicture:
        if (nav.pane.kind == PaneKind::Space)
            paste_file(ComposerSlot::Thread, e, cx.app);
        cx.notify();
        break;
    }
}

void Sevo::on_notes_event(const richtext::RichTextEvent&, gui::Context<Sevo>& cx) {
    // Every event of the notes editor only marks its text for saving.
    if (!take_expected_text(composer_markup(ComposerSlot::Notes, cx.app))) {
        composing.notes_dirty = true;
        wake_drafts(cx);
    }
    cx.notify();
}

void Sevo::on_reply_composer_event(const richtext::RichTextEvent& e, gui::Context<Sevo>& cx) {
    switch (e.kind) {
    case richtext::RichTextEvent::Changed:
        if (nav.place) {
            composer_changed(ComposerSlot::SpaceChat, nav.place, cx);
        } else {
            // The emptying after a send or a close comes when the editor is
            // closed already: it was the program's all the same.
            (void)take_expected_text(composer_markup(ComposerSlot::SpaceChat, cx.app));
            cx.notify();
        }
        break;
    case richtext::RichTextEvent::Submit:
        if (composing.completion)
            accept_completion(cx);
        else if (nav.place)
            send_space_chat(cx);
        break;
    case richtext::RichTextEvent::PastedPicture:
        paste_file(ComposerSlot::SpaceChat, e, cx.app);
        cx.notify();
        break;
    }
}

void Sevo::on_finder_event(gui::Context<Sevo>& cx) {
    // Blanks around the text belong to neither a link nor the query: the
    // reply is matched against the trimmed field, so the query is sent so too.
    const std::string text(core_clients::trim_space(field_text(FieldId::Finder, cx.app)));
    bool jumped = false;
    if (auto link = home::parse_app_link(text)) {
        switch (link->kind) {
        case home::AppLink::Kind::Space:
            if (find_space(link->id)) {
                home::show_space(*this, link->id);
                jumped = true;
            }
            break;
        case home::AppLink::Kind::Team:
            jumped = home::open_team_link(*this, link->id);
            break;
        case home::AppLink::Kind::Thread:
            open_thread_at(link->id, link->message);
            jumped = true;
            break;
        }
    }
    if (jumped) {
        // A link is followed once.
        set_field(FieldId::Finder, {}, cx.app);
    } else if (core_base::text::utf8_count(text) > 1) {
        nav.pane = {PaneKind::Search, 0};
        loaded.search_rows.clear();
        loaded.search_results.reset();
        search::run_search(*this, text);
    } else if (nav.pane.kind == PaneKind::Search) {
        nav.pane = {PaneKind::Inbox, 0};
    }
    cx.notify();
}

void Sevo::apply_format_command(ComposerSlot slot, std::uint8_t command, gui::Window& window,
                                gui::Context<Sevo>& cx) {
    // The command acts on the selection of the editor it is meant for, so
    // that editor has the keyboard first.
    window.focus(composer_focus(slot, cx.app));
    (void)steps::apply_formatting(composer(slot), command, window, cx.app);
    cx.notify();
}

void Sevo::apply_format(int format, gui::Window& window, gui::Context<Sevo>& cx) {
    ComposerSlot target = ComposerSlot::Conversation;
    for (ComposerSlot slot : {ComposerSlot::Notes, ComposerSlot::SpaceChat, ComposerSlot::Thread})
        if (window.is_focused(composer_focus(slot, cx.app))) {
            target = slot;
            break;
        }
    window.focus(composer_focus(target, cx.app));
    if (format >= 0 && steps::apply_formatting(composer(target), std::uint8_t(format), window,
                                               cx.app))
        cx.notify();
}

} // namespace sevo_app::ui
