#pragma once
// Drawing objects and the commands that insert them: which objects the
// selection holds, the edit of the selected object, pictures from bytes,
// Base64, and the bookmark operations that other commands look places up by.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/boxed.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/pos.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::objects {

// Pictures, charts and diagrams, shapes and groups: the objects that object
// commands select. Fields, marks and the other placeholders never are.
bool selectable(const scribola_doc::InlineObject& obj);

// One selected or listed object: where its placeholder stands and a copy of it
// as it was when the list was made.
struct SelectedObject {
    scribola_doc::Pos pos;
    scribola_doc::InlineObject object;
};

// The selectable objects of the selection in document order, at most `limit`;
// a collapsed caret takes the object right before or right after it.
std::vector<SelectedObject> selected_all(const Session& s, std::size_t limit);
// The object whose placeholder the selection spans exactly.
std::optional<SelectedObject> object_selection(const Session& s);
// The selected object followed by the objects added to the selection.
std::vector<scribola_doc::Pos> picked_objects(const Session& s);
// Every selectable object of the body in document order (tables included).
std::vector<SelectedObject> all_objects(const Session& s);
// Selects the object whose placeholder stands at `pos`.
void select_object(Session& s, const scribola_doc::Pos& pos);

// Changes the first selected object in place and answers {"object": ...} with
// the object as it now is. The change may refuse with a command error before
// it touches anything.
using ObjectChange = std::function<std::optional<CmdError>(scribola_doc::InlineObject&)>;
CmdResult edit_first_object(Session& s, const ObjectChange& change);

// The JSON form of an object, as command results carry it.
jsonkit::Value object_json(const scribola_doc::InlineObject& obj);

// The natural size of the original picture behind a media id.
struct NaturalSize {
    bool raster = false;
    std::uint32_t pixel_width = 0, pixel_height = 0;
    float width = 0, height = 0; // points
};
std::optional<NaturalSize> original_size(const Session& s, std::string_view media);

} // namespace scribola_engine::cmd::objects

namespace scribola_engine::cmd::insert {

// Base64 of either alphabet; blanks and "=" skipped anywhere, spare bits
// dropped; nothing when any other character appears.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);
// Standard padded Base64 without line breaks.
std::string base64_encode(std::string_view bytes);
// A picture file extension from the first bytes ("png" when unknown).
std::string_view sniff_ext(std::string_view bytes);
// Adds the picture bytes to the media store and puts the picture at the caret
// (or into a selected drawing canvas); answers the media id and the size.
CmdResult insert_picture_bytes(Session& s, scribola_doc::Shared<std::vector<std::uint8_t>> bytes,
                               std::optional<float> width, std::string alt);

// ---- bookmarks ----

// Names start with a letter or "_", go on with letters, digits and "_", and
// have at most 40 characters.
bool bookmark_name_ok(std::string_view name);
// The end marker of the named bookmark in the paragraph at `path` of the
// start marker's story: in the start marker's own paragraph only markers
// after it count. Nothing when the paragraph has none (or is no paragraph).
std::optional<scribola_doc::Pos> bookmark_end(const scribola_doc::Document& d,
                                              const scribola_doc::Pos& start_marker,
                                              std::string_view name, const scribola_doc::Path& path);
// The text a bookmark spans: from just after its start marker to just before
// its end marker, looked for paragraph by paragraph in story order (empty
// when no end marker follows).
std::pair<scribola_doc::Pos, scribola_doc::Pos>
bookmark_span(const scribola_doc::Document& d, std::string_view name,
              const scribola_doc::Pos& start_marker);
std::optional<std::pair<scribola_doc::Pos, scribola_doc::Pos>>
bookmark_range(const scribola_doc::Document& d, std::string_view name);
// Removes every marker of the name from every story; true when a start marker
// was among them. The selection stays on the same characters.
core_base::Result<bool, CmdError> delete_bookmark_named(Session& s, std::string_view name);

} // namespace scribola_engine::cmd::insert
