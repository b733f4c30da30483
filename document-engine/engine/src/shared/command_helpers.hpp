#pragma once
// Small operations that turn JSON arguments into what the commands of several
// families work on: sort keys against a recipient list, macro steps, ink
// points, list entries, and what one set of properties holds that another does
// not (internal).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "jsonkit/value.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::helpers {

// (field, descending) of each sort key, with the field's own spelling.
core_base::Result<std::vector<std::pair<std::string, bool>>, std::string>
sort_keys(const jsonkit::Value& keys, const std::vector<std::string>& fields);
// (command id, parameters) of each usable step.
std::vector<std::pair<std::string, jsonkit::Value>> macro_steps(const jsonkit::Value& steps);
// The first `limit` usable points, clamped to 0..w and 0..h.
std::vector<std::pair<float, float>> ink_points(const jsonkit::Value& points, std::size_t limit, float w,
                                                float h);
// A control character (U+0000..U+001F, U+007F..U+009F) or U+FFFC, which
// texts given as arguments drop.
bool is_control_char(char32_t c);
// A text argument cleaned of control characters (U+0000..U+001F,
// U+007F..U+009F) and U+FFFC, and cut to its first `limit` characters.
std::string clean_control_text(std::string_view text, std::size_t limit);
// The length a content control's texts are cut to.
inline constexpr std::size_t CONTROL_TEXT_CHARS = 1024;
// The (display, value) entries of a combo box or drop-down list from an
// "items" argument: strings, or objects with "display" and an optional
// "value"; texts cleaned of control characters and U+FFFC and cut to 1024
// characters; entries with no display text skipped; the first 1000 elements
// looked at.
std::vector<std::pair<std::string, std::string>> list_entries(const jsonkit::Value& items);

// ---- property differences ----

// The properties in their document-form JSON object, keys in their written
// order; an empty object when they do not convert to one.
jsonkit::Object char_props_map(const scribola_doc::props::CharProps& p);
jsonkit::Object para_props_map(const scribola_doc::props::ParaProps& p);
// The entries of `a` that `b` does not hold with an equal value, in a's
// order; entries whose key `always_kept` names stay whatever b holds.
jsonkit::Object differing_entries(const jsonkit::Object& a, const jsonkit::Object& b,
                                  bool (*always_kept)(std::string_view key));
// The character keys a difference always keeps: "ins", "del", "link",
// "style" and "fmtChange".
bool char_key_always_kept(std::string_view key);
// The formatting of `a` that `b` does not already give, with a's style, link
// and revision marks whatever b holds; a copy of a when the result does not
// read back. `b_map` is char_props_map(b), for callers that compare many
// properties against one.
scribola_doc::props::CharProps char_props_difference(const scribola_doc::props::CharProps& a,
                                                     const scribola_doc::props::CharProps& b);
scribola_doc::props::CharProps char_props_difference(const scribola_doc::props::CharProps& a,
                                                     const jsonkit::Object& b_map);

// ---- languages ----

// The language that collation and table formulas fall back on: the
// document's default language, else the region setting of the session's
// options, else none.
std::optional<std::string> fallback_lang(const Session& s);

} // namespace scribola_engine::cmd::helpers
