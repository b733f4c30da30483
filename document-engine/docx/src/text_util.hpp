#pragma once
// Text helpers shared by the reader and the writer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/text.hpp"

namespace scribola_docx::xml {
// The character of a reference's body ("amp", "#38", "#x26"); none when it
// names no character XML allows.
std::optional<char32_t> reference_char(std::string_view body);
// The ">" that ends a document type declaration whose body starts at
// `from`, its internal subset and quoted text passed over; npos when none.
std::size_t doctype_end(std::string_view s, std::size_t from);
// What the UTF-8 decoder says of the first bad sequence in `s` (its offset
// counted from `base`); empty when all of `s` is UTF-8.
std::string utf8_fault(std::string_view s, std::size_t base);
// Base64 of the standard alphabet whose padding may be left off: trailing "="
// removed, the rest decoded strictly (no "=" inside, no spare bits set).
std::optional<std::string> base64_decode_unpadded(std::string_view text);
// Whether two names are the same bytes: the lengths first, then one
// comparison of the bytes, with none of an ordering's work. Names are
// compared by the hundred thousand in a long part.
// The prefixes a "Requires" value of "mc:Choice" lists, split at white
// space; false when it lists more than 64 or one is longer than 128 bytes,
// which the rewritten value then gives as "?".
bool requirement_tokens(std::string_view value, std::vector<std::string_view>& tokens);
// The prefix a "Requires" value names a namespace by: its canonical prefix,
// else its prefix among the namespaces a choice may require; "?" for none.
std::string_view requirement_prefix(std::string_view uri);
// A "Requires" value as the parser keeps it: each prefix named by the
// prefix of the namespace `uri_of` binds it to (empty when unbound).
template <class UriOf> std::string rewrite_requirements(std::string_view value, UriOf uri_of) {
    std::vector<std::string_view> tokens;
    if (!requirement_tokens(value, tokens))
        return "?";
    std::string out;
    for (auto t : tokens) {
        if (!out.empty())
            out += ' ';
        out += requirement_prefix(uri_of(t));
    }
    return out;
}
inline bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}
} // namespace scribola_docx::xml

namespace scribola_docx {

// A name or value from the file as this layer's error and warning texts show
// it: escaped, so that it cannot break the one-line text or pass for
// something else, and whole, so that the text names exactly what the file holds.
std::string shown(std::string_view s);

using core_base::text::white_space_words;

} // namespace scribola_docx
