#pragma once
// A mention names a person by the id the server gives them. In the editor it
// is a field object; outside it, it travels as the text "@" + name linked to
// "#rt-mention-" + the percent-encoded id.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core_base/result.hpp"

namespace scribola_doc {
class Document;
namespace para {
struct InlineObject;
} // namespace para
} // namespace scribola_doc

namespace richtext_model {
class Model;
} // namespace richtext_model

namespace richtext_model::mention {

inline constexpr std::string_view LINK_PREFIX = "#rt-mention-";

struct Mention {
    std::string id;
    std::string name; // shown name, without the leading "@"

    // The mention a field object stands for, or nothing for any other object.
    static std::optional<Mention> from_object(const scribola_doc::para::InlineObject &obj);
    bool operator==(const Mention &) const = default;
};

// The field instruction of a mention: MENTION "id" with backslashes and
// quotes escaped.
std::string mention_instr(std::string_view id);
// Bytes other than ASCII letters, digits and "-._~" as "%XX".
std::string encode_id(std::string_view id);
// The inverse of encode_id; nothing for a broken escape or bytes that are not
// UTF-8. An empty text gives the empty id.
std::optional<std::string> decode_id(std::string_view encoded);

// Whether the link has the mention prefix (whatever follows).
bool is_mention_link(std::string_view link);
// The prefix and the encoded id.
std::string link_for(std::string_view id);
// The non-empty id a mention link carries; nothing for other links and for
// links whose rest does not decode or decodes to the empty id.
std::optional<std::string> id_of_link(std::string_view link);

// A stretch of mention-linked text in a top-level paragraph of a body, the
// next one that turning mention links into fields would take.
struct LinkTarget {
    std::size_t block = 0;      // index among the body's top-level blocks
    std::size_t start = 0, end = 0; // byte range in the paragraph text
    Mention mention;
};
// The first top-level paragraph's first mention-linked stretch (runs with a
// byte-equal link joined) that decodes to a non-empty id. A paragraph whose
// first mention link does not decode is passed over whole; tables are not
// entered.
std::optional<LinkTarget> find_link(const scribola_doc::Document &doc);

// Turns the mention-linked stretches of the body's top-level paragraphs into
// mention fields through engine commands, at most 512 in one call. Gives the
// text of the first command error; what was converted before it stays.
core_base::Result<void, std::string> convert_links(Model &model);

} // namespace richtext_model::mention
