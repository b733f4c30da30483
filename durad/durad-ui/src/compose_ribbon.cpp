// The compose window's ribbon: its tabs and the groups that format the body
// and reach the window's own tools.
#include "durad_ui/compose_ribbon.hpp"

#include <utility>

#include <gui/div.hpp>
#include <gui/text_element.hpp>
#include <kit/menu.hpp>
#include <kit/theme.hpp>
#include <richtext/editor.hpp>

#include "compose_ribbon_parts.hpp"
#include "durad_ui/ribbon.hpp"
#include "look.hpp"

namespace durad_ui::compose {

namespace {

using parts::Body;
using parts::Command;
using parts::run;
using K = Command::Kind;
using Format = richtext_model::state::FormatState;
using richtext::RichText;
namespace bar = durad_ui::ribbon;

// Below this window width the stacked small buttons show their icons only.
constexpr float kCompactBelow = 1180;

// A label's place in this list is the tab number that RibbonState::tab holds and that the switch
// in ribbon() tests. The last two labels, 6 and 7, belong to the table tabs, and ribbon() hides
// them by cutting the list short, so they have to stay at the end. A label put in anywhere else
// shifts the numbers after it, and the switch and the limits 6 and 8 in ribbon() must then shift
// too.
const std::vector<std::string>& tab_labels() {
    static const std::vector<std::string> labels = {"Soubor",       "Zpráva",  "Vložení",       "Možnosti",
                                                    "Formát textu", "Revize",  "Návrh tabulky", "Rozložení"};
    return labels;
}

// Gathers elements of different types into one vector of AnyElement, in the order of the
// arguments. The pushes move each temporary in, which a braced list could not do, since the items
// of an initializer list can only be copied out. A named element has to be passed with std::move,
// or it is taken as an lvalue and copied.
template <class... E> std::vector<gui::AnyElement> elements(E&&... e) {
    std::vector<gui::AnyElement> v;
    (v.push_back(gui::AnyElement(std::forward<E>(e))), ...);
    return v;
}

// A small icon-only button that runs one command on the body.
kit::Button command_button(const char* id, const char* icon, const char* tooltip, bool lit, Command c,
                           const Body& body) {
    // The last argument picks the icon-only look whatever the window width, so the tooltip has to
    // say what the button does. The lit state is fixed when the button is built and follows the
    // caret only when the ribbon is built again.
    return bar::small(id, icon, tooltip, true).selected(lit).on_click(run(body, std::move(c)));
}

// A click that does `f` on the body and then focuses it.
template <class F> kit::Handler on_body(const Body& body, F f) {
    // The handler keeps its own copies of the body handle and of `f`, because the click comes long
    // after the function that built the button has returned.
    return [body, f](gui::Window& w, gui::App& app) { parts::on_body(body, w, app, f); };
}

// A button that opens a menu under itself; the menu shows the formatting
// of the moment the ribbon was built.
gui::AnyElement dropdown(const char* id, kit::Button trigger, kit::MenuBuilder menu) {
    return kit::DropdownMenu(id).trigger(std::move(trigger)).menu(std::move(menu));
}

// Lays the children out side by side. The vector is taken by value so that the loop can move each
// child out of it.
gui::AnyElement line(std::vector<gui::AnyElement> children) {
    auto row = gui::div().flex_row().items_center().gap(2);
    for (auto& c : children)
        row.child(std::move(c));
    return row;
}

// Stacks two lines in the height of one ribbon group; font_group() and paragraph_group() both end
// in this.
gui::AnyElement two_rows(gui::AnyElement top, gui::AnyElement bottom) {
    return gui::div().flex_col().justify_center().gap(gui::rems(0.25f)).child(std::move(top)).child(std::move(bottom));
}

// The message tab and the format tab both show this group with the same element ids. That works
// because ribbon() builds the groups of one tab at a time, so two copies do not stand in the
// window together.
gui::AnyElement font_group(const Format& f, const Body& body) {
    kit::Button family("font-family-button");
    family.label(f.font).chevron().size(kit::ButtonSize::XSmall).refine([](gui::StyleEdit& s) {
        s.w(132).justify_between();
    });
    kit::Button size("font-size-button");
    // The label is the caret's own size, even one that the menu does not offer; 10.5 is written
    // "10,5". The fixed width keeps the button the same size for "8" and for "10,5".
    size.label(point_label(f.size)).chevron().size(kit::ButtonSize::XSmall).refine([](gui::StyleEdit& s) {
        s.w(52).justify_between();
    });
    // The menu is filled later, when it opens, and `f` may be gone by then. The closure therefore
    // copies the family name, and the one for the sizes copies the number.
    auto fonts = dropdown("font-family", std::move(family),
                          [body, name = f.font](kit::PopupMenu& m, gui::Window&, gui::App&) { font_menu(m, body, name); });
    auto sizes = dropdown("font-size", std::move(size),
                          [body, pt = f.size](kit::PopupMenu& m, gui::Window&, gui::App&) { size_menu(m, body, pt); });
    // A present highlight or colour is taken away; else the usual one is set.
    Command highlight = Command::highlight(f.highlight ? std::nullopt : std::optional<std::string>("yellow"));
    // What the click will do is settled here and not at the click: with a colour at the caret the
    // command carries nullopt and removes it, without one it carries the dark red C00000. The
    // highlight command above is chosen the same way, and both buttons are lit exactly when their
    // click would remove something.
    Command colour = Command::colour(f.color ? std::nullopt
                                             : std::optional<richtext_model::state::Rgb>({0xC0, 0x00, 0x00}));
    return two_rows(line(elements(std::move(fonts), std::move(sizes))),
                    line(elements(command_button("bold", "bold", "Tučné (Ctrl+B)", f.bold, K::Bold, body),
                                  command_button("italic", "italic", "Kurzíva (Ctrl+I)", f.italic, K::Italic, body),
                                  command_button("underline", "underline", "Podtržené (Ctrl+U)", f.underline,
                                                 K::Underline, body),
                                  command_button("strike", "strikethrough", "Přeškrtnuté", f.strikethrough,
                                                 K::Strikethrough, body),
                                  command_button("highlight", "highlighter", "Barva zvýraznění textu",
                                                 f.highlight.has_value(), std::move(highlight), body),
                                  command_button("color", "baseline", "Barva písma", f.color.has_value(),
                                                 std::move(colour), body),
                                  command_button("clear", "remove-formatting", "Vymazat veškeré formátování", false,
                                                 K::ClearFormatting, body))));
}

// Builds the list, indent, alignment and line spacing controls from the caret's paragraph. As with
// font_group(), the message tab and the format tab share it and its ids.
gui::AnyElement paragraph_group(const Format& f, const Body& body) {
    using scribola_doc::props::Align;
    // The format holds the alignment as a plain number, so the enum value is cast before the two
    // are compared. The same value then goes into the command, which keeps the lit button and the
    // action of a click in step. The lambda captures by reference and must not outlive this call;
    // the buttons it returns hold what they need themselves.
    auto align = [&](const char* id, const char* icon, const char* tip, Align a) {
        return command_button(id, icon, tip, f.align == std::uint8_t(a), Command::aligned(a), body);
    };
    // The current spacing is copied into the menu closure, where spacing_menu() uses it to tick
    // the matching entry.
    auto spacing = dropdown("line-spacing",
                            bar::small("line-spacing-button", "list-chevrons-up-down",
                                          "Řádkování a mezery mezi odstavci", true),
                            [body, at = f.line_spacing](kit::PopupMenu& m, gui::Window&, gui::App&) {
                                spacing_menu(m, body, at);
                            });
    // List kind 0 lights the bullets and 1 the numbering; any other value leaves both dark. Indent
    // and outdent are single steps with no state to show, so they are passed false.
    return two_rows(
        line(elements(command_button("bullets", "list", "Odrážky", f.list == 0, K::Bullets, body),
                      command_button("numbering", "list-ordered", "Číslování", f.list == 1, K::Numbering, body),
                      command_button("outdent", "list-indent-decrease", "Zmenšit odsazení (Shift+Tab)", false,
                                     K::Outdent, body),
                      command_button("indent", "list-indent-increase", "Zvětšit odsazení (Tab)", false, K::Indent,
                                     body))),
        line(elements(align("align-left", "text-align-start", "Zarovnat text doleva (Ctrl+L)", Align::Left),
                      align("align-center", "text-align-center", "Zarovnat na střed (Ctrl+E)", Align::Center),
                      align("align-right", "text-align-end", "Zarovnat text doprava (Ctrl+R)", Align::Right),
                      align("justify", "text-align-justify", "Zarovnat do bloku (Ctrl+J)", Align::Justify),
                      std::move(spacing))));
}

// The signature at the caret; the buttons wait for it to be loaded (a
// blank one still counts as loaded).
kit::Button signature_button(const char* id, const RibbonHost& host) {
    // The caller gives the id because the message tab and the insert tab each have such a button.
    // The test for a missing signature must come before the handler is made, since the handler's
    // capture dereferences it. That capture is a copy: a click inserts the signature as it stood
    // when the ribbon was built.
    auto b = bar::large(id, "signature", "Podpis");
    if (!host.signature)
        return std::move(b).disabled();
    return std::move(b).on_click(
        on_body(host.body, [html = *host.signature](RichText& rt, RichText::Cx& cx) { rt.insert_html(html, cx); }));
}

// The link box takes the keyboard itself: its address field has the focus.
kit::Button link_button(const char* id, const Body& body) {
    // The body is updated directly and not through on_body(), which would focus the body after the
    // call and so take the keyboard away from the address field that has just opened.
    return bar::large(id, "link", "Odkaz").on_click([body](gui::Window& w, gui::App& app) {
        body.update(app, [&](RichText& rt, RichText::Cx& cx) { rt.open_link_editor(w, cx); });
    });
}

// The caller supplies the id, "attach" on the message tab and "insert-attach" on the insert tab,
// while the action is the host's own in both places.
kit::Button attach_button(const char* id, const RibbonHost& host) {
    return bar::large(id, "paperclip", "Připojit soubor").on_click(host.attach);
}

// The main half of the paste button pastes at once; its arrow opens paste_menu(), where the way of
// pasting is chosen.
gui::AnyElement clipboard_group(bool compact, const Body& body, gui::App& app) {
    auto paste = kit::SplitButton("paste-split")
                     .main(bar::large("paste", "clipboard-paste", "Vložit")
                               .on_click(on_body(body, [](RichText& rt, RichText::Cx& cx) { rt.paste(cx); })))
                     .menu([body](kit::PopupMenu& m, gui::Window&, gui::App&) { paste_menu(m, body); });
    // Only the stacked small buttons shrink to icons when `compact` is set; the large paste button
    // keeps its label at any width.
    return bar::group(
        "Schránka",
        elements(std::move(paste),
                 bar::stack(bar::small("cut", "scissors", "Vyjmout", compact)
                                   .on_click(on_body(body, [](RichText& rt, RichText::Cx& cx) { rt.cut(cx); })),
                               bar::small("copy", "copy", "Kopírovat", compact)
                                   .on_click(on_body(body, [](RichText& rt, RichText::Cx& cx) { rt.copy(cx); })),
                               bar::small("format-painter", "paintbrush", "Kopírovat formát", compact).disabled())), app);
}

// This is also the tab that ribbon() falls back to when the chosen one cannot be shown. Font and
// paragraph controls share one group here, while format_tab() gives each a group of its own.
std::vector<gui::AnyElement> message_tab(const Format& f, bool compact, const RibbonHost& host, gui::App& app) {
    return elements(
        clipboard_group(compact, host.body, app),
        bar::group("Základní text", elements(font_group(f, host.body), paragraph_group(f, host.body)), app),
        bar::group("Jména", elements(bar::large("address-book", "book-user", "Adresář").on_click(host.address_book),
                                        bar::large("check-names", "user-check", "Kontrolovat jména")
                                            .on_click(host.check_names)), app),
        bar::group("Zahrnout", elements(attach_button("attach", host), link_button("link", host.body),
                                           signature_button("signature", host)), app),
        bar::group("Značky", elements(bar::stack(bar::small("follow-up", "flag", "Zpráva k vyřízení", compact)
                                                           .disabled(),
                                                       bar::small("high", "arrow-up", "Vysoká důležitost", compact)
                                                           .disabled(),
                                                       bar::small("low", "arrow-down", "Nízká důležitost", compact)
                                                           .disabled())), app));
}

// The table picker's state lives in RibbonState and not in the popover: opening, closing and
// highlighting all go through host.change, and the next build reads the result back. The content
// closure copies the state and the host because it runs after this function has returned.
std::vector<gui::AnyElement> insert_tab(const RibbonState& state, const RibbonHost& host, gui::App& app) {
    auto change = host.change;
    auto picker = kit::Popover("table-picker")
                      .trigger(bar::large("table", "table", "Tabulka"))
                      .open(state.picker_open)
                      .on_open_change([change](bool open, gui::Window&, gui::App& a) {
                          // Every visit starts without a highlighted cell.
                          change(
                              [open](RibbonState& s) {
                                  // Opening and closing both arrive here, with `open` telling
                                  // which, so the state follows the popover when it is closed
                                  // without a cell being chosen.
                                  s.picker_open = open;
                                  // Zero rows is the mark for no cell: table_picker() then lights
                                  // nothing and shows the general caption in place of a size.
                                  s.picker_rows = s.picker_cols = 0;
                              },
                              a);
                      })
                      .content([state, host](gui::Window&, gui::App& a) { return parts::table_picker(state, host, a); });
    // The ids carry the prefix "insert-" to tell these buttons from the ones on the message tab
    // that do the same work.
    return elements(
        bar::group("Zahrnout", elements(attach_button("insert-attach", host), signature_button("insert-signature", host)), app),
        bar::group("Tabulky", elements(std::move(picker)), app),
        bar::group("Ilustrace",
                      elements(bar::large("pictures", "image-plus", "Obrázky").on_click(host.pictures)), app),
        bar::group("Odkazy", elements(link_button("insert-link", host.body)), app));
}

// The blind copy switch is the one button here with an action. It changes the ribbon state and
// leaves the message body alone, so it goes through host.change and not through a command.
std::vector<gui::AnyElement> options_tab(const RibbonState& state, bool compact, const RibbonHost& host, gui::App& app) {
    auto change = host.change;
    return elements(
        bar::group("Zobrazit pole",
                      elements(bar::large("bcc", "users", "Skrytá kopie")
                                   .selected(state.show_bcc)
                                   .on_click([change](gui::Window&, gui::App& a) {
                                       // The flag is flipped on the state handed in at the moment
                                       // of the change, not on the copy the ribbon was built from.
                                       // Two quick clicks before a new build therefore cancel out,
                                       // where a captured value would be written twice.
                                       change([](RibbonState& s) { s.show_bcc = !s.show_bcc; }, a);
                                   }),
                               bar::large("from", "mail", "Od").disabled()), app),
        bar::group("Sledování",
                      elements(bar::stack(
                          bar::small("delivery-receipt", "mail-check", "Požadovat potvrzení o doručení", compact)
                              .disabled(),
                          bar::small("read-receipt", "mail-open", "Požadovat potvrzení o přečtení", compact)
                              .disabled())), app));
}

// Makes a button that shows its label in a size of its own, as a small sample of the style.
kit::Button style_button(const char* id, const char* label, float text_size, bool lit, Command c, const Body& body) {
    kit::Button b(id);
    b.ghost().selected(lit).on_click(run(body, std::move(c)));
    // The text goes in as a child element and not through label(), so that its size can be set and
    // wrapping turned off.
    b.child(gui::div().text_size(text_size).whitespace_nowrap().child(gui::text(label)));
    // The size is fixed and the button may not shrink, so "Nadpis 1" at 15 and "Normální" at 12
    // take the same space.
    return std::move(b).refine([](gui::StyleEdit& s) { s.w(86).h(44).flex_none(); });
}

// Brings the font and paragraph groups together with the paragraph styles. Paragraph kind 0 lights
// "Normální", 1 stands for a heading and 3 lights the quote button.
std::vector<gui::AnyElement> format_tab(const Format& f, bool compact, const RibbonHost& host, gui::App& app) {
    const Body& body = host.body;
    // The level counts only when the paragraph is a heading, so both are tested: kind 1 with level
    // 2 lights "Nadpis 2" alone, while kind 0 lights none of the headings whatever the level says.
    auto heading = [&](const char* id, const char* label, float size, std::uint8_t level) {
        return style_button(id, label, size, f.para_kind == 1 && f.heading_level == level, Command::heading(level), body);
    };
    // The sizes 12, 15, 13.5 and 12.5 are for the samples in the ribbon only. The command carries
    // just the level, so changing them here does not alter the headings in the message.
    auto styles = gui::div()
                      .flex_row()
                      .items_center()
                      .gap(2)
                      .child(style_button("normal", "Normální", 12, f.para_kind == 0, K::Normal, body))
                      .child(heading("heading-1", "Nadpis 1", 15, 1))
                      .child(heading("heading-2", "Nadpis 2", 13.5f, 2))
                      .child(heading("heading-3", "Nadpis 3", 12.5f, 3));
    // Undo and redo are passed false because they have no state to show. They are not greyed out
    // either, as nothing here asks whether there is a step to take back.
    return elements(
        bar::group("Formát", elements(bar::stack(bar::small("as-html", "code", "HTML", compact).selected(),
                                                       bar::small("as-text", "type", "Prostý text", compact)
                                                           .disabled())), app),
        bar::group("Písmo", elements(font_group(f, body)), app),
        bar::group("Odstavec", elements(paragraph_group(f, body)), app),
        bar::group("Styly", elements(std::move(styles),
                                        bar::stack(command_button("quote", "text-quote", "Citace", f.para_kind == 3,
                                                                     K::Quote, body),
                                                      command_button("undo", "undo-2", "Zpět (Ctrl+Z)", false, K::Undo,
                                                                     body),
                                                      command_button("redo", "redo-2", "Znovu (Ctrl+Y)", false, K::Redo,
                                                                     body))), app));
}

std::vector<gui::AnyElement> review_tab(gui::App& app) {
    return elements(
        bar::group("Kontrola pravopisu",
                      elements(bar::large("spelling", "spell-check", "Pravopis a gramatika").disabled()), app),
        bar::group("Jazyk", elements(bar::large("language", "languages", "Jazyk").disabled()), app));
}

// Sends the new state itself and not a request to toggle, so the result does not depend on what
// the body held when the box was drawn. `flag` tells which of the table's looks is meant.
gui::AnyElement look_checkbox(const char* id, const char* label, bool checked, K flag, const Body& body) {
    return kit::Checkbox(id).label(label).checked(checked).on_change([body, flag](bool on, gui::Window& w, gui::App& a) {
        // run() returns a click handler, which is called on the spot, because the checkbox's own
        // callback has an extra bool and cannot take that handler directly.
        run(body, Command::look(flag, on))(w, a);
    });
}

// The arrow tells a button that opens a menu from one that acts at once. The drop-down around it
// needs an id of its own, so callers add "-button" to this one.
kit::Button menu_button(const char* id, const char* icon, const char* label) {
    return bar::large(id, icon, label).chevron();
}

// ribbon() reaches this tab only while the caret is in a table, so the table fields of the format
// describe that table.
std::vector<gui::AnyElement> table_design_tab(const Format& f, const Body& body, gui::App& app) {
    auto looks = gui::div()
                     .flex_col()
                     .gap(gui::rems(0.25f))
                     .child(look_checkbox("look-header", "Řádek záhlaví", f.header_row, K::HeaderRow, body))
                     .child(look_checkbox("look-banded", "Pruhované řádky", f.banded_rows, K::BandedRows, body))
                     .child(look_checkbox("look-first", "První sloupec", f.first_column, K::FirstColumn, body));
    // The style is an optional inside another one. Both ways of having no name, an empty outer and
    // an empty inner value, become nullopt here, and the gallery then marks no swatch.
    const std::optional<std::string> current = f.table_style ? *f.table_style : std::nullopt;
    // The shading and border menus return the menu they have filled. The builder callback has no
    // use for it, hence the casts to void.
    return elements(
        bar::group("Možnosti stylů tabulky", elements(std::move(looks)), app),
        bar::group("Styly tabulky", elements(parts::style_gallery(current, body, app)), app),
        bar::group("Ohraničení",
                      elements(dropdown("table-shading", menu_button("table-shading-button", "paint-bucket", "Stínování"),
                                        [body](kit::PopupMenu& m, gui::Window&, gui::App&) { (void)shading_menu(m, body); }),
                               dropdown("table-borders", menu_button("table-borders-button", "grid-3x3", "Ohraničení"),
                                        [body](kit::PopupMenu& m, gui::Window&, gui::App&) { (void)borders_menu(m, body); })), app));
}

// Gathers the commands that change the table's shape. None of the buttons shows a state, so the
// format is not needed here.
std::vector<gui::AnyElement> table_layout_tab(const Body& body, gui::App& app) {
    // Covers the large buttons whose command needs no value beyond its kind. Splitting is not
    // among them, because it has to ask for two numbers first.
    auto big = [&](const char* id, const char* icon, const char* label, K k) {
        return bar::large(id, icon, label).on_click(run(body, k));
    };
    // The two column buttons are passed false in place of a compact flag, so they keep their
    // labels in a narrow window as well.
    return elements(
        bar::group("Odstranit", elements(dropdown("table-delete", menu_button("table-delete-button", "trash", "Odstranit"),
                                                     [body](kit::PopupMenu& m, gui::Window&, gui::App&) {
                                                         table_menu(m, body);
                                                     })), app),
        bar::group("Sloučit",
                      elements(big("cells-merge", "table-cells-merge", "Sloučit buňky", K::MergeCells),
                               bar::large("cells-split", "table-cells-split", "Rozdělit buňky")
                                   .on_click([body](gui::Window& w, gui::App& a) { open_split_dialog(body, w, a); })), app),
        bar::group("Řádky a sloupce",
                      elements(big("row-above", "between-horizontal-start", "Vložit nad", K::InsertRowAbove),
                               big("row-below", "between-horizontal-end", "Vložit pod", K::InsertRowBelow),
                               bar::stack(bar::small("col-left", "between-vertical-start", "Vložit vlevo", false)
                                                 .on_click(run(body, K::InsertColumnLeft)),
                                             bar::small("col-right", "between-vertical-end", "Vložit vpravo", false)
                                                 .on_click(run(body, K::InsertColumnRight)))), app));
}

} // namespace

// Builds the whole ribbon afresh from the state, the host and the body's format. Nothing is kept
// between calls: clicks change the state through host.change or act on the body, and the next
// build shows the outcome.
gui::AnyElement ribbon(const RibbonState& state, const RibbonHost& host, float width, gui::Window& window, gui::App& app) {
    (void)window;
    // The format is read once and copied, so all groups of this build agree with each other and
    // the read does not hold on to the body.
    const Format f = host.body.read(app).model.format();
    // A table tab stays chosen while the caret is out of the table; the
    // message tab shows meanwhile.
    const std::size_t shown = state.tab < 6 || (f.in_table && state.tab < 8) ? state.tab : 1;
    // A window exactly 1180 wide still shows the labels.
    const bool compact = width < kCompactBelow;

    // The labels are copied because the strip takes its vector over, while the static list has to
    // stay whole. The counts 8 and 6 must agree with the limits used for `shown`, or the strip
    // could be told to select a tab it does not have.
    std::vector<std::string> labels(tab_labels().begin(), tab_labels().begin() + (f.in_table ? 8 : 6));
    auto change = host.change;
    auto strip = kit::TabBar("compose-tabs")
                     .tabs(std::move(labels))
                     .selected(shown)
                     .on_click([change](std::size_t i, gui::Window&, gui::App& a) {
                         // The strip's index can be stored as the tab number because labels are
                         // cut from the end only, which leaves the remaining ones in their places.
                         change([i](RibbonState& s) { s.tab = i; }, a);
                     });

    std::vector<gui::AnyElement> groups;
    // Tabs 0 and 1 have no case of their own and both get the groups of the message tab.
    switch (shown) {
    case 2: groups = insert_tab(state, host, app); break;
    case 3: groups = options_tab(state, compact, host, app); break;
    case 4: groups = format_tab(f, compact, host, app); break;
    case 5: groups = review_tab(app); break;
    case 6: groups = table_design_tab(f, host.body, app); break;
    case 7: groups = table_layout_tab(host.body, app); break;
    default: groups = message_tab(f, compact, host, app); break;
    }
    auto inner = gui::div().flex_row().h_full().items_center();
    for (auto& g : groups)
        inner.child(std::move(g));
    // The height is the same for all tabs, so switching does not move what lies below. Groups that
    // do not fit the width are clipped at the edge and do not wrap to a second line.
    auto row = gui::div().flex_row().h(88).items_stretch().overflow_hidden().child(std::move(inner));
    // The padding is set on the element in place, so it has to come before the row is moved into
    // the result below; the same goes for the strip's wrapper.
    look::pad_x(row, 0.25f);
    auto top = gui::div().child(std::move(strip));
    look::pad_x(top, 0.5f);
    return gui::div()
        .flex_col()
        .border_b(1)
        .border_color(kit::col(kit::colors(app).border))
        .child(std::move(top))
        .child(std::move(row));
}

} // namespace durad_ui::compose
