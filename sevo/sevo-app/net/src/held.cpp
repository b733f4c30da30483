// The holder of a request's or a reply's kind: copied and assigned through
// the functions of the kind it holds.
#include "sevo_app/net/held.hpp"

namespace sevo_app::net::detail {

Held::Held(const Held& o)
    : index_(o.index_), ops_(o.ops_), p_(o.p_ ? o.ops_->copy(o.p_) : nullptr) {}

Held& Held::operator=(const Held& o) {
    if (this != &o) {
        Held copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Held& Held::operator=(Held&& o) noexcept {
    if (this != &o) {
        if (p_)
            ops_->destroy(p_);
        index_ = o.index_;
        ops_ = o.ops_;
        p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
}

} // namespace sevo_app::net::detail
