#pragma once
// Reading IMAP server responses. The connection gathers one response with
// its literals in place ("{n}" CR LF and the n bytes); this reader turns it
// into values. It never trusts the server: every length is checked against
// what was received.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"

namespace core_mail::imap {

struct Value {
    enum class Type : std::uint8_t { Atom, String, Nil, List };
    Type type = Type::Atom;
    std::string text;         // atoms and strings
    std::vector<Value> items; // lists
};

struct Response {
    enum class Kind : std::uint8_t { Untagged, Tagged, Continuation };
    Kind kind = Kind::Untagged;
    std::string tag;
    // For status responses (OK, NO, BAD, BYE, PREAUTH), upper-cased; else empty.
    std::string status;
    std::optional<std::string> code; // the response code inside [ ]
    std::string text;                // the human-readable text of a status response
    // A data response's values after "*" ("5 EXISTS", "LIST (...) "/" INBOX").
    std::vector<Value> data;
};

// One response, as gathered by the connection (ending in CR LF or LF).
core_base::Result<Response, std::string> read_response(std::string_view raw);
// The same from a response the caller gives up: its first large literal (a
// whole message, a long body) keeps the received bytes, moved down in place
// rather than copied into a string of their own.
core_base::Result<Response, std::string> take_response(std::string&& raw);

// The values of a FETCH response's item list, keyed by upper-cased item name
// ("UID", "FLAGS", "BODY[HEADER]", "BODY[TEXT]<0>"); the first of each counts.
const Value* fetch_item(const Response& fetch, std::string_view name);
// The same in a response of the caller's, whose values it may take.
inline Value* fetch_item(Response& fetch, std::string_view name) {
    return const_cast<Value*>(fetch_item(static_cast<const Response&>(fetch), name));
}
// The first item whose name starts with the prefix ("BODY[TEXT]").
const Value* fetch_item_prefix(const Response& fetch, std::string_view prefix);
// The first item, in the answer's order, whose upper-cased name the test
// takes and whose value is a string (not NIL): a section with content.
const Value* fetch_section(const Response& fetch, bool (*named)(std::string_view name));
// True for "* n FETCH (...)".
bool is_fetch(const Response& r);
std::optional<std::uint32_t> fetch_uid(const Response& fetch);

// For a response that does not read and begins as a FETCH answer
// ("* n FETCH ("): the UID its items name ("UID n", outside strings and
// literals), when it names one. Nothing for any other response.
std::optional<std::uint32_t> broken_fetch_uid(std::string_view raw);
// Whether a response holds the start of a FETCH answer on a line of its
// own: a literal longer than the server meant took in what came after it.
bool holds_another_fetch(std::string_view raw);

// The length of the literal that a received line announces at its end (the
// caller reads that many bytes and the line after them); nothing when the
// line completes the response. A length too long to read is the largest
// number, which every limit refuses.
std::optional<std::uint64_t> literal_wanted(std::string_view line);

// The UIDs of a plain "* SEARCH n n ..." answer, appended: false, with
// nothing appended, for any other response and for one that holds more
// than numbers (a modifier sequence, a word), which is left to
// read_response.
bool search_answer(std::string_view raw, std::vector<std::uint32_t>& uids);

} // namespace core_mail::imap
