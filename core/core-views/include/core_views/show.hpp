#pragma once
// What a card shows: a tree of results, each a node with its nested results,
// prose, diff and plot, or a result still awaited or refused; and the named
// facts of a card.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core_views/node.hpp"
#include "core_views/value.hpp"

namespace core_views::show {

// One line of a card diff: its operation mark and its text.
struct DiffLine {
    std::string op;
    std::string text;
    friend bool operator==(const DiffLine&, const DiffLine&) = default;
};

enum class Tone : std::uint8_t { Normal, Done, Attention, Alarm, Busy, Off };

struct Fact {
    value::Value value;
    std::string read_at; // as the server writes it
    std::optional<Tone> tone;
    friend bool operator==(const Fact&, const Fact&) = default;
};

struct Plot {
    std::vector<std::string> xs;
    std::vector<std::vector<std::optional<double>>> ys; // null is an empty cell
    friend bool operator==(const Plot&, const Plot&) = default;
};

} // namespace core_views::show
