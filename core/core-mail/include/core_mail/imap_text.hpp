#pragma once
// The IMAP side's small pure translations: message ids, flags and keywords,
// quoted strings, UID sets, search criteria, times, and the folder list's
// names, roles and state.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core_mail/imap_reader.hpp"
#include "core_mail/records.hpp"

namespace core_mail::imap {

// "{validity}:{uid}:{folder}"; the folder may hold colons itself.
std::string id(std::uint32_t validity, std::uint32_t uid, std::string_view folder);
std::optional<std::tuple<std::uint32_t, std::uint32_t, std::string>> parse_id(std::string_view text);

std::vector<std::string> flags(const Response& fetch);
std::map<std::string, bool> keywords(const std::vector<std::string>& flag_texts);
std::string flag_of(std::string_view keyword);

std::string quote(std::string_view text);
std::string uid_set(std::vector<std::uint32_t> uids);
std::string search(const mail::ListQuery& query, bool literal_plus);

std::string received(const Response& fetch);
// "%Y-%m-%dT%H:%M:%SZ" of a UTC time, in whole seconds.
std::string utc_text(std::chrono::sys_seconds t);
// An INTERNALDATE ("17-Jul-1996 02:44:25 -0700") in UTC.
std::optional<std::chrono::sys_seconds> internal_date(std::string_view text);

// One folder of a LIST answer.
struct Listed {
    std::string name;
    std::vector<std::string> attributes;
    std::optional<std::string> delimiter;
};

std::string attribute(std::string_view reported);
std::string utf7_decode(std::string_view name);
std::vector<mail::Mailbox> folders(const std::vector<Listed>& listed);
// The 16 hex digits that change whenever the list changes.
std::string folder_state(const std::vector<mail::Mailbox>& list);

} // namespace core_mail::imap
