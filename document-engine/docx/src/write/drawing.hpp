#pragma once
// The drawing writers: the frame of a drawing (inline or anchored), pictures,
// shapes, fills, groups and canvases, and kept drawing markup written back
// with its relationships made anew for the package being written.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "scribola_doc/box_budget.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_docx/package.hpp"
#include "scribola_docx/xml.hpp"

namespace scribola_docx::write {

struct WriteCtx;

// What the drawing writers keep for one save.
struct DrawingState {
    bool seeded = false;
    std::uint32_t drawing_ids = 0;
    std::set<std::uint32_t> used_drawing_ids;
    // Anchored objects without a stacking height of their own are stacked
    // from here up, the start the format's writers commonly take.
    std::uint32_t relative_heights = 251658240;
    std::set<std::uint32_t> written_text_boxes;
    scribola_doc::BoxBudget box_budget;
    // Linked text boxes: part id to (box id, place in its chain).
    bool links_made = false;
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> links;
};

inline constexpr std::string_view DECORATIVE_EXT = "{C183D7F6-B498-43B3-948B-1728B52AA6E4}";

// Points to EMU: clamped (an infinite length to its bound), rounded half away
// from zero; not a number gives 0.
std::int64_t emu(float points, float lo, float hi);

std::vector<std::pair<std::string, std::string>> write_xfrm(float rot, bool flip_h, bool flip_v);
void write_xfrm_box(std::string& out, float rot, bool flip_h, bool flip_v, float x, float y, float w, float h);
void write_line_dash(std::string& out, const scribola_doc::line_dash::LineDash& dash);
void write_fill(std::string& out, const std::optional<scribola_doc::drawing::Fill>& fill);
void write_cnv_pr(std::string& out, std::string_view element, std::string_view id, std::string_view name,
                  std::string_view descr, const scribola_doc::para::AltText& alt, bool hidden);
// The opening of the frame up to its "wp:docPr"; gives whether it is inline.
bool write_placement(WriteCtx& ctx, std::string& out, const scribola_doc::para::Float& f, std::string_view id,
                     std::string_view name, std::string_view descr, float w, float h);
void write_picture(WriteCtx& ctx, std::string& out, const scribola_doc::InlineObject::Image& im,
                   std::string_view name, PartRels& rels, float x, float y);
void write_shape(WriteCtx& ctx, std::string& out, const scribola_doc::InlineObject::Shape& s,
                 const std::string* member_id, PartRels& rels, std::size_t depth, float x, float y);
bool is_graphic_markup(std::string_view markup);
// Whether kept ink markup stands as a drawing of its own; a group member's
// content part does not.
bool is_standalone_ink(std::string_view markup);
// Every transform of the tree set to the member's box, turn and flips.
void patch_kept_xfrm(xml::El& el, float x, float y, float w, float h, const scribola_doc::para::Float& f,
                     std::size_t depth = 0);

// A drawing id not yet given in this save, after every shape id the
// document holds; kept object markup takes its ids from here too.
std::string new_drawing_id(WriteCtx& ctx);

// One drawing object of a run (picture, shape, group, canvas, chart,
// diagram, ink) as a whole run; nothing for another kind.
void write_drawing_object(WriteCtx& ctx, std::string& out, const scribola_doc::InlineObject& obj,
                          const scribola_doc::CharProps& props, PartRels& rels, std::size_t depth);

} // namespace scribola_docx::write
