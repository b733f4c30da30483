// Legacy VML pictures ("w:pict"): pictures and text boxes of the shapes it holds.
#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "read/drawing.hpp"
#include "read/props.hpp"

namespace scribola_docx::read {

namespace {

constexpr std::size_t MAX_VML_SHAPES = 1000;

// The value of one property of a VML "style" text; none when absent.
std::optional<std::string_view> vml_style_value(std::string_view style, std::string_view key) {
    std::size_t i = 0, pieces = 0;
    while (i <= style.size() && pieces++ < 256) {
        std::size_t end = style.find(';', i);
        std::string_view piece = style.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        std::size_t colon = piece.find(':');
        if (colon != std::string_view::npos &&
            core_base::text::ascii_iequal(core_base::text::trim_white_space(piece.substr(0, colon)), key))
            return core_base::text::trim_white_space(piece.substr(colon + 1));
        if (end == std::string_view::npos)
            break;
        i = end + 1;
    }
    return std::nullopt;
}

float style_length(std::string_view style, std::string_view key) {
    auto v = vml_style_value(style, key);
    if (!v)
        return 0;
    auto pt = parse_measure(*v, 1);
    return pt && std::isfinite(*pt) ? *pt : 0.0f;
}

void read_vml_shape(ReadCtx& ctx, std::uint32_t depth, const El& shape, const Rels& rels,
                    std::vector<InlineObject>& out) {
    std::string_view style = shape.attr("style").value_or("");
    float w = std::clamp(style_length(style, "width"), 0.0f, 14400.0f);
    float h = std::clamp(style_length(style, "height"), 0.0f, 14400.0f);
    scribola_doc::para::Float f;
    auto position = vml_style_value(style, "position");
    if (position && *position == "absolute") {
        f.wrap = scribola_doc::wrap::WrapMode::InFrontOfText;
        f.x = style_length(style, "margin-left");
        f.y = style_length(style, "margin-top");
        f.v_rel = scribola_doc::wrap::RelativeFrom::Paragraph;
    }
    if (auto rot = vml_style_value(style, "rotation"))
        if (auto deg = parse_measure(*rot, 1); deg && std::isfinite(*deg)) {
            float r = std::fmod(*deg, 360.0f);
            f.rot = r < 0 ? r + 360 : r;
            if (f.rot >= 360)
                f.rot = 0;
        }
    if (const El* image = shape.child("v:imagedata")) {
        auto id = image->attr("r:id");
        if (!id)
            id = image->attr("r:pict");
        if (id)
            if (auto media = import_media(ctx, rels, *id)) {
                InlineObject::Image im;
                im.media = std::move(*media);
                im.w = w;
                im.h = h;
                im.float_ = std::move(f);
                if (auto title = image->attr("o:title"); title && !title->empty())
                    im.alt = first_chars(*title, 10000);
                out.emplace_back(std::move(im));
                return;
            }
    }
    const El* textbox = shape.child("v:textbox");
    const El* content = textbox ? textbox->child("w:txbxContent") : nullptr;
    if (!content)
        return;
    InlineObject::Shape s;
    s.kind = scribola_doc::drawing::ShapeKind::TextBox;
    s.w = w;
    s.h = h;
    s.float_ = std::move(f);
    if (depth < 4)
        if (std::uint32_t id = read_text_box_story(ctx, depth, *content, rels); id != 0)
            s.story = id;
    out.emplace_back(std::move(s));
}

} // namespace

std::vector<InlineObject> read_pict(ReadCtx& ctx, std::uint32_t depth, const El& pict, const Rels& rels) {
    std::vector<InlineObject> out;
    for (const El* c : pict.elements()) {
        if (out.size() >= MAX_VML_SHAPES)
            break;
        const std::string_view n = c->name;
        if (n == "v:shape" || n == "v:rect" || n == "v:roundrect" || n == "v:oval")
            read_vml_shape(ctx, depth, *c, rels, out);
    }
    return out;
}

} // namespace scribola_docx::read
