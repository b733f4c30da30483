// Tooltips, role items, the name lookup, the header and photo listeners and
// the trail's points.
#include "sevo_app/ui/shared/closures.hpp"

#include "sevo_app/ui/shared/style.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

namespace sevo_app::ui::closures {

namespace {

gui::AnyElement tip(const std::string& text) {
    return gui::div()
        .id("tooltip")
        .bg(style::c(0xFDFDFC))
        .text_color(style::c(0x1D1C1D))
        .text_size(style::s(12))
        .px_(style::s(8))
        .py(style::s(4))
        .rounded(style::s(6))
        .border(1)
        .border_color(style::c(0xE6E6E4))
        .child(gui::AnyElement(text));
}

} // namespace

Tooltip text_tooltip(std::string text) {
    return [text = std::move(text)](gui::Window&, gui::App&) { return tip(text); };
}

Tooltip shared_tooltip(std::shared_ptr<const std::string> text) {
    return [text = std::move(text)](gui::Window&, gui::App&) {
        return tip(text ? *text : std::string());
    };
}

Tooltip send_tooltip(bool editing) {
    return text_tooltip(editing ? "Uložit (Enter)" : "Odeslat (Enter)");
}

Tooltip channel_info_tooltip() {
    return text_tooltip("Informace o kanálu");
}

std::array<RoleItem, 2> role_items(bool owner) {
    return {RoleItem{"member", "Člen", !owner}, RoleItem{"owner", "Vlastník", owner}};
}

std::string lower_name(std::string_view name) {
    std::string lower;
    icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), std::int32_t(name.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lower);
    return lower;
}

std::function<std::optional<std::string>(std::string_view)>
name_lookup(std::shared_ptr<const NameIndex> index) {
    return [index = std::move(index)](std::string_view name) -> std::optional<std::string> {
        if (!index || index->empty())
            return std::nullopt;
        auto it = index->find(lower_name(name));
        if (it == index->end())
            return std::nullopt;
        return it->second;
    };
}

Listener members_listener(gui::WeakEntity<Sevo> main, std::int64_t space) {
    return [main = std::move(main), space](gui::Window&, gui::App& app) {
        (void)main.update(app, [space](Sevo& s, gui::Context<Sevo>&) {
            s.queue(net::Request::LoadSpaceMembers{space});
            if (!s.loaded.me || s.loaded.me->domains.empty())
                return;
            std::int64_t domain = s.loaded.me->domains.front().id;
            if (s.nav.selected_domain)
                for (const auto& d : s.loaded.me->domains)
                    if (d.id == *s.nav.selected_domain)
                        domain = d.id;
            s.queue(net::Request::LoadPeople{domain});
        });
    };
}

Listener place_listener(gui::WeakEntity<Sevo> main, std::uint8_t kind, std::int64_t id) {
    return [main = std::move(main), kind, id](gui::Window&, gui::App& app) {
        (void)main.update(app, [kind, id](Sevo& s, gui::Context<Sevo>& cx) {
            // The entity keeps the place by its id; kind 0 is no place.
            if (kind == 0)
                s.nav.place.reset();
            else
                s.nav.place = id;
            cx.notify();
        });
    };
}

void trail_point(Trail& t, std::size_t i) {
    const float c = t.count ? float(i) / float(t.count) : 0.0f;
    float d = std::fmod(t.phase - (1 - c) * t.length, t.total);
    if (d < 0)
        d += std::fabs(t.total);
    const std::size_t n = t.lengths.size();
    std::size_t k =
        std::size_t(std::upper_bound(t.lengths.begin(), t.lengths.end(), d) - t.lengths.begin());
    k = std::clamp<std::size_t>(k, 1, n - 1);
    const float span = std::max(t.lengths[k] - t.lengths[k - 1], 0.000001f);
    const float f = std::clamp((d - t.lengths[k - 1]) / span, 0.0f, 1.0f);
    const auto& a = t.path[k - 1];
    const auto& b = t.path[k];
    const float s = std::min(c * 1.4f, 1.0f);
    t.out.push_back(
        {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, s * s * (3 - 2 * s) * 0.88f + 0.12f});
}

} // namespace sevo_app::ui::closures
