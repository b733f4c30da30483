#pragma once
// The failures of the database and of the JSON reader as the mail engine's
// error (or a plain text), at the boundary of every operation that reads or
// writes the cache. Where a list is read, a stored body that does not read is
// skipped like a row that is not there; an operation that needs the one body
// it reads fails with body_error.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"

namespace jsonkit {
struct Error;
}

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

// A stored body that did not read as the local-copy error: the reader's
// message with the line and column where it stopped, or the message alone
// when the failure has no position.
template <class T> core_base::Result<T, Error> body_error(core_base::Result<T, jsonkit::Error> r) {
    if (!r)
        return core_base::err(Error::local_copy(r.error().text()));
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(*r);
}

// A database failure as its own text, for the views that show a plain text.
template <class T> core_base::Result<T, std::string> store_text(core_base::Result<T, std::string> r) {
    return r;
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
