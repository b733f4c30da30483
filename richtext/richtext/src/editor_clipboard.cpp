// The editor's clipboard: cut, copy, the pastes and the paste options, the
// Control toggle, the context menu and the link editor.
#include <algorithm>

#include "editor_util.hpp"
#include "kit/input.hpp"
#include "kit/menu.hpp"
#include "richtext/clipboard.hpp"
#include "richtext/editor.hpp"
#include "richtext_model/spell.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_proof/lang.hpp"
#include "scribola_proof/proof.hpp"
#include "gui/window.hpp"
#include "core_base/text.hpp"

namespace richtext {

namespace {

// A text of white space alone (Unicode white space; an ill-formed byte is
// never white space).
bool is_blank(std::string_view s) {
    // An empty string counts as blank too, which apply_link relies on for a cleared text field.
    return core_base::text::trim_white_space(s).empty();
}

// A missing clip means the model had nothing to give; the system clipboard then keeps what it
// held.
void write_clip(const std::optional<std::pair<std::string, std::string>> &clip, gui::App &app) {
    if (clip)
        clipboard::write(clip->first, clip->second, app);
}

// The index is the paste option number that paste_as and repaste receive, so the order is fixed: 0
// keeps the source formatting, 1 merges it, 2 keeps the text only. paste_as also tests for 2
// directly.
const char *const OPTION_LABELS[3] = {"Zachovat zdrojové formátování", "Sloučit formátování",
                                      "Zachovat pouze text"};

// Runs f on the editor from a menu or button handler.
template <class F> void with_editor(const gui::WeakEntity<RichText> &weak, gui::App &app, F &&f) {
    (void)weak.update(app, [&](RichText &rt, RichText::Cx &cx) { f(rt, cx); });
}

} // namespace

const char *paste_option_label(std::uint8_t option) {
    // An option past the end gets the last label, so 7 reads OPTION_LABELS[2] and not memory after
    // the array.
    return OPTION_LABELS[std::min<std::uint8_t>(option, 2)];
}

// Tells whether the HTML shows any text outside its tags. Markup holding just an image gives
// false, which lets paste_as fall back to the clipboard picture. Entities are not decoded, so
// "&nbsp;" counts as content.
bool html_has_content(std::string_view html) {
    std::string lower(html);
    // Folding ASCII letters alone keeps every byte in place, so positions found in the lowered
    // copy are valid in the original.
    for (auto &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    std::string_view view = html;
    // With both body tags in order, text in the head, such as a title, is left out. Otherwise the
    // whole string is scanned. The slice starts at the "<body" tag itself, whose attributes the
    // tag test below skips.
    auto open = lower.find("<body");
    auto close = lower.rfind("</body>");
    if (open != std::string::npos && close != std::string::npos && open < close)
        view = view.substr(open, close - open);
    bool in_tag = false;
    for (std::size_t i = 0; i < view.size();) {
        // An ill-formed byte outside a tag is not white space, so it makes the answer true.
        const auto d = core_base::text::utf8_decode(view, i);
        i += d.length;
        if (d.c == '<')
            in_tag = true;
        else if (d.c == '>')
            in_tag = false;
        else if (!in_tag && !(d.valid && core_base::text::is_white_space(d.c)))
            return true;
    }
    return false;
}

std::string link_target(std::string_view typed) {
    // The order of the tests matters: text with a colon or a leading '#' is taken as a finished
    // target before the mail and web guesses are tried.
    if (typed.find(':') != std::string_view::npos || (!typed.empty() && typed.front() == '#'))
        return std::string(typed);
    // A slash rules out mail, so "host/@name" gets the web prefix while "name@host" becomes a mail
    // link.
    if (typed.find('@') != std::string_view::npos && typed.find('/') == std::string_view::npos)
        return "mailto:" + std::string(typed);
    return "https://" + std::string(typed);
}

// ---- cut, copy, paste ----

void RichText::cut(Cx &cx) {
    // The clip is declared outside the lambda because the clipboard is written only after edit()
    // has finished its epilogue.
    std::optional<std::pair<std::string, std::string>> clip;
    edit(cx, [&] { clip = model.cut(); });
    write_clip(clip, cx.app);
}

void RichText::copy(Cx &cx) {
    // Copying changes nothing in the document, so it bypasses edit() and the options of an earlier
    // paste stay available.
    write_clip(model.copy(), cx.app);
}

void RichText::paste_as(std::uint8_t option, Cx &cx) {
    // Everything is read once into a local, which must outlive the views handed to the model
    // further down.
    auto got = clipboard::read(cx.app);
    // HTML made of tags and white space alone is dropped, so it can neither hide a picture nor
    // count as something to paste.
    if (got.html && !html_has_content(*got.html))
        got.html.reset();
    // A picture wins over plain text but loses to HTML with content. The text-only option never
    // inserts one.
    if (option != 2 && !got.html && got.picture) {
        // Where the editor does not take pictures itself, the bytes go out as an event and the
        // listener decides; the extension falls back to "png".
        if (paste_pictures) {
            edit(cx, [&] { (void)model.insert_image(*got.picture); });
        } else {
            cx.emit(RichTextEvent{RichTextEvent::PastedPicture, *got.picture,
                                  got.extension.value_or("png")});
        }
        return;
    }
    // Leaving here keeps the previous paste's options, since nothing has been touched yet.
    if (!got.text && !got.html)
        return;
    // These steps mirror edit() but are written out because the counter from before the paste is
    // needed again afterwards.
    pasted.reset();
    auto before = change_counter(model);
    auto to_view = [](const std::optional<std::string> &s) -> std::optional<std::string_view> {
        if (s)
            return std::string_view(*s);
        return std::nullopt;
    };
    (void)model.paste_as(richtext_model::paste_option(option), to_view(got.text),
                         to_view(got.html));
    after_edit(before, cx);
    // The options are offered only if the paste changed the document. Otherwise repaste would undo
    // some earlier edit.
    if (paste_options && change_counter(model) != before)
        pasted = Pasted{got.text, got.html, false, false, option};
}

void RichText::repaste(std::uint8_t option, Cx &cx) {
    // Switches the last paste to another option by undoing it and pasting the remembered content
    // again. This depends on the paste being the latest undo step, which is why edit() drops
    // pasted before each change.
    if (!pasted)
        return;
    // The content is moved out before the reset because the second paste still needs the strings.
    Pasted was = std::move(*pasted);
    pasted.reset();
    auto before = change_counter(model);
    auto undone = model.command(richtext_model::EditCommand(richtext_model::EditCommand::Kind::Undo));
    if (undone.ok()) {
        // These views point into the strings of was, so was may be moved from only after the model
        // call.
        std::optional<std::string_view> text, html;
        if (was.text)
            text = *was.text;
        if (was.html)
            html = *was.html;
        (void)model.paste_as(richtext_model::paste_option(option), text, html);
    }
    after_edit(before, cx);
    // Remembering the content under the new option lets the user switch again, for example from 0
    // to 2 and then to 1.
    pasted = Pasted{std::move(was.text), std::move(was.html), false, false, option};
    cx.notify();
}

void RichText::paste_plain(Cx &cx) {
    // HTML and pictures are ignored here. The insertion goes through edit(), so unlike paste_as(2)
    // it leaves no paste options behind.
    auto got = clipboard::read(cx.app);
    if (!got.text)
        return;
    edit(cx, [&] { (void)model.paste_text(*got.text); });
}

void RichText::toggle_paste_menu(Cx &cx) {
    if (pasted)
        pasted->menu_open = !pasted->menu_open;
    cx.notify();
}

// A key pressed while Control is down makes it a shortcut, so the later release of Control must
// not toggle the menu.
void RichText::on_key_down(Cx &) {
    if (pasted)
        pasted->ctrl_armed = false;
}

void RichText::on_modifiers(const gui::Modifiers &m, Cx &cx) {
    if (!pasted)
        return;
    // Control alone arms the toggle and its release fires it. Pressing and releasing Control flips
    // menu_open; with Control+C, on_key_down disarms in between and the release does nothing.
    if (m.control && !m.alt && !m.shift && !m.super) {
        pasted->ctrl_armed = true;
    } else if (!m.control && pasted->ctrl_armed) {
        pasted->ctrl_armed = false;
        pasted->menu_open = !pasted->menu_open;
        cx.notify();
    } else {
        // Another modifier held along with Control also cancels the toggle.
        pasted->ctrl_armed = false;
    }
}

// ---- context menu ----

std::optional<std::pair<std::pair<Pos, Pos>, std::string>> RichText::word_at_caret() const {
    // Finds the misspelled word touching the selection's focus, with its range and text. The
    // result is empty if the paragraph is not found or has no recorded misspelling there.
    const auto &s = model.session();
    const auto &focus_pos = s.selection.focus;
    const auto *p = s.document.para_at(focus_pos);
    if (!p)
        return std::nullopt;
    // The map is keyed by the paragraph's text, so a paragraph whose text has changed no longer
    // matches its old ranges.
    auto it = misspelled.find(p->text);
    if (it == misspelled.end())
        return std::nullopt;
    // Both ends are inclusive: for the range 4 to 9, a caret at 4 or at 9 still counts. The size
    // check keeps substr within the text.
    for (const auto &[a, b] : it->second)
        if (a <= focus_pos.off && focus_pos.off <= b && b <= p->text.size()) {
            Pos from{focus_pos.story, focus_pos.path, a}, to{focus_pos.story, focus_pos.path, b};
            return std::pair{std::pair{from, to}, p->text.substr(a, b - a)};
        }
    return std::nullopt;
}

void RichText::replace_word(const Pos &from, const Pos &to, std::string_view with, Cx &cx) {
    // Selecting and inserting share one edit() call, so the epilogue runs once. If the range
    // cannot be selected, nothing is inserted.
    edit(cx, [&] {
        if (model.select(from, to).ok())
            (void)model.insert_text(with);
    });
}

void RichText::context_menu(kit::PopupMenu &menu, gui::Window &, Cx &cx) {
    // The handlers run after this function has returned, so they capture a weak handle and copies,
    // not references to locals.
    auto weak = cx.weak_entity();
    if (auto word = word_at_caret()) {
        auto cs = scribola_proof::lang::from_tag(richtext_model::spell::language);
        auto range = word->first;
        for (auto &s : scribola_proof::suggest_in(word->second, 5, cs)) {
            menu.entry(s, [weak, range, s](gui::Window &, gui::App &app) {
                with_editor(weak, app, [&](RichText &rt, Cx &c) {
                    rt.replace_word(range.first, range.second, s, c);
                });
            });
        }
        std::string w = word->second;
        menu.entry("Přidat do slovníku", [weak, w](gui::Window &, gui::App &app) {
            // The word is added even if the editor has gone by then. Clearing the recorded
            // misspellings afterwards removes the old marks for this word.
            scribola_proof::add_word(w);
            with_editor(weak, app, [](RichText &rt, Cx &c) {
                rt.misspelled.clear();
                c.notify();
            });
        });
        menu.separator();
    }
    // Taken when the menu is built: cut and copy are disabled while nothing is selected.
    bool collapsed = model.session().selection.collapsed();
    menu.entry("Vyjmout", [weak](gui::Window &, gui::App &app) {
            with_editor(weak, app, [](RichText &rt, Cx &c) { rt.cut(c); });
        })
        .disabled(collapsed);
    menu.entry("Kopírovat", [weak](gui::Window &, gui::App &app) {
            with_editor(weak, app, [](RichText &rt, Cx &c) { rt.copy(c); });
        })
        .disabled(collapsed);
    if (paste_options) {
        menu.heading("Možnosti vložení:");
        for (std::uint8_t o = 0; o < 3; ++o)
            menu.entry(OPTION_LABELS[o], [weak, o](gui::Window &, gui::App &app) {
                with_editor(weak, app, [o](RichText &rt, Cx &c) { rt.paste_as(o, c); });
            });
    } else {
        menu.entry("Vložit", [weak](gui::Window &, gui::App &app) {
            with_editor(weak, app, [](RichText &rt, Cx &c) { rt.paste_as(0, c); });
        });
    }
    // Avoids two separators in a row if the last item is already one.
    if (menu.items.empty() || menu.items.back().kind != kit::MenuItem::Kind::Separator)
        menu.separator();
    menu.entry("Odkaz", [weak](gui::Window &w, gui::App &app) {
        with_editor(weak, app, [&](RichText &rt, Cx &c) { rt.open_link_editor(w, c); });
    });
}

// ---- link editor ----

void RichText::open_link_editor(gui::Window &window, Cx &cx) {
    // No address means a new link is being made; this also decides editing_link below.
    auto address = model.format().link;
    std::string text = model.link_text();
    auto text_input = kit::InputState::create(cx.app);
    kit::InputOptions opts;
    opts.placeholder = "https://";
    auto address_input = kit::InputState::create(cx.app, opts);
    text_input.update(cx.app, [&](kit::InputState &in, gui::Context<kit::InputState> &c) {
        in.set_value(text, c);
    });
    address_input.update(cx.app, [&](kit::InputState &in, gui::Context<kit::InputState> &c) {
        in.set_value(address.value_or(""), c);
    });
    // The handler keeps the window's id, not a reference, because the window may be closed before
    // the deferred call runs.
    auto window_id = window.id();
    auto on_event = [window_id](RichText &, const kit::InputEvent &e, Cx &c) {
        if (e.kind != kit::InputEvent::Kind::PressEnter)
            return;
        // The popup may be gone already; applying then does nothing.
        c.defer([window_id](RichText &r, Cx &c2) {
            if (auto *w = c2.app.window(window_id))
                r.apply_link(*w, c2);
        });
    };
    LinkEditor next;
    next.initial_text = text;
    next.editing_link = address.has_value();
    // The subscriptions are stored in the LinkEditor, so they are destroyed together with it when
    // the popup closes.
    next.subscriptions.push_back(cx.subscribe<kit::InputEvent>(text_input, on_event));
    next.subscriptions.push_back(cx.subscribe<kit::InputEvent>(address_input, on_event));
    next.text_input = text_input;
    next.address_input = address_input;
    address_input.read(cx.app).focus(window);
    link_editor = std::move(next);
    cx.notify();
}

void RichText::apply_link(gui::Window &window, Cx &cx) {
    if (!link_editor)
        return;
    // Taking the state out first closes the popup on every path, while the local copy keeps both
    // inputs readable.
    LinkEditor taken = std::move(*link_editor);
    link_editor.reset();
    std::string typed(core_base::text::trim_white_space(taken.address_input.read(cx.app).value()));
    std::string shown = taken.text_input.read(cx.app).value();
    // An empty address changes nothing in the document; removing a link is the job of remove_link.
    if (!typed.empty()) {
        std::string target = link_target(typed);
        // No text means the linked text stays as it is. With initial text "home", both "home" and
        // a blank field leave it alone, while "site" replaces it. With no initial text and a blank
        // field, the address as typed becomes the text, without the added prefix.
        std::optional<std::string> text;
        if (is_blank(shown) && taken.initial_text.empty())
            text = typed;
        else if (shown == taken.initial_text || is_blank(shown))
            text.reset();
        else
            text = shown;
        edit(cx, [&] {
            std::optional<std::string_view> t;
            if (text)
                t = *text;
            (void)model.set_link(target, t);
        });
    }
    focus.focus(window);
    cx.notify();
}

void RichText::remove_link(gui::Window &window, Cx &cx) {
    // Any open popup is dropped first, as its fields describe the link about to be removed.
    link_editor.reset();
    edit(cx, [&] { (void)model.remove_link(); });
    focus.focus(window);
}

void RichText::close_link_editor(gui::Window &window, Cx &cx) {
    // Discards what was typed, leaves the document alone and gives the keyboard back to the
    // editor.
    link_editor.reset();
    focus.focus(window);
    cx.notify();
}

} // namespace richtext
