// The find bar: the field, the counter of hits and the steps between them.
// The hits are counted again on every frame from the loaded messages, so
// the counter follows messages that arrive while the bar is open.
#include "sevo_app/ui/search/find_bar.hpp"

#include "core_base/case_map.hpp"
#include "core_base/text.hpp"
#include "core_clients/utf8.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_app/ui/views/motion.hpp"

#include <gui/any_element.hpp>
#include <gui/div.hpp>
#include <gui/text_element.hpp>
#include <gui/window.hpp>

#include <algorithm>
#include <array>
#include <cstring>

namespace sevo_app::ui::search {

using style::c;
using style::s;
using views::Icon;

namespace {

constexpr std::uint32_t kFindMuted = 0x615F61;

kit::Handler step_by(const gui::WeakEntity<Sevo>& weak, int step) {
    return [weak, step](gui::Window&, gui::App& app) {
        (void)weak.update(app, [step](Sevo& sv, gui::Context<Sevo>& cx) { sv.find_step(step, cx); });
    };
}

gui::AnyElement step_button(const char* id, Icon icon, const char* tip,
                            const gui::WeakEntity<Sevo>& weak, int step) {
    Item b = style::clickable(id);
    b.shell.overrides().radius = s(6);
    b.shell.tooltip(tip);
    b.shell.refine([w = s(24)](gui::StyleEdit& e) { e.w(gui::px(w)).h(gui::px(w)).flex_none(); });
    b.hover_bg(c(0xF4F4F3));
    b.content.flex().items_center().justify_center();
    b.child(gui::AnyElement(views::icon(icon, kFindMuted, 14)));
    b.on_click(step_by(weak, step));
    return gui::AnyElement(std::move(b));
}

// The lower case of every code point that takes two UTF-8 bytes (the
// Latin, Greek and Cyrillic letters of the messages), made once: its bytes
// and their number, 0 where the lower case is longer than four bytes.
struct TwoByteLower {
    struct Entry {
        std::array<char, 4> bytes{};
        std::uint8_t length = 0;
    };
    std::array<Entry, 0x800> of;
    TwoByteLower() {
        for (char32_t c = 0x80; c < 0x800; ++c) {
            std::string lower;
            core_base::text::append_case_mapped(lower, c, core_base::text::Case::Lower);
            if (lower.size() <= 4) {
                std::copy(lower.begin(), lower.end(), of[c].bytes.begin());
                of[c].length = std::uint8_t(lower.size());
            }
        }
    }
};

const TwoByteLower& two_byte_lower() {
    static const TwoByteLower table;
    return table;
}

} // namespace

// The find bar lower-cases with a mapping of its own, not with the names'
// fold: fold takes the marks off accented letters, and a search for "ahoj"
// must not find "ahój".
std::size_t lower_case_into(std::string_view text, std::string& buffer) {
    // Written in place: a byte of ASCII stays one byte and two bytes become
    // at most four, so twice the length holds every fast step; a longer
    // character goes through the case mapping and the room is made again.
    const TwoByteLower& table = two_byte_lower();
    if (buffer.size() < 2 * text.size())
        buffer.resize(2 * text.size());
    std::size_t n = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    while (i < text.size()) {
        // Eight bytes of ASCII at once: A to Z gain 0x20, nothing else changes.
        if (i + 8 <= text.size()) {
            std::uint64_t w;
            std::memcpy(&w, in + i, 8);
            if ((w & kHigh) == 0) {
                const std::uint64_t from_a = w + (0x80 - 'A') * kOnes;
                const std::uint64_t past_z = w + (0x7F - 'Z') * kOnes;
                w |= ((from_a ^ past_z) & kHigh) >> 2;
                std::memcpy(buffer.data() + n, &w, 8);
                n += 8;
                i += 8;
                continue;
            }
        }
        const unsigned char b = in[i];
        if (b < 0x80) {
            buffer[n++] = char(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
            ++i;
            continue;
        }
        if (b >= 0xC2 && b < 0xE0 && i + 1 < text.size() && (in[i + 1] & 0xC0) == 0x80) {
            const TwoByteLower::Entry& e = table.of[((b & 0x1F) << 6) | (in[i + 1] & 0x3F)];
            if (e.length > 0) {
                std::memcpy(buffer.data() + n, e.bytes.data(), 4);
                n += e.length;
                i += 2;
                continue;
            }
        }
        const core_base::text::Decoded d = core_base::text::utf8_decode(text, i);
        buffer.resize(n);
        if (!d.valid)
            buffer.append(text.substr(i, d.length)); // bytes that are not UTF-8 match as they are
        else
            core_base::text::append_case_mapped(buffer, d.c, core_base::text::Case::Lower);
        i += d.length;
        n = buffer.size();
        buffer.resize(n + 2 * (text.size() - i));
    }
    return n;
}

void lower_case(std::string_view text, std::string& out) {
    out.resize(lower_case_into(text, out));
}

} // namespace sevo_app::ui::search

namespace sevo_app::ui::search {

std::string find_counter(const Sevo& sv, gui::App& app) {
    if (core_clients::trim_space(sv.field_text(FieldId::Find, app)).empty())
        return {};
    const std::size_t n = sv.find_matches(app).size();
    if (n == 0)
        return "Žádná shoda";
    return std::to_string(std::min(sv.nav.find_hit, n - 1) + 1) + " z " + std::to_string(n);
}

std::optional<gui::AnyElement> find_bar(Sevo& sv, gui::Window&, gui::Context<Sevo>& cx) {
    if (!sv.nav.find_open)
        return std::nullopt;
    const gui::WeakEntity<Sevo> weak = cx.weak_entity();
    Item close = style::clickable("find-close");
    close.content.flex().items_center().justify_center();
    close.child(gui::AnyElement(views::icon(Icon::X, kFindMuted, 14)));
    close.shell.tooltip(views::kCloseTooltip);
    // Closing by the button leaves the focus where it is; Escape gives it back.
    close.on_click([weak](gui::Window&, gui::App& app) {
        (void)weak.update(app, [&](Sevo& x, gui::Context<Sevo>& c2) {
            home::close_find_bar(x, app);
            c2.notify();
        });
    });
    return gui::AnyElement(
        gui::div()
            .id("find-bar")
            .flex_row()
            .flex_none()
            .items_center()
            .gap(s(6))
            .py(s(6))
            .px_(s(20))
            .bg(c(0xF4F4F3))
            .border_b(1)
            .border_color(c(0xE6E6E4))
            .child(gui::AnyElement(views::icon(Icon::Search, kFindMuted, 14)))
            .child(gui::div().id("find-field").w(gui::px(s(260))).flex_none()
                       .child(gui::view(sv.field(FieldId::Find))))
            .child(gui::div()
                       .id("find-count")
                       .w(gui::px(s(90)))
                       .flex_none()
                       .text_size(s(12))
                       .text_color(c(kFindMuted))
                       .child(gui::text(find_counter(sv, cx.app))))
            .child(step_button("find-prev", Icon::ChevLeft, "Předchozí (Shift+Enter)", weak, -1))
            .child(step_button("find-next", Icon::ChevRight, "Další (Enter)", weak, 1))
            .child(gui::AnyElement(std::move(close))));
}

} // namespace sevo_app::ui::search
