/*
 * Defines the plain data types for one card block and joins them in the Node variant, so code that
 * handles a block chooses by its alternative. Stack, Details and Columns carry only ids, which
 * keeps the variant free of recursion and leaves finding the children to the code that holds the
 * results. The structs compare member by member, so two nodes are equal when they hold the same
 * alternative with equal contents.
 */
#pragma once
// The blocks of a server-defined card. A node never holds another node:
// containers name their children by the ids of the shown results that carry
// them.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core_views/value.hpp"

namespace core_views::node {

using value::Value;

enum class ChartKind : std::uint8_t { Line, Bar };
enum class EffectVerb : std::uint8_t { Create, Change, Remove };
enum class InputKind : std::uint8_t { Text, Number, Secret, Multiline };

// One data series of a chart.
struct Series {
    std::string label;
    Value data;
    friend bool operator==(const Series&, const Series&) = default;
};

using ValuePair = std::pair<std::string, Value>;
using TextPair = std::pair<std::string, std::string>;

// The first alternative of Node, so a default-built Node is a Text with an empty body.
struct Text {
    std::string body;
    friend bool operator==(const Text&, const Text&) = default;
};
struct Heading {
    std::string text;
    // Starts at 1, but the type sets no upper or lower bound.
    std::uint8_t level = 1;
    std::optional<Value> tag;
    friend bool operator==(const Heading&, const Heading&) = default;
};
struct List {
    std::vector<std::string> items;
    bool ordered = false;
    friend bool operator==(const List&, const List&) = default;
};
struct Table {
    std::vector<std::string> columns;
    // Nothing here ties a row's length to the number of columns, so code that indexes one by the
    // other has to check.
    std::vector<std::vector<Value>> rows;
    friend bool operator==(const Table&, const Table&) = default;
};
struct Kv {
    // A vector of pairs keeps the given order and allows a name twice, unlike the map in Action.
    std::vector<ValuePair> pairs;
    friend bool operator==(const Kv&, const Kv&) = default;
};
struct Status {
    std::string label;
    Value state;
    friend bool operator==(const Status&, const Status&) = default;
};
struct Chart {
    ChartKind chart = ChartKind::Line;
    std::vector<Series> series;
    friend bool operator==(const Chart&, const Chart&) = default;
};
struct Asset {
    Value target;
    friend bool operator==(const Asset&, const Asset&) = default;
};
struct Effect {
    // A default-built Effect reads as a creation, so the verb has to be set for the other two.
    EffectVerb verb = EffectVerb::Create;
    Value target;
    std::string what;
    std::string detail;
    friend bool operator==(const Effect&, const Effect&) = default;
};
struct Diff {
    std::string before;
    std::string after;
    friend bool operator==(const Diff&, const Diff&) = default;
};
struct Approval {
    std::string subject;
    std::vector<std::string> actions;
    friend bool operator==(const Approval&, const Approval&) = default;
};
struct Field {
    std::string name;
    std::string label;
    InputKind input = InputKind::Text;
    friend bool operator==(const Field&, const Field&) = default;
};
struct Choice {
    std::string name;
    std::string label;
    std::vector<TextPair> options;
    friend bool operator==(const Choice&, const Choice&) = default;
};
struct Action {
    std::string name;
    std::string label;
    // Holds one value per key, and two actions compare equal whatever order their arguments were
    // added in.
    std::map<std::string, Value> args; // sorted by key
    bool danger = false;
    friend bool operator==(const Action&, const Action&) = default;
};
struct Progress {
    // The order of the stages is part of the value: the same pairs in another order compare
    // unequal.
    std::vector<ValuePair> stages;
    friend bool operator==(const Progress&, const Progress&) = default;
};
struct Stack {
    // Ids of results, in order. The type does not check that an id exists or appears only once.
    std::vector<std::string> children;
    friend bool operator==(const Stack&, const Stack&) = default;
};
struct Details {
    std::string summary;
    std::vector<std::string> children;
    bool open = false;
    friend bool operator==(const Details&, const Details&) = default;
};
struct Columns {
    std::vector<std::string> children;
    friend bool operator==(const Columns&, const Columns&) = default;
};

using Node = std::variant<Text, Heading, List, Table, Kv, Status, Chart, Asset, Effect, Diff,
                          Approval, Field, Choice, Action, Progress, Stack, Details, Columns>;

} // namespace core_views::node
