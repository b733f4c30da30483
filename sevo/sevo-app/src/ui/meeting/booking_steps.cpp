// Booking a free slot of the user's booking calendar for an outside guest,
// and reading the slots the server offers.
#include "sevo_app/ui/meeting/planning.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/drafts/controls.hpp"

#include <gui/window.hpp>

#include <charconv>
#include <chrono>

namespace sevo_app::ui::meeting {

void start_booking(Sevo& s, gui::Window* window) {
    controls::open_booking(s);
    s.planning.booking_slug.clear();
    if (window)
        window->focus(s.field(FieldId::GuestName).read(s.app()).focus);
}

void choose_booking_kind(Sevo& s, std::string slug, std::string day) {
    s.planning.booking_slug = slug;
    s.view_state.booking_day = day;
    // Only the answer to this request fills the list: a slower answer for a
    // kind or day chosen before would show times that cannot be booked.
    const auto asked = s.loaded.calendar_slots.clear();
    s.loaded.calendar_slots.tie(s.queue(net::Request::LoadBookingSlots{std::move(slug), day, day}), asked);
}

// "Zavřít" on a chosen kind ends the booking as a whole, the day with the
// kind: the booking panel's own rule; a day kept without its kind would show
// no slots and no way back to the kinds.
void cancel_booking(Sevo& s) {
    s.view_state.booking_day.reset();
    s.planning.booking_slug.clear();
}

bool book_slot(Sevo& s, const std::string& slot, gui::App& app) {
    if (!s.view_state.booking_day || s.planning.booking_slug.empty())
        return false;
    // The name and the address go trimmed, as the calendar's steps take every
    // typed text (a name of blanks is none), and only into the request's body.
    std::string name(core_clients::trim_space(s.field_text(FieldId::GuestName, app)));
    std::string mail(core_clients::trim_space(s.field_text(FieldId::GuestMail, app)));
    if (name.empty() || mail.find('@') == std::string::npos)
        return false;
    s.queue(net::Request::BookSlot{s.planning.booking_slug, slot, std::move(name), std::move(mail), ""});
    cancel_booking(s);
    s.clear_field(FieldId::GuestName, app);
    s.clear_field(FieldId::GuestMail, app);
    return true;
}

namespace {

// A decimal integer of the whole text, a sign allowed where `sign` says.
std::optional<std::int64_t> slot_number(std::string_view text, bool sign) {
    if (sign && !text.empty() && text.front() == '+')
        text.remove_prefix(1);
    else if (!sign && !text.empty() && text.front() == '-')
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> slot_read(std::string_view text) {
    text = core_clients::trim_space(text);
    const auto t = text.find('T');
    if (t == std::string_view::npos)
        return std::nullopt;
    const std::string_view date = text.substr(0, t);
    std::string_view clock = text.substr(t + 1);
    // The year may carry a sign: the pieces are split after it.
    const std::size_t first_dash = date.find('-', date.empty() ? 0 : 1);
    if (first_dash == std::string_view::npos)
        return std::nullopt;
    const std::size_t second_dash = date.find('-', first_dash + 1);
    if (second_dash == std::string_view::npos)
        return std::nullopt;
    const auto year = slot_number(date.substr(0, first_dash), true);
    const auto month = slot_number(date.substr(first_dash + 1, second_dash - first_dash - 1), false);
    const auto day = slot_number(date.substr(second_dash + 1), false);
    clock = clock.substr(0, clock.find_first_of("+."));
    const std::size_t colon = clock.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::size_t colon2 = clock.find(':', colon + 1);
    const auto hours = slot_number(clock.substr(0, colon), false);
    const auto minutes = slot_number(
        clock.substr(colon + 1, colon2 == std::string_view::npos ? std::string_view::npos
                                                                 : colon2 - colon - 1),
        false);
    const auto seconds = colon2 == std::string_view::npos
                             ? std::optional<std::int64_t>(0)
                             : slot_number(clock.substr(colon2 + 1), false);
    if (!year || !month || !day || !hours || !minutes)
        return std::nullopt;
    // The years too: the date helpers reckon only with -9999 to 9999, so a
    // slot outside them could not be labelled.
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hours > 23 || *minutes > 59 ||
        *year < -9999 || *year > 9999)
        return std::nullopt;
    namespace chr = std::chrono;
    const chr::year_month_day ymd{chr::year{int(*year)}, chr::month{unsigned(*month)},
                                  chr::day{unsigned(*day)}};
    // Days past the month's end run on into the next month, as the civil
    // count does.
    const std::int64_t days =
        chr::sys_days{ymd.year() / ymd.month() / chr::day{1}}.time_since_epoch().count() + *day - 1;
    return days * 86400 + *hours * 3600 + *minutes * 60 + seconds.value_or(0);
}

} // namespace

std::int64_t slot_time(std::string_view slot) {
    return slot_read(slot).value_or(0);
}

std::uint32_t booked_minutes(const net::Meeting& m) {
    const std::int64_t minutes = (m.end - m.start) / 60;
    return minutes <= 15 ? 15u : std::uint32_t(std::min<std::int64_t>(minutes, 0xFFFFFFFF));
}

} // namespace sevo_app::ui::meeting
