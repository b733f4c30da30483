// The keyboard help "Klávesy": fixed rows of the main window's shortcuts in
// two sections, with the send keys as the send-key preference has them.
#include "sevo_app/ui/overlay/keys.hpp"

#include "core_base/case_map.hpp"
#include "core_base/text.hpp"
#include "gui/div.hpp"
#include "gui/text.hpp"
#include "sevo_app/ui/chat/composer.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/sevo.hpp"

namespace sevo_app::ui {

namespace {

using style::c;
using style::s;

// Lists the shortcuts as rows of a key cap and a description, under two headings. The moving rows
// are a fixed table with two send-key rows added at its end, while the writing rows are taken from
// the composer's format buttons. Both lists are pairs of keys and description, and `key_section`
// draws either one. Nothing in the dialog reacts to a click.
gui::Div cap(std::string name) {
    return gui::div()
        .flex()
        .items_center()
        .justify_center()
        .min_h(s(22))
        .px_(s(6))
        .rounded(s(4))
        .border(1)
        .border_color(c(0xE6E6E4))
        .bg(c(0xF4F4F3))
        .text_size(s(12))
        .text_color(c(0x1D1C1D))
        .child(gui::text(std::move(name)));
}

// Lowercases UTF-8 text one code point at a time into a new string, because a letter such as "Č"
// takes two bytes and a bytewise mapping would miss it. Empty text gives an empty string.
std::string lower(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto d = core_base::text::utf8_decode(text, i);
        core_base::text::append_case_mapped(out, d.c, core_base::text::Case::Lower);
        // The step is the decoded length in bytes, so after "Č" the index moves by two and lands
        // on the start of the next character.
        i += d.length;
    }
    return out;
}

} // namespace

// Every list of shortcuts is drawn the one way: the heading, then each row's
// keys in one cap followed by what they do.
gui::Div key_section(std::string title, std::vector<std::pair<std::string, std::string>> rows) {
    auto section = gui::div().flex_col().gap(s(10)).child(
        gui::div().text_size(s(12)).text_color(c(0x616061)).child(gui::text(std::move(title))));
    // `rows` was taken by value, so its strings can be moved into the elements without touching
    // the caller's list.
    for (auto& [keys, description] : rows)
        section.child(gui::div()
                          .flex_row()
                          .items_center()
                          .gap(s(10))
                          .child(cap(std::move(keys)))
                          .child(gui::div().text_size(s(14)).child(gui::text(std::move(description)))));
    return section;
}

namespace overlay {

// The parameter affects just the last two rows, the ones for sending and for a new line; the table
// above them is the same for both settings.
std::vector<std::pair<std::string, std::string>> moving_rows(bool ctrl_enter) {
    std::vector<std::pair<std::string, std::string>> rows{
        {"Ctrl+P", "skočit kamkoli"},
        {"Ctrl+E", "hledat"},
        {"Ctrl+F", "najít v konverzaci"},
        {"Ctrl+,", "nastavení"},
        {"Ctrl+= a Ctrl+-", "přiblížit, oddálit"},
        {"Ctrl+0", "původní velikost"},
        {"Ctrl+Shift+S", "uložené"},
        {"Ctrl+1…5", "přepnout doménu"},
        {"Alt+↑ ↓", "o řádek výš, níž"},
        {"Alt+← →", "o konverzaci zpět, dál"},
        {"Ctrl+N", "nové vlákno"},
        {"Ctrl+U", "označit jako nepřečtené"},
        {"Ctrl+R", "načíst znovu"},
        {"Ctrl+Shift+F", "nahlásit problém"},
        {"Esc", "zavřít, co je otevřené"},
        {"Ctrl+Shift+M", "v hovoru ztlumit, zapnout mikrofon"},
        {"Ctrl+Shift+O", "v hovoru vypnout, zapnout kameru"},
        {"Ctrl+Shift+E", "v hovoru sdílet obrazovku"},
        {"Ctrl+Shift+H", "odejít z hovoru"},
        {"Ctrl+Shift+K", "v hovoru zvednout, spustit ruku"},
    };
    // These two rows depend on the same flag and must change together. With it set, Ctrl+Enter
    // sends and Enter breaks the line; without it, Enter sends and Shift+Enter breaks the line.
    rows.emplace_back(ctrl_enter ? "Ctrl+Enter" : "Enter", "odeslat");
    rows.emplace_back(ctrl_enter ? "Enter" : "Shift+Enter", "nový řádek");
    return rows;
}

// Reads the composer's own button table, so a shortcut changed there shows here too. The rows keep
// the order of that table.
std::vector<std::pair<std::string, std::string>> writing_rows() {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& b : chat::FORMAT_BUTTONS)
        if (!b.shortcut.empty())
            rows.emplace_back(std::string(b.shortcut), lower(b.tooltip));
    return rows;
}

// The window and the weak entity are unnamed because no row needs a handler; only the send-key
// setting is read from the state.
std::optional<gui::AnyElement> render_keys(Sevo& sevo, gui::Window&, gui::WeakEntity<Sevo>) {
    auto body = gui::div()
                    .id("keys")
                    .flex_col()
                    .gap(s(10))
                    .child(key_section("Pohyb", moving_rows(sevo.local.ctrl_enter)))
                    .child(key_section("Psaní", writing_rows()));
    return gui::AnyElement(panel_body(sevo, "Klávesy", 760, 640, gui::AnyElement(std::move(body))));
}

} // namespace overlay

} // namespace sevo_app::ui
