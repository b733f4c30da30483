#include "sevo_app/ui/state/outbox.hpp"

#include "core_base/files.hpp"
#include "core_base/release.hpp"
#include "core_clients/utf8.hpp"
#include "core_telemetry/log.hpp"
#include "jsonkit/record.hpp"
#include "jsonkit/write.hpp"
#include "sevo_app/net/transport.hpp"
#include "sevo_app/start.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <system_error>

namespace sevo_app::ui::outbox_records {

// The file's records: a message as the unsent queue holds it, without its
// local number (each session gives its own) and its acceptance (an accepted
// one is the server's and is not kept).
struct Message {
    std::optional<std::int64_t> thread, space;
    std::string text, priority;
    std::vector<std::int64_t> mentions;
    std::optional<std::int64_t> reply_to;
    std::optional<std::string> error, policy;
    std::int64_t after = 0;
};
// A change of a text: the thread of a draft, the message of an edit, the
// tab of a note, with the whole text (and an edit's mentions).
struct Change {
    std::int64_t id = 0;
    std::string body;
    std::vector<std::int64_t> mentions;
};
// A new post of a channel that did not go, or was being written.
struct Post {
    std::int64_t space = 0;
    std::string subject, body;
    bool with_subject = false;
};
struct File {
    std::string server, who;
    std::vector<Message> messages;
    std::vector<Change> drafts, edits, notes;
    std::vector<Post> posts;
};

} // namespace sevo_app::ui::outbox_records

template <> struct jsonkit::Record<sevo_app::ui::outbox_records::Message> {
    using T = sevo_app::ui::outbox_records::Message;
    static constexpr std::string_view name = "Message";
    static constexpr auto fields = std::make_tuple(
        jsonkit::optional("thread", &T::thread), jsonkit::optional("space", &T::space),
        jsonkit::required("text", &T::text), jsonkit::defaulted("priority", &T::priority),
        jsonkit::defaulted("mentions", &T::mentions), jsonkit::optional("reply_to", &T::reply_to),
        jsonkit::optional("error", &T::error), jsonkit::optional("policy", &T::policy),
        jsonkit::defaulted("after", &T::after));
};
template <> struct jsonkit::Record<sevo_app::ui::outbox_records::Change> {
    using T = sevo_app::ui::outbox_records::Change;
    static constexpr std::string_view name = "Change";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("id", &T::id), jsonkit::required("body", &T::body),
                        jsonkit::defaulted("mentions", &T::mentions));
};
template <> struct jsonkit::Record<sevo_app::ui::outbox_records::Post> {
    using T = sevo_app::ui::outbox_records::Post;
    static constexpr std::string_view name = "Post";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("space", &T::space), jsonkit::defaulted("subject", &T::subject),
        jsonkit::required("body", &T::body), jsonkit::defaulted("with_subject", &T::with_subject));
};
template <> struct jsonkit::Record<sevo_app::ui::outbox_records::File> {
    using T = sevo_app::ui::outbox_records::File;
    static constexpr std::string_view name = "Outbox";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("server", &T::server), jsonkit::required("who", &T::who),
        jsonkit::defaulted("messages", &T::messages), jsonkit::defaulted("drafts", &T::drafts),
        jsonkit::defaulted("edits", &T::edits), jsonkit::defaulted("notes", &T::notes),
        jsonkit::defaulted("posts", &T::posts));
};

JSON_READERS(sevo_app::ui::outbox_records::Message);
JSON_READERS(std::vector<sevo_app::ui::outbox_records::Message>);
JSON_READERS(sevo_app::ui::outbox_records::Change);
JSON_READERS(std::vector<sevo_app::ui::outbox_records::Change>);
JSON_READERS(sevo_app::ui::outbox_records::Post);
JSON_READERS(std::vector<sevo_app::ui::outbox_records::Post>);
JSON_READERS(sevo_app::ui::outbox_records::File);

namespace sevo_app::ui {

namespace {

namespace fs = std::filesystem;

constexpr const char* kTarget = "sevo_app::ui";

// What a message the program was sending when it ended is shown with: the
// server may not have it.
constexpr const char* kEndedUnsent = "program skončil dřív, než zprávu server přijal";

// A message of the queue the file keeps: every one the server has not taken.
bool kept_message(const Unsent& u) {
    return !u.accepted;
}

// A change the file keeps: one that failed to get through (and the changes
// of the same thing after it); with `leaving` and a silent server, one
// still on its way too, which the end of the program would cut off. While
// the server answers, what is on its way gets there before the program
// ends: kept, it would be sent again at the next start over what may have
// changed since (a draft emptied on another device).
bool kept_change(const Sevo& s, const KeptChange& c, bool leaving) {
    return c.kept || (leaving && s.loaded.error_text == net::kNoAnswer);
}

using Post = Sevo::PostDraft;

// The new posts the file keeps by space: those that did not go (or were
// left written in a channel's composer); with `leaving`, also the one
// written in the channel shown and, with a silent server, those on their
// way.
std::map<std::int64_t, Post> kept_posts(const Sevo& s, bool leaving) {
    std::map<std::int64_t, Post> out(s.view_state.post_drafts.begin(), s.view_state.post_drafts.end());
    if (!leaving)
        return out;
    if (s.loaded.error_text == net::kNoAnswer)
        for (const auto& [asked, sent] : s.view_state.posts_sent)
            out.try_emplace(sent.first, sent.second);
    const Pane& pane = s.nav.pane;
    if (pane.kind == PaneKind::Space && !s.is_direct_space(pane.id) && s.nav.new_post_open &&
        s.nav.editing_slot != ComposerSlot::Thread) {
        Post open{s.field_text(FieldId::Subject, s.app()), s.composer_markup(ComposerSlot::Thread, s.app()),
                  s.nav.post_with_subject};
        if (!core_clients::trim_space(open.subject).empty() || !core_clients::trim_space(open.body).empty())
            out.insert_or_assign(pane.id, std::move(open));
    }
    return out;
}

jsonkit::Value optional_id(const std::optional<std::int64_t>& id) {
    return id ? jsonkit::Value(*id) : jsonkit::Value();
}
jsonkit::Value optional_text(const std::optional<std::string>& text) {
    return text ? jsonkit::Value(*text) : jsonkit::Value();
}
jsonkit::Array numbers(const std::vector<std::int64_t>& ids) {
    jsonkit::Array out;
    for (std::int64_t id : ids)
        out.push_back(id);
    return out;
}

jsonkit::Value message_value(const Unsent& u) {
    return jsonkit::Object{{"thread", optional_id(u.thread)}, {"space", optional_id(u.space)},
                           {"text", u.text},          {"priority", u.priority},
                           {"mentions", numbers(u.mentions)}, {"reply_to", optional_id(u.reply_to)},
                           {"error", optional_text(u.error)}, {"policy", optional_text(u.policy)},
                           {"after", u.after}};
}

std::string file_text(const Sevo& s, bool leaving) {
    using R = net::Request;
    jsonkit::Array messages, drafts, edits, notes, posts;
    for (const Unsent& u : s.composing.unsent)
        if (kept_message(u))
            messages.push_back(message_value(u));
    for (const auto& [key, change] : s.composing.kept_changes) {
        if (!kept_change(s, change, leaving))
            continue;
        if (const auto* draft = change.request.as<R::SaveDraft>())
            drafts.push_back(jsonkit::Object{{"id", draft->thread}, {"body", draft->body}});
        else if (const auto* edit = change.request.as<R::EditMessage>())
            edits.push_back(jsonkit::Object{
                {"id", edit->message}, {"body", edit->body}, {"mentions", numbers(edit->mentions)}});
        else if (const auto* note = change.request.as<R::UpdateTab>())
            notes.push_back(jsonkit::Object{{"id", note->tab}, {"body", note->body.value_or("")}});
    }
    for (const auto& [space, post] : kept_posts(s, leaving))
        posts.push_back(jsonkit::Object{{"space", space}, {"subject", post.subject},
                                        {"body", post.body}, {"with_subject", post.with_subject}});
    if (messages.empty() && drafts.empty() && edits.empty() && notes.empty() && posts.empty())
        return {};
    return jsonkit::to_string(jsonkit::Object{
        {"server", s.session.server}, {"who", s.session.who}, {"messages", std::move(messages)},
        {"drafts", std::move(drafts)}, {"edits", std::move(edits)}, {"notes", std::move(notes)},
        {"posts", std::move(posts)}});
}

// A short mark of what the file holds: it changes whenever the file's text
// would, without the text being made on every frame.
std::string mark_of(const Sevo& s, bool leaving) {
    std::string mark;
    for (const Unsent& u : s.composing.unsent)
        if (kept_message(u))
            mark += std::to_string(u.local) + (u.error ? "e" : "") + (u.policy ? "p" : "") + ";";
    for (const auto& [key, change] : s.composing.kept_changes)
        if (kept_change(s, change, leaving))
            mark += "c" + std::to_string(key.first) + ":" + std::to_string(key.second) + ":" +
                    std::to_string(change.asked) + ";";
    const std::hash<std::string> hash;
    auto mark_post = [&](std::int64_t space, const Post& post) {
        mark += "p" + std::to_string(space) + ":" +
                std::to_string(hash(post.subject) ^ (hash(post.body) << 1)) +
                (post.with_subject ? "s;" : ";");
    };
    // Every frame asks for the mark: the posts kept while the window stays
    // are the channels' drafts themselves, marked where they stand rather
    // than copied first.
    if (leaving)
        for (const auto& [space, post] : kept_posts(s, true))
            mark_post(space, post);
    else
        for (const auto& [space, post] : s.view_state.post_drafts)
            mark_post(space, post);
    return mark;
}

} // namespace

fs::path outbox_file(const std::string& server, const std::string& who) {
    core_base::release::Sha256 digest;
    digest.update(server);
    digest.update(std::string_view("\n", 1));
    digest.update(who);
    return data_folder() / "outbox" / (digest.hex_digest().substr(0, 32) + ".json");
}

void keep_outbox(Sevo& s, bool leaving) {
    std::string mark = mark_of(s, leaving);
    if (mark == s.composing.outbox_kept)
        return;
    const fs::path file = outbox_file(s.session.server, s.session.who);
    const std::string text = file_text(s, leaving);
    std::error_code failed;
    if (text.empty()) {
        fs::remove(file, failed);
    } else {
        failed = core_base::files::private_folder(file.parent_path(),
                                                  core_base::files::Existing::Tighten);
        if (!failed)
            failed = core_base::files::replace(file, text);
    }
    if (failed) {
        // Tried again at the next change; the old file stays meanwhile.
        SEVO_WARN(kTarget, "the unsent messages could not be kept", {{"error", failed.message()}});
        return;
    }
    s.composing.outbox_kept = std::move(mark);
}

void take_outbox(Sevo& s) {
    const fs::path file = outbox_file(s.session.server, s.session.who);
    const auto text = core_base::files::read_whole(file);
    if (!text)
        return;
    auto read = jsonkit::from_text<outbox_records::File>(*text);
    // The digest names the account, and the file says so again: a file of
    // another account never joins this one's queue.
    if (!read || read->server != s.session.server || read->who != s.session.who) {
        if (!read)
            SEVO_WARN(kTarget, "the kept unsent messages do not read", {{"error", read.error().text()}});
        return;
    }
    for (outbox_records::Message& m : read->messages) {
        Unsent u;
        u.local = ++s.composing.next_local_id;
        u.thread = m.thread;
        u.space = m.space;
        u.text = std::move(m.text);
        u.priority = std::move(m.priority);
        u.mentions = std::move(m.mentions);
        u.reply_to = m.reply_to;
        u.error = m.error ? std::move(m.error) : std::optional<std::string>(kEndedUnsent);
        u.policy = std::move(m.policy);
        u.after = m.after;
        s.composing.unsent.push_back(std::move(u));
    }
    // The changes go again, each kept in the file until the server has it.
    using R = net::Request;
    auto again = [&](net::Request request) {
        const auto key = Sevo::change_key(request);
        s.queue(std::move(request));
        if (key)
            s.composing.kept_changes.at(*key).kept = true;
    };
    for (outbox_records::Change& c : read->drafts)
        again(R::SaveDraft{c.id, std::move(c.body)});
    for (outbox_records::Change& c : read->edits)
        again(R::EditMessage{c.id, std::move(c.body), std::move(c.mentions)});
    for (outbox_records::Change& c : read->notes)
        again(R::UpdateTab{c.id, std::nullopt, std::nullopt, std::move(c.body)});
    // The posts wait in their channels' composers.
    for (outbox_records::Post& p : read->posts)
        s.view_state.post_drafts.try_emplace(p.space, Sevo::PostDraft{std::move(p.subject), std::move(p.body),
                                                                      p.with_subject});
    // The file holds what the window holds now.
    s.composing.outbox_kept = mark_of(s, false);
}

} // namespace sevo_app::ui
