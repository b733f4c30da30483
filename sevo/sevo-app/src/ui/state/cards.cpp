// A card's entered values and the action its click sends, with the values
// entered into that card alone.
#include "sevo_app/ui/chat/card_tree.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <map>
#include <string>
#include <utility>

namespace sevo_app::ui {

void Sevo::set_card_value(const std::string& key, std::string value) {
    cards.choices.insert_or_assign(key, std::move(value));
}

void Sevo::run_card_action(const std::string& prefix, const std::string& name,
                           std::map<std::string, jsonkit::Value> args, gui::Context<Sevo>& cx) {
    cards.pending.insert_or_assign(prefix, std::pair{name, cx.app.now()});
    if (auto message = views::card_message(prefix))
        queue(net::Request::ActOnCard{*message, name, std::move(args),
                                      views::card_inputs(*this, prefix, cx.app)});
    cx.notify();
}

} // namespace sevo_app::ui
