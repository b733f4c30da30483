#pragma once
// The outline view: levels of the body's blocks, which of them the view
// hides, the keys that keep collapsed headings across edits, and the outline
// commands (internal).
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "scribola_doc/pos.hpp"
#include "scribola_engine/cmd.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_layout {
struct DocLayout;
}

namespace scribola_engine::cmd::outline {

// Which top-level body blocks the view hides, from their levels (1-9 for a
// heading, 10 for body text and tables: scribola_layout::outline::levels).
std::vector<bool> hidden(const std::vector<std::uint8_t>& levels, const session::OutlineView& v);
std::optional<std::uint64_t> para_key(const scribola_doc::Blocks& body, std::size_t index);
std::set<std::uint32_t> collapsed_set(const Session& s);
// The collapsed list made of the paragraphs among these blocks, keyed.
void set_collapsed(Session& s, const std::set<std::uint32_t>& set);
// Shows headings up to level n (0: every level) and expands every heading.
CmdResult show_level(Session& s, std::uint8_t n);
// Where a caret in hidden text goes: the start of block k when it is a shown
// paragraph; else, looking forward, the start of the next shown paragraph,
// or looking back, the end of the last shown one when the layout can place
// a caret there (its start otherwise); nothing when there is none that way.
std::optional<scribola_doc::Pos> nearest_visible_paragraph(const std::vector<bool>& hidden,
                                                           const scribola_doc::Document& d, std::size_t k,
                                                           const scribola_layout::DocLayout* layout,
                                                           bool forward);
// The top-level body blocks the selection covers; an end at offset 0 of a
// later top-level paragraph leaves that paragraph out.
std::optional<std::pair<std::size_t, std::size_t>> selected_block_range(const Session& s);
// Where a selection end goes when blocks first..last moved by d.
scribola_doc::Pos remap_after_move(const scribola_doc::Document& d, std::size_t first, std::size_t last,
                                   std::ptrdiff_t shift, std::size_t count, const scribola_doc::Pos& p);
// The end of a body paragraph, or the clamped start of the block after.
scribola_doc::Pos heading_pos(const scribola_doc::Document& d, std::size_t index);

namespace handlers {
CmdResult promote_to_heading1(Session& s, const jsonkit::Value& args);
CmdResult promote(Session& s, const jsonkit::Value& args);
CmdResult demote(Session& s, const jsonkit::Value& args);
CmdResult demote_to_body(Session& s, const jsonkit::Value& args);
CmdResult level(Session& s, const jsonkit::Value& args);
CmdResult move_up(Session& s, const jsonkit::Value& args);
CmdResult move_down(Session& s, const jsonkit::Value& args);
CmdResult expand(Session& s, const jsonkit::Value& args);
CmdResult collapse(Session& s, const jsonkit::Value& args);
CmdResult toggle(Session& s, const jsonkit::Value& args);
CmdResult select_subtree(Session& s, const jsonkit::Value& args);
CmdResult show_level(Session& s, const jsonkit::Value& args);
CmdResult show_level1(Session& s, const jsonkit::Value& args);
CmdResult show_level2(Session& s, const jsonkit::Value& args);
CmdResult show_level3(Session& s, const jsonkit::Value& args);
CmdResult show_level4(Session& s, const jsonkit::Value& args);
CmdResult show_level5(Session& s, const jsonkit::Value& args);
CmdResult show_level6(Session& s, const jsonkit::Value& args);
CmdResult show_level7(Session& s, const jsonkit::Value& args);
CmdResult show_level8(Session& s, const jsonkit::Value& args);
CmdResult show_level9(Session& s, const jsonkit::Value& args);
CmdResult show_all(Session& s, const jsonkit::Value& args);
CmdResult first_line_only(Session& s, const jsonkit::Value& args);
CmdResult show_formatting(Session& s, const jsonkit::Value& args);
CmdResult close(Session& s, const jsonkit::Value& args);
CmdResult state(Session& s, const jsonkit::Value& args);
} // namespace handlers

} // namespace scribola_engine::cmd::outline
