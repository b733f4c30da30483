#pragma once
// The recipient fields of the compose window: one line of text each, in
// which picked people stand as chips (tokens over the label's bytes) and
// further addresses may be typed between them.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_mail/records.hpp"
#include "gui/app.hpp"

namespace kit {
class InputState;
struct InputToken;
struct ChipContext;
} // namespace kit

namespace core_mail::people {
struct Person;
}

namespace durad_ui::recipients {

// One stretch of typed text: trimmed, with its byte range in the whole
// field text (end exclusive).
struct Piece {
    std::string text;
    std::size_t start = 0, end = 0;
    bool operator==(const Piece&) const = default;
};

// The pieces of [from, to) of the text, cut at every "," and ";" and
// trimmed of Unicode white space; empty pieces are left out.
void tokens(std::string_view text, std::size_t from, std::size_t to, std::vector<Piece>& out);

// The typed pieces between the chips' ranges (given in any order).
std::vector<Piece> typed(std::string_view text, std::vector<std::pair<std::size_t, std::size_t>> chips);

// The chip of a person: labelled with the name unless it is blank, else
// with the address; its id is the address.
kit::InputToken token(const core_mail::people::Person& person);

// The field's recipients: the chips first (a label holding an at sign gives
// no display name), then the typed addresses in text order. Nothing is
// checked here.
std::vector<core_mail::mail::Address> addresses(const kit::InputState& field);

// Draws one chip (the kit calls it for each token of a recipient input).
gui::AnyElement render(const kit::ChipContext& chip, gui::Window& window, gui::App& app);

} // namespace durad_ui::recipients
