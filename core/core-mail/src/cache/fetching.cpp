// One whole message for the reading pane, from the cache or else the server.
#include "core_mail/fetching.hpp"

#include <optional>
#include <thread>

#include "cache/cache_rows.hpp"
#include "core_base/text.hpp"
#include "core_base/thread.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/imap_text.hpp"
#include "core_mail/jmap_mail.hpp"
#include "core_mail/mail.hpp"
#include "core_mail/message.hpp"
#include "core_mail/text.hpp"
#include "core_telemetry/log.hpp"

namespace core_mail::sync {
namespace {

using Fetch = core_base::Result<mail::Message, Error>;

jsonkit::Value names(std::initializer_list<const char*> list) {
    jsonkit::Array out;
    for (const char* name : list) out.emplace_back(name);
    return out;
}

Fetch from_jmap(const mail::Jmap& backend, const std::string& id) {
    jsonkit::Object arguments{
        {"accountId", backend.account},
        {"ids", jsonkit::Array{jsonkit::Value(id)}},
        {"properties", names({"id", "threadId", "mailboxIds", "keywords", "from", "to", "cc", "subject", "receivedAt",
                              "sentAt", "preview", "hasAttachment", "size", "replyTo", "bcc", "messageId",
                              "inReplyTo", "references", "textBody", "htmlBody", "attachments", "bodyValues",
                              "bodyStructure"})},
        {"fetchTextBodyValues", true},
        {"fetchHTMLBodyValues", true},
        {"fetchAllBodyValues", true},
        {"bodyProperties", names({"partId", "blobId", "size", "name", "type", "disposition", "cid", "subParts"})}};
    auto answer = jmap::mail_calls(backend.client, {std::string(jmap::kMail)}, "Email/get", std::move(arguments));
    if (!answer) return core_base::err(std::move(answer.error()));
    const jsonkit::Value* list = answer->get("list");
    if (!list || !list->is_array()) return core_base::err(Error::no_such_message());
    // The message asked for, not whatever else the answer lists.
    const jsonkit::Value* asked = nullptr;
    for (const jsonkit::Value& e : list->get_array())
        if (const jsonkit::Value* eid = e.get("id"); eid && eid->is_string() && eid->get_string() == id) {
            asked = &e;
            break;
        }
    if (!asked) return core_base::err(Error::no_such_message());
    auto message = mail::message(*asked);
    if (!message || message->calendar) return message;
    // An invitation sent only as a file: its text is read once, here.
    for (const auto& file : message->attachments) {
        if (!mail::is_calendar(file.kind)) continue;
        auto bytes = backend.client.download(backend.account, file.blob_id, file.name.value_or("invite.ics"), file.kind);
        if (!bytes) return core_base::err(std::move(bytes.error()));
        message->calendar = core_base::text::utf8_lossy(*bytes);
        break;
    }
    return message;
}

Fetch from_imap(const imap::Imap& backend, const std::string& id, std::map<std::string, std::string>* pictures,
                bool* marked) {
    auto parts = imap::parse_id(id);
    if (!parts) return core_base::err(Error::no_such_message());
    const auto& [validity, uid, folder] = *parts;
    auto fetched = backend.fetch(folder, validity, uid);
    if (!fetched) return core_base::err(std::move(fetched.error()));
    // The mark's round trip runs while the message is read here.
    std::optional<std::thread> marking;
    const bool unseen = marked && !imap::keywords(fetched->flags).contains("$seen");
    const auto mark = [&backend, &id] {
        // The mark is a side matter of the read: its failure, whatever it
        // is, leaves the message unmarked and the read as it went.
        try {
            (void)backend.set_keyword({id}, "$seen", true);
        } catch (const std::exception& e) {
            SEVO_WARN("core_mail::cache", "a message was not marked read", {{"error", std::string(e.what())}});
        } catch (...) {
            SEVO_WARN("core_mail::cache", "a message was not marked read");
        }
    };
    if (unseen) {
        if (auto started = core_base::thread::try_spawn("durad-mark", mark))
            marking = std::move(*started);
        *marked = true;
    }
    auto message = imap::message_of(id, fetched->flags, fetched->received, fetched->size, fetched->raw, folder, pictures,
                                    fetched->cut);
    if (marking)
        marking->join();
    else if (unseen)
        mark();
    return message;
}

} // namespace

Fetch message(const mail::Backend& backend, const cache::Cache& cache, const std::string& account,
              const std::string& id, std::map<std::string, std::string>* pictures, bool* marked) {
    if (marked) *marked = false;
    auto cached = cache.message(account, id);
    if (!cached) return core_base::err(std::move(cached.error()));
    if (*cached) return std::move(**cached);

    auto fetched = std::holds_alternative<mail::Jmap>(backend) ? from_jmap(std::get<mail::Jmap>(backend), id)
                                                               : from_imap(std::get<imap::Imap>(backend), id, pictures, marked);
    if (!fetched) return fetched;
    mail::Message& message = *fetched;
    message.hide_invite_files();

    // A message that came in part is shown as far as it came and not kept:
    // its next open asks the server again, which may send it whole.
    if (message.partial) return fetched;
    // Stored before it is handed on: a message the cache could not keep is
    // the operation's failure, not a message shown that is gone next time.
    auto stored = cache.apply_fetched(account, message);
    if (!stored) return core_base::err(std::move(stored.error()));
    return fetched;
}

} // namespace core_mail::sync
