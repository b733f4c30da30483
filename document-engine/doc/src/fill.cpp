/*
 * Compares two fills by kind, then by content; behind the second alternative's handle, equal
 * targets are enough, and two empty handles match.
 */
#include "scribola_doc/fill.hpp"

namespace scribola_doc::fill {

bool Fill::operator==(const Fill& o) const {
    if (kind.index() != o.kind.index())
        return false;
    if (const auto* s = std::get_if<Solid>(&kind))
        return *s == std::get<Solid>(o.kind);
    const auto& a = std::get<1>(kind);
    const auto& b = std::get<1>(o.kind);
    return a == b || (a && b && *a == *b);
}

} // namespace scribola_doc::fill
