// The compose window's opening and filling: its title and size, the
// recipients and subject for the mode, the quoted original, the signature
// and attached files. The send and the name check are in compose_send.cpp
// and compose_names.cpp, the drawing in compose_view.cpp.
#include "durad_ui/compose.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <kit/dialog.hpp>
#include <kit/input.hpp>
#include <richtext/editor.hpp>
#include <richtext_model/html.hpp>
#include <richtext_model/model.hpp>

#include "core_base/system_error.hpp"
#include "core_base/text.hpp"
#include "core_base/time.hpp"
#include "core_mail/html.hpp"
#include "core_mail/outbox.hpp"
#include "core_mail/reply.hpp"
#include "core_mail/signature.hpp"
#include "core_mail/smtp.hpp"
#include "core_telemetry/log.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/recipients.hpp"
#include "durad_ui/ui.hpp"
#include "gui/window.hpp"

namespace durad_ui::compose {

runtime::Join<Delivered> deliver(runtime::Runtime& rt, Delivery d) {
    return rt.spawn([d = std::move(d)]() mutable -> core_base::Result<Delivered, std::string> {
        core_base::Result<void, core_mail::Error> done;
        Delivered how = Delivered::Queued;
        // The claim is held until the message is queued: the outbox pass
        // that may start meanwhile leaves it to this attempt.
        std::optional<core_mail::outbox::Attempt> attempt =
            d.connection && d.identity ? core_mail::outbox::Attempt::claim(d.account, d.message.id) : std::nullopt;
        if (attempt) {
            how = Delivered::Sent;
            auto sent = core_mail::outbox::send(*d.connection, *d.identity, d.mailboxes, d.message);
            if (!sent && core_mail::smtp::try_later(sent.error())) {
                // The server did not take it yet (a 4yz reply, a refused
                // port): it waits in the outbox, as it would offline, held
                // back for a while so that the outbox pass that follows
                // does not offer it again at once.
                SEVO_INFO("durad_ui::compose", "a message waits in the outbox: " + sent.error().text());
                how = Delivered::Queued;
                done = core_mail::outbox::queue(d.cache, d.account, d.message);
                attempt->deferred(sent.error());
            } else if (!sent && core_mail::smtp::unconfirmed(sent.error())) {
                // The server had the whole message and never said whether it
                // took it: it may have been delivered. Told as a failure, it
                // would be sent again at the user's next Odeslat; it waits in
                // the outbox as such instead, where it says so and goes again
                // only at the user's word.
                SEVO_WARN("durad_ui::compose", "a message may have gone: " + sent.error().text());
                how = Delivered::Queued;
                done = core_mail::outbox::queue_unconfirmed(d.cache, d.account, d.message, sent.error());
            } else if (!sent) {
                done = core_base::err(std::move(sent.error()));
            }
        } else if (!d.connection || !d.identity) {
            done = core_mail::outbox::queue(d.cache, d.account, d.message);
        }
        // Else another road's attempt at this very message runs: it is left
        // to that one.
        if (done)
            return how;
        // The window shows the failure in Czech, as every mail failure the
        // user reads: the error's own text is the engine's English, and what
        // the Czech words leave out of it is kept in the journal, so that a
        // failed send can still be told apart afterwards.
        SEVO_WARN("durad_ui::compose", "a message was not sent: " + done.error().text());
        return core_base::err(account::words(done.error()));
    });
}

runtime::Join<std::vector<core_mail::people::Resolved>>
resolve_names(runtime::Runtime& rt, std::vector<std::string> names,
              std::shared_ptr<const core_mail::people::Directory> directory, core_mail::cache::Cache cache,
              std::string account) {
    return rt.spawn([names = std::move(names), directory = std::move(directory), cache = std::move(cache),
                     account = std::move(account)]() -> core_base::Result<std::vector<core_mail::people::Resolved>, std::string> {
        std::vector<core_mail::people::Resolved> out;
        out.reserve(names.size());
        for (const std::string& name : names)
            out.push_back(core_mail::people::resolve(name, core_mail::people::find(directory, cache, account, name)));
        return out;
    });
}

std::string title(Kind kind) {
    switch (kind) {
    case Kind::Reply:
    case Kind::ReplyAll: return "Odpověď - Zpráva (HTML)";
    case Kind::Forward: return "Přeposlání - Zpráva (HTML)";
    case Kind::New: break;
    }
    return "Nepojmenovaná - Zpráva (HTML)";
}

std::string header_line(std::string_view label, std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (char c : value) {
        if (c == '&') escaped += "&amp;";
        else if (c == '<') escaped += "&lt;";
        else if (c == '>') escaped += "&gt;";
        else escaped += c;
    }
    std::string out = "<p><b>";
    out.append(label).append(":</b> ").append(escaped).append("</p>");
    return out;
}

namespace {

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty())
            out += ", ";
        out += p;
    }
    return out;
}

// "7. 3. 2025 9:05" in the local zone; empty for a text that is no time.
std::string sent_time(std::string_view rfc3339) {
    const auto at = core_base::time::parse_rfc3339(rfc3339);
    if (!at)
        return {};
    const std::time_t seconds = core_base::time::Clock::to_time_t(*at);
    std::tm t{};
    if (!::localtime_r(&seconds, &t))
        return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d. %d. %d %d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour,
                  t.tm_min);
    return buf;
}

} // namespace

std::string quote_block(const core_mail::mail::Message& m) {
    const core_mail::mail::Summary& s = m.summary;
    std::vector<std::string> from, to;
    for (const auto& a : s.from.value_or(std::vector<core_mail::mail::Address>{}))
        from.push_back(a.name && !a.name->empty() ? *a.name + " <" + a.email + ">" : a.email);
    for (const auto& a : s.to.value_or(std::vector<core_mail::mail::Address>{}))
        to.push_back(a.email);
    std::string out = "<p>________________________________</p>";
    out += header_line("Od", joined(from));
    out += header_line("Odesláno", sent_time(s.received_at));
    out += header_line("Komu", joined(to));
    out += header_line("Předmět", s.subject.value_or(""));
    if (m.html)
        out += core_mail::html::clean(*m.html, false).html;
    else if (m.text)
        out += core_mail::html::text_to_html(*m.text);
    return out;
}

const gui::Entity<kit::InputState>& Compose::field(Field f) const {
    switch (f) {
    case Field::Cc: return cc;
    case Field::Bcc: return bcc;
    case Field::To: break;
    }
    return to;
}

void Compose::set_note(std::string text, Cx& cx) {
    (void)note.show(std::move(text));
    cx.notify();
}

void Compose::clear_note(Cx& cx) {
    (void)note.clear();
    cx.notify();
}

void Compose::load_body(const std::string& html, Cx& cx) {
    scribola_doc::Document doc = richtext_model::html::read(html);
    // The editor's own styles (font, size, Czech for unmarked text) lie under
    // what the HTML sets, so that a loaded body proofs and looks like a typed
    // one.
    richtext_model::default_styles(doc);
    body.update(cx.app, [&](richtext::RichText& rt, richtext::RichText::Cx& rcx) {
        rt.model.load(std::move(doc));
        rt.reset(rcx);
        rt.nav("caret.docStart", false, rcx);
        rt.run("text.newParagraph", rcx);
        rt.nav("caret.docStart", false, rcx);
    });
    loaded_changes = richtext::change_counter(body.read(cx.app).model);
}

namespace {

gui::Entity<kit::InputState> recipient_input(gui::App& app, const std::string& text) {
    auto input = kit::InputState::create(app);
    input.update(app, [&](kit::InputState& s, gui::Context<kit::InputState>& cx) {
        s.set_chip_renderer(recipients::render);
        s.set_value(text, cx);
    });
    return input;
}

// The signature's answer: a body still as built takes the signature (and
// the quote); one the user has changed meanwhile is kept.
void signature_arrived(Compose& c, std::optional<std::string> stored, Compose::Cx& cx) {
    if (!stored)
        return;
    std::optional<std::string> quote;
    if (c.mode != Kind::New && c.original)
        quote = quote_block(*c.original);
    const bool untouched = richtext::change_counter(c.body.read(cx.app).model) == c.loaded_changes;
    if (untouched)
        if (auto html = core_mail::signature::start(stored, quote))
            c.load_body(*html, cx);
    c.signature = std::move(stored);
    cx.notify();
}

// Every change of the body draws the window again (its ribbon follows the
// formatting at the caret).
void on_body_change(Compose&, Compose::Cx& cx) { cx.notify(); }

// The body's send key sends the message; its other events are not the
// window's.
void on_body_event(Compose& self, const richtext::RichTextEvent& e, Compose::Cx& cx) {
    if (e.kind == richtext::RichTextEvent::Submit)
        self.send(cx);
}

} // namespace

Compose Compose::create(gui::Entity<account::Account> account, Kind kind,
                        std::optional<core_mail::mail::Message> original, std::optional<std::string> to_text,
                        gui::Window& window, Cx& cx) {
    gui::App& app = cx.app;
    Compose c;
    c.account = account;
    c.mode = kind;
    if (kind != Kind::New)
        c.original = std::move(original);
    const account::Account& a = account.read(app);
    std::optional<std::string> own;
    if (!a.identities.empty())
        own = a.identities.front().email;

    core_mail::reply::Start start;
    if (c.original) {
        const auto k = kind == Kind::Reply      ? core_mail::reply::Kind::Reply
                       : kind == Kind::ReplyAll ? core_mail::reply::Kind::ReplyAll
                                                : core_mail::reply::Kind::Forward;
        start = core_mail::reply::start(k, *c.original, own);
    }
    c.to = recipient_input(app, to_text ? *to_text : joined(start.to));
    c.cc = recipient_input(app, joined(start.cc));
    c.bcc = recipient_input(app, "");
    c.subject = kit::InputState::create(app);
    c.subject.update(app, [&](kit::InputState& s, gui::Context<kit::InputState>& scx) {
        s.set_value(start.subject, scx);
    });

    c.body = cx.new_entity<richtext::RichText>([](gui::Context<richtext::RichText>& rcx) {
        richtext::RichText rt(rcx.app);
        rt.enter_newline = true;
        rt.paragraph_keys = true;
        rt.paste_options = true;
        rt.paste_pictures = true;
        rt.min_lines = 12;
        return rt;
    });
    if (c.original)
        c.load_body(quote_block(*c.original), cx);
    else
        c.loaded_changes = richtext::change_counter(c.body.read(app).model);
    // A forward sends the original's files on: one without them would drop
    // what the user meant to pass along without a word. They show as cards
    // the user can take off; the inline pictures belong to the body.
    if (kind == Kind::Forward && c.original)
        for (const core_mail::mail::Attachment& file : c.original->attachments)
            if (!file.cid)
                c.forwarded.push_back(file);
    for (const auto* input : {&c.to, &c.cc, &c.bcc, &c.subject})
        c.opened_texts.push_back(ui::input_text(input->read(app)));

    c.subscriptions.push_back(cx.observe(c.body, on_body_change));
    c.subscriptions.push_back(cx.subscribe<richtext::RichTextEvent>(c.body, on_body_event));

    // The fields' own Ctrl+Enter (closer to the focus than the window's
    // binding) sends as well.
    for (const auto* input : {&c.to, &c.cc, &c.bcc, &c.subject})
        c.subscriptions.push_back(cx.subscribe<kit::InputEvent>(
            *input, [](Compose& self, const kit::InputEvent& e, Cx& scx) {
                if (e.kind == kit::InputEvent::Kind::PressEnter && e.secondary)
                    self.send(scx);
            }));
    if (kind == Kind::Reply || kind == Kind::ReplyAll)
        window.focus(c.body.read(app).focus);
    else
        c.to.read(app).focus(window);
    c.window = window.id();
    // Closing a window whose message was changed and not sent asks first:
    // no draft is kept, so a stray close would lose what was written.
    window.on_close_request([self = cx.weak_entity()](gui::Window& w, gui::App& ap) {
        auto held = self.upgrade();
        if (!held)
            return true;
        const Compose& shown = held->read(ap);
        if (shown.discarded || !shown.has_unsent_changes(ap))
            return true;
        kit::confirm(w, ap, "Zavřít zprávu", "Zpráva nebyla odeslána. Zahodit ji?", "Zahodit",
                     [self](gui::Window& dw, gui::App& da) {
                         (void)self.update(da, [](Compose& cm, Cx&) { cm.discarded = true; });
                         da.close_window(dw.id());
                     },
                     true);
        return false;
    });

    auto load = runtime::Runtime::global(app).spawn(
        [cache = a.cache, id = a.id] { return core_mail::signature::load_shown(cache, id); });
    runtime::run<std::optional<std::string>>(
        app, load,
        [self = cx.weak_entity()](runtime::Outcome<std::optional<std::string>> outcome, gui::App& ap) {
            if (!outcome)
                return;
            (void)self.update(ap, [&](Compose& cm, Cx& ccx) { signature_arrived(cm, std::move(*outcome), ccx); });
        })
        .detach();
    return c;
}

void open(const gui::Entity<account::Account>& account, Kind kind, std::optional<core_mail::mail::Message> message,
          std::optional<std::string> to, gui::App& app) {
    gui::WindowOptions options;
    options.title = title(kind);
    const gui::Size size{980, 720};
    // Centred where the desktop's panels leave room, not on the whole
    // display, whose panels would cover part of it.
    options.bounds = gui::centred_in_work_area(size, app.displays());
    options.min_size = gui::Size{560, 420};
    (void)app.open_window<Compose>(options, [&](gui::Window& window, Compose::Cx& cx) {
        return Compose::create(account, kind, std::move(message), std::move(to), window, cx);
    });
}

void Compose::attach_files(Cx& cx) {
    gui::PathPromptOptions options;
    options.files = true;
    options.directories = false;
    options.multiple = true;
    options.prompt = "Připojit";
    cx.app.prompt_for_paths(window.value_or(0), options, [self = cx.weak_entity()](
                                         std::optional<std::vector<std::filesystem::path>> chosen, gui::App& app) {
        if (!chosen)
            return;
        std::vector<std::string> paths;
        for (const auto& p : *chosen)
            paths.push_back(p.string());
        (void)self.update(app, [&](Compose& c, Cx& ccx) { c.attach_paths(paths, ccx); });
    });
}

void Compose::attach_paths(const std::vector<std::string>& paths, Cx& cx) {
    // The files are looked at on the mail runtime, never on the UI thread
    // (a folder on a slow or gone network share would hold the window).
    using Picks = std::vector<core_base::Result<core_mail::files::Picked, std::string>>;
    auto picking = runtime::Runtime::global(cx.app).spawn([paths]() -> core_base::Result<Picks, std::string> {
        Picks out;
        for (const std::string& path : paths) {
            auto picked = core_mail::files::pick(path);
            if (picked)
                out.emplace_back(std::move(*picked));
            else
                // the reason in Czech, as every text of the window is
                out.emplace_back(core_base::err(account::words(picked.error())));
        }
        return out;
    });
    const auto ticket = note.claim();
    runtime::run<Picks>(cx.app, picking, [self = cx.weak_entity(), ticket](runtime::Outcome<Picks> picks, gui::App& app) {
        if (!picks)
            return;
        (void)self.update(app, [&](Compose& c, Cx& ccx) {
            // A later failure replaces the note; a success leaves it, as it
            // names another file than the one that went in.
            for (auto& picked : *picks)
                if (picked)
                    c.attachments.push_back(std::move(*picked));
                else
                    c.note.show(ticket, "Soubor nelze připojit: " + picked.error());
            ccx.notify();
        });
    }).detach();
}

namespace {

// A picture goes whole into memory and into the editor: a larger file (a
// video picked by mistake) would exhaust both.
constexpr std::uint64_t kPictureBytes = 32ull << 20;
constexpr std::string_view kPictureTooLarge = "the picture is larger than 32 MiB";

// The whole of a regular file of at most 32 MiB, checked through the open
// descriptor so that what is read is what was checked.
core_base::Result<std::vector<std::uint8_t>, std::string> read_picture(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return core_base::err(core_base::system_error_text(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return core_base::err(path + " is not a file");
    if (std::uint64_t(st.st_size) > kPictureBytes)
        return core_base::err(std::string(kPictureTooLarge));
    std::vector<std::uint8_t> bytes;
    std::uint8_t buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return core_base::err(core_base::system_error_text(errno));
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buf, buf + n);
        if (bytes.size() > kPictureBytes)
            return core_base::err(std::string(kPictureTooLarge));
    }
    return bytes;
}

} // namespace

void prompt_files(const gui::WeakEntity<Compose>& compose, gui::App& app) {
    const auto shown = compose.upgrade();
    if (!shown)
        return;
    gui::PathPromptOptions options;
    options.files = true;
    options.directories = false;
    options.multiple = false;
    const gui::WindowId owner = shown->read(app).window.value_or(0);
    app.prompt_for_paths(owner, options, [self = compose](std::optional<std::vector<std::filesystem::path>> chosen,
                                                          gui::App& app) {
        if (!chosen || chosen->empty())
            return;
        gui::Latest<std::string>::Ticket ticket;
        if (!self.update(app, [&](Compose& c, Compose::Cx&) { ticket = c.note.claim(); }))
            return;
        auto read = runtime::Runtime::global(app).spawn([path = chosen->front().string()] { return read_picture(path); });
        runtime::run<std::vector<std::uint8_t>>(
            app, read, [self, ticket](runtime::Outcome<std::vector<std::uint8_t>> bytes, gui::App& ap) {
                // A file that cannot be read inserts nothing, and says
                // nothing; one left out for its size says so, since the
                // limit is this program's and not the file's fault.
                if (!bytes) {
                    if (bytes.error() == kPictureTooLarge)
                        (void)self.update(ap, [&](Compose& c, Compose::Cx& ccx) {
                            if (c.note.show(ticket, "Obrázek je větší než 32 MiB, proto se nevložil."))
                                ccx.notify();
                        });
                    return;
                }
                // The focus stays where it was when the picture was chosen.
                (void)self.update(ap, [&](Compose& c, Compose::Cx& ccx) {
                    c.body.update(ccx.app, [&](richtext::RichText& rt, richtext::RichText::Cx& rcx) {
                        rt.insert_image(*bytes, rcx);
                    });
                });
            })
            .detach();
    });
}

void Compose::remove_attachment(std::size_t index, Cx& cx) {
    if (index < attachments.size())
        attachments.erase(attachments.begin() + std::ptrdiff_t(index));
    cx.notify();
}

void Compose::remove_forwarded(std::size_t index, Cx& cx) {
    if (index < forwarded.size())
        forwarded.erase(forwarded.begin() + std::ptrdiff_t(index));
    cx.notify();
}

bool Compose::has_unsent_changes(gui::App& app) const {
    if (!attachments.empty())
        return true;
    std::size_t offered = 0;
    if (mode == Kind::Forward && original)
        for (const core_mail::mail::Attachment& file : original->attachments)
            offered += file.cid ? 0 : 1;
    if (forwarded.size() != offered)
        return true;
    if (richtext::change_counter(body.read(app).model) != loaded_changes)
        return true;
    std::size_t i = 0;
    for (const auto* input : {&to, &cc, &bcc, &subject}) {
        if (i >= opened_texts.size() || ui::input_text(input->read(app)) != opened_texts[i])
            return true;
        ++i;
    }
    return false;
}

} // namespace durad_ui::compose
