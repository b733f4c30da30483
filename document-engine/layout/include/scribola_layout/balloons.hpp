#pragma once
// Comment threads for the balloon column: where each thread is anchored in
// the body, the replies of each thread, and the cards laid out beside the
// pages of a finished layout.
#include <cstdint>
#include <map>
#include <vector>

#include "scribola_doc/pos.hpp"

namespace scribola_doc {
class Document;
}

namespace scribola_layout {
struct DocLayout;
namespace fields {
struct FieldCtx;
}
} // namespace scribola_layout

namespace scribola_layout::balloons {

struct BalloonAnchor {
    std::uint32_t id = 0;
    scribola_doc::Pos pos; // the comment start mark in a body paragraph
    bool operator==(const BalloonAnchor&) const = default;
};

inline constexpr std::size_t max_anchors = 5000;
inline constexpr std::size_t max_replies = 200;
inline constexpr int max_parent_steps = 64;

// The comment a comment's thread starts with: its parent chain followed at
// most 64 steps, while the parent exists and differs from the comment.
std::uint32_t thread_root(const scribola_doc::Document& doc, std::uint32_t id);
// The first start mark of each thread root in the body, in document order
// (tables included), at most 5,000.
std::vector<BalloonAnchor> anchors(const scribola_doc::Document& doc);
// The replies of each thread root in ascending id order, at most 200 a root.
std::map<std::uint32_t, std::vector<std::uint32_t>> replies(const scribola_doc::Document& doc);

// The width every page grows by for the balloon column.
inline constexpr float column_width = 216;

// Lays out one card per anchored thread (its comments' authors and texts)
// and adds the cards, stacked without overlap beside their anchors, to the
// end of their pages' items; every page grows by the column. Nothing happens
// without anchors. The context's document and cache serve the layout.
void add(fields::FieldCtx &ctx, DocLayout &layout);

} // namespace scribola_layout::balloons
