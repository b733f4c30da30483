#pragma once
// The property readers: single attribute values (measures, theme colours,
// shading, borders, alignment, style ids), and whole "w:rPr" and "w:pPr"
// elements. Every reader here is a pure function of its element and the
// reader context; a value that does not read gives nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "read/story.hpp"

namespace scribola_docx::read {

using scribola_doc::props::Align;
using scribola_doc::props::Border;
using scribola_doc::props::Borders;
using scribola_doc::props::Rgb;
using scribola_doc::props::TabStop;

// ---- value readers ----

// A measure in points: a number in the attribute's own unit (`divisor` of it
// per point) or with a unit suffix (pt, in, cm, mm, pc, pi, px, emu).
std::optional<float> parse_measure(std::string_view text, double divisor);
// The measure of an attribute of an element; nothing when the attribute is missing.
std::optional<float> measure_attr(const El& el, std::string_view name, double divisor);
// A measure in twentieths of a point (a bare number is twips).
std::optional<float> twips(const El& el, std::string_view name);
// An attribute read by the lenient integer rule; nothing when missing.
std::optional<std::int64_t> int_attr(const El& el, std::string_view name);
// "w:val" as a style id through the rename map; nothing when missing or empty.
std::optional<std::string> style_val(const ReadCtx& ctx, const El& el);
// "w:val" as a paragraph alignment; nothing when missing.
std::optional<Align> align_val(const El& el);
// A trimmed hexadecimal number of at most 32 bits, with an optional "+".
std::optional<std::uint32_t> hex_number(std::string_view text);
// Exactly "0", "off" or "false".
bool exact_off(std::string_view v);
// The theme colour an element names, with its tint and shade applied.
std::optional<Rgb> theme_color_attr(const ReadCtx& ctx, const El& el, std::string_view color,
                                    std::string_view tint, std::string_view shade);
std::optional<Rgb> read_shading(const ReadCtx& ctx, const El& shd);
Border read_border(const El& el);
Borders read_borders(const El& el);
Align para_align(std::string_view value);
std::string map_style_id(const ReadCtx& ctx, std::string_view id);

// ---- run properties ----

CharProps read_run_props(const ReadCtx& ctx, const El& rpr);
// The typeface a theme font name ("minorHAnsi", "majorBidi" ...) resolves to.
std::optional<std::string> theme_font(const ReadCtx& ctx, std::string_view name);

// ---- paragraph properties ----

// The list of a numbering reference that gives only a level ("w:ilvl" without
// "w:numId"); a style's comes from the nearest ancestor that names one.
inline constexpr std::uint32_t LEVEL_ONLY = UINT32_MAX;

// The paragraph formatting of a "w:pPr" and the character formatting of its mark.
std::pair<scribola_doc::ParaProps, CharProps> read_para_props(const ReadCtx& ctx, const El& ppr);

// Steps over the "w:tab" children of a "w:tabs", at most 64 of them.
struct TabCursor {
    const El& tabs;
    std::size_t index = 0, seen = 0;
};
std::optional<TabStop> next_tab_stop(TabCursor& cursor);
// "w:xAlign" or "w:yAlign" of a frame, kept when it is one of the allowed values.
scribola_doc::OptText frame_align_attr(const El& frame, std::string_view name);

} // namespace scribola_docx::read
