#pragma once
// The one road by which the app reads or writes a composer's content: short
// steps, each run once inside an update of the editor entity. A step whose
// editor is gone does not run; the steps that hand something back then give
// their empty value.
#include "gui/forward.hpp"
#include "gui/app.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace richtext {
class RichText;
}

namespace sevo_app::ui::steps {

using Editor = gui::Entity<richtext::RichText>;
// A mention name (without "@") to the person's id text, or nothing.
using Resolver = std::function<std::optional<std::string>(std::string_view name)>;

// A completion to apply: the typed text it replaces (trigger and query) and
// either the replacement text or
// a mention of a person (trigger, name, id).
struct CompletionItem {
    std::string query;
    std::string replacement; // a word completion
    struct Mention {
        char trigger = '@';
        std::string name;
        std::int64_t id = 0;
    };
    std::optional<Mention> mention;
};

// The content as message markup; the editor is left empty.
std::string take_markup(const Editor& editor, gui::App& app);
void insert_text(const Editor& editor, std::string_view text, gui::App& app);
// "@" at the caret, which opens the editor's mention query.
void insert_mention_sign(const Editor& editor, gui::App& app);
// The document replaced by the markup read (mention ids named by the
// resolver); undo history and caches start afresh.
void set_content(const Editor& editor, std::string_view markup, const Resolver& resolver,
                 gui::App& app);
void set_completion_owner(const Editor& editor, bool owner, gui::App& app);
// 1: Enter breaks the line and Ctrl+Enter sends; 0: Enter sends.
void set_send_key_mode(const Editor& editor, std::uint8_t mode, gui::App& app);
// The mention's label: the trigger, then the name without its leading "@"s.
std::string mention_label(char trigger, std::string_view name);
void apply_completion(const Editor& editor, const CompletionItem& item, gui::App& app);
// Formats 0 bold, 1 italic, 2 strike, 3 code, 4 quote, 5 bullets,
// 6 numbering, 7 code block, 8 link (the link editor opens; the document is
// left as it is). False when the editor is gone or the format unknown.
bool apply_formatting(const Editor& editor, std::uint8_t format, gui::Window& window,
                      gui::App& app);

} // namespace sevo_app::ui::steps
