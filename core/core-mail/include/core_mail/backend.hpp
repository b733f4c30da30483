#pragma once
// The connection to an account's server, whichever protocol it speaks, and
// the engine's calls that serve both kinds alike.
#include <cstdint>
#include <variant>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"
#include "core_mail/imap.hpp"
#include "core_mail/jmap_client.hpp"
#include "core_mail/records.hpp"

namespace core_mail::mail {

// A JMAP backend is owned (a copy shares its client); an IMAP backend is
// shared (a copy is another reference to the same connection).
using Backend = std::variant<Jmap, imap::Imap>;

// One page of a message list, newest first: the JMAP road sends one request
// of a query and the entries it finds, the IMAP road searches the folder and
// fetches the page's entries. The call waits for the server.
core_base::Result<Page, Error> page(const Backend& backend, const ListQuery& query, std::uint64_t position,
                                    std::uint64_t limit);

} // namespace core_mail::mail
