// The settings page's frame: the section list beside the shown section's
// heading and content, the rows the sections share, and the small readers
// and texts the sections draw from.
#include "sections.hpp"

#include "sevo_app/ui/chat/log.hpp"
#include "sevo_app/ui/drafts/controls.hpp"
#include "sevo_app/ui/incall/call.hpp"

#include "core_kit/theme.hpp"
#include "gui/any_element.hpp"
#include "gui/text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace sevo_app::ui::settings {

namespace {

using style::c;
using style::s;

// What the section list shows for one section; the label also serves as the heading above its
// content.
struct SectionRow {
    const char* label;
    views::Icon icon;
};

// A row's place is its section number, which the switch in section_content, the check for section
// 9 and the click handlers also count on. Row 3, for instance, is drawn by notifications_section.
// Moving a row means changing those numbers with it.
constexpr std::array<SectionRow, kSections> kRows = {{
    {"Obecné", views::Icon::Gear},
    {"Vzhled a přístupnost", views::Icon::Contrast},
    {"Soukromí", views::Icon::Lock},
    {"Oznámení", views::Icon::Bell},
    {"Zařízení", views::Icon::Mic},
    {"Chat", views::Icon::Chat},
    {"Kalendář", views::Icon::Calendar},
    {"Mimo kancelář", views::Icon::Clock},
    {"Synchronizovaná zařízení", views::Icon::Screen},
    {"Správa organizace", views::Icon::Link},
}};

// Read afresh at each call, so a change of theme shows on the next draw without anything to reset.
bool contrast() {
    return core_kit::RAIL[3] != 0;
}

// Draws a row for each section that section_listed lets through. A skipped section leaves no gap
// in the list, but those after it keep their numbers, so the element ids and clicks still name the
// same sections.
gui::AnyElement navigation(const Sevo& sv, std::uint8_t shown, gui::WeakEntity<Sevo> weak) {
    auto list = gui::div().flex_col().flex_none().gap(s(2)).w(s(200));
    for (std::uint8_t i = 0; i < kSections; ++i) {
        if (!section_listed(sv, i))
            continue;
        const bool here = i == shown;
        const std::uint32_t ink = here ? 0x1D1C1D : 0x616061;
        Item row = style::clickable_b(gui::ElementId("settings-nav", std::int64_t(i)));
        row.pointing();
        row.hover_bg(c(0xF4F4F3));
        row.shell.overrides().radius = s(6);
        if (here)
            row.shell.overrides().background = c(0xF4F4F3);
        row.text_colour = c(ink);
        row.content.flex_row().items_center().gap(s(8)).px_(s(8)).py(s(6));
        row.child(gui::AnyElement(views::icon(kRows[i].icon, ink, 14)));
        row.child(gui::AnyElement(gui::div().text_size(s(14)).child(
            gui::AnyElement(std::string(kRows[i].label)))));
        // The number is captured by value, as the click comes long after this loop has ended.
        row.on_click(on_sevo(weak, [i](Sevo& s2, gui::Window&, gui::Context<Sevo>& cx) {
            s2.open_settings(i, cx);
        }));
        list.child(gui::AnyElement(std::move(row)));
    }
    return gui::AnyElement(std::move(list));
}

// Hands over to the section's own builder. The default takes 9 and any number beyond it, so the
// caller must have checked the number with section_listed first, as render_settings does.
gui::AnyElement section_content(Sevo& sv, std::uint8_t section, gui::Window& w,
                                gui::WeakEntity<Sevo> weak) {
    switch (section) {
    case 0: return general_section(sv, w, weak);
    case 1: return appearance_section(sv, w, weak);
    case 2: return privacy_section(sv, w, weak);
    case 3: return notifications_section(sv, w, weak);
    case 4: return devices_section(sv, w, weak);
    case 5: return chat_section(sv, w, weak);
    case 6: return calendar_section(sv, w, weak);
    case 7: return ooo_section(sv, w, weak);
    case 8: return synced_section(sv, w, weak);
    default: return admin_section(sv, w, weak);
    }
}

} // namespace

// The view points at string literals, so it stays valid however long it is kept. A number out of
// range gives an empty text.
std::string_view section_label(std::uint8_t section) {
    return section < kSections ? kRows[section].label : "";
}

// Section 9 needs a loaded account that carries admin data, so it is absent until loading is done.
// The other sections are listed at all times, and numbers from kSections on are refused.
bool section_listed(const Sevo& sv, std::uint8_t section) {
    if (section == 9)
        return sv.loaded.me && sv.loaded.me->admin.has_value();
    return section < kSections;
}

// Gives the default settings until the account is loaded, so the sections can draw without a check
// of their own. The defaults are static because a reference is returned; a local object would be
// gone by the time the caller read it.
const net::Settings& shown_settings(const Sevo& sv) {
    static const net::Settings defaults;
    return sv.loaded.me ? sv.loaded.me->settings : defaults;
}

gui::Div group(std::string title, gui::AnyElement content) {
    return style::section(std::move(title), std::move(content));
}

// High contrast takes a lighter grey and gives it straight to gui::rgb, past the style's colour
// function.
gui::Hsla muted() {
    return contrast() ? gui::rgb(0xD8D8D8) : c(0x616061);
}

gui::Div list_row() {
    return gui::div()
        .flex_row()
        .items_center()
        .gap(s(12))
        .py(s(8))
        .border_t(1)
        .border_color(contrast() ? gui::rgb(0xB4B4B4) : c(0xE6E6E4));
}

// Builds the row's look only; the caller attaches the click. The switch inside gets an id derived
// from the row's, so "sound" holds "sound-switch" and the two stay distinct.
Item switch_item(const std::string& id, std::string label, bool checked) {
    Item row = style::clickable_b(gui::ElementId(id));
    row.pointing();
    row.content.flex_row()
        .items_center()
        .justify_between()
        .gap(s(12))
        .px_(s(16))
        .w(s(520))
        .h(s(32));
    row.child(gui::AnyElement(gui::div().text_size(s(14)).child(gui::AnyElement(std::move(label)))));
    row.child(gui::AnyElement(kit::Switch(gui::ElementId(id + "-switch")).checked(checked)));
    return row;
}

// The id does double duty as the element's id and as the key handed to settings_switch. The setter
// is a plain function pointer, so a lambda passed here can't capture anything. The handler carries
// the value that was drawn, not the one wanted.
Item switch_row(const char* id, std::string label, bool checked, void (*set)(net::Settings&, bool),
                gui::WeakEntity<Sevo> weak) {
    Item row = switch_item(id, std::move(label), checked);
    row.on_click(on_sevo(weak, [key = std::string(id), checked, set](Sevo& s2, gui::Window&, auto&) {
        controls::settings_switch(s2, key, checked, set);
    }));
    return row;
}

// Turns the window's height into units at 100 %, as the caller scales the result again, then
// leaves 120 for what surrounds the page. A window 900 high at 150 % gives 600 - 120 = 480; at 100
// % the 780 is cut to 620. A scale of 0 counts as 1, which avoids a division by zero.
float page_height(float viewport_height, std::uint32_t scale) {
    const float at_100 = viewport_height * 100.0f / float(std::max<std::uint32_t>(scale, 1)) - 120;
    return std::clamp(at_100, 240.0f, 620.0f);
}

std::size_t lit_segments(float level) {
    // Written as a negation so that NaN ends here along with zero and negative levels, none of
    // which has a usable logarithm.
    if (!(level > 0))
        return 0;
    // Maps -54 dB to -6 dB onto 0 to 1, with anything outside held at the ends. A level of 0.1 is
    // -20 dB: 34 / 48 is about 0.71, which lights 14 of the 20 segments.
    const float g = std::clamp((20 * std::log10(level) + 54) / 48, 0.0f, 1.0f);
    return std::size_t(std::lround(g * 20));
}

// Takes minutes since midnight, not negative. The hour has no leading zero while the minutes have
// two digits: 485 gives "8:05" and 1080 gives "18:00".
std::string clock_text(std::int64_t minutes) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(minutes / 60),
                  static_cast<long long>(minutes % 60));
    return text;
}

// The zone decides which day an instant falls on. The out-of-office fields are filled with this
// text and later read back by read_period, so a change of format must remain one that
// when::parse_date accepts.
std::string civil_date(when::Zone zone, std::int64_t t) {
    const when::Local d = when::local(zone, t);
    char text[32];
    std::snprintf(text, sizeof text, "%u. %u. %d", unsigned(d.day), unsigned(d.month), int(d.year));
    return text;
}

// Gathers the people of all the account's domains, once each and without the account's owner, in
// order of name. No account gives an empty list, which privacy_section relies on.
std::vector<net::Who> priority_candidates(const net::Me* me) {
    std::vector<net::Who> out;
    if (!me)
        return out;
    for (const auto& d : me->domains)
        out.insert(out.end(), d.people.begin(), d.people.end());
    // Equal names are ordered by id, which puts a person listed in two domains side by side. The
    // unique step below drops neighbours only, so it counts on a person having the same name in
    // each domain.
    std::sort(out.begin(), out.end(), [](const net::Who& a, const net::Who& b) {
        return a.name != b.name ? a.name < b.name : a.id < b.id;
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const net::Who& a, const net::Who& b) { return a.id == b.id; }),
              out.end());
    std::erase_if(out, [&](const net::Who& w) { return w.id == me->id; });
    return out;
}

// Gives nothing if either text can't be read as a date or if the end would not come after the
// start, so a period that is returned has a length above zero.
std::optional<OooPeriod> read_period(when::Zone zone, std::string_view from, std::string_view to) {
    const auto start = when::parse_date(zone, from);
    const auto last = when::parse_date(zone, to);
    if (!start || !last)
        return std::nullopt;
    const std::int64_t end = when::to_timestamp(zone, *last, 1);
    if (end <= *start)
        return std::nullopt;
    return OooPeriod{*start, end};
}

// Reads what is typed at this moment, in the same zone that prefill_ooo writes the dates in.
std::optional<OooPeriod> ooo_period(const Sevo& sv, gui::App& app) {
    return read_period(sv.local.zone(), sv.field_text(FieldId::OooFrom, app),
                       sv.field_text(FieldId::OooTo, app));
}

// Joins the base with fixed paths, in the order shown. The paths begin with a slash, so the base
// should end without one; the first entry is the base itself.
std::vector<std::pair<std::string, std::string>> admin_links(std::string_view base) {
    static constexpr std::array<std::pair<const char*, const char*>, 5> kLinks = {{
        {"Admin", ""},
        {"Uživatelé a skupiny", "/users"},
        {"Zařízení všech", "/devices"},
        {"Ochrana dat", "/data-protection"},
        {"Týmy", "/products/sevo/teams"},
    }};
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [label, path] : kLinks)
        out.emplace_back(label, std::string(base) + path);
    return out;
}

std::optional<gui::AnyElement> render_settings(Sevo& sv, gui::Window& w,
                                               gui::WeakEntity<Sevo> weak) {
    // No overlay, or an overlay that names no settings section, opens the general one.
    std::uint8_t section = sv.nav.overlay ? sv.nav.overlay->settings_section().value_or(0) : 0;
    // Covers a number out of range and the admin section when the account has no admin data. The
    // heading, the list and the content below all use the corrected number, so they can't
    // disagree.
    if (!section_listed(sv, section))
        section = 0;
    const float height = page_height(w.viewport_size().height, style::scale);
    // The zero minimum sizes let these flex children shrink below the size of their content.
    // Without them a long section would stretch the page rather than scroll inside it. The heading
    // sits outside the scrolling box and so stays in view.
    auto content = gui::div()
                       .flex_col()
                       .flex_1()
                       .min_w(gui::px(0))
                       .gap(s(12))
                       .child(gui::div()
                                  .id("settings-heading")
                                  .text_size(s(16))
                                  .font_weight(600)
                                  .child(gui::AnyElement(std::string(section_label(section)))))
                       .child(gui::div()
                                  .id("settings-page")
                                  .flex_col()
                                  .flex_1()
                                  .min_h(gui::px(0))
                                  .overflow_y_scroll()
                                  .track_scroll(sv.settings_page.scroll)
                                  .child(section_content(sv, section, w, weak)));
    auto page = gui::div()
                    .id("settings")
                    .flex_row()
                    .gap(s(16))
                    .h(s(height))
                    .child(navigation(sv, section, weak))
                    .child(gui::div().flex_none().w(gui::px(1)).h_full().bg(
                        contrast() ? gui::rgb(0xB4B4B4) : c(0xE6E6E4)))
                    .child(std::move(content));
    // The panel gets the same height as the page's own box above, so the two have to change
    // together.
    return gui::AnyElement(panel_body(sv, "Nastavení", 760, height, gui::AnyElement(std::move(page))));
}

} // namespace sevo_app::ui::settings
