// The stand-ins for views that come later, and the small message elements.
#include "seams.hpp"

#include "core_clients/percent.hpp"
#include "core_telemetry/log.hpp"
#include "sevo_app/ui/style.hpp"

#include <ui/text_element.hpp>

#include <array>

namespace sevo_app::ui::chat::seams {

using style::c;
using style::s;

::ui::AnyElement poll_card(const net::PollCard&, ::ui::Context<Sevo>&) {
    return ::ui::div();
}

::ui::AnyElement render_node(const net::Screen&, const std::string&, ::ui::Context<Sevo>&) {
    return ::ui::div();
}

::ui::AnyElement render_rsvp(std::int64_t, const std::string&, const std::string&,
                             ::ui::Context<Sevo>&) {
    return ::ui::div();
}

::ui::AnyElement with_link_menu(::ui::AnyElement element, const MessageRef&) {
    return element;
}

::ui::AnyElement with_file_menu(::ui::AnyElement element, const FileRef&) {
    return element;
}

namespace {
std::optional<Prejoin>& prejoin_record() {
    static std::optional<Prejoin> last;
    return last;
}
} // namespace

void show_prejoin(Sevo&, Prejoin p) {
    prejoin_record() = std::move(p);
}

const std::optional<Prejoin>& last_prejoin() {
    return prejoin_record();
}

void open_call_link(Sevo&, const std::string& url, ::ui::App& app) {
    // The checked opener refuses every scheme but http, https, mailto and the app's own.
    app.open_url(url);
}

void mail_to(::ui::App& app, std::string_view address) {
    app.open_url("mailto:" + core_clients::percent_encode(address));
}

void open_game(const Sevo&, const net::GameCard&) {
    SEVO_WARN("sevo::games", "the games open on Windows only, for now");
}

std::optional<::ui::AnyElement> priority_label(const std::string& priority) {
    const bool urgent = priority == "urgent";
    if (!urgent && priority != "important")
        return std::nullopt;
    const std::uint32_t ink = urgent ? 0xFFFFFF : 0xA44B35;
    return ::ui::AnyElement(::ui::div()
                                .flex_row()
                                .items_center()
                                .gap(s(4))
                                .flex_none()
                                .py(s(1))
                                .px_(s(6))
                                .mb(s(4))
                                .rounded(s(999))
                                .bg(c(urgent ? 0xA44B35 : 0xF7E9E4))
                                .text_size(s(12))
                                .font_weight(600)
                                .text_color(c(ink))
                                .child(views::icon(views::Icon::CircleAlert, ink, 11))
                                .child(::ui::AnyElement(urgent ? "Urgentní" : "Důležité")));
}

namespace {

std::string date_of(const when::Local& l) {
    return std::to_string(l.day) + ". " + std::to_string(l.month) + ". " + std::to_string(l.year);
}

std::string clock_of(const when::Local& l) {
    std::string minutes = std::to_string(l.minute);
    return std::to_string(l.hour) + ":" + (l.minute < 10 ? "0" : "") + minutes;
}

std::string weekday_of(when::Zone zone, std::int64_t t) {
    static const std::array<const char*, 7> names{"po", "út", "st", "čt", "pá", "so", "ne"};
    const std::int64_t local = t + when::local_offset(zone, t).total();
    std::int64_t days = local / 86400;
    if (local % 86400 < 0)
        --days;
    // 1 January 1970 was a Thursday.
    return names[std::size_t(((days + 3) % 7 + 7) % 7)];
}

} // namespace

std::string meeting_time_text(when::Zone zone, std::int64_t start, std::int64_t end, bool all_day) {
    const when::Local from = when::local(zone, start);
    if (all_day) {
        const when::Local last = when::local(zone, end - 1);
        if (last.year == from.year && last.month == from.month && last.day == from.day)
            return weekday_of(zone, start) + " " + date_of(from) + ", celý den";
        return date_of(from) + " – " + date_of(last) + ", celý den";
    }
    return weekday_of(zone, start) + " " + date_of(from) + ", " + clock_of(from) + "–" +
           clock_of(when::local(zone, end));
}

::ui::AnyElement file_link_button(std::int64_t file, const ::ui::WeakEntity<Sevo>& main) {
    kit::Button b{::ui::ElementId("link", file)};
    b.ghost()
        .size(kit::ButtonSize::XSmall)
        .icon(std::string(views::icon_name(views::Icon::Link)))
        .tooltip("Odkaz ven z týmu")
        .on_click([main, file](::ui::Window&, ::ui::App& app) {
            (void)main.update(app, [file](Sevo& s, ::ui::Context<Sevo>& cx) {
                s.queue(net::Request::CopyFileLink{file});
                s.notice = "Dělám odkaz…";
                cx.notify();
            });
        });
    return b;
}

::ui::AnyElement notice_box(const std::string& title, const std::string& detail) {
    return ::ui::div()
        .flex_col()
        .gap(s(2))
        .py(s(8))
        .px_(s(12))
        .rounded(s(8))
        .bg(c(0xF7E9E4))
        .border(1)
        .border_color(c(0xA44B35))
        .child(::ui::div()
                   .text_size(s(14))
                   .font_weight(600)
                   .text_color(c(0xA44B35))
                   .child(::ui::AnyElement(title)))
        .child(
            ::ui::div().text_size(s(14)).text_color(c(0x1D1C1D)).child(::ui::AnyElement(detail)));
}

} // namespace sevo_app::ui::chat::seams
