#pragma once
// Test-only seam: a list entry read by the MIME parser alone, so that a test
// can hold the quicker reading of plain messages against it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core_mail/records.hpp"

namespace core_mail::imap::testing {

mail::Summary parsed_summary_of(const std::string& id, const std::vector<std::string>& flag_texts,
                                const std::string& received_at, std::uint64_t size, std::string_view raw,
                                const std::string& folder);
// Whether the message's entry is read without the parser.
bool read_plainly(std::string_view raw);

} // namespace core_mail::imap::testing
