#pragma once
// A fetched message's raw bytes as the engine's records: the list entry
// (made from the header and the start of the body) and the full message.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"
#include "core_mail/records.hpp"

namespace core_mail::imap {

mail::Summary summary_of(const std::string& id, const std::vector<std::string>& flag_texts,
                         const std::string& received_at, std::uint64_t size, std::string_view raw,
                         const std::string& folder);

core_base::Result<mail::Message, Error> message_of(const std::string& id, const std::vector<std::string>& flag_texts,
                                                   const std::string& received_at, std::uint64_t size,
                                                   std::string_view raw, const std::string& folder);

} // namespace core_mail::imap
