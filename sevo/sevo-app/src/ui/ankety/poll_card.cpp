// The poll card and the polls button. An option is named by its position:
// the vote carries positions, never texts, and the element ids pack the
// position into the poll id's low four bits.
#include "sevo_app/ui/ankety/poll_card.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/chat/composer.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/icon.hpp"

#include <gui/window.hpp>

#include <algorithm>

namespace sevo_app::ui::ankety {

using style::c;
using style::s;
using views::Icon;

// Czech has three forms here: 1 takes the singular, 2 to 4 the second form, and everything else
// the third, including 0 and larger numbers ending in 2 to 4. So 3 gives "3 odpovědi", while 0 and
// 22 give "0 odpovědí" and "22 odpovědí".
std::string answers_text(std::uint64_t n) {
    if (n == 1)
        return "1 odpověď";
    if (n >= 2 && n <= 4)
        return std::to_string(n) + " odpovědi";
    return std::to_string(n) + " odpovědí";
}

// Works out what a click on option i would make of the vote. The result is the complete new
// selection, not a difference. No value means the click changes nothing; an empty list is a real
// change, reached by unticking the last choice of a multiple poll. Callers must keep the two
// apart.
std::optional<std::vector<std::uint64_t>> vote_change(const net::PollCard& poll, std::size_t i) {
    if (poll.closed)
        return std::nullopt;
    const auto& chosen = poll.chosen;
    const bool in = std::find(chosen.begin(), chosen.end(), i) != chosen.end();
    if (poll.multiple) {
        // A click toggles. With {0, 3} chosen, clicking 1 gives {0, 1, 3} and clicking 3 gives
        // {0}. The sort after an addition keeps positions ascending; a removal preserves the order
        // it found.
        std::vector<std::uint64_t> next;
        if (in) {
            for (auto p : chosen)
                if (p != i)
                    next.push_back(p);
        } else {
            next = chosen;
            next.push_back(i);
            std::sort(next.begin(), next.end());
        }
        return next;
    }
    // In a single-answer poll the current choice cannot be taken back by clicking it again. Any
    // other click replaces the selection: with {0} chosen, clicking 2 gives {2}.
    if (chosen.size() == 1 && chosen.front() == i)
        return std::nullopt;
    return std::vector<std::uint64_t>{i};
}

namespace {

// Draws one row: mark, text, count, bar and voters. The position i must be valid in poll.options,
// and most is the highest count in the poll, worked out once by the caller so that the bars share
// one scale.
gui::AnyElement option_item(const net::PollCard& poll, std::size_t i, std::uint64_t most,
                            const gui::WeakEntity<Sevo>& main) {
    const net::PollOption& o = poll.options[i];
    const bool chosen =
        std::find(poll.chosen.begin(), poll.chosen.end(), std::uint64_t(i)) != poll.chosen.end();
    // Option 2 of poll 5 gets 5 * 16 + 2 = 82. Positions must stay below 16: position 16 of poll 5
    // would be 96, the id of option 0 in poll 6.
    Item item = style::clickable_b(gui::ElementId("poll-option", poll.id * 16 + std::int64_t(i)));
    item.shell.overrides().radius = s(8);
    item.shell.overrides().border_width = 1.0f;
    item.shell.overrides().border_color = c(chosen ? 0x5F7434 : 0xE6E6E4);
    item.shell.overrides().background = c(chosen ? 0xEDF2E1 : 0xFDFDFC);
    item.content.flex_col().gap(s(4)).pt(s(8)).pb(s(8)).pl(s(10)).pr(s(10));
    // vote_change also decides whether the row reacts at all. On a closed poll, or on the sole
    // choice of a single-answer poll, the row gets neither hover colour nor handler.
    if (auto next = vote_change(poll, i)) {
        item.hover_bg(c(0xF4F4F3));
        // The new selection is computed while drawing and copied into the handler, so a click
        // sends the change that matches the card as the user saw it. The poll reference must not
        // be captured, as the handler runs after this call has returned.
        item.on_click([main, id = poll.id, next = *next](gui::Window&, gui::App& app) {
            (void)main.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
                // The click queues the whole selection and leaves the card's data alone; marks and
                // counts here come from the poll that is passed in.
                sv.queue(net::Request::VotePoll{id, next});
                cx.notify();
            });
        });
    }
    auto label = gui::div().flex_row().items_center().gap(s(8)).text_size(s(14));
    if (chosen)
        label.child(views::icon(Icon::Check, 0x5F7434, 14));
    label.child(gui::div().flex_1().min_w(gui::px(0)).child(o.text));
    label.child(gui::div().flex_none().text_color(c(0x616061)).child(std::to_string(o.count)));
    // The bar is measured against the leading option, not the total. Counts of 6, 3 and 0 give
    // 1.0, 0.5 and 0. Before the first vote most is 0, and the floor of 1 turns a division by zero
    // into an empty bar.
    const float share = float(o.count) / float(std::max<std::uint64_t>(most, 1));
    auto bar = gui::div()
                   .w_full()
                   .h(gui::px(s(4)))
                   .rounded(s(999))
                   .bg(c(0xE6E6E4))
                   .child(gui::div()
                              .h_full()
                              .w(gui::relative(share))
                              .rounded(s(999))
                              .bg(c(poll.closed ? 0x616061 : 0x5F7434)));
    item.child(std::move(label)).child(std::move(bar));
    // The names line depends on the list and not on the count, so an option that has votes but no
    // listed voters shows its number alone.
    if (!o.who.empty()) {
        std::string names;
        for (const auto& w : o.who)
            names += (names.empty() ? "" : ", ") + w.name;
        item.child(gui::div().text_size(s(12)).text_color(c(0x616061)).child(std::move(names)));
    }
    return gui::AnyElement(std::move(item));
}

} // namespace

// Builds the card from the poll alone; the context serves for the weak handle that the click
// handlers share.
gui::AnyElement render_poll_card(const net::PollCard& poll, gui::Context<Sevo>& cx) {
    const gui::WeakEntity<Sevo> main = cx.weak_entity();
    // Starting from 0 also covers a poll without options, where the loop never runs.
    std::uint64_t most = 0;
    for (const auto& o : poll.options)
        most = std::max(most, o.count);
    auto card = gui::div()
                    .id(gui::ElementId("poll", poll.id))
                    .flex_col()
                    .gap(s(8))
                    .w(gui::px(s(360)))
                    // A narrow post narrows the card with it.
                    .max_w(gui::relative(1))
                    .flex_none()
                    .p(s(14))
                    .rounded(s(12))
                    .border(1)
                    .border_color(c(0xE6E6E4))
                    .bg(c(0xFFFFFF));
    card.child(gui::div()
                   .flex_row()
                   .items_start()
                   .gap(s(8))
                   .child(gui::div().pt(s(2)).child(
                       views::icon(Icon::List, poll.closed ? 0x616061 : 0x5F7434, 18)))
                   .child(gui::div()
                              .flex_1()
                              .min_w(gui::px(0))
                              .text_size(s(16))
                              .font_weight(600)
                              .child(poll.question)));
    card.child(gui::div()
                   .text_size(s(12))
                   .text_color(c(0x616061))
                   .child(poll.author.name + ", " +
                          (poll.multiple ? "více odpovědí" : "jedna odpověď")));
    auto list = gui::div().flex_col().gap(s(6));
    for (std::size_t i = 0; i < poll.options.size(); ++i)
        list.child(option_item(poll, i, most, main));
    card.child(std::move(list));
    // Uses the poll's own number of voters. Adding up the option counts would count a person
    // several times when a poll allows more than one answer.
    const std::string count = answers_text(poll.voters);
    auto footer = gui::div().flex_row().items_center().justify_between().gap(s(8)).child(
        gui::div()
            .text_size(s(12))
            .text_color(c(0x616061))
            .child(poll.closed ? "Uzavřeno, " + count : count));
    // Whether the button appears follows the poll's flag, with no check of the author here. The
    // handler keeps a copy of the id and queues the request.
    if (poll.may_close) {
        kit::Button end = style::secondary_button_id(gui::ElementId("poll-end", poll.id));
        end.label("Uzavřít anketu").on_click([main, id = poll.id](gui::Window&, gui::App& app) {
            (void)main.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx2) {
                sv.queue(net::Request::ClosePoll{id});
                cx2.notify();
            });
        });
        footer.child(std::move(end));
    }
    card.child(std::move(footer));
    return gui::AnyElement(std::move(card));
}

// Reads the form into a question and its options, or gives nothing if it cannot be sent: no
// target, a blank question, or fewer than two filled options. Both the send button's state and
// send_poll rely on it, so a rule changed here changes for both.
std::optional<std::pair<std::string, std::vector<std::string>>> poll_options(const Sevo& sv,
                                                                              gui::App& app) {
    if (!sv.poll_form.target)
        return std::nullopt;
    std::string question(core_clients::trim_space(sv.field_text(FieldId::PollQuestion, app)));
    if (question.empty())
        return std::nullopt;
    std::vector<std::string> options;
    // The cap keeps the field ids below within the option fields, which must follow PollOption1
    // without gaps.
    const std::size_t n = std::min(sv.poll_form.options, kPollOptions);
    for (std::size_t i = 0; i < n; ++i) {
        std::string text(core_clients::trim_space(
            sv.field_text(FieldId(std::size_t(FieldId::PollOption1) + i), app)));
        // Blank rows are dropped and the rest close up. Rows "A", blank, "B" give two options,
        // with "B" at position 1 and not 2.
        if (!text.empty())
            options.push_back(std::move(text));
    }
    if (options.size() < 2)
        return std::nullopt;
    return std::pair{std::move(question), std::move(options)};
}

// Only a space comes with the button: no button of the program carries a
// conversation, so the open one is the poll's conversation.
void open_poll_form(Sevo& sv, std::optional<std::int64_t> space, gui::Window* window,
                    gui::App& app) {
    // Without a space the poll needs an open conversation to go to. Leaving before any field is
    // touched keeps existing form state intact.
    if (!space && !sv.nav.thread)
        return;
    sv.set_field(FieldId::PollQuestion, {}, app);
    // Clears every option field, not just the two rows shown at first. add_poll_row reveals a
    // field without emptying it, so text from an earlier form would otherwise reappear.
    for (std::size_t i = 0; i < kPollOptions; ++i)
        sv.set_field(FieldId(std::size_t(FieldId::PollOption1) + i), {}, app);
    std::optional<std::int64_t> thread;
    // The check at the top guarantees an open thread whenever no space was given. The target thus
    // holds exactly one of the two ids.
    if (!space)
        thread = sv.nav.thread->id;
    // A set target is what marks the form as open: drawing, sending and the answer choice each
    // test it.
    sv.poll_form.target = std::pair{space, thread};
    // Two rows is also the least that remove_poll_row leaves and poll_options accepts.
    sv.poll_form.options = 2;
    sv.poll_form.multiple = false;
    Overlay o;
    o.kind = OverlayKind::NewPoll;
    sv.nav.overlay = std::move(o);
    // The window is optional; without one the form still opens, just without the cursor in the
    // question.
    if (window)
        window->focus(sv.field(FieldId::PollQuestion).read(app).focus);
}

} // namespace sevo_app::ui::ankety

namespace sevo_app::ui::chat {

// The space is fixed when the button is built, but the open conversation is looked up on the
// click. A button without a space therefore aims at whatever thread is open at that moment.
gui::AnyElement polls_button(std::string id, std::optional<std::int64_t> space,
                             const gui::WeakEntity<Sevo>& main) {
    kit::Button b = tool_button(gui::ElementId(std::move(id)), views::Icon::ChartBar, "Anketa");
    b.on_click([main, space](gui::Window& w, gui::App& app) {
        (void)main.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            ankety::open_poll_form(sv, space, &w, app);
            cx.notify();
        });
    });
    return gui::AnyElement(std::move(b));
}

} // namespace sevo_app::ui::chat
