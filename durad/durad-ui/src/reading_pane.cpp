// The reading pane's state: loading the message asked for last, and the
// attachment and invitation operations on the shown message.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <initializer_list>

#include "core_base/text.hpp"
#include "core_base/time.hpp"
#include "core_mail/html.hpp"
#include "core_mail/itip.hpp"
#include "core_mail/mail.hpp"
#include "core_mail/outbox.hpp"
#include "core_mail/saving.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/links.hpp"
#include "durad_ui/reading.hpp"
#include "core_base/text.hpp"
#include "kit/content.hpp"
#include "kit/dialog.hpp"
#include "on_entity.hpp"

namespace durad_ui::reading {
namespace {

namespace mail = core_mail::mail;
using Cx = ReadingPane::Cx;

constexpr const char* kOffline = "Příloha se stáhne po připojení.";
// How long a load may take before the pane says that it waits.
constexpr auto kSlowLoad = std::chrono::milliseconds(400);

// An attachment's name in every text that names it, as its card and the
// save dialog show it.
std::string file_label(const mail::Attachment& a) { return mail::shown_file_name(a.name, "priloha"); }

} // namespace

void ReadingPane::open(gui::Entity<account::Account> shown, std::string id, Cx& cx) {
    const std::uint64_t g = ++generation;
    const account::Account& a = shown.read(cx.app);
    auto join = load_message_task(runtime::Runtime::global(cx.app), a.backend, a.cache, a.id, id);
    account = std::move(shown);
    message_id = std::move(id);
    error.reset();
    notice.clear();
    refusal.reset();
    show_pictures = false;
    waiting = false;
    cx.notify();
    // A message read from the cache comes at once; one its server is slow to
    // give is said to be on its way, after a moment so that a quick one
    // moves nothing on the screen.
    cx.timer(kSlowLoad, [g](ReadingPane& p, Cx& pc) {
        if (p.generation != g || p.loaded == g) return;
        p.waiting = true;
        pc.notify();
    }).detach();
    detail::on_entity(cx, join, [g](ReadingPane& p, runtime::Outcome<Opened> outcome, Cx& pc) {
        if (p.generation != g) return; // another message was asked for since
        p.loaded = g;
        p.waiting = false;
        if (!outcome) {
            // The message shown before goes: the selection has moved to the
            // row that failed, and a message left on screen would stand
            // beside a selection that Delete, Archive and the read toggle act
            // on (the user would delete the row they do not see). Its error
            // is what the pane draws.
            p.drop_shown();
            p.error = std::move(outcome.error());
            pc.notify();
            return;
        }
        p.pictures = std::make_shared<const std::map<std::string, std::string>>(std::move(outcome->pictures));
        p.message = std::move(outcome->message);
        p.refusal = std::move(outcome->refusal);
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

void ReadingPane::drop_shown() {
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
    notice.clear();
    refusal.reset();
}

void ReadingPane::clear(Cx& cx) {
    ++generation;
    waiting = false;
    drop_shown();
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

void ReadingPane::refresh_refusal(Cx& cx) {
    if (!account || !message || !message_id || !message_id->starts_with("outbox:")) return;
    const account::Account& a = account->read(cx.app);
    const std::uint64_t g = generation;
    auto join = runtime::Runtime::global(cx.app).spawn(
        [cache = a.cache, owner = a.id, id = *message_id]() -> runtime::Outcome<std::optional<Refusal>> {
            return refusal_of(cache, owner, id);
        });
    detail::on_entity(cx, join, [g](ReadingPane& p, runtime::Outcome<std::optional<Refusal>> read, Cx& pc) {
        if (p.generation != g || !p.message || !read || *read == p.refusal) return;
        p.refusal = std::move(*read);
        pc.notify();
    });
}

void ReadingPane::send_again(Cx& cx) {
    if (!account || !message_id || !refusal || !refusal->send_again) return;
    const account::Account& a = account->read(cx.app);
    const std::uint64_t g = generation;
    // Gone from the pane at once: a second click sends nothing twice.
    refusal.reset();
    cx.notify();
    auto join = runtime::Runtime::global(cx.app).spawn(
        [cache = a.cache, owner = a.id, id = *message_id]() -> runtime::Outcome<void> {
            auto again = core_mail::outbox::send_again(cache, owner, id);
            if (!again) return core_base::err(account::words(again.error()));
            return {};
        });
    detail::on_entity(cx, join, [g, shown = *account](ReadingPane& p, runtime::Outcome<void> done, Cx& pc) {
        if (done) {
            shown.read(pc.app).send_outbox();
            return;
        }
        if (p.generation != g) return;
        p.notice.show("Zprávu se nepodařilo znovu odeslat: " + done.error());
        p.refresh_refusal(pc);
        pc.notify();
    });
}

// The attachment at the index and the connection to fetch it through;
// nothing without it, and offline the notice says so.
std::optional<std::pair<mail::Attachment, mail::Backend>> ReadingPane::fetchable(std::size_t index, Cx& cx) {
    if (!account || !message || index >= message->attachments.size()) return std::nullopt;
    const auto& backend = account->read(cx.app).backend;
    if (!backend) {
        notice.show(kOffline);
        cx.notify();
        return std::nullopt;
    }
    return std::pair{message->attachments[index], *backend};
}

namespace {

// Downloads the attachment into the downloads folder and opens it there,
// unless `open` is off or the bytes written show a program: that file stays
// saved, unopened, and the notice says why.
// The file is saved, and opened, whatever the user did meanwhile; the
// notice tells its outcome only while it still speaks of this download (a
// second attachment clicked since, or another message opened, owns it).
void download(ReadingPane& pane, mail::Attachment file, mail::Backend backend, bool open, Cx& cx) {
    const auto ticket = pane.notice.show("Stahuje se " + file_label(file));
    cx.notify();
    detail::on_entity(cx, reading::save_attachment(runtime::Runtime::global(cx.app), std::move(backend), file),
            [file, open, ticket](ReadingPane& p, runtime::Outcome<Saved> saved, Cx& pc) {
                if (!saved) {
                    p.notice.show(ticket, "Přílohu se nepodařilo stáhnout: " + saved.error());
                } else if (!open) {
                    std::string said = "Uloženo do " + saved->path.string();
                    p.kept_programs[file.blob_id] = {saved->path, said};
                    p.notice.show(ticket, std::move(said));
                } else if (auto kind = runs_code(file_label(file), file.kind, saved->head)) {
                    std::string said = "Soubor " + file_label(file) + " je ve skutečnosti " + *kind +
                                       ", proto se neotevřel. Je uložen v " + saved->path.string() + ".";
                    p.kept_programs[file.blob_id] = {saved->path, said};
                    p.notice.show(ticket, std::move(said));
                } else {
                    p.notice.clear(ticket);
                    pc.app.open_file(saved->path);
                }
                pc.notify();
            });
}

} // namespace

void ReadingPane::open_attachment(std::size_t index, gui::Window& window, Cx& cx) {
    auto wanted = fetchable(index, cx);
    if (!wanted) return;
    auto file = std::move(wanted->first);
    auto backend = std::move(wanted->second);
    // A program already saved from this card is where it was put.
    if (auto kept = kept_programs.find(file.blob_id); kept != kept_programs.end()) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(kept->second.first, ec)) {
            notice.show(kept->second.second);
            cx.notify();
            return;
        }
        kept_programs.erase(kept);
    }
    const auto kind = runs_code(file_label(file), file.kind);
    if (!kind) {
        download(*this, std::move(file), std::move(backend), true, cx);
        return;
    }
    // Opening it would start a program: the question names what it is and
    // offers only to keep it.
    auto pane = cx.weak_entity();
    kit::confirm(window, cx.app, "Soubor se neotevře",
                 "„" + file_label(file) + "“ je " + *kind +
                     ", ne dokument: otevřením by se spustil program. Uložit ho do složky Stažené soubory?",
                 "Uložit", [pane, file, backend](gui::Window&, gui::App& app) {
                     (void)pane.update(app, [&](ReadingPane& p, Cx& pc) { download(p, file, backend, false, pc); });
                 });
}

void ReadingPane::save_attachment(std::size_t index, gui::Window& window, Cx& cx) {
    auto wanted = fetchable(index, cx);
    if (!wanted) return;
    // Named copies: lambdas below capture them (structured bindings are
    // not capturable by every compiler the fuzz build uses).
    auto file = std::move(wanted->first);
    auto backend = std::move(wanted->second);
    // The dialog starts in the downloads folder, which is looked up (and
    // made) on the mail runtime first: a slow or gone network home would
    // otherwise hold the window.
    detail::on_entity(cx, downloads_folder_task(runtime::Runtime::global(cx.app)),
            [file, backend, owner = window.id()](ReadingPane&, runtime::Outcome<std::filesystem::path> folder, Cx& fc) {
                if (!folder) return;
                auto pane = fc.weak_entity();
                // The proposed name is the safe one: a name from the message
                // with "/" or control characters would point the dialog at
                // another folder, or fail.
                fc.app.prompt_for_new_path(
                    owner, *folder, file_label(file),
                    [pane, file, backend](std::optional<std::filesystem::path> path, gui::App& app) {
                        if (!path) return; // dismissed
                        (void)pane.update(app, [&](ReadingPane& p, Cx& pc) {
                            const auto ticket = p.notice.show("Stahuje se " + file_label(file));
                            pc.notify();
                            detail::on_entity(pc, save_attachment_to(runtime::Runtime::global(app), backend, file, *path),
                                    [ticket](ReadingPane& p, runtime::Outcome<void> saved, Cx& c) {
                                        if (saved)
                                            p.notice.clear(ticket);
                                        else
                                            p.notice.show(ticket, "Přílohu se nepodařilo uložit: " + saved.error());
                                        c.notify();
                                    });
                        });
                    });
            });
}

void ReadingPane::send_answer(Answer kind, Cx& cx) {
    if (!account || !invitation || !message) return;
    const core_mail::itip::Invite invite = *invitation;
    const account::Account& a = account->read(cx.app);
    if (!a.backend || a.identities.empty()) {
        notice.show("Účet není připojený.");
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
    // organizer wrote for this attendee. An answer without a name would take
    // that name out of the organizer's calendar, which then shows the
    // attendee as a bare address.
    std::string name = identity.name;
    if (core_base::text::trim_white_space(name).empty())
        for (const auto& attendee : invite.event.attendees)
            if (core_base::text::ascii_iequal(attendee.address, core_base::text::trim_white_space(identity.email))) {
                name = attendee.name;
                break;
            }
    auto reply = core_mail::itip::answer(invite.event, name, identity.email, status, now, label);
    if (!reply) return;
    const auto ticket = notice.show("Odesílá se odpověď…");
    // The answer belongs to the message it was sent for, whichever is shown
    // when it has gone.
    ReadingEvent answered{ReadingEvent::Kind::Answered, message->summary.id, account, std::nullopt};
    for (const auto& [box, in] : message->summary.mailbox_ids)
        if (in && !answered.folder) answered.folder = box;
    detail::on_entity(cx, reading::send_answer(runtime::Runtime::global(cx.app), *a.backend, identity, a.mailboxes, *reply),
            [kind, answered, ticket](ReadingPane& p, runtime::Outcome<void> sent, Cx& pc) {
                if (!sent) {
                    p.notice.show(ticket, "Odpověď se nepodařilo odeslat: " + sent.error());
                } else {
                    // Drawn on another message, the label would stand in for
                    // that message's own buttons: only the answered one shows it.
                    if (p.message && p.message->summary.id == answered.value) p.answer = kind;
                    p.notice.clear(ticket);
                    pc.emit(answered);
                }
                pc.notify();
            });
}

void ReadingPane::follow_link(const std::string& href, const std::string& text, gui::Window& window, Cx& cx) {
    if (href.size() <= 6) return;
    if (href.starts_with("mailto:")) {
        const std::size_t query = href.find('?', 7);
        std::string address = href.substr(7, query == std::string::npos ? std::string::npos : query - 7);
        cx.emit(ReadingEvent{ReadingEvent::Kind::Compose, std::move(address)});
    } else if (href.starts_with("https://") || href.starts_with("http://")) {
        links::follow(href, text, window, cx.app);
    }
}

namespace {

// A file's extension, lower-cased with its dot; empty without one.
std::string extension_of(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    return core_base::text::ascii_lower(name.substr(dot));
}

bool one_of(std::string_view value, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

std::optional<std::string> runs_code(std::string_view name, std::string_view media_type, std::string_view head) {
    const std::string ext = extension_of(name);
    const std::string type = core_base::text::ascii_lower(media_type);
    // A program for Windows: "MZ", and where its header says, "PE" with two
    // zero bytes.
    auto windows_program = [&] {
        if (head.size() < 64 || !head.starts_with("MZ")) return false;
        const std::size_t at = std::size_t(static_cast<unsigned char>(head[60])) |
                               std::size_t(static_cast<unsigned char>(head[61])) << 8 |
                               std::size_t(static_cast<unsigned char>(head[62])) << 16 |
                               std::size_t(static_cast<unsigned char>(head[63])) << 24;
        return at + 4 <= head.size() && head.substr(at, 4) == std::string_view("PE\0\0", 4);
    };
    struct Kind {
        const char* what;
        // Said when the extension does not tell it.
        const char* own;
        std::initializer_list<std::string_view> extensions, types;
        bool by_content;
    };
    const Kind kinds[] = {
        {"spouštěč aplikace", " (.desktop)", {".desktop"}, {"application/x-desktop"},
         head.starts_with("[Desktop Entry]")},
        {"skript", "", {".sh", ".bash", ".zsh", ".ksh", ".csh", ".tcsh", ".fish", ".command", ".py", ".pyw", ".pl", ".rb", ".php"},
         {"application/x-sh", "application/x-shellscript", "text/x-shellscript", "application/x-csh", "text/x-python",
          "text/x-python3", "application/x-python", "application/x-perl", "text/x-perl", "application/x-ruby",
          "text/x-ruby"},
         head.starts_with("#!")},
        {"program pro Windows", " (.exe)", {".exe", ".msi", ".com", ".bat", ".cmd", ".scr", ".pif", ".ps1", ".vbs", ".vbe", ".wsf", ".lnk"},
         {"application/x-msdownload", "application/x-msdos-program", "application/x-ms-dos-executable",
          "application/vnd.microsoft.portable-executable", "application/x-msi", "application/x-ms-shortcut",
          "application/x-bat"},
         windows_program()},
        {"program v Javě", " (.jar)", {".jar"}, {"application/java-archive", "application/x-java-archive"}, false},
        {"spustitelný program", " (ELF)", {".run", ".bin", ".appimage", ".elf", ".so", ".out"},
         {"application/x-executable", "application/x-pie-executable", "application/x-sharedlib", "application/x-elf",
          "application/vnd.appimage", "application/x-appimage"},
         head.starts_with("\x7f" "ELF")},
    };
    for (const Kind& k : kinds) {
        if (!ext.empty() && one_of(ext, k.extensions)) return std::string(k.what) + " (" + ext + ")";
        if (one_of(type, k.types) || k.by_content) return std::string(k.what) + k.own;
    }
    return std::nullopt;
}

} // namespace durad_ui::reading
