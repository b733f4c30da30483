/*
 * Builds short texts and small widgets from plain values or the Sevo state: dates, name lists,
 * labels, notices, icon buttons. No state is kept here between calls. Scaled sizes and theme
 * colours are read while an element is being built, so it keeps the look of that moment and has to
 * be built again to follow a change. The meeting texts go through when::local first, so their
 * dates and hours belong to the zone passed in. The file link button is the one that acts by
 * itself: its click queues a request on Sevo.
 */
#include "sevo_app/ui/shared/message_bits.hpp"

#include "sevo_app/ui/state/sevo.hpp"
#include "../state/people.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/when.hpp"

#include "core_kit/kit_theme.hpp"
#include "core_kit/theme.hpp"

#include <core_clients/percent.hpp>
#include <core_clients/utf8.hpp>
#include <gui/text.hpp>

#include <array>
#include <chrono>

namespace sevo_app::ui {

namespace {

// The contrast look is recognised by the entry at index 3 of the kit's rail colour being nonzero.
// It is read at every call and not cached, so the next drawing follows a switch of theme.
bool bits_high_contrast() {
    return core_kit::RAIL[3] != 0;
}

// The two arguments are not alike: colour is a design value that the theme still maps, while
// contrast is the final shade and skips that mapping.
gui::Hsla bits_colour(std::uint32_t colour, std::uint32_t contrast) {
    return bits_high_contrast() ? gui::rgb(contrast) : style::c(colour);
}

// "po" to "ne" for the local date.
const char* weekday_of(const when::Local& l) {
    static const std::array<const char*, 7> kDays = {"po", "út", "st", "čt", "pá", "so", "ne"};
    using namespace std::chrono;
    // The ISO encoding runs from 1 for Monday to 7 for Sunday, hence the minus one: a Sunday gives
    // index 6, "ne". The order of kDays depends on this.
    const weekday wd{sys_days{year{l.year} / month{l.month} / day{l.day}}};
    return kDays[wd.iso_encoding() - 1];
}

std::string date_of(const when::Local& l) {
    return std::to_string(l.day) + ". " + std::to_string(l.month) + ". " + std::to_string(l.year);
}

// Minutes are padded to two digits and hours are not: hour 9, minute 5 reads "9:05".
std::string time_of(const when::Local& l) {
    return std::to_string(l.hour) + ":" + (l.minute < 10 ? "0" : "") + std::to_string(l.minute);
}

bool same_day(const when::Local& a, const when::Local& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

} // namespace

// Only the height, width and margin scale; the colour is a design value drawn at 40 % opacity.
gui::Div tinted_bar(std::uint32_t colour) {
    using style::s;
    return gui::div().w(s(1)).h(s(18)).ml(s(4)).flex_none().bg(style::fade(colour, 0.4f));
}

gui::Div section_label(std::string text) {
    using style::s;
    return gui::div()
        .py(s(8))
        .px_(s(10))
        .text_size(s(14))
        .text_color(bits_colour(0x616061, 0xD8D8D8))
        .child(gui::AnyElement(std::move(text)));
}

// Returns nothing for the standard priority, so the caller adds no empty pill to its row.
std::optional<gui::Div> priority_label(std::string_view priority) {
    using style::s;
    std::uint32_t back = 0, ink = 0;
    // Both cases that reach the drawing below must set text, since a std::string cannot be made
    // from a null pointer. A new priority needs its own case here, with a text or an early return.
    const char* text = nullptr;
    switch (net::priority(priority)) {
    case net::Priority::Urgent: back = 0xA44B35, ink = 0xFFFFFF, text = "Urgentní"; break;
    case net::Priority::Important: back = 0xF7E9E4, ink = 0xA44B35, text = "Důležité"; break;
    case net::Priority::Standard: return std::nullopt;
    }
    return gui::div()
        .flex()
        .flex_row()
        .items_center()
        .gap(s(4))
        .flex_none()
        .py(s(1))
        .px_(s(6))
        .mb(s(4))
        .rounded(s(999))
        .bg(style::c(back))
        .text_size(s(12))
        .font_weight(600)
        .text_color(style::c(ink))
        .child(gui::AnyElement(views::icon(views::Icon::CircleAlert, ink, 11)))
        .child(gui::AnyElement(std::string(text)));
}

// Blank parts leave no stray comma: "A", " " and "B" give "A, B". Trimming only decides whether a
// part counts; the part itself is added with its own spaces.
std::string comma_list(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view part : parts)
        if (!core_clients::trim_space(part).empty())
            (out += out.empty() ? "" : ", ") += part;
    return out;
}

// Up to six people are all named. From seven on, five are named and the rest counted, so seven end
// in " a 2 další" and the count is never one, which would take as much room as the name.
std::string names_text(std::span<const sevo_core::who::Who> people) {
    constexpr std::size_t kAll = 6, kShown = 5;
    const std::size_t shown = people.size() > kAll ? kShown : people.size();
    std::string out;
    for (std::size_t i = 0; i < shown; ++i)
        out += (i ? ", " : "") + people[i].name;
    // One wording for every short list of names (reactions, read marks and
    // their tooltips), so that the same people read the same wherever shown.
    if (people.size() > kAll)
        out += " a " + std::to_string(people.size() - kShown) + " další";
    return out;
}

std::string meeting_time_text(const Sevo& main, std::int64_t start, std::int64_t end,
                              bool all_day) {
    return meeting_time_text(main.local.zone(), start, end, all_day);
}

// An all-day meeting shows no hours, and a weekday only when it lasts one day. A timed one carries
// the date of its start alone: from 23:00 to 1:00 reads "23:00–1:00" after the first day's date.
std::string meeting_time_text(when::Zone zone, std::int64_t start, std::int64_t end, bool all_day) {
    const when::Local from = when::local(zone, start);
    if (all_day) {
        // An end at midnight belongs to the day before: stepping back by one keeps a one-day
        // meeting from reading as a range of two days.
        const when::Local last = when::local(zone, end - 1); // the end is exclusive
        if (same_day(from, last))
            return std::string(weekday_of(from)) + " " + date_of(from) + ", celý den";
        return date_of(from) + " – " + date_of(last) + ", celý den";
    }
    const when::Local to = when::local(zone, end);
    return std::string(weekday_of(from)) + " " + date_of(from) + ", " + time_of(from) + "–" +
           time_of(to);
}

gui::Div notice_box(std::string title, std::string detail) {
    using style::s;
    return gui::div()
        .flex_col()
        .gap(s(2))
        .py(s(8))
        .px_(s(12))
        .rounded(s(8))
        .bg(bits_colour(0xF7E9E4, 0x3A1010))
        .border(1)
        .border_color(bits_colour(0xA44B35, 0xFF7A7A))
        .child(gui::div()
                   .text_size(s(14))
                   .font_weight(600)
                   .text_color(bits_colour(0xA44B35, 0xFF7A7A))
                   .child(gui::AnyElement(std::move(title))))
        .child(gui::div()
                   .text_size(s(14))
                   .text_color(style::c(0x1D1C1D))
                   .child(gui::AnyElement(std::move(detail))));
}

kit::Button icon_button(gui::ElementId id) {
    kit::Button b(std::move(id));
    b.ghost().size(kit::ButtonSize::XSmall);
    return b;
}

// The thickness is a plain pixel, not a scaled length, so the line stays thin at every scale; the
// width comes from the flex row around it.
gui::Div hrule() {
    return gui::div().flex_1().h(gui::px(1)).bg(style::c(0xE6E6E4));
}

// Makes a 28 by 28 square around a lone icon. The padding is zeroed on all four sides so that it
// takes nothing from that square; the height is set through the overrides and the width through
// refine().
kit::Button tool_button(gui::ElementId id, views::Icon icon, std::string tooltip) {
    using style::s;
    const gui::Hsla ink = bits_colour(0x616061, 0xD8D8D8);
    kit::Button b(std::move(id));
    b.ghost()
        .icon(std::string(views::icon_name(icon)))
        .tooltip(std::move(tooltip))
        .custom({gui::transparent_black(), ink, style::fade(0xE6E6E4, 0.7f), std::nullopt, false});
    kit::ButtonStyle& o = b.overrides();
    o.pad_left = o.pad_right = o.pad_top = o.pad_bottom = 0;
    o.height = gui::px(s(28));
    b.refine([w = s(28)](gui::StyleEdit& e) { e.w(gui::px(w)).flex_none(); });
    return b;
}

// The element id contains the file's number, which keeps the buttons of different files apart in
// one list. The click holds that number and a weak handle, so a drawn button does not keep Sevo
// alive.
kit::Button file_link_button(std::int64_t file, gui::WeakEntity<Sevo> main) {
    kit::Button b(gui::ElementId("link", file));
    const gui::Hsla ink = bits_colour(0x616061, 0xD8D8D8);
    b.ghost()
        .icon(std::string(views::icon_name(views::Icon::Link)))
        .tooltip("Odkaz ven z týmu")
        .custom({gui::transparent_black(), ink, style::fade(0xE6E6E4, 0.7f), std::nullopt, false})
        .on_click([file, main](gui::Window&, gui::App& app) {
            (void)main.update(app, [file](Sevo& s, gui::Context<Sevo>& cx) {
                s.queue_saying(net::Request::CopyFileLink{file}, "Dělám odkaz…");
                cx.notify();
            });
        });
    return b;
}

PersonPopover open_handler(const sevo_core::who::Who& who, gui::WeakEntity<Sevo> main) {
    return {who.name, who.id, std::move(main)};
}

// The last '@' separates the mailbox from the host, so an earlier one is encoded as part of the
// mailbox. The halves are encoded apart and the separator is put back by hand, which keeps it
// literal. Text without an '@' is encoded whole.
std::string mail_address_url(std::string_view address) {
    const std::size_t at = address.rfind('@');
    if (at == std::string_view::npos)
        return "mailto:" + core_clients::percent_encode(address);
    return "mailto:" + core_clients::percent_encode(address.substr(0, at)) + "@" +
           core_clients::percent_encode(address.substr(at + 1));
}

// ---- the presence dot of a person ----

std::string shown_reaction(std::string_view emoji) {
    return gui::cut_text(emoji, 16);
}

// A person who is not loaded counts as kind 0, available: a green dot when online. When offline
// the kind does not matter, because status_dot then draws the hollow grey ring.
gui::Div presence_dot(const Sevo& s, std::int64_t person) {
    const net::Person* p = find_loaded_person(s, person);
    return status_dot(p ? status_kind(p->status) : 0, s.is_online(person), 8);
}

} // namespace sevo_app::ui
