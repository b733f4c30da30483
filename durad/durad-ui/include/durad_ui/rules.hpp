#pragma once
// The rules dialog of one account ("Pravidla a upozornění"): its rules in
// the order the session applies them to new mail, each switched on or off
// or removed, and new ones made from four templates. Nothing is stored
// until "OK", which replaces the account's stored rules by the list.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_mail/records.hpp"
#include "core_mail/rules.hpp"
#include "gui/app.hpp"

namespace kit {
class InputState;
class PopupMenu;
}
namespace durad_ui::account {
class Account;
}

namespace durad_ui::rules {

enum class Template : std::uint8_t { MoveFrom = 0, MoveSubject = 1, FlagFrom = 2, ReadFrom = 3 };
inline constexpr Template kTemplates[] = {Template::MoveFrom, Template::MoveSubject, Template::FlagFrom,
                                          Template::ReadFrom};

// The text the editor shows for a template.
const char* template_text(Template t);
// Whether a rule of the template needs a folder to move to.
bool moves(Template t);

// The rule the template makes of the text (trimmed) and the folder's id: none
// for a blank text, or for a moving template without a folder. Codes past
// the last template make what the last one makes.
std::optional<core_mail::rules::Rule> new_rule(std::uint8_t code, std::string_view text,
                                               const std::optional<std::string>& folder);

// "od: petr; přesunout do: Projekty": the conditions, then the actions, with
// the shown name of the account's folder (its id when the account has no
// such folder).
std::string description(const core_mail::rules::Rule& rule, const std::vector<core_mail::mail::Mailbox>& folders);

struct RuleEditor {
    std::optional<core_mail::mail::Mailbox> folder;
    Template chosen = Template::MoveFrom;
};

class RulesDialog {
public:
    using Cx = gui::Context<RulesDialog>;

    // Starts reading the account's stored rules.
    static RulesDialog create(gui::Entity<account::Account> account, Cx& cx);

    std::optional<std::size_t> selected;
    std::vector<core_mail::rules::Rule> rules;
    std::vector<gui::Subscription> subscriptions;
    // None while the list is shown.
    std::optional<RuleEditor> editor;
    gui::Entity<account::Account> account;
    // The editor's text; it keeps its text while the editor is closed.
    gui::Entity<kit::InputState> input;
    // Set once the stored rules were read: "OK" then replaces them with the
    // list; before, it adds the list to them, so that a failed read never
    // replaces them with what little the dialog holds.
    bool loaded = false;

    // --- the controls ---
    void select(std::size_t index, Cx& cx);
    void set_enabled(std::size_t index, bool on, Cx& cx);
    void remove_selected(Cx& cx);
    void open_editor(Cx& cx);
    void choose(Template t, Cx& cx);
    void pick_folder(core_mail::mail::Mailbox folder, Cx& cx);
    // The menu of the folder a rule moves mail into, one entry per folder of
    // the account as the dialog finds it when the menu opens; an entry runs
    // pick_folder.
    static void folder_menu(const gui::WeakEntity<RulesDialog>& dialog, kit::PopupMenu& menu, gui::App& app);
    void back(Cx& cx);
    // Adds the editor's rule at the end, selected; nothing when it cannot be made.
    void finish(Cx& cx);
    // Starts storing a copy of the list (when it was read) and closes the dialog.
    void save(gui::Window& window, Cx& cx);
    // The stored rules arrived.
    void loaded_rules(std::vector<core_mail::rules::Rule> list, Cx& cx);

    // The rule the editor would make now.
    std::optional<core_mail::rules::Rule> pending(gui::App& app) const;

    gui::AnyElement render(gui::Window& window, Cx& cx);
};

// Opens the dialog over the window for the account.
void open_rules(gui::Window& window, gui::App& app, gui::Entity<account::Account> account);

} // namespace durad_ui::rules
