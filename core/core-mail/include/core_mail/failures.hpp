#pragma once
// The failures of the database as the mail engine's error, at the boundary
// of every operation that reads or writes the cache. A stored body that does
// not read is skipped like a row that is not there, also where one body is
// read (it is fetched again), so no operation fails on one; and the views
// show the engine's error, never a database text of its own.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"

namespace core_mail::cache {

// A database failure (its own text) as the local-copy error.
template <class T> core_base::Result<T, Error> store_error(core_base::Result<T, std::string> r) {
    if (!r)
        return core_base::err(Error::local_copy(std::move(r.error())));
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(*r);
}

} // namespace core_mail::cache

namespace core_mail::mail {

// The id of the draft a server made, or "the draft was not made".
inline core_base::Result<std::string, Error> created_draft(std::optional<std::string> id) {
    if (!id)
        return core_base::err(Error::server("the draft was not made"));
    return std::move(*id);
}

} // namespace core_mail::mail
