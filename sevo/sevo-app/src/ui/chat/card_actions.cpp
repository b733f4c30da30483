// A card's action buttons, and the values entered into that card alone that
// their click sends.
#include "sevo_app/ui/chat/card_tree.hpp"

#include "core_base/text.hpp"

#include "sevo_app/ui/incall/incall.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <chrono>

namespace sevo_app::views {

using ui::style::c;
using ui::style::fade;
using ui::style::s;

namespace {

// A click keeps the card's buttons inert this long, or until the card is
// drawn after it.
constexpr auto kPendingFor = std::chrono::seconds(20);

} // namespace

gui::AnyElement action_button(const std::string& path, const core_views::node::Action& action,
                              bool primary, CardScope& scope) {
    auto& pending = scope.sevo.cards.pending;
    auto it = pending.find(scope.prefix);
    if (it != pending.end() && scope.cx.app.now() - it->second.second > kPendingFor) {
        pending.erase(it);
        it = pending.end();
    }

    ui::Item button = ui::style::check_row(path);
    kit::ButtonStyle& o = button.shell.overrides();
    o.height = gui::px(s(32));
    o.auto_height = false;
    o.pad_left = o.pad_right = s(12);
    o.radius = s(8);
    o.border_width = 1;
    o.text_size = s(14);
    o.font_weight = 600;
    if (primary) {
        o.background = c(0x5F7434);
        o.border_color = c(0x5F7434);
        button.text_colour = c(0xFFFFFF);
        button.hover_background = fade(0x5F7434, 0.85f);
    } else if (action.danger) {
        o.background = c(0xFDFDFC);
        // The theme's red everywhere but on the call stage, whose chat shows
        // cards in the rail's colours: there the plain red stands on the
        // raised dark surface at 1.65 to 1, so it takes the stage's lighter red.
        o.border_color = ui::incall::stage_ink(0xA44B35);
        button.text_colour = ui::incall::stage_ink(0xA44B35);
        button.hover_background = c(0xF7E9E4);
    } else {
        o.background = c(0xFDFDFC);
        o.border_color = c(0xE6E6E4);
        button.text_colour = c(0x1D1C1D);
        button.hover_background = c(0xF4F4F3);
    }
    button.content = std::move(button.content).flex_row().items_center().whitespace_nowrap();

    if (it == pending.end()) {
        button.content.add_child(gui::AnyElement(action.label));
        std::map<std::string, jsonkit::Value> args;
        for (const auto& [key, value] : action.args)
            args.emplace(key, value.to_json());
        button.on_click([main = scope.cx.weak_entity(), prefix = scope.prefix, name = action.name,
                         args = std::move(args)](gui::Window&, gui::App& app) {
            (void)main.update(app, [&](ui::Sevo& sv, gui::Context<ui::Sevo>& cx) {
                sv.run_card_action(prefix, name, args, cx);
            });
        });
        return gui::AnyElement(std::move(button));
    }
    if (it->second.first == action.name) {
        button.content.add_child(gui::AnyElement(action.label + "…"));
        return gui::AnyElement(std::move(button));
    }
    button.content.add_child(gui::AnyElement(action.label));
    return gui::AnyElement(gui::div().opacity(0.45f).child(gui::AnyElement(std::move(button))));
}

std::optional<std::int64_t> card_message(std::string_view prefix) {
    if (prefix.size() < 2 || prefix[0] != 'm')
        return std::nullopt;
    return core_base::text::signed_digits(prefix.substr(1));
}

std::map<std::string, std::string> card_inputs(const ui::Sevo& sevo, const std::string& prefix,
                                               gui::App& app) {
    const std::string scope = prefix + "/";
    std::map<std::string, std::string> out;
    auto own = [&](const auto& map, auto&& value) {
        for (auto it = map.lower_bound(scope);
             it != map.end() && it->first.compare(0, scope.size(), scope) == 0; ++it)
            out.insert_or_assign(it->first.substr(scope.size()), value(it->second));
    };
    own(sevo.cards.fields,
        [&](const gui::Entity<input::Field>& f) { return f.read(app).text; });
    // Choices after fields: a choice wins over a field of its name.
    own(sevo.cards.choices, [](const std::string& v) { return v; });
    return out;
}

} // namespace sevo_app::views
