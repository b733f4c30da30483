/*
 * Gives the clock's current time as RFC 3339 text.
 */
#include "core_base/store.hpp"

#include "core_base/time.hpp"

namespace core_base::store {

std::string now() {
    return time::rfc3339_millis(time::Clock::now());
}

} // namespace core_base::store
