// The composers' editing steps: every read or write of a composer's content
// runs here, inside one update of its editor.
#include "sevo_app/ui/state/composer_steps.hpp"

#include "richtext/editor.hpp"
#include "richtext_model/markup.hpp"
#include "richtext_model/mention.hpp"
#include "scribola_doc/document.hpp"
#include "gui/window.hpp"

#include <array>

namespace sevo_app::ui::steps {

using richtext::RichText;
using Kind = richtext_model::EditCommand::Kind;

// With no editor this returns an empty string, just as an empty composer may, so a caller that
// tests for empty text cannot tell the two apart.
std::string take_markup(const Editor& editor, gui::App& app) {
    if (!editor)
        return {};
    return editor.update(app, [](RichText& rt, RichText::Cx& cx) { return rt.take_markup(cx); });
}

void insert_text(const Editor& editor, std::string_view text, gui::App& app) {
    if (editor)
        editor.update(app, [&](RichText& rt, RichText::Cx& cx) { rt.insert_text(text, cx); });
}

void insert_mention_sign(const Editor& editor, gui::App& app) { insert_text(editor, "@", app); }

void set_content(const Editor& editor, std::string_view markup, const Resolver& resolver,
                 gui::App& app) {
    if (!editor)
        return;
    editor.update(app, [&](RichText& rt, RichText::Cx& cx) {
        // The content is loaded first because the end position is worked out from the loaded text.
        // An end taken before would belong to the old content.
        rt.model.load(richtext_model::markup::read(markup, resolver));
        const auto end = rt.model.unflat(rt.model.flat_text().size());
        // Both ends of the selection are the same position, so nothing is selected and the caret
        // stands after the last character.
        rt.model.set_selection(end, end);
        rt.reset(cx);
    });
}

void set_completion_owner(const Editor& editor, bool owner, gui::App& app) {
    // Only the flag changes here: unlike the send key mode below, it asks for no redraw.
    if (editor)
        editor.update(app, [&](RichText& rt, RichText::Cx&) { rt.completion_open = owner; });
}

void set_send_key_mode(const Editor& editor, std::uint8_t mode, gui::App& app) {
    if (!editor)
        return;
    editor.update(app, [&](RichText& rt, RichText::Cx& cx) {
        // Mode 0 turns the newline on Enter off; every other value turns it on.
        rt.enter_newline = mode != 0;
        cx.notify();
    });
}

// All leading "@" signs go before the trigger is put in front, so '#' with "@@eva" gives "#eva". A
// name of nothing but "@" leaves the trigger alone.
std::string mention_label(char trigger, std::string_view name) {
    while (!name.empty() && name.front() == '@')
        name.remove_prefix(1);
    std::string label(1, trigger);
    label += name;
    return label;
}

namespace {

// The editor draws a mention as "@" and its name, so it is handed the label
// without that sign.
std::string editor_name(char trigger, std::string_view name) {
    std::string label = mention_label(trigger, name);
    // For '@' and "@eva" the label is "@eva" and the editor gets "eva"; for '#' and "eva" it gets
    // "#eva", sign included.
    return trigger == '@' ? label.substr(1) : label;
}

} // namespace

void apply_completion(const Editor& editor, const CompletionItem& item, gui::App& app) {
    if (!editor)
        return;
    editor.update(app, [&](RichText& rt, RichText::Cx& cx) {
        // An item without a mention ends here, so the lines below can read item.mention.
        if (!item.mention) {
            rt.complete_text(item.query, item.replacement, cx);
            return;
        }
        richtext_model::mention::Mention m;
        m.name = editor_name(item.mention->trigger, item.mention->name);
        m.id = std::to_string(item.mention->id);
        rt.complete_mention(item.query, m, cx);
    });
}

bool apply_formatting(const Editor& editor, std::uint8_t format, gui::Window& window,
                      gui::App& app) {
    // The position in this table is the format number, so the order must stay as callers count it:
    // 0 is Bold, 3 is CodeFont, 7 is CodeBlock.
    static constexpr std::array<Kind, 8> kCommands = {
        Kind::Bold,    Kind::Italic, Kind::Strikethrough, Kind::CodeFont,
        Kind::Quote,   Kind::Bullets, Kind::Numbering,    Kind::CodeBlock};
    // This bound also guards the table: 8 passes but is taken by the link editor, so only 0 to 7
    // index it.
    if (!editor || format > 8)
        return false;
    editor.update(app, [&](RichText& rt, RichText::Cx& cx) {
        if (format == 8)
            rt.open_link_editor(window, cx);
        else
            rt.command(richtext_model::EditCommand(kCommands[format]), cx);
    });
    // True says the format was handed to the editor, not that any text changed.
    return true;
}

} // namespace sevo_app::ui::steps
