// Files kept for drafts, attachments and whole messages fetched from the
// server, and sending from the account with its Sent copy.
#include <algorithm>

#include "core_base/text.hpp"
#include "core_base/thread.hpp"
#include "core_base/uuid.hpp"
#include "core_mail/imap.hpp"
#include "core_mail/imap_text.hpp"
#include "core_mail/message.hpp"
#include "core_mail/outgoing.hpp"
#include "core_mail/smtp.hpp"
#include "core_telemetry/log.hpp"
#include "imap/imap_conn.hpp"

namespace core_mail::imap {

namespace {

constexpr const char* kWholeMessage = "(UID FLAGS INTERNALDATE RFC822.SIZE BODY.PEEK[])";

Task<core_base::Result<Fetched, Error>> fetch_message(Conn& c, const std::string& folder, std::uint32_t validity,
                                                      std::uint32_t uid) {
    auto selected = co_await select_on(c, folder);
    if (!selected)
        co_return std::move(selected).take_err();
    if (*selected != validity)
        co_return core_base::err(Error::no_such_message());
    const Conn::Within limit(c, limits().transfer);
    auto answers = co_await fetch_uids(c, std::to_string(uid), kWholeMessage);
    if (!answers)
        co_return std::move(answers).take_err();
    for (Response& r : *answers) {
        if (fetch_uid(r) != uid)
            continue;
        Value* body = fetch_item(r, "BODY[]");
        if (!body)
            body = fetch_item(r, "RFC822");
        if (!body || body->type != Value::Type::String)
            co_return core_base::err(Error::no_such_message());
        Fetched out;
        out.flags = flags(r);
        out.received = received(r);
        if (const Value* v = fetch_item(r, "RFC822.SIZE"))
            out.size = number(*v).value_or(0);
        out.raw = std::move(body->text);
        co_return out;
    }
    co_return core_base::err(Error::no_such_message());
}

struct StoredPart {
    std::string folder;
    std::uint32_t validity = 0;
    std::uint32_t uid = 0;
    std::uint64_t position = 0;
};

// "{message id}#{position}": the id split at its last "#".
std::optional<StoredPart> stored_part(const std::string& blob_id) {
    std::size_t hash = blob_id.rfind('#');
    if (hash == std::string::npos || hash + 1 == blob_id.size())
        return std::nullopt;
    auto position = core_base::text::plus_digits(std::string_view(blob_id).substr(hash + 1));
    if (!position)
        return std::nullopt;
    auto id = parse_id(std::string_view(blob_id).substr(0, hash));
    if (!id)
        return std::nullopt;
    return StoredPart{std::get<2>(*id), std::get<0>(*id), std::get<1>(*id), *position};
}

std::optional<std::string> uploaded(Inner& in, const std::string& blob_id) {
    std::lock_guard lock(in.uploads_mu);
    auto found = in.uploads.find(blob_id);
    if (found == in.uploads.end())
        return std::nullopt;
    return found->second.second;
}

core_base::Result<std::string, Error> blob_of(const std::shared_ptr<Inner>& in, const std::string& blob_id) {
    if (auto bytes = uploaded(*in, blob_id))
        return std::move(*bytes);
    auto part = stored_part(blob_id);
    if (!part)
        return core_base::err(Error::no_such_message());
    // Every failure of the fetch drops the connection, "no such message"
    // too: the folder may have been made anew under the session.
    auto fetched = net::wait(in->strand, take_conn<Fetched>(in, [p = *part](Conn& c) {
                                 return fetch_message(c, p.folder, p.validity, p.uid);
                             }));
    if (!fetched)
        return std::move(fetched).take_err();
    auto bytes = attachment_at(fetched->raw, part->position);
    if (!bytes)
        return core_base::err(Error::no_such_message());
    return std::move(*bytes);
}

// The UID that an APPEND answer's APPENDUID code names, for the folder's
// UIDVALIDITY.
std::optional<std::uint32_t> appended_uid(const Response& done, std::uint32_t validity) {
    if (!done.code)
        return std::nullopt;
    std::string_view code = *done.code;
    if (!core_base::text::ascii_iequal(code.substr(0, 10), "APPENDUID "))
        return std::nullopt;
    code.remove_prefix(10);
    std::size_t space = code.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    auto v = core_base::text::plus_digits(code.substr(0, space));
    auto uid = core_base::text::plus_digits(code.substr(space + 1));
    if (!v || !uid || *v != validity || *uid == 0 || *uid > 0xffffffffu)
        return std::nullopt;
    return static_cast<std::uint32_t>(*uid);
}

// Appends the copy to the Sent folder and finds it again: the UID that
// APPENDUID gives when the server announced UIDPLUS, else the newest message
// with its Message-ID. Nothing when
// neither names it; the highest UID of the folder could be another
// client's message that arrived in between.
Task<core_base::Result<std::optional<std::string>, Error>> keep_copy(Conn& c, const std::string& folder,
                                                                     const std::string& copy,
                                                                     const std::string& message_id) {
    auto name = c.arg(folder);
    if (!name)
        co_return std::move(name).take_err();
    std::string literal = "{" + std::to_string(copy.size()) + (c.literal_plus ? "+" : "") + "}\r\n";
    core_base::Result<Response, Error> appended = core_base::err(Error{});
    {
        const Conn::Within limit(c, limits().transfer);
        appended = co_await c.run("APPEND " + *name + " (\\Seen) " + literal + copy, nullptr);
    }
    if (!appended)
        co_return std::move(appended).take_err();
    // The folder's state changed under the connection: select it afresh.
    if (c.selected && *c.selected == folder)
        c.selected.reset();
    auto validity = co_await select_on(c, folder);
    if (!validity)
        co_return std::move(validity).take_err();
    if (c.uidplus)
        if (auto uid = appended_uid(*appended, *validity))
            co_return std::optional<std::string>(id(*validity, *uid, folder));
    auto found = co_await search_uids(c, "HEADER Message-ID " + quote("<" + message_id + ">"));
    if (!found)
        co_return std::move(found).take_err();
    if (found->empty())
        co_return std::optional<std::string>();
    co_return std::optional<std::string>(id(*validity, *std::max_element(found->begin(), found->end()), folder));
}

} // namespace

std::string Imap::upload(std::string media_type, std::string bytes) const {
    std::string blob_id = "upload:" + core_base::uuid::v7();
    std::lock_guard lock(inner_->uploads_mu);
    inner_->uploads.insert_or_assign(blob_id, std::pair{std::move(media_type), std::move(bytes)});
    return blob_id;
}

core_base::Result<std::string, Error> Imap::blob(const std::string& blob_id) const { return blob_of(inner_, blob_id); }

core_base::Result<Fetched, Error> Imap::fetch(const std::string& folder, std::uint32_t validity,
                                              std::uint32_t uid) const {
    return net::wait(inner_->strand, take_conn<Fetched>(inner_, [=](Conn& c) {
                         return fetch_message(c, folder, validity, uid);
                     }));
}

core_base::Result<std::string, Error> Imap::send(const mail::Identity& identity, const mail::Draft& draft,
                                                 const std::vector<mail::Mailbox>& mailboxes) const {
    std::vector<smtp::File> files;
    for (const mail::Attachment& a : draft.attachments) {
        auto bytes = blob_of(inner_, a.blob_id);
        if (!bytes)
            return std::move(bytes).take_err();
        files.emplace_back(a, std::move(*bytes));
    }
    auto written = smtp::write(identity, draft, files);
    if (!written)
        return std::move(written).take_err();
    auto transport = smtp::transport(inner_->settings.smtp, inner_->password_copy());
    if (!transport)
        return std::move(transport).take_err();
    auto sent = smtp::send(*transport, written->message.from, written->message.recipients, written->message.bytes);
    if (!sent)
        return std::move(sent).take_err();

    // Delivered: nothing from here on fails the send, so that a message is
    // never sent twice because its copy could not be kept.
    {
        std::lock_guard lock(inner_->uploads_mu);
        for (const mail::Attachment& a : draft.attachments) {
            auto found = inner_->uploads.find(a.blob_id);
            if (found == inner_->uploads.end())
                continue;
            net::wipe(found->second.second);
            inner_->uploads.erase(found);
        }
    }
    const mail::Mailbox* sent_folder = nullptr;
    for (const mail::Mailbox& m : mailboxes)
        if (m.role == "sent") {
            sent_folder = &m;
            break;
        }
    std::optional<std::string> folder;
    if (sent_folder)
        folder = sent_folder->id;
    if (!draft.replying_to && !folder)
        return std::move(written->message_id);
    // The mark and the copy wait for the account's connection; while another
    // command holds it (a slow server's, until its limit), the send does not
    // wait with them: they follow on a thread of their own.
    if (inner_->slot.busy()) {
        auto follow = [self = *this, replying_to = draft.replying_to, folder, copy = written->copy,
                       message_id = written->message_id]() {
            (void)self.follow_up(replying_to, folder, copy, message_id);
        };
        if (auto started = core_base::thread::try_spawn("durad-sent", std::move(follow))) {
            started->detach();
            return std::move(written->message_id);
        }
    }
    return follow_up(draft.replying_to, folder, written->copy, written->message_id);
}

std::string Imap::follow_up(const std::optional<std::string>& replying_to, const std::optional<std::string>& folder,
                            const std::string& copy, const std::string& message_id) const {
    if (replying_to)
        (void)set_keyword({*replying_to}, "$answered", true);
    if (!folder)
        return message_id;
    auto kept = net::wait(inner_->strand, take_conn<std::optional<std::string>>(
                                              inner_, [&folder, &copy, &message_id](Conn& c) {
                                                  return keep_copy(c, *folder, copy, message_id);
                                              }));
    if (!kept) {
        SEVO_WARN("core_mail::imap", "the sent copy was not kept: " + kept.error().text());
        return message_id;
    }
    if (!*kept)
        return message_id;
    return std::move(**kept);
}

} // namespace core_mail::imap
