#pragma once
// Document protection: the check the session makes before every
// document-changing command, the guard that keeps a limited command inside
// the editable regions, and the protection state the host shows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_doc/forward.hpp"
#include "scribola_engine/forward.hpp"

namespace scribola_doc {
struct PermRange;
namespace section {
struct SectionProps;
}
namespace table {
struct TableProps;
struct RowProps;
struct CellProps;
} // namespace table
} // namespace scribola_doc

namespace scribola_engine::cmd::protect {

// ---- the check ----

// Commands that run under any protection (undo, redo, stopping protection,
// the file commands that change nothing of the document's content).
bool allowed_when_protected(std::string_view id, const jsonkit::Value& args);
// Refuses the command (not available, with the reason), or lets it run; true
// when it may change only the editable regions.
core_base::Result<bool, CmdError> check(Session& s, std::string_view id, const jsonkit::Value& args);
// Whether the permission range is open to the user of that name: its group
// is everyone, or its editor is that name (trimmed, ASCII case ignored).
bool open_to(const scribola_doc::PermRange& r, std::string_view author);
// The ids of the permission ranges open to the user of that name.
std::vector<std::uint32_t> open_ids(const scribola_doc::Document& d, std::string_view author);
// Whether the document has content controls a form user can fill, and
// whether some permission range is open to the session's user.
std::pair<bool, bool> editable_places(const Session& s);
// {"start", "end"} of every range open to the author, in range order.
jsonkit::Value open_regions(const Session& s);
// {"protection", "formatting", "password", "lockedStyles", "exceptions",
// "regions", "formFields"}.
jsonkit::Value state(const Session& s);
// "review.restrict": protection started or stopped, formatting limits,
// locked styles and exceptions; answers the state.
CmdResult restrict(Session& s, const jsonkit::Value& args);
// "file.protect": Restrict Editing with the given mode (read-only by default).
CmdResult file_protect(Session& s, const jsonkit::Value& args);

// ---- the editable-region guard ----

// One unit of content outside the editable regions. It points into the
// document it was taken from and is valid while that document lives unchanged.
struct Piece {
    struct Text {
        std::string_view text;
        const scribola_doc::props::CharProps* props;
    };
    struct Object {
        const scribola_doc::InlineObject* object; // null: more placeholders than objects
    };
    struct Para {
        const scribola_doc::props::ParaProps* props;
        const scribola_doc::props::CharProps* mark;
    };
    struct Table {
        const scribola_doc::table::TableProps* props;
        const std::vector<float>* grid;
    };
    struct Row {
        const scribola_doc::table::RowProps* props;
    };
    struct Cell {
        const scribola_doc::table::CellProps* props;
    };
    // A block list nested too deep to walk, compared whole.
    struct Dump {
        const scribola_doc::Blocks* blocks;
    };
    std::variant<Text, Object, Para, Table, Row, Cell, Dump> v;
    bool operator==(const Piece& o) const;
};

// Paths of blocks (block, then row, cell and block per table level) compared
// by their indices.
struct PathHash {
    std::size_t operator()(const std::vector<std::uint32_t>& p) const;
};
using PathSet = std::unordered_set<std::vector<std::uint32_t>, PathHash>;
// Adds to the set the path's first i indices for every length i from `from`
// up to but not including `to`; lengths past the path's own are skipped.
// With 1 up to the length of a paragraph's path these are the tables, rows
// and cells that enclose the paragraph.
void insert_prefixes(PathSet& set, std::span<const std::uint32_t> path, std::size_t from,
                     std::size_t to);

// The content outside the editable regions: with an editor, outside the
// permission ranges open to that name; without one, outside the contents of
// content controls that are not locked. Stories in `skip_parts` (part ids)
// are passed over.
std::vector<Piece> editable_only(const scribola_doc::Document& d,
                                 std::optional<std::string_view> editor,
                                 const std::vector<std::uint32_t>& skip_parts = {});
// The properties of every section break of the body, in document order.
std::vector<const scribola_doc::section::SectionProps*>
section_breaks(const scribola_doc::Document& d);
// Every old list definition and instance is still there, unchanged.
bool numbering_kept(const scribola_doc::Document& before, const scribola_doc::Document& after);
// Every old comment is still there with the same resolved state.
bool comments_kept(const scribola_doc::Document& before, const scribola_doc::Document& after);
// The whole guard: nothing but the editable regions changed between the
// snapshot and the session's document.
bool regions_kept(const Session& s, const scribola_doc::Document& before);

} // namespace scribola_engine::cmd::protect
