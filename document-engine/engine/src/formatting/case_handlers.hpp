#pragma once
// Change Case and enclosed characters (internal).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "scribola_doc/enclosure.hpp"
#include "scribola_doc/forward.hpp"
#include "scribola_doc/pos.hpp"
#include "scribola_doc/props.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::format {

// A character of a paragraph that is not deleted: its byte range, the
// character, whether its language takes the Turkic case rules and whether
// the session's author inserted it under change tracking.
struct LiveChar {
    std::size_t off;
    std::size_t len;
    char32_t c;
    bool turkic;
    bool own_insert;
};
// The live characters of the paragraph's byte range.
std::vector<LiveChar> live_chars(const Session& s, const scribola_doc::Paragraph& p, std::size_t from,
                                 std::size_t to);
// One text per paragraph of the paths, of its live characters within start..end.
std::vector<std::string> case_changed_texts(const Session& s, const std::vector<scribola_doc::Path>& paths,
                                            const scribola_doc::Pos& start, const scribola_doc::Pos& end);
// The lower case of chars[i]: a final sigma after a letter at a word's end,
// the Turkic rule where the character's language takes it, else the full
// lower-case mapping.
std::string lower_char(const std::vector<LiveChar>& chars, std::size_t i);

// What Enclose Characters replaces: a range in one paragraph, its characters,
// the properties the result takes and the enclosure field it holds, if any.
struct EncloseTarget {
    scribola_doc::Pos start, end;
    std::string text;
    scribola_doc::CharProps props;
    std::optional<scribola_doc::eq::Enclosure> existing;
};
// The enclosure field whose placeholder is at `off`, or none.
std::optional<EncloseTarget> enclosure_at(const scribola_doc::Paragraph& p, const scribola_doc::Pos& at,
                                          std::size_t off);
core_base::Result<EncloseTarget, CmdError> enclose_target(const Session& s);

// The handlers of "format.changeCase" and "format.enclose".
CmdResult change_case(Session& s, const jsonkit::Value& args);
CmdResult enclose(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::format
