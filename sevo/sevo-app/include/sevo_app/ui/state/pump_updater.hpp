#pragma once
// The updater of the event pumps for an entity: each step runs inside one
// update of the entity, seen through an adapter built from the entity and its
// update context (`Adapter(T&, ui::Context<T>&)`, implementing PumpTarget).
#include "gui/forward.hpp"
#include "sevo_app/ui/state/event_pumps.hpp"
#include "gui/app.hpp"

namespace sevo_app::ui {

template <class Adapter, class T> Updater pump_updater(gui::WeakEntity<T> entity) {
    return [entity](gui::App& app, const std::function<void(PumpTarget&)>& step) {
        return entity
            .update(app,
                    [&](T& value, gui::Context<T>& cx) {
                        Adapter target(value, cx);
                        step(target);
                    })
            .ok();
    };
}

} // namespace sevo_app::ui
