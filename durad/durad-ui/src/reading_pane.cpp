// The reading pane's state: loading the message asked for last, and the
// attachment and invitation operations on the shown message.
#include <chrono>

#include "core_base/text.hpp"
#include "core_base/time.hpp"
#include "core_mail/html.hpp"
#include "core_mail/itip.hpp"
#include "core_mail/mail.hpp"
#include "core_mail/saving.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/reading.hpp"
#include "kit/content.hpp"

namespace durad_ui::reading {
namespace {

namespace mail = core_mail::mail;
using Cx = ReadingPane::Cx;

constexpr const char* kOffline = "Příloha se stáhne po připojení.";

std::string file_label(const mail::Attachment& a) { return a.name ? *a.name : std::string("priloha"); }

// The result of an operation back on the pane, unless the pane is gone.
template <class T, class F> void on_pane(Cx& cx, const runtime::Join<T>& join, F apply) {
    auto pane = cx.weak_entity();
    runtime::run<T>(cx.app, join, [pane, apply = std::move(apply)](runtime::Outcome<T> outcome, gui::App& app) mutable {
        (void)pane.update(app, [&](ReadingPane& p, Cx& pc) { apply(p, std::move(outcome), pc); });
    }).detach();
}

} // namespace

void ReadingPane::open(gui::Entity<account::Account> shown, std::string id, Cx& cx) {
    const std::uint64_t g = ++generation;
    const account::Account& a = shown.read(cx.app);
    auto join = load_message_task(runtime::Runtime::global(cx.app), a.backend, a.cache, a.id, id);
    account = std::move(shown);
    message_id = std::move(id);
    error.reset();
    notice.reset();
    show_pictures = false;
    cx.notify();
    on_pane(cx, join, [g](ReadingPane& p, runtime::Outcome<Opened> outcome, Cx& pc) {
        if (p.generation != g) return; // another message was asked for since
        if (!outcome) {
            p.error = std::move(outcome.error());
            pc.notify();
            return;
        }
        p.pictures = std::make_shared<const std::map<std::string, std::string>>(std::move(outcome->pictures));
        p.message = std::move(outcome->message);
        p.reach = std::make_shared<kit::HtmlReach>();
        p.refresh_html();
        p.invitation.reset();
        if (p.message->calendar)
            if (auto invite = core_mail::itip::parse(*p.message->calendar))
                if (invite->method == "REQUEST" || invite->method == "CANCEL") p.invitation = std::move(*invite);
        p.answer.reset();
        if (outcome->was_unseen) pc.emit(ReadingEvent{ReadingEvent::Kind::Seen, p.message->summary.id});
        pc.notify();
    });
}

void ReadingPane::clear(Cx& cx) {
    ++generation;
    // Everything made of the message goes with it: its body and pictures
    // can be most of what a large message held.
    message.reset();
    invitation.reset();
    html.clear();
    html.shrink_to_fit();
    pictures = std::make_shared<const std::map<std::string, std::string>>();
    images.reset();
    reach.reset();
    held_back = false;
    answer.reset();
    notice.reset();
    account.reset();
    message_id.reset();
    error.reset();
    cx.notify();
}

void ReadingPane::refresh_html() {
    if (!message) return;
    auto cleaned = core_mail::html::shown(*message, show_pictures, *pictures);
    html = std::move(cleaned.html);
    held_back = cleaned.blocked;
    // Pictures from the network reach the view only once allowed, and the
    // cleaned text holds none before.
    images = kit::HtmlPictures::make(show_pictures ? kit::HtmlPictures::Loader(&remote_picture)
                                                   : kit::HtmlPictures::Loader());
}

// The attachment at the index and the connection to fetch it through;
// nothing without it, and offline the notice says so.
std::optional<std::pair<mail::Attachment, mail::Backend>> ReadingPane::fetchable(std::size_t index, Cx& cx) {
    if (!account || !message || index >= message->attachments.size()) return std::nullopt;
    const auto& backend = account->read(cx.app).backend;
    if (!backend) {
        notice = kOffline;
        cx.notify();
        return std::nullopt;
    }
    return std::pair{message->attachments[index], *backend};
}

void ReadingPane::open_attachment(std::size_t index, Cx& cx) {
    auto wanted = fetchable(index, cx);
    if (!wanted) return;
    const auto& [file, backend] = *wanted;
    notice = "Stahuje se " + file_label(file);
    cx.notify();
    on_pane(cx, save_attachment_task(runtime::Runtime::global(cx.app), backend, file),
            [](ReadingPane& p, runtime::Outcome<std::filesystem::path> saved, Cx& pc) {
                if (!saved) {
                    p.notice = "Přílohu se nepodařilo stáhnout: " + saved.error();
                } else {
                    p.notice.reset();
                    pc.app.open_file(*saved);
                }
                pc.notify();
            });
}

void ReadingPane::save_attachment(std::size_t index, Cx& cx) {
    auto wanted = fetchable(index, cx);
    if (!wanted) return;
    // Named copies: lambdas below capture them (structured bindings are
    // not capturable by every compiler the fuzz build uses).
    auto file = std::move(wanted->first);
    auto backend = std::move(wanted->second);
    auto pane = cx.weak_entity();
    cx.app.prompt_for_new_path(
        mail::downloads_folder(), mail::file_name(file_label(file), "priloha"),
        [pane, file, backend](std::optional<std::filesystem::path> path, gui::App& app) {
            if (!path) return; // dismissed
            (void)pane.update(app, [&](ReadingPane&, Cx& pc) {
                on_pane(pc, save_attachment_to_task(runtime::Runtime::global(app), backend, file, *path),
                        [](ReadingPane& p, runtime::Outcome<void> saved, Cx& c) {
                            if (saved)
                                p.notice.reset();
                            else
                                p.notice = "Přílohu se nepodařilo uložit: " + saved.error();
                            c.notify();
                        });
            });
        });
}

void ReadingPane::send_answer(Answer kind, Cx& cx) {
    if (!account || !invitation || !message) return;
    const core_mail::itip::Invitation invite = *invitation;
    const account::Account& a = account->read(cx.app);
    if (!a.backend || a.identities.empty()) {
        notice = "Účet není připojený.";
        cx.notify();
        return;
    }
    const mail::Identity identity = a.identities.front();
    const char* label = kind == Answer::Accepted ? "Přijato" : kind == Answer::Tentative ? "Nezávazně" : "Odmítnuto";
    const core_mail::itip::PartStat status{kind == Answer::Accepted    ? core_mail::itip::PartStat::Accepted
                                           : kind == Answer::Tentative ? core_mail::itip::PartStat::Tentative
                                                                       : core_mail::itip::PartStat::Declined};
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(core_base::time::Clock::now().time_since_epoch()).count();
    // The name the answer goes out under: the account's, else the one the
    // organizer wrote for this attendee, so that the answer keeps it.
    std::string name = identity.name;
    if (core_base::text::trim_white_space(name).empty())
        for (const auto& attendee : invite.event.attendees)
            if (core_base::text::ascii_iequal(attendee.address, core_base::text::trim_white_space(identity.email))) {
                name = attendee.name;
                break;
            }
    auto reply = core_mail::itip::answer(invite.event, name, identity.email, status, now, label);
    if (!reply) return;
    notice.reset();
    // The answer belongs to the message it was sent for, whichever is shown
    // when it has gone.
    ReadingEvent answered{ReadingEvent::Kind::Answered, message->summary.id, account, std::nullopt};
    for (const auto& [box, in] : message->summary.mailbox_ids)
        if (in && !answered.folder) answered.folder = box;
    on_pane(cx, reading::send_answer(runtime::Runtime::global(cx.app), *a.backend, identity, a.mailboxes, *reply),
            [kind, answered](ReadingPane& p, runtime::Outcome<void> sent, Cx& pc) {
                if (!sent) {
                    p.notice = "Odpověď se nepodařilo odeslat: " + sent.error();
                } else {
                    if (p.message && p.message->summary.id == answered.value) p.answer = kind;
                    pc.emit(answered);
                }
                pc.notify();
            });
}

void ReadingPane::follow_link(const std::string& href, Cx& cx) {
    if (href.size() <= 6) return;
    if (href.starts_with("mailto:")) {
        const std::size_t query = href.find('?', 7);
        std::string address = href.substr(7, query == std::string::npos ? std::string::npos : query - 7);
        cx.emit(ReadingEvent{ReadingEvent::Kind::Compose, std::move(address)});
    } else if (href.starts_with("https://") || href.starts_with("http://")) {
        cx.app.open_url(href);
    }
}

} // namespace durad_ui::reading
