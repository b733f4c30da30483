// The order of the strip's places as the server keeps it, pinning, and the
// move of a dropped place.
#include "sevo_app/ui/strip/strip.hpp"

#include "sevo_app/ui/shared/menu_check.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <kit/menu.hpp>

#include <algorithm>

namespace sevo_app::ui::strip {

namespace {

// The position in the user's order, which differs from the place's own number once anything has
// been moved.
std::optional<std::size_t> position_of(const PlaceOrder& order, std::uint8_t place) {
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i].first == place)
            return i;
    return std::nullopt;
}

} // namespace

std::optional<std::uint8_t> place_from_key(std::string_view key) {
    for (std::size_t i = 0; i < STRIP_PLACES.size(); ++i)
        if (STRIP_PLACES[i].key == key)
            return std::uint8_t(i);
    return std::nullopt;
}

// The saved slots come first in their saved order, then each place they do not name, pinned, in
// table order. The result therefore holds every place exactly once: saved keys for places 2, 0 and
// 2 again give 2, 0, 1, 3 and so on. Without a user record it is the plain table order, all
// pinned.
PlaceOrder place_order(const Sevo& s) {
    PlaceOrder order;
    std::array<bool, STRIP_PLACES.size()> seen{};
    if (s.loaded.me)
        for (const auto& slot : s.loaded.me->settings.apps) {
            const auto place = place_from_key(slot.key);
            // An unknown key is passed over, and of a repeated one the first slot wins with its
            // pin.
            if (!place || seen[*place])
                continue;
            seen[*place] = true;
            order.emplace_back(*place, slot.pinned);
        }
    for (std::size_t i = 0; i < STRIP_PLACES.size(); ++i)
        if (!seen[i])
            order.emplace_back(std::uint8_t(i), true);
    return order;
}

void set_place_order(Sevo& s, PlaceOrder order, gui::Context<Sevo>& cx) {
    std::vector<net::AppSlot> slots;
    slots.reserve(order.size());
    for (const auto& [place, pinned] : order)
        if (place < STRIP_PLACES.size())
            slots.push_back({std::string(STRIP_PLACES[place].key), pinned});
    // The user record gets its copy first, so the redraw shows the new order without waiting for
    // the server; the request then takes the list by move, which is why it comes second.
    if (s.loaded.me)
        s.loaded.me->settings.apps = slots;
    s.queue(net::Request::SetApps{std::move(slots)});
    cx.notify();
}

// Moves the dragged place to the index the target had before the removal. In A B C D, A dropped on
// C gives B C A D, while D dropped on B gives A D B C. That index is still valid after the erase,
// since at worst it equals the new size. Nothing comes back for a drop on itself or an absent
// place.
std::optional<PlaceOrder> drop_order(PlaceOrder order, std::uint8_t dragged, std::uint8_t target) {
    const auto from = position_of(order, dragged);
    const auto to = position_of(order, target);
    if (!from || !to || *from == *to)
        return std::nullopt;
    // Dropping an unpinned place on a pinned one pins it. Both flags are read before the erase
    // shifts the positions.
    const bool pinned = order[*to].second || order[*from].second;
    order.erase(order.begin() + std::ptrdiff_t(*from));
    order.insert(order.begin() + std::ptrdiff_t(*to), {dragged, pinned});
    return order;
}

void pin_menu(kit::PopupMenu& menu, std::uint8_t place, bool pinned,
              const gui::WeakEntity<Sevo>& root) {
    menu.min_width(160);
    kit::MenuItem item = menu_item(icon_mark(views::Icon::Pin, 0x1D1C1D),
                                   pinned ? "Odepnout" : "Připnout", 0x1D1C1D, std::nullopt, true);
    // The order is read again at the click, so a change made while the menu was open is kept; only
    // the new pin state is fixed by what the label offered.
    item.handler = after_click(root, [place, pinned](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) {
        PlaceOrder order = place_order(s);
        for (auto& [p, on] : order)
            if (p == place)
                on = !pinned;
        set_place_order(s, std::move(order), cx);
    });
    menu.items.push_back(std::move(item));
}

void place_menu(kit::PopupMenu& menu, const std::vector<std::uint8_t>& places,
                   const gui::WeakEntity<Sevo>& root) {
    menu.min_width(200);
    for (std::uint8_t place : places) {
        if (place >= STRIP_PLACES.size())
            continue;
        const StripPlace& p = STRIP_PLACES[place];
        kit::MenuItem item = menu_item(icon_mark(p.icon, 0x1D1C1D), std::string(p.label), 0x1D1C1D,
                                       std::nullopt, true);
        item.handler = after_click(
            root, [place](Sevo& s, gui::Window&, gui::Context<Sevo>& cx) { s.open_place(place, cx); });
        menu.items.push_back(std::move(item));
    }
}

} // namespace sevo_app::ui::strip
