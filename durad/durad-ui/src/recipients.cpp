// The compose window's recipient fields, with picked people as chips.
#include "durad_ui/recipients.hpp"

#include <algorithm>

#include <gui/div.hpp>
#include <gui/text_element.hpp>
#include <kit/input.hpp>
#include <kit/theme.hpp>

#include "core_base/text.hpp"
#include "core_mail/people.hpp"
#include "durad_ui/ui.hpp"

namespace durad_ui::recipients {

// Cuts text[from, to) at commas and semicolons and appends the trimmed pieces that aren't blank,
// with offsets into the whole text. For "ab; cd" from 0 to 6, the pieces are "ab" at 0 to 2 and
// "cd" at 4 to 6.
void tokens(std::string_view text, std::size_t from, std::size_t to, std::vector<Piece>& out) {
    to = std::min(to, text.size());
    std::size_t start = std::min(from, to);
    // The loop runs one step past the range so that its end closes the last piece. The test at <
    // to comes first, so text[to] isn't read.
    for (std::size_t at = start; at <= to; ++at) {
        if (at < to && text[at] != ',' && text[at] != ';')
            continue;
        const std::string_view piece = text.substr(start, at - start);
        const std::string_view trimmed = core_base::text::trim_white_space(piece);
        if (!trimmed.empty()) {
            // The pointer difference counts the white space trimmed off the front, which needs the
            // trimmed view to point into the same text.
            const std::size_t begin = start + std::size_t(trimmed.data() - piece.data());
            out.push_back({std::string(trimmed), begin, begin + trimmed.size()});
        }
        start = at + 1;
    }
}

// Cuts up just the text between the chips. With chips at 5 to 9 and 12 to 15 in a text of 20, it
// scans 0 to 5, 9 to 12 and 15 to 20. The ranges come by value because they are sorted here.
std::vector<Piece> typed(std::string_view text, std::vector<std::pair<std::size_t, std::size_t>> chips) {
    std::stable_sort(chips.begin(), chips.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Piece> out;
    std::size_t at = 0;
    for (const auto& [start, end] : chips) {
        if (start > at)
            tokens(text, at, start, out);
        // The maximum keeps a chip lying inside an earlier one from moving the position back into
        // chip text.
        at = std::max(at, end);
    }
    if (at < text.size())
        tokens(text, at, text.size(), out);
    return out;
}

// The e-mail goes into id, where addresses() reads it back; the label is just for show.
kit::InputToken token(const core_mail::people::Person& person) {
    kit::InputToken t;
    const bool named = !core_base::text::trim_white_space(person.name).empty();
    t.text = named ? person.name : person.email;
    t.label = t.text;
    t.id = person.email;
    return t;
}

// Chips come first and typed addresses after them, whatever their order in the field. Duplicates
// stay.
std::vector<core_mail::mail::Address> addresses(const kit::InputState& field) {
    std::vector<core_mail::mail::Address> out;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (const kit::InputToken& t : field.tokens()) {
        core_mail::mail::Address a;
        a.email = t.id;
        const std::string& label = t.label.empty() ? t.text : t.label;
        // A label with "@" is taken for the address itself, as token() gives to a person without a
        // name, so the name stays unset.
        if (label.find('@') == std::string::npos)
            a.name = label;
        out.push_back(std::move(a));
        ranges.emplace_back(t.range.start, t.range.end);
    }
    for (const Piece& p : typed(ui::input_text(field), std::move(ranges)))
        for (core_mail::mail::Address& a : core_mail::mail::Address::parse_list(p.text))
            out.push_back(std::move(a));
    return out;
}

gui::AnyElement render(const kit::ChipContext& chip, gui::Window&, gui::App& app) {
    const auto& c = kit::colors(app);
    auto box = gui::div()
                   .flex_row()
                   .items_center()
                   .h(chip.height)
                   .max_w(gui::px(chip.max_width))
                   .overflow_hidden()
                   .rounded(3)
                   .text_color(kit::col(c.foreground));
    if (chip.highlighted)
        box = std::move(box).bg(kit::col(c.selection));
    const std::string& label = chip.token.label.empty() ? chip.token.text : chip.token.label;
    return std::move(box).child(gui::text(label));
}

} // namespace durad_ui::recipients
