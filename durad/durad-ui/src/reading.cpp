#include "durad_ui/reading.hpp"

#include "core_base/text.hpp"
#include "core_mail/fetching.hpp"
#include "core_mail/html.hpp"
#include "core_mail/mail.hpp"
#include "core_mail/saving.hpp"
#include "core_mail/sync.hpp"
#include "durad_ui/account.hpp"
#include "gui/div.hpp"

namespace durad_ui::reading {
namespace {

namespace mail = core_mail::mail;
using core_mail::Error;

constexpr const char* kNotOffline = "Zpráva není k dispozici offline.";

std::string data_address(const std::string& kind, const std::string& base64) {
    return "data:" + kind + ";base64," + base64;
}

std::string shown_error(const Error& error) {
    return error.kind == Error::Kind::NoSuchMessage ? kNotOffline : error.text();
}

// A queued message: its pictures travel with it, nothing is fetched or marked.
runtime::Outcome<Opened> queued(const core_mail::cache::Cache& cache, const std::string& account,
                                const std::string& id) {
    auto rows = cache.outbox(account);
    if (!rows) return core_base::err(rows.error().text());
    for (const auto& pending : *rows) {
        if (pending.id != id) continue;
        Opened opened{pending.message(), {}, false};
        for (const auto& picture : pending.pictures)
            opened.pictures[picture.cid] = data_address(picture.kind, picture.bytes);
        return opened;
    }
    return core_base::err(std::string(kNotOffline));
}

} // namespace

runtime::Outcome<Opened> load_message(const std::optional<mail::Backend>& backend,
                                      const core_mail::cache::Cache& cache, const std::string& account,
                                      const std::string& id) {
    if (id.size() >= 7 && id.starts_with("outbox:")) return queued(cache, account, id);
    Opened opened;
    if (backend) {
        auto message = core_mail::sync::message(*backend, cache, account, id);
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
    for (const auto& file : opened.message.attachments) {
        if (!file.kind.starts_with("image/") || !file.cid) continue;
        // A picture that does not come is left out; the pane shows it missing.
        if (auto bytes = mail::attachment_bytes(*backend, file))
            opened.pictures[*file.cid] = data_address(file.kind, core_base::text::base64(*bytes));
    }
    // A failed mark leaves the message unread on the server; it still opens.
    if (opened.was_unseen) (void)mail::set_keyword({opened.message.summary.id}, "$seen", *backend, true);
    return opened;
}

runtime::Join<Opened> load_message_task(runtime::Runtime& rt, std::optional<mail::Backend> backend,
                                        core_mail::cache::Cache cache, std::string account, std::string id) {
    return rt.spawn([backend = std::move(backend), cache = std::move(cache), account = std::move(account),
                     id = std::move(id)] { return load_message(backend, cache, account, id); });
}

runtime::Join<std::filesystem::path> save_attachment_task(runtime::Runtime& rt, mail::Backend backend,
                                                          mail::Attachment attachment) {
    return rt.spawn([backend = std::move(backend), attachment = std::move(attachment)] {
        return mail::save_attachment(backend, attachment);
    });
}

} // namespace durad_ui::reading

namespace durad_ui::reading {

void ReadingPane::open(gui::Entity<account::Account> shown, std::string id, gui::Context<ReadingPane>& cx) {
    // Loading the message comes with the pane's own views; so far the pane
    // keeps what it was asked to show.
    account = std::move(shown);
    message_id = std::move(id);
    message.reset();
    html.reset();
    blocked = false;
    cx.notify();
}

void ReadingPane::clear(gui::Context<ReadingPane>& cx) {
    account.reset();
    message_id.reset();
    message.reset();
    html.reset();
    blocked = false;
    cx.notify();
}

void ReadingPane::show_html(gui::Context<ReadingPane>&) {
    if (!message)
        return;
    auto cleaned = core_mail::html::shown(*message, show_pictures, pictures);
    html = std::move(cleaned.html);
    blocked = cleaned.blocked;
}

gui::AnyElement ReadingPane::render(gui::Window&, gui::Context<ReadingPane>&) {
    return gui::AnyElement(gui::div().id("reading-pane").size_full());
}

} // namespace durad_ui::reading
