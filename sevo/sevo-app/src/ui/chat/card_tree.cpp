// The card renderer: one shown node by its kind, its children recursively,
// with the fields, choices and open sections the user left in the card state.
#include "sevo_app/ui/chat/card_tree.hpp"
#include "sevo_app/select/selectable.hpp"

#include "card_look.hpp"

#include "sevo_app/select/selectable.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/icon.hpp"

#include <gui/view_element.hpp>

namespace sevo_app::views {

using ui::style::c;
using ui::style::s;
namespace node = core_views::node;

namespace {

using namespace card_look;

// Builds the children in their given order and hands back the bare Div instead of an AnyElement,
// so a caller can still style it before wrapping it: details() adds a left padding this way. Each
// child goes through render_node, which is where the depth limit is kept. An empty list gives an
// empty column.
template <class Children>
gui::Div column_of(const Children& children, float gap, CardScope& scope) {
    auto col = gui::div().flex_col().gap(s(gap));
    for (const net::Shown& child : children)
        col.add_child(render_node(child, scope));
    return col;
}

// The visit reads id from whichever alternative the shown node holds, so each of them has to have
// an id member for this to compile. With prefix "m42" and id "ok" the path is "m42/ok", the same
// form shown_node builds for its own nodes.
std::string path_of(const net::Shown& shown, const CardScope& scope) {
    std::string id;
    std::visit([&](const auto& v) { id = v.id; }, shown.v);
    return scope.prefix + "/" + id;
}

// Gives nullptr for a child that is not a Node, such as one that is pending or rejected, so the
// caller has to test the pointer before asking for a kind. The pointer leads into shown and lasts
// no longer than it does.
const node::Node* node_of(const net::Shown& shown) {
    const auto* n = std::get_if<net::shown::Node>(&shown.v);
    return n ? &n->node : nullptr;
}

// A secret is typed into a masked field: in the clear it would be shown to
// anyone at the screen.
gui::AnyElement field_input(const node::Field& f, CardScope& scope) {
    // The key uses the field's name and not its node id. Two fields of one name under one prefix
    // therefore share a single input and its text, while cards with different prefixes stay apart.
    return gui::AnyElement(gui::view(card_field(scope.prefix + "/" + f.name,
                                                f.input == node::InputKind::Multiline,
                                                f.input == node::InputKind::Secret, scope)));
}

gui::AnyElement heading(const node::Heading& h, const std::string& path, const Facts& facts) {
    // Levels 1 and 2 have their own sizes and any other level takes 13.5. The muted colour is
    // given to level 3 alone, so a level 4 heading would be as small but in full ink.
    const float size = h.level == 1 ? 17 : h.level == 2 ? 15.5f : 13.5f;
    auto row = gui::div().flex_row().flex_wrap().items_center().gap(s(10)).child(
        gui::div()
            .font_weight(600)
            .text_size(s(size))
            .text_color(c(h.level == 3 ? kMuted : kInk))
            .child(context_menu(path, h.text)));
    if (h.tag)
        row.add_child(tone_pill(*h.tag, facts));
    return gui::AnyElement(std::move(row));
}

gui::AnyElement table(const node::Table& t, const std::string& path, const Facts& facts) {
    auto box = gui::div().flex_col().rounded(s(8)).border(1).border_color(c(kLine)).overflow_hidden();
    // The last argument is true when no body rows follow, which lets the head row know that it is
    // also the table's last row.
    box.add_child(table_row(table_head(t.columns, path), true, t.rows.empty()));
    for (auto& row : table_rows(t.rows, path, facts))
        box.add_child(std::move(row));
    return gui::AnyElement(std::move(box));
}

gui::AnyElement effect(const node::Effect& e, const Facts& facts) {
    struct Verb {
        const char* label;
        std::uint32_t text, back;
    };
    // Indexed below by the numeric value of the verb: 0 gives "Create", 1 "Change", 2 "Remove".
    // The rows have to stay in the order of the enum, and a new verb needs a row of its own here.
    static constexpr Verb kVerbs[] = {{"Create", 0x5F7434, 0xEDF2E1},
                                      {"Change", 0x845F16, 0xFDF6E6},
                                      {"Remove", 0xA44B35, 0xF7E9E4}};
    const Verb& v = kVerbs[std::size_t(e.verb)];
    auto row = gui::div().flex_row().flex_wrap().items_center().gap(s(8)).child(
        text_box(v.label)
            .flex()
            .items_center()
            .flex_none()
            .px_(s(8))
            .h(s(20))
            .rounded(s(999))
            .text_size(s(12))
            .font_weight(600)
            .text_color(c(v.text))
            .bg(c(v.back)));
    if (!e.what.empty())
        row.add_child(gui::AnyElement(e.what));
    // The target is the one part shown in every case. The words before it and the detail after it
    // are left out when empty, so that they don't take up a gap in the row.
    row.add_child(text_box(value_text(e.target, facts))
                      .font_family(select::CODE_FAMILY)
                      .text_size(s(14))
                      .font_weight(500));
    if (!e.detail.empty())
        row.add_child(text_box(e.detail).text_color(c(kMuted)));
    return gui::AnyElement(std::move(row));
}

gui::AnyElement details(const node::Details& d, const net::shown::Node& shown,
                        const std::string& path, CardScope& scope) {
    // What the user last chose wins over the node's own default. If d.open is true and the user
    // closes the section, the map holds false for this path and the section stays closed on later
    // renders. Until the first click there is no entry and d.open decides.
    const auto kept = scope.sevo.cards.open.find(path);
    const bool open = kept != scope.sevo.cards.open.end() ? kept->second : d.open;
    ui::Item head = ui::style::check_row(path + "/head");
    head.text_colour = c(kInk);
    head.second_text_colour = c(kMuted);
    head.pointing();
    // The content is moved out, extended by the chain and put back, so whatever check_row placed
    // in it is kept and the chevron and summary follow it.
    head.content = std::move(head.content)
                       .flex_row()
                       .items_center()
                       .gap(s(6))
                       .text_size(s(14))
                       .font_weight(500)
                       .child(gui::AnyElement(views::icon(open ? Icon::ChevDown : Icon::ChevRight,
                                                          kMuted, 13)))
                       .child(gui::AnyElement(d.summary));
    // The handler runs after this render is over, so it owns a copy of the path and holds the view
    // weakly. It writes the opposite of the state that was drawn, not of the state at click time,
    // and notify() asks for the redraw that shows it. Inside the update, s is the Sevo object and
    // hides the scaling helper of that name.
    head.on_click([main = scope.cx.weak_entity(), path, open](gui::Window&, gui::App& app) {
        (void)main.update(app, [&](ui::Sevo& s, gui::Context<ui::Sevo>& cx) {
            s.cards.open[path] = !open;
            cx.notify();
        });
    });
    auto col = gui::div().flex_col().gap(s(12)).child(gui::AnyElement(std::move(head)));
    // A closed section does not build its children at all, so an input inside it is first created
    // when the section is opened. Closing it again removes nothing from the card state, and text
    // typed there is still found by its key on reopening.
    if (open)
        col.add_child(column_of(shown.children, 12, scope).pl(s(20)));
    return gui::AnyElement(std::move(col));
}

// Sorts the shown children by kind in one pass: actions are gathered in a row of their own, and
// everything else goes into the column as it comes. For children action, field, text the card
// reads subject, field, text, then the action.
gui::AnyElement approval(const node::Approval& a, const net::shown::Node& shown,
                         CardScope& scope) {
    auto col = gui::div()
                   .flex_col()
                   .gap(s(10))
                   .pt(s(12))
                   .border_t(1)
                   .border_color(c(kLine))
                   .child(text_box(a.subject).font_weight(600).text_size(s(14)));
    auto actions = gui::div().flex_row().flex_wrap().gap(s(8));
    bool any_action = false;
    // The node's own action list is not read: the shown children carry them.
    for (const net::Shown& child : shown.children) {
        // A pending or rejected child gives a null node, fails both tests below and falls to
        // render_node, which draws its placeholder or notice.
        const node::Node* n = node_of(child);
        if (const auto* act = n ? std::get_if<node::Action>(n) : nullptr) {
            // The flag is true for one action at most: the first, and only if it is not dangerous.
            // A dangerous first action still sets any_action, so with "delete, keep" neither
            // button gets it. The emphasis never moves on to a later action.
            actions.add_child(action_button(path_of(child, scope), *act,
                                            !any_action && !act->danger, scope));
            any_action = true;
        } else if (const auto* f = n ? std::get_if<node::Field>(n) : nullptr) {
            // Placed without labelled(), unlike a field that stands outside an approval, so its
            // label is not drawn here.
            col.add_child(field_input(*f, scope));
        } else {
            col.add_child(render_node(child, scope));
        }
    }
    col.add_child(std::move(actions));
    return gui::AnyElement(std::move(col));
}

// The selection is kept under the choice's name, in a map separate from the one for inputs, so a
// field and a choice of the same name don't collide. With no entry yet, chosen stays empty and the
// chips are built with nothing picked.
gui::AnyElement choice(const node::Choice& ch, CardScope& scope) {
    const std::string key = scope.prefix + "/" + ch.name;
    std::optional<std::string> chosen;
    if (auto it = scope.sevo.cards.choices.find(key); it != scope.sevo.cards.choices.end())
        chosen = it->second;
    auto row = gui::div().flex_row().flex_wrap().gap(s(6));
    for (auto& chip : choice_chips(ch.options, key, chosen, scope.cx.weak_entity(), scope.cx.app))
        row.add_child(std::move(chip));
    return labelled(ch.label, gui::AnyElement(std::move(row)));
}

// Picks the builder for the node's kind at compile time. Some kinds draw from what travels beside
// the node in shown, not from the node itself: text uses shown.prose, a diff uses shown.diff, a
// chart needs shown.plot, and containers use shown.children.
gui::AnyElement shown_node(const net::shown::Node& shown, CardScope& scope) {
    const std::string path = scope.prefix + "/" + shown.id;
    const Facts& facts = scope.facts;
    return std::visit(
        [&](const auto& n) -> gui::AnyElement {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, node::Text>) {
                return prose_column(path, shown.prose, facts);
            } else if constexpr (std::is_same_v<T, node::Heading>) {
                return heading(n, path, facts);
            } else if constexpr (std::is_same_v<T, node::List>) {
                auto col = gui::div().flex_col().gap(s(6));
                // The index is passed along with the ordered flag, so an item's place in the list
                // counts every child, including one that is still pending or was rejected.
                for (std::size_t i = 0; i < shown.children.size(); ++i)
                    col.add_child(list_item(render_node(shown.children[i], scope), i, n.ordered));
                return gui::AnyElement(std::move(col));
            } else if constexpr (std::is_same_v<T, node::Table>) {
                return table(n, path, facts);
            } else if constexpr (std::is_same_v<T, node::Kv>) {
                auto row = gui::div().flex_row().flex_wrap().gap_y(s(10));
                for (auto& cell : pair_list(n.pairs, path, facts))
                    row.add_child(std::move(cell));
                return gui::AnyElement(std::move(row));
            } else if constexpr (std::is_same_v<T, node::Status>) {
                // The state gets a path below the node's own, because the row itself already uses
                // the plain path.
                return status_row(n.label, render_value(n.state, facts, path + "/v0"), path);
            } else if constexpr (std::is_same_v<T, node::Chart>) {
                // Without a plot there is nothing to draw, and the chart becomes an empty element
                // instead of dereferencing a missing value.
                if (!shown.plot)
                    return gui::AnyElement(gui::div());
                std::vector<std::string> labels;
                labels.reserve(n.series.size());
                for (const auto& series : n.series)
                    labels.push_back(series.label);
                return chart_card(n.chart, std::move(labels), *shown.plot);
            } else if constexpr (std::is_same_v<T, node::Asset>) {
                return gui::AnyElement(
                    gui::div().font_family(select::CODE_FAMILY).text_size(s(14)).child(
                        context_menu(path, value_text(n.target, facts))));
            } else if constexpr (std::is_same_v<T, node::Effect>) {
                return effect(n, facts);
            } else if constexpr (std::is_same_v<T, node::Diff>) {
                return diff_block(shown.diff);
            } else if constexpr (std::is_same_v<T, node::Approval>) {
                return approval(n, shown, scope);
            } else if constexpr (std::is_same_v<T, node::Field>) {
                return labelled(n.label, field_input(n, scope));
            } else if constexpr (std::is_same_v<T, node::Choice>) {
                return choice(n, scope);
            } else if constexpr (std::is_same_v<T, node::Action>) {
                return action_button(path, n, false, scope);
            } else if constexpr (std::is_same_v<T, node::Progress>) {
                auto row = gui::div().flex_row().w_full();
                for (auto& step : progress_steps(n.stages, facts))
                    row.add_child(std::move(step));
                return gui::AnyElement(std::move(row));
            } else if constexpr (std::is_same_v<T, node::Stack>) {
                return gui::AnyElement(column_of(shown.children, 16, scope));
            } else if constexpr (std::is_same_v<T, node::Details>) {
                return details(n, shown, path, scope);
            } else {
                // Columns is the only kind left for this branch. A kind added to the variant
                // without a branch above stops the build here instead of being drawn as columns.
                static_assert(std::is_same_v<T, node::Columns>);
                auto row = gui::div().flex_row().flex_wrap().gap(s(20));
                for (const net::Shown& child : shown.children)
                    row.add_child(column_cell(render_node(child, scope)));
                return gui::AnyElement(std::move(row));
            }
        },
        shown.node);
}

} // namespace

gui::AnyElement render_node(const net::Shown& shown, CardScope& scope) {
    // Bounds the recursion, since the nesting comes from the card's data. A node at the limit
    // becomes an empty element and its children are not visited.
    if (scope.depth >= kCardDepth)
        return gui::AnyElement(gui::div());
    // Counts the levels above the node being drawn, not the nodes drawn so far. It goes back down
    // before returning, so siblings start from the same depth and a long flat list never reaches
    // the limit.
    ++scope.depth;
    gui::AnyElement out = std::visit(
        [&](const auto& v) -> gui::AnyElement {
            using T = std::decay_t<decltype(v)>;
            // A node that is pending or rejected is replaced in its own place only: a grey bar for
            // the first, a notice with its id and reason for the second. The rest of the card is
            // drawn as usual.
            if constexpr (std::is_same_v<T, net::shown::Pending>)
                return gui::AnyElement(
                    gui::div().w(s(180)).h(s(12)).rounded(s(999)).bg(c(0xF4F4F3)));
            else if constexpr (std::is_same_v<T, net::shown::Rejected>)
                return gui::AnyElement(ui::notice_box("Rejected " + v.id, v.reason));
            else
                return shown_node(v, scope);
        },
        shown.v);
    --scope.depth;
    return out;
}

gui::AnyElement render_card(const ui::Sevo& sevo, const net::Screen& screen,
                            const std::string& prefix, gui::Context<ui::Sevo>& cx) {
    // Each card gets its own scope, so depth is not carried from one card to the next. The prefix
    // heads every path and key built below it, and has to be stable between renders for the user's
    // input to be found again.
    CardScope scope{screen.facts, prefix, sevo, cx};
    return render_node(screen.root, scope);
}

// Finds the input for this key or creates it. Rendering runs again and again, and a new entity
// each time would lose what the user has typed. The two flags count only on the call that creates
// the input; later calls with the same key get the existing one unchanged.
gui::Entity<input::Field> card_field(const std::string& key, bool multiline, bool masked,
                                     CardScope& scope) {
    auto& fields = scope.sevo.cards.fields;
    if (auto it = fields.find(key); it != fields.end())
        return it->second;
    auto field = scope.cx.new_entity<input::Field>([&](gui::Context<input::Field>&) {
        input::Field f("View", "");
        f.multiline = multiline;
        f.masked = masked;
        return f;
    });
    fields.emplace(key, field);
    return field;
}

gui::AnyElement labelled(std::string label, gui::AnyElement control) {
    return gui::AnyElement(gui::div()
                               .flex_col()
                               .gap(s(6))
                               .max_w(s(460))
                               .child(text_box(std::move(label)).text_size(s(14)).font_weight(500))
                               .child(std::move(control)));
}

gui::AnyElement tone_pill(const CardValue& value, const Facts& facts) {
    const auto tone = value_tone(value, facts);
    struct Look {
        std::uint32_t text, back;
    };
    // The neutral look, kept when the value has no tone and also when its tone is a number the
    // switch does not list.
    Look look{kMuted, 0xF4F4F3};
    if (tone) {
        switch (*tone) {
        case 0:
        case 1:
            look = {0x5F7434, 0xEDF2E1};
            break;
        case 2:
        case 4:
            look = {0x845F16, 0xFDF6E6};
            break;
        case 3:
            look = {0xA44B35, 0xF7E9E4};
            break;
        default:
            break;
        }
    }
    auto pill = gui::div()
                    .flex()
                    .items_center()
                    .h(s(22))
                    .px_(s(8))
                    .rounded(s(999))
                    .font_weight(600)
                    .text_size(s(12))
                    .text_color(c(look.text))
                    .bg(c(look.back));
    // The dot is added only for a value with a tone, and such a value has to be a binding, because
    // its text form makes the key. The key ties the dot's id to the binding, not to the node that
    // shows it.
    if (tone) {
        const std::string key = value.as_binding()->fmt();
        pill.add_child(gui::div().id("badge-" + key).child(status_dot("badge-" + key, *tone)));
    }
    pill.add_child(gui::AnyElement(value_text(value, facts)));
    return gui::AnyElement(std::move(pill));
}

} // namespace sevo_app::views
