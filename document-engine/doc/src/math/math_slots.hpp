#pragma once
// Walks the argument lists of a math node in slot order, for const and
// mutable nodes alike.
#include <type_traits>
#include <variant>

#include "scribola_doc/math.hpp"

namespace scribola_doc::math::detail {

// Calls f(list) for every argument list of `node` (an MNode or const MNode).
template <class Node, class F> void for_each_slot(Node& node, F&& f) {
    std::visit(
        [&](auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, MNode::Run>) {
            } else if constexpr (std::is_same_v<T, MNode::Frac>) {
                f(x.num);
                f(x.den);
            } else if constexpr (std::is_same_v<T, MNode::Script>) {
                f(x.base);
                f(x.sub);
                f(x.sup);
            } else if constexpr (std::is_same_v<T, MNode::Rad>) {
                f(x.deg);
                f(x.e);
            } else if constexpr (std::is_same_v<T, MNode::Nary>) {
                f(x.sub);
                f(x.sup);
                f(x.e);
            } else if constexpr (std::is_same_v<T, MNode::Delim>) {
                for (auto& l : x.elems) f(l);
            } else if constexpr (std::is_same_v<T, MNode::Func>) {
                f(x.name);
                f(x.e);
            } else if constexpr (std::is_same_v<T, MNode::Lim>) {
                f(x.e);
                f(x.lim);
            } else if constexpr (std::is_same_v<T, MNode::EqArr>) {
                for (auto& l : x.rows) f(l);
            } else if constexpr (std::is_same_v<T, MNode::Matrix>) {
                for (auto& row : x.rows)
                    for (auto& cell : row) f(cell);
            } else {
                f(x.e);
            }
        },
        node.v);
}

} // namespace scribola_doc::math::detail
