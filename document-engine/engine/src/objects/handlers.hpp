#pragma once
// The handlers of the insert-object, picture and object-selection commands
// (internal).
#include <string>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_doc/drawing.hpp"
#include "scribola_engine/cmd.hpp"
#include "scribola_engine/services.hpp"

namespace scribola_engine::cmd::handlers {

// Tables, pictures, icons, shapes and text boxes (insert.cpp).
CmdResult insert_table(Session& s, const jsonkit::Value& args);
CmdResult insert_picture(Session& s, const jsonkit::Value& args);
CmdResult insert_icon(Session& s, const jsonkit::Value& args);
CmdResult insert_shape(Session& s, const jsonkit::Value& args);
CmdResult insert_text_box(Session& s, const jsonkit::Value& args);

// Picture size, crop, alternative text, reset and change (picture.cpp).
CmdResult picture_size(Session& s, const jsonkit::Value& args);
CmdResult picture_crop(Session& s, const jsonkit::Value& args);
CmdResult picture_alt_text(Session& s, const jsonkit::Value& args);
CmdResult object_alt_text(Session& s, const jsonkit::Value& args);
CmdResult picture_reset(Session& s, const jsonkit::Value& args);
CmdResult picture_change(Session& s, const jsonkit::Value& args);

// Pixel edits and looks of the selected picture (picture_fx.cpp).
CmdResult picture_corrections(Session& s, const jsonkit::Value& args);
CmdResult picture_color(Session& s, const jsonkit::Value& args);
CmdResult picture_icon_color(Session& s, const jsonkit::Value& args);
CmdResult picture_transparency(Session& s, const jsonkit::Value& args);
CmdResult picture_remove_background(Session& s, const jsonkit::Value& args);
CmdResult picture_compress(Session& s, const jsonkit::Value& args);
CmdResult picture_effects(Session& s, const jsonkit::Value& args);
CmdResult picture_style(Session& s, const jsonkit::Value& args);
CmdResult picture_border(Session& s, const jsonkit::Value& args);

// Wrapping, placing, turning, picking and grouping objects (arrange.cpp).
CmdResult arrange_rotate(Session& s, const jsonkit::Value& args);
CmdResult arrange_rotation(Session& s, const jsonkit::Value& args);
CmdResult arrange_wrap(Session& s, const jsonkit::Value& args);
CmdResult arrange_wrap_text(Session& s, const jsonkit::Value& args);
CmdResult arrange_move_with_text(Session& s, const jsonkit::Value& args);
CmdResult arrange_position(Session& s, const jsonkit::Value& args);
CmdResult arrange_align(Session& s, const jsonkit::Value& args);
CmdResult arrange_bring_forward(Session& s, const jsonkit::Value& args);
CmdResult arrange_send_backward(Session& s, const jsonkit::Value& args);
CmdResult arrange_nudge(Session& s, const jsonkit::Value& args);
CmdResult select_objects(Session& s, const jsonkit::Value& args);
CmdResult select_add_object(Session& s, const jsonkit::Value& args);
CmdResult arrange_selection_pane(Session& s, const jsonkit::Value& args);
CmdResult arrange_group(Session& s, const jsonkit::Value& args);
CmdResult arrange_ungroup(Session& s, const jsonkit::Value& args);
CmdResult arrange_bounds(Session& s, const jsonkit::Value& args);
CmdResult arrange_copy_to(Session& s, const jsonkit::Value& args);

// Shape fill and geometry, connectors glued to shapes (shape_format.cpp).
CmdResult shape_fill(Session& s, const jsonkit::Value& args);
CmdResult shape_change(Session& s, const jsonkit::Value& args);
CmdResult shape_connect(Session& s, const jsonkit::Value& args);
// Whether a command may have moved what connectors are glued to, and moving
// the glued ends of the body's connectors onto their sites again.
bool reroutes_after(std::string_view id);
bool reroute(Session& s);

// Ink tools, strokes, the lasso, the eraser and ink turned into shapes (ink.cpp).
CmdResult draw_select(Session& s, const jsonkit::Value& args);
CmdResult draw_pen(Session& s, const jsonkit::Value& args);
CmdResult draw_pencil(Session& s, const jsonkit::Value& args);
CmdResult draw_highlighter(Session& s, const jsonkit::Value& args);
CmdResult draw_add_pen(Session& s, const jsonkit::Value& args);
CmdResult draw_remove_pen(Session& s, const jsonkit::Value& args);
CmdResult draw_stroke(Session& s, const jsonkit::Value& args);
CmdResult draw_erase(Session& s, const jsonkit::Value& args);
CmdResult draw_eraser(Session& s, const jsonkit::Value& args);
CmdResult draw_lasso(Session& s, const jsonkit::Value& args);
CmdResult draw_lasso_move(Session& s, const jsonkit::Value& args);
CmdResult draw_lasso_color(Session& s, const jsonkit::Value& args);
CmdResult draw_lasso_delete(Session& s, const jsonkit::Value& args);
CmdResult draw_replay(Session& s, const jsonkit::Value& args);
CmdResult review_hide_ink(Session& s, const jsonkit::Value& args);
CmdResult convert_ink(Session& s, const jsonkit::Value& args);
CmdResult draw_ink_to_shape(Session& s, const jsonkit::Value& args);

// Drawing canvases (canvas.cpp). A selected canvas takes a new picture or
// shape as its member: its index, or nothing when no canvas is selected.
core_base::Result<std::optional<std::size_t>, CmdError> canvas_add_member(Session& s,
                                                                          const scribola_doc::InlineObject& obj);
CmdResult insert_canvas(Session& s, const jsonkit::Value& args);
CmdResult canvas_fit(Session& s, const jsonkit::Value& args);
CmdResult canvas_expand(Session& s, const jsonkit::Value& args);
CmdResult canvas_scale(Session& s, const jsonkit::Value& args);
CmdResult canvas_member(Session& s, const jsonkit::Value& args);

// WordArt and text effects (wordart.cpp).
CmdResult insert_word_art(Session& s, const jsonkit::Value& args);
CmdResult format_text_effects(Session& s, const jsonkit::Value& args);
CmdResult wordart_style(Session& s, const jsonkit::Value& args);
CmdResult wordart_text_fill(Session& s, const jsonkit::Value& args);
CmdResult wordart_text_outline(Session& s, const jsonkit::Value& args);
CmdResult wordart_transform(Session& s, const jsonkit::Value& args);

// Outline, effects and text boxes of shapes (shape_text.cpp).
CmdResult shape_outline(Session& s, const jsonkit::Value& args);
CmdResult shape_effects(Session& s, const jsonkit::Value& args);
CmdResult shape_text_direction(Session& s, const jsonkit::Value& args);
CmdResult shape_align_text(Session& s, const jsonkit::Value& args);
CmdResult shape_link(Session& s, const jsonkit::Value& args);
CmdResult shape_break_link(Session& s, const jsonkit::Value& args);
// The text box the availability checks see: the selected one or the caret's.
std::optional<session::TextBoxTarget> text_box_target_check(const Session& s);

// The SmartArt text pane shown or hidden (text_pane.cpp).
CmdResult smart_art_text_pane(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::handlers

namespace scribola_engine::cmd::objects {

// What the availability checks see of the selected objects (the first only),
// and how many objects are picked for grouping: the session's services.
std::vector<session::SelectedObject> selected_for_checks(const Session& s);
std::size_t picked_count(const Session& s);

// A copy of the object at the position, its paragraph given a fresh stamp
// so that layout redoes it (picture_fx.cpp).
core_base::Result<scribola_doc::InlineObject, CmdError> touch_object(Session& s, const scribola_doc::Pos& pos);

// A non-negative whole number (an integer, or a float without a fraction),
// a number past 2^64 saturating; none for a fraction or another value
// (arrange.cpp).
std::optional<std::uint64_t> whole_arg(const jsonkit::Value& args, std::string_view key);

// Whether a list of text box story ids holds the id (shape_text.cpp).
bool contains_id(const std::vector<std::uint32_t>& ids, std::uint32_t id);

} // namespace scribola_engine::cmd::objects

namespace scribola_geom::picture {
struct Refusal;
}

namespace scribola_engine::cmd::insert {

// The probe's refusal when it says in plain words what is wrong with the
// picture (a compression it can't read, no pixels); none for the others.
std::optional<std::string> plain_refusal(const scribola_geom::picture::Refusal& why);

// A shape kind read by the document form's reader, or the reader's message.
core_base::Result<scribola_doc::drawing::ShapeKind, std::string>
shape_kind_arg(const jsonkit::Value& v);

} // namespace scribola_engine::cmd::insert
