#pragma once
// The account page of the "Soubor" tab: the shown accounts with their
// state, the account buttons, and the chosen account's signature editor;
// with the handlers behind them. A signature load fills the editor only
// while its account is still the chosen one, and the window keeps the
// chosen account by its id as accounts come and go, so that "Uložit" never
// stores one account's signature as another's.
#include <cstddef>
#include <optional>
#include <string>

#include "durad_ui/window.hpp"

namespace durad_ui::window {

gui::AnyElement account_page(MailWindow& window, gui::Window& w, MailWindow::Cx& cx);

// A row of the page was clicked: it becomes the chosen account and its
// stored signature is loaded into the editor.
void choose_account(MailWindow& window, std::size_t index, MailWindow::Cx& cx);
// Stores the editor's signature for the chosen account; an emptied editor
// removes it.
void save_signature(MailWindow& window, MailWindow::Cx& cx);
// Asks "Odebrat účet {}?" and hands the chosen account to the app's removal
// on "Odebrat".
void ask_remove_account(MailWindow& window, gui::Window& w, MailWindow::Cx& cx);

// The continuations of a signature load and save, on the UI thread: the
// editor gets the stored HTML (nothing, or a failure, empties it); a failed
// save is logged.
void signature_loaded(const gui::Entity<richtext::RichText>& editor, const std::optional<std::string>& html,
                      gui::App& app);
void signature_kept(const std::optional<std::string>& failure);

} // namespace durad_ui::window
