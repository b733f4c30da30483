#pragma once
// The paragraph layout under construction: shaping pieces of text into
// glyphs, clusters and interned style runs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scribola_layout/para.hpp"

namespace scribola_layout::para {

// Where the bidi levels of a piece come from.
enum class LevelSource : std::uint8_t {
    Paragraph, // the builder's levels at the piece's paragraph offset
    Own,       // `own_levels`, indexed by the piece's local offset
    None,
};

// A piece of more than this many bytes is shaped in slices of a bounded size,
// so that its shaping never holds the whole piece (tests raise it to hold the
// slices against the whole). A piece shaped whole holds some 100 bytes a
// character while it is shaped (the shaper's buffer, its glyphs, the
// piece's characters): at most about 25 MB below this size.
inline std::size_t long_piece_bytes = std::size_t(256) << 10;

class Builder {
public:
    explicit Builder(const ParaInput& input, std::vector<std::uint8_t> levels = {});

    std::vector<StyleRun> style_runs;
    // Packed as they are made: a paragraph of millions of characters holds
    // them all at once.
    GlyphList glyphs;
    ClusterList clusters;
    std::vector<ClusterBox> boxes; // sorted by cluster
    std::vector<std::uint8_t> levels;
    std::vector<InlineText> inline_texts;
    const ParaInput* input = nullptr;
    // The running equation number, from the input's equation context on.
    std::uint32_t equation_number = 0;
    // About a cluster and a glyph a character: the lists get room for this
    // many of each at once, not grown (a list that grows holds its old room
    // and its new one as it moves), when the first piece is shaped, after
    // that piece gave back its list of characters.
    std::size_t expected_chars = 0;

    // Shapes `text`, whose first byte lies at paragraph offset `offset`, and
    // appends its glyphs, clusters and style runs. Empty text appends nothing.
    void shape_with(std::string_view text, std::uint64_t offset,
                    const std::shared_ptr<const ResolvedChar>& props, LevelSource source,
                    const std::vector<std::uint8_t>* own_levels = nullptr);
    // The index of the style run of (props, face or the face the props
    // resolve to, small-caps lower case), made on first use.
    std::uint32_t style_run(const std::shared_ptr<const ResolvedChar>& props, const Face* face,
                            bool small_caps);
    // Lays the text out as one cluster over paragraph bytes [start, end).
    void shape_unit(std::string_view text, std::uint64_t start, std::uint64_t end,
                    const std::shared_ptr<const ResolvedChar>& props);
    // Several texts at one position as one cluster; returns its index.
    std::uint64_t overlay_units(const std::vector<std::string>& pieces, std::uint64_t start,
                                std::uint64_t end, const std::shared_ptr<const ResolvedChar>& props,
                                std::uint8_t align, float min_width, float shift);

    // A font name resolved to a face (through `substitute_family` unless
    // `plain`), remembered for the paragraph.
    struct Resolution {
        const Face* face = nullptr;
        bool synthetic_bold = false, synthetic_italic = false, substituted = false;
    };
    Resolution resolve(std::string_view name, bool bold, bool italic, bool plain = false);

private:
    std::unordered_map<std::uint64_t, std::vector<std::pair<std::uint32_t, std::uint8_t>>> index_;
    struct Resolved {
        std::string name;
        bool bold, italic, plain;
        Resolution r;
    };
    std::vector<Resolved> resolved_;
};

} // namespace scribola_layout::para
