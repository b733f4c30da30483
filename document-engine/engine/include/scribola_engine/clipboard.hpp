#pragma once
// The engine's own clipboard: what a copy hands the host, and the short
// history of recent copies that the Clipboard pane shows.
#include <cstdint>
#include <string>

#include "scribola_doc/fragment.hpp"
#include "scribola_engine/forward.hpp"

namespace jsonkit {
class Value;
}

namespace scribola_engine::cmd::edit {

// One entry of the clipboard history.
struct ClipItem {
    scribola_doc::Fragment fragment;
    std::string text;       // its clipboard text
    std::uint64_t size = 0; // estimated bytes held

    // The text on one line: white space and objects fold into single spaces,
    // at most 120 characters and then "…".
    std::string preview() const;
    bool operator==(const ClipItem&) const = default;
};

// The history keeps its newest entries within these bounds.
inline constexpr std::size_t CLIP_HISTORY_ENTRIES = 24;
inline constexpr std::uint64_t CLIP_HISTORY_BYTES = 24u << 20;
inline constexpr std::uint64_t CLIP_ENTRY_BYTES = 4u << 20;

// Offers a copy to the history: an empty fragment, an entry over its size
// bound and a repeat of the newest entry are not recorded.
void record_copy(Session& s, const scribola_doc::Fragment& fragment, const std::string& text);

// {"text", "html"?, "mathml"?} of the internal clipboard for the host's
// system clipboard; builds and keeps `clipboard_html` on the way.
jsonkit::Value clipboard_payload(Session& s);

} // namespace scribola_engine::cmd::edit
