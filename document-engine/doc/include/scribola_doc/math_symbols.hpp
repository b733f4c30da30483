#pragma once
// The fixed name tables of equations: control words ("alpha", "le", "sqrt")
// and the characters they stand for, and the names of the math functions that
// are set upright ("sin", "lim").
#include <optional>
#include <span>
#include <string_view>

namespace scribola_doc::math_symbols {

struct Symbol {
    std::string_view name;
    char32_t ch;
};

// The whole table in its fixed order; several names may share a character.
std::span<const Symbol> table();

// The character a control word (without its backslash) stands for. Beside the
// table, "double", "script" and "fraktur" followed by one ASCII letter or
// digit give that character's styled form when Unicode has one.
std::optional<char32_t> symbol(std::string_view name);

// The first name of the table that stands for `ch`; empty when none does.
std::string_view name_of(char32_t ch);

// The names of the math functions, in their fixed order.
std::span<const std::string_view> functions();

// Whether `name` is one of the math functions (exact, case-sensitive).
bool is_function(std::string_view name);

} // namespace scribola_doc::math_symbols
