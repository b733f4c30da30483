// The reading pane and its operations: opening a message, saving an
// attachment, answering an invitation and showing network pictures.
#include "durad_ui/reading.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "core_base/text.hpp"
#include "core_base/time.hpp"
#include "core_mail/fetching.hpp"
#include "core_mail/html.hpp"
#include "core_mail/outbox.hpp"
#include "core_mail/smtp.hpp"
#include "core_mail/mail.hpp"
#include "core_mail/saving.hpp"
#include "core_mail/sync.hpp"
#include "core_telemetry/log.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/chips.hpp"
#include "http/client.hpp"
#include "http/tls_config.hpp"
#include "http/url.hpp"

namespace durad_ui::reading {
namespace {

namespace mail = core_mail::mail;
using core_mail::Error;

constexpr const char* kNotOffline = "Zpráva není k dispozici offline.";

// The text is moved in and its head put before it in place (a picture's
// text read just now has the room), not copied.
std::string data_address(const std::string& kind, std::string base64) {
    base64.insert(0, "data:" + kind + ";base64,");
    return base64;
}

// The user reads the Czech words of a failure, as every text of the mail
// views is the mail client's own; the engine's text goes to the journal.
std::string shown_error(const Error& error) {
    SEVO_INFO("durad_ui::reading", "a message did not open", {{"error", error.text()}});
    return account::words(error);
}

// A queued message: its pictures travel with it, nothing is fetched or marked.
runtime::Outcome<Opened> queued(const core_mail::cache::Cache& cache, const std::string& account,
                                const std::string& id) {
    auto row = cache.queued(account, id);
    if (!row) return core_base::err(account::words(row.error()));
    if (!*row) return core_base::err(std::string(kNotOffline));
    const auto& pending = **row;
    Opened opened{pending.message(), {}, false, std::nullopt};
    for (const auto& picture : pending.pictures)
        opened.pictures[picture.cid] = data_address(picture.kind, picture.bytes);
    opened.refusal = refusal_of(cache, account, id);
    return opened;
}

} // namespace

std::optional<Refusal> refusal_of(const core_mail::cache::Cache& cache, const std::string& account,
                                  const std::string& id) {
    if (auto refused = cache.refusals(account))
        if (auto why = refused->find(id); why != refused->end())
            return Refusal{account::refusal_text(why->second), core_mail::smtp::unconfirmed(why->second)};
    return std::nullopt;
}

runtime::Outcome<Opened> load_message(const std::optional<mail::Backend>& backend,
                                      const core_mail::cache::Cache& cache, const std::string& account,
                                      const std::string& id) {
    if (id.size() >= 7 && id.starts_with("outbox:")) return queued(cache, account, id);
    Opened opened;
    // The pictures read with the message when it was fetched just now, in
    // base64.
    std::map<std::string, std::string> fetched_pictures;
    // Marked read already while it was fetched.
    bool marked = false;
    if (backend) {
        auto message = core_mail::sync::message(*backend, cache, account, id, &fetched_pictures, &marked);
        if (!message) return core_base::err(shown_error(message.error()));
        opened.message = std::move(*message);
    } else {
        auto message = cache.message(account, id);
        if (!message) return core_base::err(shown_error(message.error()));
        if (!*message) return core_base::err(std::string(kNotOffline));
        opened.message = std::move(**message);
    }
    opened.was_unseen = !opened.message.summary.seen();
    if (!backend) return opened;
    const auto& files = opened.message.attachments;
    for (auto at = files.begin(); at != files.end(); ++at) {
        const auto& file = *at;
        if (!file.kind.starts_with("image/") || !file.cid) continue;
        // The text read with the message is that of the last picture of its
        // content id: an earlier one of the same id is fetched on its own.
        const bool last_of_id = std::none_of(at + 1, files.end(), [&](const mail::Attachment& later) {
            return later.cid == file.cid && later.kind.starts_with("image/");
        });
        if (auto read = fetched_pictures.find(*file.cid); last_of_id && read != fetched_pictures.end()) {
            opened.pictures[*file.cid] = data_address(file.kind, std::move(read->second));
            continue;
        }
        // A picture that does not come is left out; the pane shows it missing.
        if (auto bytes = mail::attachment_bytes(*backend, file))
            opened.pictures[*file.cid] = data_address(file.kind, core_base::text::base64(*bytes));
    }
    // A failed mark leaves the message unread on the server; it still opens.
    if (opened.was_unseen && !marked) (void)mail::set_keyword({opened.message.summary.id}, "$seen", *backend, true);
    return opened;
}

runtime::Join<Opened> load_message_task(runtime::Runtime& rt, std::optional<mail::Backend> backend,
                                        core_mail::cache::Cache cache, std::string account, std::string id) {
    return rt.spawn([backend = std::move(backend), cache = std::move(cache), account = std::move(account),
                     id = std::move(id)] { return load_message(backend, cache, account, id); });
}

namespace {

// The first bytes of a file written; empty when it cannot be read.
std::string file_head(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(512, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return head;
}

} // namespace

runtime::Join<Saved> save_attachment(runtime::Runtime& rt, mail::Backend backend, mail::Attachment attachment) {
    return rt.spawn([backend = std::move(backend),
                     attachment = std::move(attachment)]() -> core_base::Result<Saved, core_mail::Error> {
        auto path = mail::save_attachment(backend, attachment);
        if (!path) return core_base::err(std::move(path.error()));
        std::string head = file_head(*path);
        return Saved{std::move(*path), std::move(head)};
    });
}

runtime::Join<std::filesystem::path> downloads_folder_task(runtime::Runtime& rt) {
    return rt.spawn([]() -> core_base::Result<std::filesystem::path, std::string> { return mail::downloads_folder(); });
}

} // namespace durad_ui::reading


namespace durad_ui::reading {

runtime::Join<void> save_attachment_to(runtime::Runtime& rt, mail::Backend backend, mail::Attachment attachment,
                                            std::filesystem::path path) {
    return rt.spawn([backend = std::move(backend), attachment = std::move(attachment), path = std::move(path)]()
                        -> core_base::Result<void, std::string> {
        // Written on this worker too: the runtime adds a worker while all
        // are busy, so a slow disk holds no other operation.
        auto saved = core_mail::files::save(backend, attachment, path);
        if (!saved) return core_base::err(account::words(saved.error()));
        return {};
    });
}

// The sent message's id goes unused: nothing of the pane reads it.
runtime::Join<void> send_answer(runtime::Runtime& rt, mail::Backend backend, mail::Identity identity,
                                std::vector<mail::Mailbox> mailboxes, mail::Draft reply) {
    return rt.spawn([backend = std::move(backend), identity = std::move(identity), mailboxes = std::move(mailboxes),
                     reply = std::move(reply)]() -> core_base::Result<void, std::string> {
        auto sent = mail::send_draft(backend, identity, mailboxes, reply);
        if (!sent) return core_base::err(account::words(sent.error()));
        return {};
    });
}

std::optional<std::string> remote_picture(const std::string& url) {
    auto parts = http::url::parse(url);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https")) return std::nullopt;
    // A name and password written in the address would go out as a login.
    const std::size_t authority = url.find("://") + 3;
    const std::size_t authority_end = url.find_first_of("/?#", authority);
    if (url.substr(authority, authority_end - authority).find('@') != std::string::npos) return std::nullopt;
    http::Client client(http::tls::sign_in_tls_config());
    http::Request request;
    request.url = url;
    request.body_limit = 10u << 20;
    request.error_body_limit = 4096;
    request.time_limit = std::chrono::seconds(20);
    auto reply = client.perform(request);
    if (!reply || reply->status < 200 || reply->status > 299 || reply->body_error) return std::nullopt;
    return std::move(reply->body);
}

std::string partial_text(const mail::Message& message) {
    if (!message.partial) return {};
    const mail::Partial& p = *message.partial;
    std::string out = "Zpráva nedorazila celá: ze serveru přišlo jen " + chips::size(p.received) + " z " +
                      chips::size(p.whole) + ".";
    for (const std::string& blob : p.cut_files)
        for (const mail::Attachment& a : message.attachments)
            if (a.blob_id == blob) out += " Příloha „" + mail::shown_file_name(a.name, "příloha") + "“ nedorazila celá.";
    if (p.cut_text) out += " Text zprávy nedorazil celý.";
    return out;
}

std::string address_list(const std::optional<std::vector<mail::Address>>& list) {
    std::string out;
    if (!list) return out;
    for (const mail::Address& a : *list) {
        if (!out.empty()) out += ", ";
        if (a.name && !core_base::text::trim_white_space(*a.name).empty())
            out += *a.name + " <" + a.email + ">";
        else
            out += a.email;
    }
    return out;
}

namespace {

std::optional<std::tm> local(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm out{};
    if (!::localtime_r(&t, &out)) return std::nullopt;
    return out;
}

std::string day_text(const std::tm& t) {
    return std::to_string(t.tm_mday) + ". " + std::to_string(t.tm_mon + 1) + ". " + std::to_string(t.tm_year + 1900);
}

std::string clock_text(const std::tm& t) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%d:%02d", t.tm_hour, t.tm_min);
    return buf;
}

} // namespace

std::string header_date(const std::string& received) {
    auto at = core_base::time::parse_rfc3339(received);
    if (!at) return {};
    auto t = local(std::chrono::duration_cast<std::chrono::seconds>(at->time_since_epoch()).count());
    if (!t) return {};
    return day_text(*t) + " " + clock_text(*t);
}

std::string invitation_time(const core_mail::itip::CalendarEvent& event) {
    static constexpr const char* kDays[] = {"ne", "po", "út", "st", "čt", "pá", "so"};
    auto start = local(event.start);
    auto end = local(event.end);
    if (!start || !end) return {};
    std::string out = std::string(kDays[start->tm_wday]) + " " + day_text(*start);
    if (event.all_day) return out;
    return out + " " + clock_text(*start) + "–" + clock_text(*end);
}


} // namespace durad_ui::reading
