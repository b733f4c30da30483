// What the reading pane draws: header, attachment cards, invitation, the
// pictures bar, its notice and the body, top to bottom.
#include <algorithm>

#include "core_base/text.hpp"
#include "core_mail/mail.hpp"
#include "core_mail/records.hpp"
#include "durad_ui/chips.hpp"
#include "durad_ui/reading.hpp"
#include "gui/div.hpp"
#include "kit/content.hpp"
#include "kit/theme.hpp"

namespace durad_ui::reading {
namespace {

namespace mail = core_mail::mail;
using Cx = ReadingPane::Cx;

// Takes a size as a multiple of 16 and passes the product through kit::scaled, so rem(0.875f) asks
// for 14 before scaling. The text sizes, gaps and paddings here go through it, to keep their
// proportions when the scale changes.
float rem(float r) { return kit::scaled(16.f * r); }

gui::Div line(const std::string& text, float size, gui::Hsla color) {
    return gui::div().text_size(rem(size)).text_color(color).child(gui::text(text));
}

// A control's click on the pane, while the pane lives.
template <class F> kit::Handler on_pane(const gui::WeakEntity<ReadingPane>& pane, F f) {
    // The handler outlives the render that made it, so f is copied in and must hold values, not
    // references to render's locals. It suits clicks that need no window; the attachment cards and
    // the links write out the same weak update themselves because they pass one on.
    return [pane, f](gui::Window&, gui::App& app) { (void)pane.update(app, [&](ReadingPane& p, Cx& cx) { f(p, cx); }); };
}

gui::AnyElement header(const mail::Summary& s, gui::Hsla muted) {
    // A subject that is missing or only white space gets the placeholder; any other is drawn as it
    // came, since the trimmed copy serves only for the test.
    const std::string subject =
        s.subject && !core_base::text::trim_white_space(*s.subject).empty() ? *s.subject : "(bez předmětu)";
    // Both stay empty when the message names no sender; the sender row is still built, with empty
    // texts.
    std::string name, address;
    if (s.from && !s.from->empty()) {
        const mail::Address& first = s.from->front();
        address = first.email;
        // Only the first From address is shown. When its name is missing or blank, the address
        // takes the bold place too and so appears twice in the row.
        name = first.name && !core_base::text::trim_white_space(*first.name).empty() ? *first.name : first.email;
    }
    auto head = gui::div()
                    .id("reading-header")
                    .flex_col()
                    .gap(rem(0.25f))
                    .child(gui::div().id("reading-subject").text_size(rem(1.25f)).font_weight(600).child(gui::text(subject)))
                    .child(gui::div()
                               .id("reading-sender")
                               .flex_row()
                               .items_end()
                               .gap(rem(0.5f))
                               .child(gui::div().font_weight(600).child(gui::text(name)))
                               .child(line(address, 0.75f, muted)))
                    .child(line(header_date(s.received_at), 0.75f, muted).id("reading-date"))
                    .child(line("Komu: " + address_list(s.to), 0.75f, muted).id("reading-to"));
    // The copy row appears only when there is somebody in it, unlike the "Komu" row above, which
    // is always there.
    if (s.cc && !s.cc->empty()) head.child(line("Kopie: " + address_list(s.cc), 0.75f, muted).id("reading-cc"));
    return head;
}

} // namespace

// Builds the whole pane from the current state and changes none of it. Clicks go back through a
// weak handle to the pane's methods, which alter the state and call notify to have it drawn again.
gui::AnyElement ReadingPane::render(gui::Window&, Cx& cx) {
    const auto& c = kit::colors(cx.app);
    const gui::Hsla muted = kit::col(c.muted_foreground);
    auto pane = gui::div().id("reading-pane").size_full().flex_col().bg(kit::col(c.background));
    // This can stand above a message: open() leaves the previous one in place until the new load
    // ends, and sets waiting only when that load outlasts its short delay.
    if (waiting)
        pane.child(gui::div().p(rem(1.f)).child(line("Načítání zprávy…", 0.875f, muted).id("reading-loading")));
    if (!message) {
        // An error is drawn only when no message is held, which is why a failed load calls
        // drop_shown() before it stores the error. With neither, the pane stays blank apart from
        // the waiting line.
        if (error)
            pane.child(gui::div().p(rem(1.5f)).child(line(*error, 0.875f, kit::col(c.foreground)).id("reading-error")));
        return pane;
    }
    const auto self = cx.weak_entity();
    const std::string& id = message->summary.id;
    // The top block keeps its own height and the body area takes what is left, so the header,
    // cards and notice stay put while the body scrolls.
    auto top = gui::div().flex_col().flex_none().gap(rem(0.75f)).p(rem(1.f));
    top.child(header(message->summary, muted));
    if (refusal) {
        top.child(line(refusal->text, 0.875f, kit::col(c.red)).id("reading-refusal"));
        // A refusal may come without the button. A click clears the refusal in send_again(), so
        // text and button vanish together; if sending fails, refresh_refusal() reads the refusal
        // back from the cache.
        if (refusal->send_again)
            top.child(gui::div().flex_row().child(kit::Button("reading-send-again")
                                                      .icon("send")
                                                      .label("Odeslat znovu")
                                                      .on_click(on_pane(self, [](ReadingPane& p, Cx& pc) {
                                                          p.send_again(pc);
                                                      }))));
    }
    // A message shown in part says what of it never came.
    if (message->partial) top.child(line(partial_text(*message), 0.875f, kit::col(c.red)).id("reading-partial"));

    // Filled before it is known whether any card belongs in it; a message with nothing but inline
    // pictures then adds no empty row and no extra gap.
    auto files = gui::div().id("received-files").flex_row().flex_wrap().gap(rem(0.5f));
    bool any_file = false;
    // The index counts the skipped inline pictures too, because open_attachment() and
    // save_attachment() look it up in the same full list. With an inline picture at 0 and a
    // document at 1, the only card carries 1; numbering just the visible cards would open the
    // wrong file.
    for (std::size_t i = 0; i < message->attachments.size(); ++i) {
        const mail::Attachment& a = message->attachments[i];
        if (a.cid) continue; // an inline picture: shown in the body
        any_file = true;
        // Cut files are matched by blob id, and a match replaces the size on the card.
        const bool cut = message->partial && std::find(message->partial->cut_files.begin(),
                                                       message->partial->cut_files.end(),
                                                       a.blob_id) != message->partial->cut_files.end();
        files.child(kit::AttachmentCard("att-" + id + "-" + std::to_string(i))
                        .icon("paperclip")
                        .name(mail::shown_file_name(a.name, "příloha"))
                        .description(cut ? "nedorazila celá" : chips::size(a.size))
                        .on_open([self, i](gui::Window& w, gui::App& app) {
                            (void)self.update(app, [&](ReadingPane& p, Cx& pc) { p.open_attachment(i, w, pc); });
                        })
                        .open_label("Otevřít")
                        .action(gui::ElementId("save-att", std::int64_t(i)), "download", "Uložit jako…",
                                [self, i](gui::Window& w, gui::App& app) {
                                    (void)self.update(app, [&](ReadingPane& p, Cx& pc) { p.save_attachment(i, w, pc); });
                                }));
    }
    if (any_file) top.child(std::move(files));

    // Loading sets an invitation only for the methods REQUEST and CANCEL, so other calendar parts
    // draw no box.
    if (invitation) {
        auto box = gui::div().id("invitation").flex_col().gap(rem(0.5f)).p(rem(0.75f)).rounded(rem(0.375f)).border(1).border_color(kit::col(c.border));
        box.child(gui::div().id("invitation-time").text_size(rem(0.875f)).font_weight(600).child(gui::text(invitation_time(invitation->event))));
        std::optional<std::string> status;
        // Cancellation is tested before the answer: an invitation already accepted and then found
        // cancelled reads "Zrušeno".
        if (invitation->method == "CANCEL" || invitation->event.cancelled)
            status = "Zrušeno";
        else if (answer)
            status = *answer == Answer::Accepted ? "Přijato" : *answer == Answer::Tentative ? "Nezávazně" : "Odmítnuto";
        // A status takes the place of the buttons, so an answered invitation offers no second
        // answer. The answer is reset on each load, and opening the message again brings the
        // buttons back.
        if (status) {
            box.child(line(*status, 0.875f, muted).id("invitation-status"));
        } else {
            auto buttons = gui::div().flex_row().gap(rem(0.5f));
            const struct {
                const char* id;
                const char* label;
                Answer kind;
            } answers[] = {{"accept", "Přijmout", Answer::Accepted},
                           {"tentative", "Nezávazně", Answer::Tentative},
                           {"decline", "Odmítnout", Answer::Declined}};
            for (const auto& b : answers) {
                // Copied out because the array is gone by the time the button is clicked.
                const Answer kind = b.kind;
                buttons.child(kit::Button(b.id).label(b.label).on_click(
                    on_pane(self, [kind](ReadingPane& p, Cx& pc) { p.send_answer(kind, pc); })));
            }
            box.child(std::move(buttons));
        }
        top.child(std::move(box));
    }

    if (held_back)
        top.child(gui::div().flex_row().child(kit::Button("show-pictures")
                                                  .icon("image")
                                                  .label("Zobrazit obrázky")
                                                  .on_click(on_pane(self, [](ReadingPane& p, Cx& pc) {
                                                      // Must be set before refresh_html(), which reads it
                                                      // both when cleaning the text and when choosing the
                                                      // picture loader. open() turns it off again, so the
                                                      // permission covers one opened message.
                                                      p.show_pictures = true;
                                                      p.refresh_html();
                                                      pc.notify();
                                                  }))));
    if (notice) top.child(line(*notice, 0.75f, muted).id("reading-notice"));
    pane.child(std::move(top));

    auto body = kit::HtmlView("body-" + id)
                    .html(html)
                    .pictures(images)
                    .on_link([self](const std::string& href, const std::string& text, gui::Window& w, gui::App& app) {
                        (void)self.update(app, [&](ReadingPane& p, Cx& pc) { p.follow_link(href, text, w, pc); });
                    });
    // The zero minimum height lets the area shrink below its content; a flex child otherwise keeps
    // at least that height, and a long body would push past the pane instead of scrolling.
    auto area = gui::div().id("reading-body").flex_1().min_h(gui::px(0)).pl(rem(1.f)).pr(rem(1.f)).pb(rem(1.f));
    // A long body scrolls by itself and draws only as far as it is read.
    if (reach)
        area.child(std::move(body).scrolled(reach));
    else
        area.overflow_y_scroll().child(std::move(body));
    pane.child(std::move(area));
    return pane;
}

} // namespace durad_ui::reading
