#pragma once
// The three shapes a fuzz input of the document form is read from: the
// bytes as text, the value tree they parse to, and the buffered node (repeated
// keys kept) they read as; either of the last two may be missing.
#include <optional>
#include <string_view>

#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"

struct FormInput {
    std::optional<jsonkit::Value> tree_value;
    jsonkit::Value node_value;
    bool buffered = false;

    explicit FormInput(std::string_view bytes) {
        if (auto parsed = jsonkit::parse_bytes(bytes))
            tree_value = std::move(*parsed);
        jsonkit::Reader r(bytes);
        buffered = jsonkit::read_value(r, node_value, true) && jsonkit::end_of_text(r);
    }
    const jsonkit::Value* tree() const { return tree_value ? &*tree_value : nullptr; }
    const jsonkit::Value* node() const { return buffered ? &node_value : nullptr; }
};
