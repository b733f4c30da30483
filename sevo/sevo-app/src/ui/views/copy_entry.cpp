/*
 * Builds a menu entry that copies a text to the clipboard and may then show a notice in the main
 * view, and capitalises the first letter of a string.
 */
#include "sevo_app/ui/views/copy_entry.hpp"

#include "sevo_app/select/selectable.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include "core_kit/face.hpp"

#include <core_base/text.hpp>

namespace sevo_app::views {

kit::MenuItem copy_entry(gui::WeakEntity<sevo_app::ui::Sevo> main, Icon icon, std::string label,
                         std::string text, std::optional<std::string> confirmation) {
    kit::MenuItem item = select::copy_item(icon, std::move(label), {});
    // The handler owns its text, while main is a weak handle and does not keep the view alive. The
    // copy is made before the view is reached for.
    item.handler = [text = std::move(text), main = std::move(main),
                    confirmation = std::move(confirmation)](gui::Window&, gui::App& app) {
        app.write_to_clipboard(gui::ClipboardItem{text, {}, {}, {}});
        if (!confirmation)
            return;
        (void)main.update(app, [&](sevo_app::ui::Sevo& s, gui::Context<sevo_app::ui::Sevo>& cx) {
            s.loaded.notice.show(*confirmation);
            cx.notify();
        });
    };
    return item;
}

} // namespace sevo_app::views

namespace sevo_app {

std::string capitalise(std::string_view text) {
    if (text.empty())
        return {};
    const auto first = core_base::text::utf8_decode(text, 0);
    // A decoded length of 0 counts as one byte; otherwise the whole first character is taken, such
    // as both bytes of "č".
    const std::size_t length = first.length ? first.length : 1;
    return core_kit::upper_case(text.substr(0, length)) + std::string(text.substr(length));
}

} // namespace sevo_app
