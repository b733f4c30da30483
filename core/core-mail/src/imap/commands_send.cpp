// Sending from the account over SMTP, with its copy appended to the Sent
// folder and found again there.
#include <algorithm>

#include "core_base/text.hpp"
#include "core_base/uuid.hpp"
#include "core_mail/imap.hpp"
#include "core_mail/imap_text.hpp"
#include "core_mail/message.hpp"
#include "core_mail/outgoing.hpp"
#include "core_mail/smtp.hpp"
#include "core_telemetry/log.hpp"
#include "imap/connection.hpp"

namespace core_mail::imap {

namespace {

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
    // Synchronising, whatever the server offers: a LITERAL- server takes a
    // non-synchronising literal of at most 4096 bytes, and the run waits for
    // the go-ahead anyway.
    std::string literal = "{" + std::to_string(copy.size()) + "}\r\n";
    core_base::Result<Response, Error> appended = core_base::err(Error{});
    c.last_refusal.clear();
    {
        const Conn::Within limit(c, limits().transfer);
        appended = co_await c.run("APPEND " + *name + " (\\Seen) " + literal + copy, nullptr);
    }
    if (!appended) {
        if (!c.last_refusal.empty())
            co_return core_base::err(imap(Failure::append()));
        co_return std::move(appended).take_err();
    }
    // The folder's state changed under the connection: select it afresh.
    if (c.selected && *c.selected == folder)
        c.selected.reset();
    auto validity = co_await c.select(folder);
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

core_base::Result<std::string, Error> Imap::send(const mail::Identity& identity, const mail::Draft& draft,
                                                 const std::vector<mail::Mailbox>& mailboxes) const {
    std::vector<smtp::File> files;
    for (const mail::Attachment& a : draft.attachments) {
        auto bytes = blob(a.blob_id);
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
        std::vector<std::string> delivered;
        for (const mail::Attachment& a : draft.attachments)
            delivered.push_back(a.blob_id);
        forget(delivered);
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
    return follow_up(draft.replying_to, folder, written->copy, written->message_id);
}

std::string Imap::follow_up(const std::optional<std::string>& replying_to, const std::optional<std::string>& folder,
                            const std::string& copy, const std::string& message_id) const {
    if (replying_to)
        (void)set_keyword({*replying_to}, "$answered", true);
    if (!folder)
        return message_id;
    auto kept = net::wait(inner_->strand, take_conn<std::optional<std::string>>([&folder, &copy, &message_id](Conn& c) {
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
