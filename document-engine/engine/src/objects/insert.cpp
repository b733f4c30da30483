// The Insert tab's object commands: tables, pictures, icons, shapes and text
// boxes, with the picture routine that pictures and icons share and the
// module's Base64 pair.
#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "objects/handlers.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_doc/table.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_geom/picture.hpp"
#include "scribola_metafile/picture.hpp"
#include "scribola_render/icon_lib.hpp"
#include "shared/host_files.hpp"

namespace scribola_engine::cmd {

using scribola_doc::Block;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::drawing::ShapeKind;
using scribola_doc::props::Rgb;
using session::Selection;

// ---- Base64 and picture types ----

std::optional<std::vector<std::uint8_t>> insert::base64_decode(std::string_view text) {
    // Tab, line feed, carriage return and space are the only blanks skipped here;
    // the loose decoder also passes over a form feed.
    if (text.find('\f') != std::string_view::npos)
        return std::nullopt;
    return core_base::text::base64_decode_loose(text, core_base::text::Padding::Skip);
}

std::string insert::base64_encode(std::string_view bytes) {
    return core_base::text::base64(bytes);
}

// Picks the media extension from the leading bytes. Anything unknown or shorter than four bytes
// counts as png. insert_picture_bytes asks only after the probe has accepted the data, so a bare
// RIFF prefix is enough for webp here.
std::string_view insert::sniff_ext(std::string_view b) {
    using namespace std::string_view_literals;
    if (b.size() < 4)
        return "png";
    if (b.starts_with("BM"))
        return "bmp";
    if (b.starts_with("GIF"))
        return "gif";
    // The sv suffix keeps the zero byte inside the signature; as plain C strings these would end
    // early and match on "II*" and "MM" alone.
    if (b.starts_with("II*\0"sv) || b.starts_with("MM\0*"sv))
        return "tiff";
    if (b.starts_with("RIFF"))
        return "webp";
    if (b.starts_with("\x89PNG"sv))
        return "png";
    if (b.starts_with("\xFF\xD8"sv))
        return "jpeg";
    return "png";
}

namespace {

// Borrows the vector's storage, so the view is good only while the vector lives and keeps its
// buffer.
std::string_view as_chars(const std::vector<std::uint8_t>& b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// The text width of the first section's pages, whatever section the caret is
// in: a new table or picture is sized against it.
float content_width(const scribola_doc::Document& d) {
    const auto sections = d.sections();
    // Without a usable first section there is nothing to measure, and a fixed width stands in.
    if (sections.empty() || !sections.front().second)
        return 468;
    const auto& sp = *sections.front().second;
    // A page 612 wide with margins of 72 and no gutter leaves 468. Margins that eat up the page
    // still leave 18, so the callers never size against zero or a negative width.
    return std::max(18.0f, sp.page_w - sp.margin_left - sp.margin_right - sp.gutter);
}

// The built-in icon library, seen through the records the listing answers.
struct IconEntry {
    std::string id, name, category;
    std::vector<std::string> keywords;
    // Points at the library's own record, which icon_png draws from; the strings above are copies.
    const scribola_render::Icon* icon = nullptr;
};
constexpr auto& ICON_CATEGORIES = scribola_render::icon_lib::CATEGORIES;
// Must be given a record that outlives the entry, since its address is kept. A category number
// outside the table becomes an empty name.
IconEntry icon_entry(const scribola_render::Icon& icon) {
    IconEntry e{std::string(icon.id), std::string(icon.title),
                icon.category < ICON_CATEGORIES.size() ? std::string(ICON_CATEGORIES[icon.category]) : "",
                {},
                &icon};
    for (const auto k : icon.keywords)
        e.keywords.emplace_back(k);
    return e;
}
// Matches the id exactly, case included; insert_icon trims it beforehand. The loop binds by
// reference because icon_entry stores the address, which would dangle if each record were copied.
std::optional<IconEntry> icon_find(std::string_view id) {
    for (const auto& icon : scribola_render::icon_lib::table())
        if (icon.id == id)
            return icon_entry(icon);
    return std::nullopt;
}
std::vector<IconEntry> icon_search(std::string_view query, std::optional<std::size_t> category) {
    std::vector<IconEntry> out;
    // No category given means a search across all of them, which the library expresses as a
    // special value.
    const auto cat = category ? static_cast<std::uint8_t>(*category) : scribola_render::icon_lib::ANY_CATEGORY;
    for (const auto* icon : scribola_render::icon_lib::search(query, cat))
        out.push_back(icon_entry(*icon));
    return out;
}
// The icon drawn as a PNG of size × size pixels in the colour.
std::vector<std::uint8_t> icon_png(const IconEntry& entry, std::uint32_t px, Rgb color) {
    // Red goes in the lowest byte, the reverse of the usual hex notation: 156082 is packed as
    // 0x826015.
    const std::uint32_t rgb = std::uint32_t(color.r) | (std::uint32_t(color.g) << 8) | (std::uint32_t(color.b) << 16);
    return scribola_render::icon_lib::render(*entry.icon, px, rgb).to_png();
}

// A text in double quotes with backslash escapes, as error messages quote it.
std::string quoted(std::string_view t) {
    std::string out = "\"";
    for (const char c : t) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
        // characters below. As unsigned values they fall through, so UTF-8 text is copied
        // unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// JSON has no way to write NaN or infinity, so those become null.
jsonkit::Value finite_or_null(float v) {
    return std::isfinite(v) ? jsonkit::Value(static_cast<double>(v)) : jsonkit::Value();
}

// Puts the object at the caret after deleting the selection, with the typing
// formatting the selection had; the caret ends after the object.
core_base::Result<void, CmdError> put_at_caret(Session& s, InlineObject obj) {
    // Has to be read before the deletion, which changes the selection it depends on.
    const auto props = s.typing_props();
    SEVO_TRY(auto deleted, delete_selection(s));
    // Inserts at the position the deletion hands back; the old selection ends may no longer exist
    // by then.
    SEVO_TRY(auto at, s.document.insert_object(deleted.pos, std::move(obj), props));
    s.selection = Selection::caret(at);
    return core_base::ok;
}

} // namespace

// Separates refusals that are final from those where the bytes may yet be a metafile. An empty
// result tells insert_picture_bytes to go on and try that.
std::optional<std::string> insert::plain_refusal(const scribola_geom::picture::Refusal& why) {
    using RK = scribola_geom::picture::Refusal::Kind;
    // The second case compares the detail text word for word, so rewording it in the picture
    // library would change what happens here.
    if (why.kind == RK::Unreadable || (why.kind == RK::Damaged && why.detail == "it has no pixels"))
        return why.text();
    return std::nullopt;
}

// Shared last step for pictures and icons: measures the data, stores it as media, fits the size,
// then hands the object to a canvas or puts it at the caret. The answer names the canvas member in
// the first case and the final size in the second.
CmdResult insert::insert_picture_bytes(Session& s, scribola_doc::Bytes bytes,
                                       std::optional<float> width, std::string alt) {
    // Null bytes are treated as an empty picture. The empty vector is static because a reference
    // to it is kept.
    static const std::vector<std::uint8_t> no_bytes;
    const std::vector<std::uint8_t>& given = bytes ? *bytes : no_bytes;
    // Checked before the data is parsed at all, so oversized input costs nothing more.
    if (given.size() > host_files::PICTURE_CAP)
        return core_base::err(CmdError::failed(std::string(host_files::PICTURE_TOO_LARGE)));
    const std::string_view view = as_chars(given);
    float w = 0, h = 0;
    std::string_view ext;
    auto probe = scribola_geom::picture::probe(view);
    if (probe.ok()) {
        // Pixels are taken at 96 to the inch and points at 72, hence 0.75: 400 pixels become 300
        // points.
        w = static_cast<float>(probe->width) * 0.75f;
        h = static_cast<float>(probe->height) * 0.75f;
        ext = sniff_ext(view);
    } else {
        // Refusals that say what is wrong in plain words end the matter; any
        // other may still be a metafile.
        if (auto plain = plain_refusal(probe.error()))
            return core_base::err(CmdError::failed(std::move(*plain)));
        auto mf = scribola_metafile::metafile_size(view);
        if (!mf)
            return core_base::err(
                CmdError::failed("not a supported image (PNG, JPEG, GIF, WebP, BMP, WMF, EMF)"));
        w = mf->width;
        h = mf->height;
        ext = mf->ext;
    }
    // The bytes are moved away here, so given and view must not be used below this line; size and
    // extension are settled by now.
    const std::string media = s.document.add_media(std::move(bytes), ext);
    if (width) {
        // A requested width scales the height with it: 300 by 150 asked for at 150 becomes 150 by
        // 75. The floor of 1 under the division guards against a picture of no width.
        const float scale = std::max(*width, 4.0f) / std::max(w, 1.0f);
        w *= scale;
        h *= scale;
    }
    const float room = content_width(s.document);
    // Applies to a requested width as well. At 600 by 300 with room for 468, the height becomes
    // 234; it must be worked out before w is overwritten.
    if (w > room) {
        h *= room / w;
        w = room;
    }
    InlineObject::Image img;
    img.media = media;
    img.w = w;
    img.h = h;
    img.alt = std::move(alt);
    InlineObject obj(std::move(img));
    // A canvas gets the first chance at the object. With no member returned, obj is still needed
    // for the caret, so it is moved only after this check.
    SEVO_TRY(auto member, handlers::canvas_add_member(s, obj));
    if (member)
        return jsonkit::Value(jsonkit::Object{{"media", media}, {"canvasMember", std::uint64_t(*member)}});
    SEVO_CHECK(put_at_caret(s, std::move(obj)));
    return jsonkit::Value(jsonkit::Object{
        {"media", media}, {"width", finite_or_null(w)}, {"height", finite_or_null(h)}});
}

namespace handlers {

// Builds the table completely, style and direction included, before touching the text, so an
// unknown style is reported with the selection still in place.
CmdResult insert_table(Session& s, const jsonkit::Value& args) {
    auto rows = p::u64(args, "rows").value_or(2);
    auto cols = p::u64(args, "cols").value_or(2);
    // Missing counts become 2, and zero or huge ones are pulled into range instead of being
    // refused.
    rows = std::clamp<std::uint64_t>(rows, 1, 1000);
    cols = std::clamp<std::uint64_t>(cols, 1, 63);
    auto table =
        scribola_doc::Table::new_(static_cast<std::uint32_t>(rows),
                                  static_cast<std::uint32_t>(cols), content_width(s.document));
    if (auto name = p::str(args, "style")) {
        const auto& styles = s.document.styles->styles;
        // An exact id is looked for first, and only then a name without regard to ASCII case, so a
        // style's id wins over another style's matching name.
        auto it = std::find_if(styles.begin(), styles.end(),
                               [&](const auto& st) { return st.id == *name; });
        if (it == styles.end())
            it = std::find_if(styles.begin(), styles.end(), [&](const auto& st) {
                return core_base::text::ascii_iequal(st.name, *name);
            });
        if (it == styles.end())
            return core_base::err(
                CmdError::bad_params("no table style `" + std::string(*name) + "`"));
        table.props.style = it->id;
    }
    // A table put into right-to-left text gets its columns laid out that way too. The focus
    // paragraph has to be looked up before the deletion can remove it.
    if (const Paragraph* p = s.document.para_at(s.selection.focus))
        if (s.document.styles->resolve_para_in(p->props).bidi)
            table.props.bidi_visual = true;
    SEVO_TRY(auto deleted, delete_selection(s));
    const Pos caret = deleted.pos;
    Path at = caret.path;
    // Inside a paragraph the text is split and the table goes in at the path the split returns. At
    // offset 0 no split is needed: the table takes the paragraph's place and pushes it down by
    // one.
    if (caret.off > 0) {
        SEVO_TRY(auto split, s.document.split_paragraph(caret));
        at = split.path;
    }
    SEVO_CHECK(s.document.insert_block(caret.story, at, Block(std::move(table))));
    const Path after = at.with_last(at.last() + 1);
    // With no block behind the table, an empty paragraph is added so that the text can continue
    // below it.
    if (!s.document.block(caret.story, after)) {
        SEVO_CHECK(s.document.insert_block(caret.story, after, Block(Paragraph())));
    }
    std::vector<std::uint32_t> cell = at.ix;
    // Three zeros lead from the table to the first paragraph of its first cell: a table at path 4
    // puts the caret at 4, 0, 0, 0.
    cell.insert(cell.end(), {0, 0, 0});
    s.selection = Selection::caret(Pos{caret.story, Path(std::move(cell)), 0});
    jsonkit::Array path;
    for (auto i : at.ix)
        path.push_back(jsonkit::Value(i));
    return jsonkit::Value(jsonkit::Object{{"table", jsonkit::Value(std::move(path))}});
}

// Without picture data the command inserts nothing: it asks the interface to open its picture
// dialog and answers with the current selection.
CmdResult insert_picture(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto bytes, host_files::picture_arg(s, args, "bad base64 data"));
    if (!bytes) {
        s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "insertPicture"}}));
        return sel_result(s);
    }
    std::string alt(p::str(args, "alt").value_or(""));
    return insert::insert_picture_bytes(s, std::move(*bytes), p::f32(args, "width"),
                                        std::move(alt));
}

// Works in two ways: with an id it draws that icon and inserts it as a picture, without one it
// lists the matching icons and asks the interface to open the icon panel.
CmdResult insert_icon(Session& s, const jsonkit::Value& args) {
    if (auto id = p::str(args, "id")) {
        auto icon = icon_find(std::string(core_base::text::trim_white_space(*id)));
        if (!icon)
            return core_base::err(CmdError::bad_params("no icon " + quoted(*id) +
                                                       " (insert.icon without an id lists them)"));
        Rgb color{};
        if (auto c = p::str(args, "color")) {
            auto parsed = Rgb::parse(*c);
            if (!parsed)
                return core_base::err(
                    CmdError::bad_params("bad color " + quoted(*c) + ": use RRGGBB"));
            color = *parsed;
        }
        const float size = std::clamp(p::f32(args, "size").value_or(72.0f), 4.0f, 1584.0f);
        // Draws at 300 pixels to the inch within fixed limits: 72 points give 300 pixels, 10
        // points would give 42 and are raised to 64, and 1584 would give 6600 and are cut to 1024.
        const auto px = static_cast<std::uint32_t>(
            std::clamp(std::round(size * 300.0f / 72.0f), 64.0f, 1024.0f));
        auto png = icon_png(*icon, px, color);
        if (png.empty())
            return core_base::err(CmdError::failed("couldn't draw the icon"));
        // The size must be passed as the width, since the drawing is far finer than 96 pixels to
        // the inch: 300 pixels would otherwise come out as 225 points instead of 72. The icon's
        // name serves as the alt text.
        SEVO_TRY(jsonkit::Value result,
                 insert::insert_picture_bytes(s, std::move(png), size, icon->name));
        if (auto* o = result.as_object())
            o->set("icon", jsonkit::Value(icon->id));
        return result;
    }
    // A category that matches no known name leaves this empty, and the search then covers every
    // category.
    std::optional<std::size_t> category;
    if (auto c = p::str(args, "category")) {
        const std::string name = std::string(core_base::text::trim_white_space(*c));
        for (std::size_t i = 0; i < ICON_CATEGORIES.size(); ++i)
            if (core_base::text::ascii_iequal(ICON_CATEGORIES[i], name))
                category = i;
    }
    jsonkit::Array list;
    for (const auto& icon : icon_search(p::str(args, "query").value_or(""), category)) {
        jsonkit::Array keywords;
        for (const auto& k : icon.keywords)
            keywords.push_back(jsonkit::Value(k));
        list.push_back(jsonkit::Value(jsonkit::Object{{"id", icon.id},
                                                {"name", icon.name},
                                                {"category", icon.category},
                                                {"keywords", jsonkit::Value(std::move(keywords))}}));
    }
    s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "icons"}}));
    return jsonkit::Value(jsonkit::Object{{"icons", jsonkit::Value(std::move(list))}});
}

// Reads kind, size, colours and arrowheads into a shape, then offers it to a canvas before placing
// it in the text. Kind and arrow values it doesn't know are refused before the document changes.
CmdResult insert_shape(Session& s, const jsonkit::Value& args) {
    ShapeKind kind = ShapeKind::Rectangle;
    if (const jsonkit::Value* k = args.get("kind")) {
        auto read = insert::shape_kind_arg(*k);
        if (!read.ok())
            return core_base::err(CmdError::bad_params(read.error()));
        kind = read.value();
    }
    const bool connector = kind == ShapeKind::StraightConnector ||
                           kind == ShapeKind::ElbowConnector || kind == ShapeKind::CurvedConnector;
    const bool line = kind == ShapeKind::Line;
    InlineObject::Shape shape;
    shape.kind = kind;
    shape.w = std::clamp(p::f32(args, "width").value_or(108.0f), 4.0f, 2000.0f);
    // Connectors may have no height, so they can run level; other kinds keep at least 1. A plain
    // line starts at 1 when no height is given, everything else at 72.
    shape.h = std::clamp(p::f32(args, "height").value_or(line ? 1.0f : 72.0f),
                         connector ? 0.0f : 1.0f, 2000.0f);
    using Fill = scribola_doc::drawing::Fill;
    // A fill given by the caller applies to any kind, lines included. One that can't be parsed
    // leaves the shape's own default, as the built-in colour is used only when the argument is
    // absent.
    if (auto f = p::str(args, "fill")) {
        if (auto c = Rgb::parse(*f))
            shape.fill = Fill{Fill::Solid{*c, 0}};
    } else if (!line && !connector) {
        shape.fill = Fill{Fill::Solid{Rgb{0x15, 0x60, 0x82}, 0}};
    }
    shape.stroke = Rgb{0x0E, 0x40, 0x5A};
    // Comes after the default stroke is set, so a colour that can't be parsed keeps that default.
    if (auto st = p::str(args, "stroke"))
        if (auto c = Rgb::parse(*st))
            shape.stroke = *c;
    shape.stroke_width = 1;
    if (connector)
        shape.float_.wrap = scribola_doc::para::WrapMode::InFrontOfText;
    if (auto a = p::str(args, "arrow")) {
        if (*a == "start" || *a == "both")
            shape.extra.arrow_start = true;
        if (*a == "end" || *a == "both")
            shape.extra.arrow_end = true;
        if (*a != "none" && *a != "start" && *a != "end" && *a != "both")
            return core_base::err(CmdError::bad_params("`arrow`: none, start, end or both, not `" +
                                                       std::string(*a) + "`"));
    }
    InlineObject obj(std::move(shape));
    SEVO_TRY(auto member, canvas_add_member(s, obj));
    if (member)
        return sel_result(s);
    const auto props = s.typing_props();
    // Unlike put_at_caret, this keeps the selected text: the shape goes in at the earlier end of
    // the selection, whichever way it was dragged.
    const Pos start = s.selection.ordered().first;
    SEVO_TRY(auto after, s.document.insert_object(start, std::move(obj), props));
    // Spans from before the object to after it, which leaves the new shape selected.
    s.selection = Selection{start, after};
    return sel_result(s);
}

// Creates the box's text as a document part of its own and ties a shape to it, then leaves the
// caret inside the box, ready for typing.
CmdResult insert_text_box(Session& s, const jsonkit::Value& args) {
    const std::string text(p::str(args, "text").value_or(""));
    const float w = std::clamp(p::f32(args, "width").value_or(144.0f), 18.0f, 2000.0f);
    const float h = std::clamp(p::f32(args, "height").value_or(72.0f), 18.0f, 2000.0f);
    scribola_doc::Blocks blocks;
    blocks.push_back(
        scribola_doc::para_block(Paragraph::with_text(text, scribola_doc::props::CharProps{})));
    // The part comes first because the shape has to carry its id.
    SEVO_TRY(auto story,
             s.document.try_add_part(scribola_doc::PartKind::TextBox, std::move(blocks)));
    const std::uint32_t id = story;
    InlineObject::Shape shape;
    shape.kind = ShapeKind::TextBox;
    shape.w = w;
    shape.h = h;
    using Fill = scribola_doc::drawing::Fill;
    shape.fill = Fill{Fill::Solid{Rgb{0xFF, 0xFF, 0xFF}, 0}};
    shape.stroke = Rgb{0, 0, 0};
    shape.stroke_width = 0.75f;
    shape.story = id;
    InlineObject obj(std::move(shape));
    SEVO_TRY(auto member, canvas_add_member(s, obj));
    if (!member)
        SEVO_CHECK(put_at_caret(s, std::move(obj)));
    // Has to follow the placement, since put_at_caret sets the caret after the object in the
    // surrounding text; this moves it to the end of the box's own text.
    s.selection = Selection::caret(s.document.end_of(scribola_doc::StoryRef::part(id)));
    return jsonkit::Value(jsonkit::Object{{"story", id}});
}

} // namespace handlers
} // namespace scribola_engine::cmd
