#pragma once
// The interactive card a message carries: its tree of shown results, its
// prose blocks and its named facts.
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core_views/node.hpp"
#include "core_views/show.hpp"

namespace sevo_app::net {

// A piece of card text in one style.
struct Run {
    std::string text;
    std::string style;
    std::optional<std::string> href;
    friend bool operator==(const Run&, const Run&) = default;
};

namespace prose {
struct Paragraph {
    std::vector<Run> runs;
    friend bool operator==(const Paragraph&, const Paragraph&) = default;
};
struct Quote {
    std::vector<Run> runs;
    friend bool operator==(const Quote&, const Quote&) = default;
};
struct Item {
    std::string marker;
    bool ordered = false;
    std::vector<Run> runs;
    friend bool operator==(const Item&, const Item&) = default;
};
struct Code {
    std::string language;
    std::string text;
    friend bool operator==(const Code&, const Code&) = default;
};
struct Blank {
    friend bool operator==(const Blank&, const Blank&) = default;
};
} // namespace prose

// One block of card text.
using Prose = std::variant<prose::Paragraph, prose::Quote, prose::Item, prose::Code, prose::Blank>;

struct Shown;

namespace shown {
struct Node;
// Out of line: comparing the node tree's variants is a large instantiation that
// only the files comparing cards need.
bool operator==(const Node& a, const Node& b);
struct Node {
    std::string id;
    core_views::node::Node node;
    std::vector<Shown> children;
    std::vector<Prose> prose;
    std::vector<core_views::show::DiffLine> diff;
    std::optional<core_views::show::Plot> plot;
};
struct Pending {
    std::string id;
    friend bool operator==(const Pending&, const Pending&) = default;
};
struct Rejected {
    std::string id;
    std::string reason;
    friend bool operator==(const Rejected&, const Rejected&) = default;
};
} // namespace shown

// What a card shows: a node with its nested results, or a result awaited or
// refused.
struct Shown {
    std::variant<shown::Node, shown::Pending, shown::Rejected> v;
    friend bool operator==(const Shown&, const Shown&) = default;
};

// The card of a message.
struct Screen {
    Shown root;
    std::map<std::string, core_views::show::Fact> facts; // by name
    std::vector<std::string> problems;
    friend bool operator==(const Screen&, const Screen&) = default;
};

} // namespace sevo_app::net
