#pragma once
// Value trees of command results: positions, the equation caret, the
// effective character formatting shown by the inspector, effective note
// settings, the names of view modes and numeral styles, and lists and texts.
// Records that also belong to the document file take the shape the file
// gives them (their converters stand with their families); numbers are the
// model's floats widened to double, null when not finite. The ink tools'
// and the custom ribbon tabs' converters stand with the runtime's others.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_doc/forward.hpp"
#include "scribola_engine/json/form.hpp"

namespace scribola_doc {
namespace resolve {
struct ResolvedChar;
}
namespace math_edit {
struct MathPos;
}
namespace section {
struct NoteProps;
}
} // namespace scribola_doc

namespace scribola_engine::json {

// {"story": "body" | {"part": id}, "path": [indices], "off": byte offset}.
jsonkit::Value pos_to_value(const scribola_doc::Pos& pos);
// {"anchor": position, "focus": position}.
jsonkit::Value selection_to_value(const scribola_doc::Pos& anchor, const scribola_doc::Pos& focus);
// {"path": [[node, child], ...], "off": n}, outermost step first.
jsonkit::Value math_pos_to_value(const scribola_doc::math_edit::MathPos& pos);
// The inspector's summary: 37 keys, "textEffects" and "fontEa" only when set.
jsonkit::Value char_format_to_value(const scribola_doc::resolve::ResolvedChar& chr);
// {"pos", "numFmt", "numStart", "numRestart"}, each null when unset.
jsonkit::Value note_props_to_value(const scribola_doc::section::NoteProps& props);

// Names in value order: "print", "web", "draft", "read", "outline"; and
// "arabic", "hindi", "context", "system". An index beyond them is null.
jsonkit::Value view_mode_variant(std::size_t mode);
jsonkit::Value numeral_style_variant(std::size_t style);

// The outline view's state: {"collapsed": [[block index, heading key], ...]
// in the state's order, "showLevel", "firstLineOnly", "hideFormatting"}.
using OutlineHeading = std::pair<std::uint64_t, std::uint64_t>;
jsonkit::Value outline_view_to_value(std::span<const OutlineHeading> collapsed,
                                     std::uint8_t show_level, bool first_line_only,
                                     bool hide_formatting);

jsonkit::Value strings_to_value(const std::vector<std::string>& items);
jsonkit::Value numbers_to_value(const std::vector<std::uint32_t>& items);
jsonkit::Value items_to_value(const std::vector<std::vector<std::string>>& items);
jsonkit::Value str_to_value(std::string_view s);
// An optional text: null when absent.
jsonkit::Value string_to_value(const std::optional<std::string>& s);
// An optional file path: null when absent; a path that is not UTF-8 fails
// with "path contains invalid UTF-8 characters".
core_base::Result<jsonkit::Value, std::string> path_to_value(const std::optional<std::string>& path);

} // namespace scribola_engine::json
