#pragma once
// The find engine and the handlers of the find, replace, go-to and format
// painter commands (internal).
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "scribola_doc/pos.hpp"
#include "scribola_doc/props.hpp"
#include "scribola_engine/cmd.hpp"
#include "scribola_engine/find.hpp"

namespace scribola_engine::cmd::edit {

// One match; `replacement` only when replacements were asked for.
struct Found {
    scribola_doc::Pos start, end;
    std::optional<std::string> replacement;
};

// Where a stretch of the joined text that the find engine searches comes
// from: its start in the joined text, the index of its paragraph in the
// story's paragraph paths, where in that paragraph's text it begins (a mark:
// the text's length), its length (a mark: 1) and whether it is a mark.
struct Seg {
    std::size_t start = 0;
    std::size_t para = 0;
    std::size_t off = 0;
    std::size_t len = 0;
    bool mark = false;
};

// The document position of an offset in a joined text. With `end_bias` an
// offset on the boundary of two segments belongs to the one ending there (a
// match's end); past a mark it is the start of the next block.
std::optional<scribola_doc::Pos> joined_offset_pos(std::span<const Seg> segs,
                                                   const std::vector<scribola_doc::Path>& paths,
                                                   scribola_doc::StoryRef story, std::size_t off, bool end_bias);

// At most this many matches are reported by one search.
inline constexpr std::size_t MAX_MATCHES = 100000;

// Updates the session's find state from a find or replace command's arguments.
void read_find_options(Session& s, const jsonkit::Value& args);
// Every match of the find state in one story, in document order.
core_base::Result<std::vector<Found>, CmdError> find_all(Session& s, scribola_doc::StoryRef story,
                                                         bool replacements);
core_base::Result<std::vector<FindMatch>, CmdError> match_ranges(Session& s, scribola_doc::StoryRef story);
// The same into `out`, which is changed only once the pattern is known good.
core_base::Result<void, CmdError> match_ranges_into(Session& s, scribola_doc::StoryRef story,
                                                    std::vector<FindMatch>& out);

// Fills the painter from the selection's start.
void copy_format(Session& s);

// The rules Paste Formatting lays copied formatting on with. A word at the
// caret: the run takes the copied formatting and nothing of its own (not its
// link, not its symbol font), except its tracked marks (insertion, deletion,
// formatting change): dropping those would accept or lose the word's revision
// without the reviewer ever seeing it.
struct paint_word {
    const scribola_doc::CharProps& copied;
    void operator()(scribola_doc::CharProps& run) const;
};
// A selection: each run's own formatting cleared (its link, symbol font and
// tracked marks kept), the copied formatting laid over it, and the run's own
// link set back whatever the copied formatting holds.
struct paint_range {
    const scribola_doc::CharProps& copied;
    void operator()(scribola_doc::CharProps& run) const;
};
// A paragraph takes the copied paragraph formatting whole.
struct paint_para {
    const scribola_doc::props::ParaProps& copied;
    void operator()(scribola_doc::props::ParaProps& para) const;
};

namespace handlers {
CmdResult find(Session& s, const jsonkit::Value& args);
CmdResult advanced_find(Session& s, const jsonkit::Value& args);
CmdResult find_next(Session& s, const jsonkit::Value& args);
CmdResult find_previous(Session& s, const jsonkit::Value& args);
CmdResult replace(Session& s, const jsonkit::Value& args);
CmdResult replace_all(Session& s, const jsonkit::Value& args);
CmdResult find_replace(Session& s, const jsonkit::Value& args);
CmdResult go_to(Session& s, const jsonkit::Value& args);
CmdResult go_back(Session& s, const jsonkit::Value& args);
CmdResult format_painter(Session& s, const jsonkit::Value& args);
CmdResult copy_format(Session& s, const jsonkit::Value& args);
CmdResult paste_format(Session& s, const jsonkit::Value& args);
} // namespace handlers

} // namespace scribola_engine::cmd::edit
