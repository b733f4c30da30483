// The compose window's send, its name check and the adding of a picked
// person to a recipient field.
#include <algorithm>

#include <kit/input.hpp>
#include <richtext/editor.hpp>
#include <richtext_model/html.hpp>
#include <richtext_model/plain.hpp>
#include <scribola_engine/session.hpp>

#include "core_base/text.hpp"
#include "core_mail/outbox.hpp"
#include "core_telemetry/log.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/compose.hpp"
#include "durad_ui/recipients.hpp"
#include "durad_ui/ui.hpp"
#include "gui/window.hpp"

namespace durad_ui::compose {

namespace {

// A header text that could end its header line and start another.
bool breaks_header(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

core_mail::outbox::Inline picture_of(const richtext_model::html::Attachment& a) {
    core_mail::outbox::Inline p;
    p.cid = a.content_id;
    p.kind = std::string(a.mime);
    if (a.bytes)
        p.bytes.assign(a.bytes->begin(), a.bytes->end());
    return p;
}

} // namespace

core_base::Result<core_mail::outbox::Pending, std::string> Compose::written(gui::App& app) const {
    core_mail::mail::Draft draft;
    draft.to = recipients::addresses(to.read(app));
    draft.cc = recipients::addresses(cc.read(app));
    draft.bcc = recipients::addresses(bcc.read(app));
    if (draft.to.empty() && draft.cc.empty() && draft.bcc.empty())
        return core_base::err(std::string("Zadejte alespoň jednoho příjemce."));
    for (const auto* list : {&draft.to, &draft.cc, &draft.bcc})
        for (const core_mail::mail::Address& a : *list)
            if (!a.valid() || breaks_header(a.email))
                return core_base::err("Adresa " + a.email + " není platná.");
    draft.subject = ui::input_text(subject.read(app));
    // Line breaks in a name or the subject would make header lines of their own.
    bool broken = breaks_header(draft.subject);
    for (const auto* list : {&draft.to, &draft.cc, &draft.bcc})
        for (const core_mail::mail::Address& a : *list)
            broken = broken || (a.name && breaks_header(*a.name));
    if (broken)
        return core_base::err(std::string("Předmět ani jména příjemců nesmějí obsahovat konec řádku."));
    if ((mode == Kind::Reply || mode == Kind::ReplyAll) && original) {
        const std::vector<std::string> ids = original->message_id.value_or(std::vector<std::string>{});
        draft.in_reply_to = ids;
        draft.references = original->references.value_or(std::vector<std::string>{});
        draft.references.insert(draft.references.end(), ids.begin(), ids.end());
        draft.replying_to = original->summary.id;
    }
    draft.attachments = forwarded;
    const scribola_doc::Document& doc = body.read(app).model.session().document;
    richtext_model::html::Output written = richtext_model::html::write(doc, true);
    draft.html = std::move(written.html);
    draft.text = richtext_model::plain::write(doc);
    std::vector<core_mail::outbox::Inline> pictures;
    for (const auto& a : written.attachments)
        pictures.push_back(picture_of(a));
    return core_mail::outbox::Pending::make(std::move(draft), attachments, pictures);
}

void Compose::send(Cx& cx) {
    if (sending)
        return;
    gui::App& app = cx.app;
    auto made = written(app);
    if (!made) {
        set_note(std::move(made.error()), cx);
        return;
    }
    core_mail::outbox::Pending pending = std::move(*made);
    // A message tried again keeps the id, and so the Message-ID, of its
    // first attempt.
    if (unsent)
        pending.id = unsent->id;

    const account::Account& a = account.read(app);
    std::optional<core_mail::mail::Identity> identity;
    if (!a.identities.empty())
        identity = a.identities.front();
    if (a.backend && !identity) {
        set_note("Účet nemá adresu, ze které by šlo odesílat.", cx);
        return;
    }
    const bool connected = a.backend.has_value();
    sending = true;
    const auto ticket = note.clear();
    cx.notify();
    auto join = deliver(runtime::Runtime::global(app), Delivery{a.backend, identity, pending, a.mailboxes, a.cache, a.id});
    runtime::run<Delivered>(app, join, [self = cx.weak_entity(), connected, pending, ticket](
                                           runtime::Outcome<Delivered> outcome, gui::App& ap) {
        (void)self.update(ap, [&](Compose& c, Cx& ccx) {
            if (!outcome) {
                c.sending = false;
                c.note.show(ticket, "Zprávu se nepodařilo odeslat: " + outcome.error());
                ccx.notify();
                c.keep_at_quit(pending, ccx);
                // A send through the connection that failed may be the first
                // sign that the connection is gone: the session's pass finds
                // out, and the window's status follows.
                if (connected)
                    c.account.read(ccx.app).synchronise();
                return;
            }
            c.sending = false;
            if (!connected || *outcome == Delivered::Queued)
                c.account.read(ccx.app).send_outbox();
            else
                // A message sent directly is filed into Sent by the server
                // or the send; the pass brings that copy into the list.
                c.account.read(ccx.app).synchronise();
            if (c.window) {
                const gui::WindowId id = *c.window;
                ccx.app.defer([id](gui::App& a2) { a2.close_window(id); });
            }
        });
    }).detach();
}

void Compose::keep_at_quit(core_mail::outbox::Pending failed, Cx& cx) {
    const bool hooked = unsent.has_value();
    unsent = std::move(failed);
    if (hooked)
        return;
    cx.app.on_quit([self = cx.weak_entity()](gui::App& app) {
        auto held = self.upgrade();
        if (!held)
            return; // sent, queued or discarded since: its window is gone
        const Compose& c = held->read(app);
        // A send under way decides for itself: it is sent, queued or fails.
        if (c.discarded || c.sending || !c.unsent)
            return;
        // What the window holds now, under the id of the send that failed;
        // what failed when the window holds no message that could go.
        auto now = c.written(app);
        core_mail::outbox::Pending kept = now ? std::move(*now) : *c.unsent;
        kept.id = c.unsent->id;
        const account::Account& a = c.account.read(app);
        if (auto queued = core_mail::outbox::queue(a.cache, a.id, kept); !queued)
            SEVO_WARN("durad_ui::compose", "a message whose send failed was lost at the end: " + queued.error().text());
        else
            SEVO_INFO("durad_ui::compose", "a message whose send failed waits in the outbox");
    });
}

namespace {

// One typed piece of a field, as the check found it.
struct Entry {
    Field field;
    std::string text; // the whole field when the check started
    recipients::Piece piece;
};

std::vector<std::pair<std::size_t, std::size_t>> chip_ranges(const kit::InputState& s) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const kit::InputToken& t : s.tokens())
        out.emplace_back(t.range.start, t.range.end);
    return out;
}

} // namespace

void Compose::check_names(Cx& cx) {
    gui::App& app = cx.app;
    std::vector<Entry> entries;
    for (Field f : {Field::To, Field::Cc, Field::Bcc}) {
        const kit::InputState& s = field(f).read(app);
        const std::string text = ui::input_text(s);
        for (recipients::Piece& p : recipients::typed(text, chip_ranges(s)))
            entries.push_back({f, text, std::move(p)});
    }
    if (entries.empty())
        return;
    std::vector<std::string> names;
    for (const Entry& e : entries)
        names.push_back(e.piece.text);
    const account::Account& a = account.read(app);
    auto join = resolve_names(runtime::Runtime::global(app), std::move(names), a.directory, a.cache, a.id);
    const auto ticket = note.claim();
    runtime::run<std::vector<core_mail::people::Resolved>>(
        app, join,
        [self = cx.weak_entity(), entries = std::move(entries), ticket](
            runtime::Outcome<std::vector<core_mail::people::Resolved>> outcome, gui::App& ap) {
            if (!outcome || outcome->size() != entries.size())
                return;
            (void)self.update(ap, [&](Compose& c, Cx& ccx) {
                std::vector<std::size_t> order(entries.size());
                for (std::size_t i = 0; i < order.size(); ++i)
                    order[i] = i;
                std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
                    return entries[x].piece.start > entries[y].piece.start;
                });
                // Each field's text as this check expects it: the text at the
                // start, then after each of its replacements. A field the
                // user changed meanwhile no longer matches and is left alone;
                // higher ranges go first, so a replacement leaves the ranges
                // before it where they were.
                std::string expected[3] = {"", "", ""};
                for (const Entry& e : entries)
                    expected[std::size_t(e.field)] = e.text;
                std::vector<std::string> messages;
                for (std::size_t i : order) {
                    const Entry& e = entries[i];
                    const core_mail::people::Resolved& r = (*outcome)[i];
                    if (const auto* person = std::get_if<core_mail::people::Person>(&r)) {
                        std::string& wanted = expected[std::size_t(e.field)];
                        c.field(e.field).update(ccx.app, [&](kit::InputState& s, gui::Context<kit::InputState>& scx) {
                            if (ui::input_text(s) != wanted)
                                return;
                            s.insert_token({e.piece.start, e.piece.end}, recipients::token(*person), scx);
                            wanted = ui::input_text(s);
                        });
                    } else if (std::holds_alternative<std::vector<core_mail::people::Person>>(r)) {
                        messages.push_back("„" + e.piece.text + "“ odpovídá více kontaktům.");
                    } else {
                        messages.push_back("„" + e.piece.text + "“ se nenašlo.");
                    }
                }
                std::string text;
                for (const std::string& m : messages)
                    text += (text.empty() ? "" : " ") + m;
                if (text.empty())
                    c.note.clear(ticket);
                else
                    c.note.show(ticket, std::move(text));
                ccx.notify();
            });
        })
        .detach();
}

void Compose::add_recipient(Field f, const std::string& name, const std::string& email, Cx& cx) {
    if (f == Field::Bcc)
        show_bcc = true;
    field(f).update(cx.app, [&](kit::InputState& s, gui::Context<kit::InputState>& scx) {
        const std::string whole = ui::input_text(s);
        std::size_t end = whole.size();
        const std::string_view trimmed_all = core_base::text::trim_white_space(whole);
        // Only the end is trimmed: the text before stays where its chips are.
        end = trimmed_all.empty() ? 0 : std::size_t(trimmed_all.data() - whole.data()) + trimmed_all.size();
        std::string text(whole.substr(0, end));
        const bool bare = text.empty() || text.back() == ',' || text.back() == ';';
        if (!bare)
            text += "; ";
        kit::InputToken token = recipients::token({name, email});
        const std::size_t start = text.size();
        text += token.text;
        text += "; ";
        std::vector<kit::InputToken> kept = s.tokens();
        token.range = {start, start + token.text.size()};
        kept.push_back(std::move(token));
        s.set_content(std::move(text), std::move(kept), scx);
    });
    cx.notify();
}

} // namespace durad_ui::compose
