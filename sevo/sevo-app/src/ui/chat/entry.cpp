// One message of the space chat log: the avatar column, the header, the
// bubble sized to what it holds, the reactions, and the read marks of the
// user's own messages.
#include "sevo_app/ui/chat/log.hpp"
#include "sevo_app/ui/people/person_menu.hpp"

#include "../rail/rail_parts.hpp"
#include "sevo_app/ui/chat/menu.hpp"
#include "sevo_app/select/selectable.hpp"
#include "sevo_app/ui/chat/actions.hpp"
#include "sevo_app/ui/shared/closures.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/chat/message.hpp"
#include "sevo_app/ui/chat/message_body.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <sevo_core/markup.hpp>
#include <gui/text.hpp>

#include <algorithm>
#include <variant>

namespace sevo_app::ui::chat {

namespace {

namespace markup = sevo_core::markup;
using style::s;

// The family the main window sets its text in.
const std::string UI_FAMILY = ".SystemUIFont";

// Below this width (at 100 %) a card is given the log's whole width.
constexpr float kCardRoom = 360;

bool holds_card(const net::Msg& m) {
    return m.call() || m.meeting() || m.game() || m.poll() || m.screen();
}

// One measured line: the text shaped as one piece with a run per span, and
// what the drawn pieces add beyond the glyphs.
struct MeasuredLine {
    std::string text;
    std::vector<gui::TextRun> runs;
    float extra = 0;

    void add(std::string_view piece, const gui::Font& font, float more) {
        if (piece.empty())
            return;
        text += piece;
        gui::TextRun run;
        run.len = piece.size();
        run.font = font;
        runs.push_back(std::move(run));
        extra += more;
    }
    float width(gui::TextSystem& system, float indent) const {
        if (text.empty())
            return 0;
        return indent + system.shape_line(text, s(14), runs)->width + extra;
    }
};

float spans_width(const std::vector<markup::Span>& spans, float indent, gui::TextSystem& system,
                  const std::string& family) {
    gui::Font plain;
    plain.family = family;
    gui::Font bold = plain;
    bold.weight = 600;
    // Mentions are drawn a little heavier than plain text.
    gui::Font mention = plain;
    mention.weight = 500;
    gui::Font code;
    code.family = select::CODE_FAMILY;
    MeasuredLine line;
    for (const markup::Span& span : spans) {
        switch (span.look) {
        case markup::Look::Bold:
        case markup::Look::BoldItalic:
            line.add(span.text, bold, 0);
            break;
        case markup::Look::Code:
            line.add(span.text, code, s(8));
            break;
        case markup::Look::Mention:
            line.add(span.text, mention, 0);
            break;
        case markup::Look::Link:
            line.add(link_label(span.text), plain, 0);
            break;
        case markup::Look::Emoji:
            line.add(":" + span.text + ":", plain, 0);
            break;
        default:
            line.add(span.text, plain, 0);
            break;
        }
    }
    return line.width(system, indent);
}

gui::Div author_name(const net::Msg& m, std::size_t i, gui::Context<Sevo>& cx) {
    Item name = style::clickable_b(gui::ElementId("chat-author", std::int64_t(i)));
    auto& o = name.shell.overrides();
    o.text_size = s(14);
    o.font_weight = 600;
    name.pointing();
    // One line, a name of any length cut with "…": the time beside it stays in the pane.
    name.content.truncate().hover(
        [](gui::StyleEdit& e) { e.text_color(rail::contrast_or(0x5F7434, 0xFFFF00)); });
    name.child(gui::AnyElement(m.author.name));
    return gui::div().flex_shrink().min_w(gui::px(0)).child(author_link(std::move(name), m.author, cx));
}

// How wide `text` is set in the main window's family at `size` and `weight`.
float line_width(gui::TextSystem& system, const std::string& text, float size, int weight) {
    if (text.empty())
        return 0;
    gui::TextRun run;
    run.len = text.size();
    run.font.family = UI_FAMILY;
    run.font.weight = weight;
    return system.shape_line(text, size, {run})->width;
}

// `clear` is how far from the bubble's left edge the header above it
// reaches (0 without one): the actions bar starts past it, so that it does
// not cover the sender's name and the time.
gui::AnyElement bubble(const Sevo& sv, const net::Msg& m, const EntryFacts& f, bool own,
                        float width, float clear, const EmojiMap& emoji, gui::Context<Sevo>& cx) {
    auto b = gui::div()
                 .id(gui::ElementId("chat-bubble", m.id))
                 .flex_col()
                 .gap(s(2))
                 .relative_position()
                 .flex_none()
                 .w(width);
    if (m.deleted || !holds_card(m)) {
        const std::uint32_t fill = own ? 0xEDF2E1 : 0xFDFDFC;
        const gui::Hsla background =
            own ? rail::contrast_or(fill, 0x3D3A00) : rail::contrast_or(fill, 0x000000);
        b.py(s(sv.local.compact ? 4 : 8))
            .px_(s(sv.local.compact ? 10 : 12))
            .rounded(s(8))
            .border(1)
            .bg(background)
            .border_color(f.highlighted ? rail::contrast_or(0x5F7434, 0xFFFF00) : background);
    }
    if (m.reply_to())
        b.add_child(reply_quote(m.reply_to()->author.name, m.reply_to()->excerpt));
    b.add_child(render_message(sv, m, emoji, false, cx));
    if (!f.popped && !m.deleted) {
        gui::AnyElement actions =
            render_message_actions(sv, m.id, m, MessagePlace::Log, std::nullopt, cx);
        // The bar stands 40 back from the right edge of what it is placed
        // against: a bubble narrower than its header gets a wider box to
        // stand against, which ends 48 past the header. Against the bubble
        // itself the bar would lie over the sender's name, and it shows
        // while the pointer is over the entry: the name, which opens the
        // person card, would be hidden just as the pointer reaches it.
        if (clear + s(48) > width)
            b.add_child(gui::div()
                            .absolute()
                            .top(0)
                            .left(0)
                            .w(clear + s(48))
                            .h(0)
                            .child(std::move(actions)));
        else
            b.add_child(std::move(actions));
    }
    return with_link_menu(gui::AnyElement(std::move(b)), MessageRef::of(m.id, cx));
}

} // namespace

gui::AnyElement author_link(Item name, const net::Who& who, gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    name.on_click([weak, who](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& sv, gui::Context<Sevo>& c2) {
            sv.open_person_card(who.name, who.id);
            c2.notify();
        });
    });
    return with_person_card(gui::AnyElement(std::move(name)), open_handler(who, weak),
                            gui::ElementId("author-menu", who.id));
}

float natural_text_width(std::string_view body, gui::TextSystem& system,
                         const std::string& family) {
    float widest = 0;
    for (const markup::Block& block : body_blocks(body)) {
        if (const auto* p = std::get_if<markup::Block::Paragraph>(&block.kind)) {
            widest = std::max(widest, spans_width(p->spans, 0, system, family));
        } else if (const auto* q = std::get_if<markup::Block::Quote>(&block.kind)) {
            widest = std::max(widest, spans_width(q->spans, s(11), system, family));
        } else if (const auto* item = std::get_if<markup::Block::Item>(&block.kind)) {
            widest = std::max(widest,
                              spans_width(item->spans, s(item->ordered ? 30 : 18), system, family));
        } else if (const auto* code = std::get_if<markup::Block::Code>(&block.kind)) {
            gui::Font mono;
            mono.family = select::CODE_FAMILY;
            std::string_view rest = code->text;
            while (true) {
                const std::size_t end = rest.find('\n');
                MeasuredLine line;
                line.add(rest.substr(0, end), mono, 0);
                widest = std::max(widest, line.width(system, s(22)));
                if (end == std::string_view::npos)
                    break;
                rest.remove_prefix(end + 1);
            }
        }
    }
    return widest;
}

float bubble_width(const net::Msg& m, float viewport_width, bool popped,
                   const std::function<float()>& text_width) {
    const float w0 = std::max(s(160), (viewport_width - s(popped ? 70 : 414)) * 0.75f);
    if (!m.deleted) {
        std::optional<float> cap;
        if (m.call())
            cap = 440;
        else if (m.game())
            cap = 328;
        else if (m.poll())
            cap = 388;
        else if (m.meeting())
            cap = 488;
        if (cap)
            return std::min(w0, s(*cap));
    }
    if (m.screen() || !m.files.empty() || !m.links().empty())
        return w0;
    const float floor = s(m.reply_to() ? 220 : 48);
    return std::min(w0, std::max(text_width() + s(30), floor));
}

std::optional<gui::AnyElement> read_marks(const Sevo& sv, const net::Msg& m, bool small,
                                           bool standalone) {
    const std::int64_t me = sv.loaded.me ? sv.loaded.me->id : 0;
    if (m.seen().empty() || m.author.id != me)
        return std::nullopt;
    auto marks =
        gui::div()
            .id(gui::ElementId("seen", m.id))
            .flex_none()
            .whitespace_nowrap()
            .text_size(s(12))
            .text_color(rail::contrast_or(0x616061, 0xD8D8D8))
            .child(gui::AnyElement(small ? std::string("Zobrazeno")
                                         : "Přečetli: " + std::to_string(m.seen().size())));
    if (!small)
        marks.tooltip_view(closures::text_tooltip(names_text(m.seen())));
    if (!standalone)
        marks.visible_on_group_hover("msg");
    return gui::AnyElement(std::move(marks));
}

gui::AnyElement render_entry(const Sevo& sv, const net::Msg& m, const EntryFacts& f,
                              const EmojiMap& emoji, float viewport_width,
                              gui::Context<Sevo>& cx) {
    const bool own = m.author.id == f.me;
    const bool own_layout = own && !sv.local.compact;
    float width = bubble_width(m, viewport_width, f.popped, [&] {
        // A deleted message is as wide as the note drawn in its place.
        const std::string_view shown = m.deleted && m.body.empty()
                                           ? std::string_view(kDeletedText)
                                           : std::string_view(m.body);
        return natural_text_width(shown, cx.app.text_system(), UI_FAMILY);
    });

    auto row = gui::div()
                   .id(gui::ElementId("chat-msg", std::int64_t(f.i)))
                   .group("msg")
                   .flex_row()
                   .items_start()
                   .gap(s(8))
                   .py(s(1));
    if (!f.grouped)
        row.mt(s(sv.local.compact ? 4 : 8));
    if (own_layout)
        row.justify_end();

    const float chip = own_layout || !sv.local.compact ? 32 : 24;
    auto avatar = gui::div().flex_none().w(s(chip));
    if (!f.grouped)
        avatar.add_child(manage::member_chip(sv, m.author, m.id, cx.weak_entity(), chip));

    // How far the header over a bubble of someone else's reaches.
    float clear = 0;
    if (!own_layout && !f.grouped) {
        gui::TextSystem& system = cx.app.text_system();
        const when::Zone zone = sv.local.zone();
        clear = line_width(system,
                           f.i == 0 ? when::date_time_text(zone, m.at) : when::time_text(zone, m.at),
                           s(12), 400);
        if (!f.small || sv.local.compact)
            clear += line_width(system, m.author.name, s(14), 600) + s(8);
    }

    // A server's card (a chart, a table, a form) in a narrow log stands under
    // its header across the log's whole width rather than in a bubble
    // beside the avatar: three quarters of what is left beside it give a
    // chart a few pixels of plot with its labels over one another.
    const float log_width = viewport_width - s(f.popped ? 40 : 344);
    if (!own_layout && m.screen() && !m.deleted && width < s(kCardRoom) && log_width > width) {
        width = log_width;
        auto head = gui::div().flex_row().items_center().gap(s(8)).child(std::move(avatar));
        if (!f.grouped) {
            if (!f.small || sv.local.compact)
                head.add_child(author_name(m, f.i, cx));
            head.add_child(message_time(f.i, sv, m, true));
        }
        auto stacked = gui::div().flex_col().gap(s(2)).flex_none().w(width).child(std::move(head));
        stacked.add_child(bubble(sv, m, f, own, width, clear + s(chip + 8), emoji, cx));
        if (!m.reactions.empty())
            stacked.add_child(render_reactions(sv, m.id, m.reactions, emoji, cx));
        return row.child(std::move(stacked));
    }

    // As wide as the bubble and its margin, or as the header over it where that is wider
    // (a long name over a short message), up to what the log leaves beside the avatar:
    // the name is cut with "…" there, not past the log's edge.
    const float header_room = std::max(0.0f, log_width - s(chip + 8));
    auto content = gui::div().flex_col().gap(s(2)).flex_none().w(
        std::max(width + s(52), std::min(clear, header_room)));
    auto line = gui::div().flex_row().items_center().gap(s(8));
    if (own_layout) {
        content.items_end();
        if (!f.grouped)
            content.add_child(message_time(f.i, sv, m, true));
        if (!f.is_last_own)
            if (auto marks = read_marks(sv, m, f.small, false))
                line.add_child(std::move(*marks));
        if (f.grouped)
            line.add_child(message_time(f.i, sv, m, false));
        line.add_child(bubble(sv, m, f, own, width, 0, emoji, cx));
    } else {
        content.items_start();
        if (!f.grouped) {
            auto header = gui::div().flex_row().items_center().gap(s(8));
            if (!f.small || sv.local.compact)
                header.add_child(author_name(m, f.i, cx));
            header.add_child(message_time(f.i, sv, m, true));
            content.add_child(std::move(header));
        }
        line.add_child(bubble(sv, m, f, own, width, clear, emoji, cx));
        if (f.grouped)
            line.add_child(message_time(f.i, sv, m, false));
    }
    content.add_child(std::move(line));
    if (!m.reactions.empty())
        content.add_child(render_reactions(sv, m.id, m.reactions, emoji, cx));

    if (own_layout)
        return row.child(std::move(content)).child(std::move(avatar));
    return row.child(std::move(avatar)).child(std::move(content));
}

} // namespace sevo_app::ui::chat
