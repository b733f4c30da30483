#pragma once
// The three shapes a fuzz input of the document form is read from: the
// bytes as text, the value tree they parse to, and the buffered node (repeated
// keys kept) they read as; either of the last two may be missing.
#include <optional>
#include <string_view>

#include "json/pull.hpp"
#include "json/read.hpp"

struct FormInput {
    std::optional<json::Value> tree_value;
    json::Value node_value;
    bool buffered = false;

    explicit FormInput(std::string_view bytes) {
        if (auto parsed = json::parse_bytes(bytes))
            tree_value = std::move(*parsed);
        json::Reader r(bytes);
        buffered = json::read_value(r, node_value, true) && json::end_of_text(r);
    }
    const json::Value* tree() const { return tree_value ? &*tree_value : nullptr; }
    const json::Value* node() const { return buffered ? &node_value : nullptr; }
};
