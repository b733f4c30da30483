// One row of the side list.
#include "sevo_app/ui/home/side_row.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_app/ui/toast/toast.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui::home {

using style::c;
using style::fade;
using style::s;

namespace {

// Turns one thread's record into a clickable row of the list: a coloured dot, the title with its
// age, then a preview with markers. The reason string decides the dot, the label and its colour
// through a fixed table, and it also empties the preview of a resolved thread. Rendering only
// reads the row and its context; what changes state is the click handler, which opens the thread
// on the main entity and asks for a redraw.
constexpr std::uint32_t kGrey = 0x616061;
constexpr std::uint32_t kOchre = 0xA87A1F, kOchreText = 0x845F16;
constexpr std::uint32_t kRed = 0xA44B35, kGreen = 0x5F7434;
constexpr std::uint32_t kLine = 0xE6E6E4, kSelected = 0xFDFDFC;

// A zero basis with growth gives the text whatever width its neighbours leave, and the zero
// minimum lets it shrink below its natural width. Without that minimum a long title would push the
// time out of the row and not be truncated.
gui::Div one_line(std::string text, float size, std::uint32_t colour) {
    return gui::div()
        .flex_1()
        .flex_basis(gui::px(0))
        .min_w(gui::px(0))
        .overflow_hidden()
        .text_size(s(size))
        .text_color(c(colour))
        .truncate()
        .child(std::move(text));
}

} // namespace

// Looks the reason up by exact match, case included. An unknown or empty reason gets a grey dot
// and no label, so a new reason still renders.
ReasonLook reason_look(std::string_view reason) {
    struct Entry {
        std::string_view reason;
        ReasonLook look;
    };
    // Ochre entries use a second, darker ochre for the label; red and green use one colour for
    // both. "open" has a dot but no words.
    static constexpr Entry kLooks[] = {
        {"open", {kOchre, "", kOchreText}},
        {"unread", {kOchre, "nové", kOchreText}},
        {"draft", {kOchre, "rozepsáno", kOchreText}},
        {"owner", {kOchre, "vaše vlákno", kOchreText}},
        {"mentioned", {kRed, "@", kRed}},
        {"announced", {kRed, "!", kRed}},
        {"blocking", {kRed, "čeká na vás", kRed}},
        {"resolved", {kGreen, "vyřešeno", kGreen}},
        {"waiting", {kGrey, "čeká se", kGrey}},
    };
    for (const Entry& e : kLooks)
        if (e.reason == reason)
            return e.look;
    return {kGrey, "", kGrey};
}

// When the preview merely repeats the title at its end, only what stands before it is kept: title
// "Lunch" and preview "Bot: Lunch" give "Bot". A preview equal to the title gives an empty string.
std::string preview_text(const net::Row& row) {
    if (row.reason == "resolved")
        return {};
    // The empty title must be dealt with before the suffix test below, since every string ends
    // with the empty string.
    const std::string_view title = core_clients::trim_space(row.title);
    // The server's preview is the message's markup: shown in one line as
    // every message's text is.
    if (title.empty())
        return toast::preview_text(row.preview);
    // Both sides are trimmed, so white space after the title in either one cannot hide the match.
    const std::string_view preview = core_clients::trim_space(row.preview);
    if (!preview.ends_with(title))
        return toast::preview_text(row.preview);
    // The preview was trimmed at its start, so trimming what comes before the
    // title only takes white space off its end.
    std::string_view before =
        core_clients::trim_space(preview.substr(0, preview.size() - title.size()));
    while (!before.empty() && before.back() == ':')
        before.remove_suffix(1);
    return std::string(before);
}

gui::AnyElement render_side_row(const net::Row& row, const RowContext& cx) {
    // With no thread open, no row is selected.
    const bool selected = cx.open_thread && *cx.open_thread == row.thread;
    const ReasonLook look = reason_look(row.reason);

    Item item = style::clickable_b(gui::ElementId("row", row.thread));
    kit::ButtonStyle& o = item.shell.overrides();
    const float pad = s(cx.compact ? 6 : 10);
    o.pad_left = o.pad_right = o.pad_top = o.pad_bottom = pad;
    o.radius = s(12);
    // A hairline at every scale; clear on rows not selected so that every
    // row keeps the same size.
    o.border_width = 1;
    o.border_color = selected ? c(kLine) : fade(kLine, 0);
    if (selected)
        o.background = c(kSelected);
    // A selected row hovers in its own background colour, so it does not change under the pointer.
    item.hover_bg(selected ? c(kSelected) : fade(kLine, 0.55f));
    item.content.flex_row().gap(s(8));
    // The thread's id is copied into the handler, which runs long after this function's reference
    // to the row.
    item.on_click([main = cx.main, thread = row.thread](gui::Window& window, gui::App& app) {
        (void)main.update(app, [&](Sevo& sv, gui::Context<Sevo>& c2) {
            sv.open_thread(thread, &window);
            c2.notify();
        });
    });

    item.child(gui::AnyElement(gui::div()
                                   .size(s(8))
                                   .mt(s(6))
                                   .flex_none()
                                   .rounded(s(999))
                                   .bg(c(look.dot))));

    auto first = gui::div()
                     .flex_row()
                     .items_baseline()
                     .gap(s(8))
                     .child(one_line(row.title, 14, 0x1D1C1D).font_weight(500).id(gui::ElementId("title", row.thread)))
                     .child(gui::div()
                                .flex_none()
                                .text_size(s(12))
                                .text_color(c(kGrey))
                                .child(when::ago(cx.zone, row.last_at)));

    auto markers = gui::div().flex_none().flex_row().items_baseline().gap(s(6));
    // With the reason "draft" the label below already says this word, so the marker is added just
    // for other reasons. An unread thread with a draft shows "rozepsáno" and then "nové".
    if (row.draft && net::row_reason(row.reason) != net::RowReason::Draft)
        markers.child(gui::div().text_color(c(kOchreText)).child("rozepsáno"));
    if (row.call)
        markers.child(gui::div()
                          .flex_row()
                          .items_center()
                          .gap(s(4))
                          .text_color(c(kGreen))
                          .child(views::icon(views::Icon::Phone, kGreen, 11))
                          .child("hovor"));
    // The size is in bytes: "@" has 1, while "nové" has 5 in UTF-8. An empty label takes the large
    // face too, with nothing to show.
    auto label = gui::div().text_color(c(look.label_colour));
    // The one-character marks ("@", "!") stand out in a larger, bolder face.
    if (look.label.size() < 2)
        label = std::move(label).text_size(s(14)).font_weight(600);
    else
        label = std::move(label).font_weight(500);
    markers.child(std::move(label).child(std::string(look.label)));

    auto second = gui::div()
                      .flex_row()
                      .items_baseline()
                      .gap(s(8))
                      .text_size(s(12))
                      .child(one_line(preview_text(row), 14, kGrey).id(gui::ElementId("preview", row.thread)))
                      .child(std::move(markers));

    auto text = gui::div()
                    .flex_col()
                    .flex_1()
                    .flex_basis(gui::px(0))
                    .min_w(gui::px(0))
                    .overflow_hidden()
                    .gap(s(2))
                    .child(std::move(first))
                    .child(std::move(second));
    // The place line is left out when the row belongs to the list's own space. With no own space
    // set, every row that is not compact names its place.
    if (!cx.compact && (!cx.own_space || row.space != *cx.own_space))
        text.child(gui::div()
                       .id(gui::ElementId("where", row.thread))
                       .text_size(s(12))
                       .text_color(c(kGrey))
                       .truncate()
                       .child(comma_list({row.domain_name, row.space_name})));
    item.child(gui::AnyElement(std::move(text)));
    // The gap between rows is a margin on this outer wrapper, so it is not part of the clickable
    // item.
    return gui::AnyElement(gui::div().w_full().mb(s(2)).child(gui::AnyElement(std::move(item))));
}

} // namespace sevo_app::ui::home
