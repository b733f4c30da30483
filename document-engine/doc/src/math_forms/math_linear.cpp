// Helpers of the linear format shared by its reader and writer.
#include "scribola_doc/math_linear.hpp"

#include <utility>

#include "math/math_slots.hpp"

namespace scribola_doc::math_linear {

MNode map_args(MNode node, const std::function<Nodes(Nodes)>& f) {
    math::detail::for_each_slot(node, [&](Nodes& l) { l = f(std::move(l)); });
    return node;
}

} // namespace scribola_doc::math_linear
