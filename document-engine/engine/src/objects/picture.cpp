// The Picture Format commands that treat the picture as an object in the text:
// its size, crop, alternative text, the original picture and replacing it.
#include <algorithm>
#include "scribola_doc/object_helpers.hpp"
#include <cmath>

#include "objects/diagram_cmds.hpp"
#include "objects/handlers.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_geom/picture.hpp"
#include "shared/host_files.hpp"

namespace scribola_engine::cmd {

using scribola_doc::InlineObject;
using Image = InlineObject::Image;

namespace {

constexpr float SMALLEST_SIDE = 1, LARGEST_SIDE = 4000;
constexpr float LARGEST_CROP = 0.95f, LEAST_VISIBLE = 0.05f;

// The first 10,000 characters of an accessibility text, cut the way the
// model cuts a description.
std::string alt_cut(std::string_view t) {
    InlineObject probe_obj{Image{}};
    probe_obj.set_alt_text(t);
    return probe_obj.as<Image>()->alt;
}

// The size of a picture, graphic, shape or group, and where it is kept.
std::pair<float*, float*> size_fields(InlineObject& o) {
    if (auto* i = o.as<Image>())
        return {&i->w, &i->h};
    if (auto* g = o.as<InlineObject::Graphic>())
        return {&g->w, &g->h};
    if (auto* sh = o.as<InlineObject::Shape>())
        return {&sh->w, &sh->h};
    if (auto* gr = o.as<InlineObject::Group>())
        return {&gr->w, &gr->h};
    return {nullptr, nullptr};
}

// The wanted size within 1-4000 pt: with the ratio locked, scaled as little
// as possible so that both sides fit; otherwise each side on its own.
std::pair<float, float> clamp_size(float w, float h, bool lock) {
    if (lock && std::isfinite(w) && w > 0 && std::isfinite(h) && h > 0) {
        const float lo = std::max(SMALLEST_SIDE / w, SMALLEST_SIDE / h);
        const float hi = std::min(LARGEST_SIDE / w, LARGEST_SIDE / h);
        if (lo <= hi) {
            const float f = lo > 1 ? lo : std::min(hi, 1.0f);
            return {std::clamp(w * f, SMALLEST_SIDE, LARGEST_SIDE),
                    std::clamp(h * f, SMALLEST_SIDE, LARGEST_SIDE)};
        }
    }
    const auto side = [](float v) {
        return std::isnan(v) ? SMALLEST_SIDE : std::clamp(v, SMALLEST_SIDE, LARGEST_SIDE);
    };
    return {side(w), side(h)};
}

// How far a floating picture moves along one axis when its crop changes: the
// displayed size of the whole source times the change of the crop on the side
// its leading edge shows (the trailing side when it is mirrored).
float crop_shift(float size, float lead, float trail, float old_lead, float old_trail,
                 bool mirrored) {
    const float whole = size / std::max(1 - lead - trail, LEAST_VISIBLE);
    return whole * (mirrored ? trail - old_trail : lead - old_lead);
}

CmdError not_available(std::string text) {
    return CmdError{CmdError::Kind::Unavailable, std::move(text)};
}

// The largest picture file a replacement reads.
constexpr std::uint64_t FILE_CAP = 2147483648;

// The replacing picture's bytes: "data" first, else the file at "path".
core_base::Result<scribola_doc::Bytes, CmdError> new_picture_bytes(Session& s, const jsonkit::Value& args) {
    if (const auto data = p::str(args, "data")) {
        auto decoded = insert::base64_decode(*data);
        if (!decoded)
            return core_base::err(CmdError::bad_params("bad base64"));
        return scribola_doc::Bytes(std::move(*decoded));
    }
    const auto path = p::str(args, "path");
    if (!path)
        return core_base::err(CmdError::bad_params("`path` or `data` required"));
    SEVO_CHECK(host_files::path_allowed(s));
    auto read = io::read_file_capped(std::string(*path), FILE_CAP, "file");
    if (!read)
        return core_base::err(CmdError::failed(std::move(read.error())));
    return scribola_doc::Bytes(std::move(read).value());
}

// Reads the picture bytes of "data" or "path" and stores them; the new media id.
core_base::Result<std::string, CmdError> new_picture_media(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(scribola_doc::Bytes bytes, new_picture_bytes(s, args));
    const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto probe = scribola_geom::picture::probe(view);
    if (!probe.ok()) {
        if (auto plain = insert::plain_refusal(probe.error()))
            return core_base::err(CmdError::failed(std::move(*plain)));
        return core_base::err(CmdError::failed("not a supported image"));
    }
    const std::string_view ext = insert::sniff_ext(view);
    return s.document.add_media(std::move(bytes), ext);
}

} // namespace

namespace handlers {

CmdResult picture_size(Session& s, const jsonkit::Value& args) {
    auto first = objects::selected_all(s, 1);
    if (first.empty())
        return core_base::err(not_available("no object"));
    InlineObject current = first.front().object;
    const bool keep = p::boolean(args, "lockAspect") != std::optional<bool>(false);
    auto [cw, ch] = size_fields(current);
    float w = cw ? *cw : 0, h = ch ? *ch : 0;
    const auto scale = p::f32(args, "scale");
    if (p::boolean(args, "original") == std::optional<bool>(true)) {
        const Image* img = current.as<Image>();
        auto natural = img ? objects::original_size(s, img->media) : std::nullopt;
        if (!natural)
            return core_base::err(
                not_available("only a picture whose image can be read has an original size"));
        w = natural->width * std::max(1 - img->crop[0] - img->crop[2], LEAST_VISIBLE);
        h = natural->height * std::max(1 - img->crop[1] - img->crop[3], LEAST_VISIBLE);
    }
    if (scale) {
        w = w * *scale / 100;
        h = h * *scale / 100;
    }
    const auto width = p::f32(args, "width"), height = p::f32(args, "height");
    bool lock = true;
    if (width && height) {
        w = *width;
        h = *height;
        lock = false;
    } else if (width) {
        h = keep && w > 0 ? h * *width / w : h;
        w = *width;
        lock = keep;
    } else if (height) {
        w = keep && h > 0 ? w * *height / h : w;
        h = *height;
        lock = keep;
    }
    const auto [nw, nh] = clamp_size(w, h, lock);
    const diagram::Theme theme = s.document.settings->theme_colors;
    return objects::edit_first_object(s, [nw = nw, nh = nh, &theme](InlineObject& o) {
        auto [fw, fh] = size_fields(o);
        if (fw && fh) {
            *fw = nw;
            *fh = nh;
        }
        if (auto* g = o.as<InlineObject::Group>(); g && g->canvas) {
            g->ch_w = nw;
            g->ch_h = nh;
        }
        // Charts and diagrams are drawn afresh at their new size.
        diagram::redraw_chart(o, theme);
        diagram::redraw_smart_art(o, theme);
        return std::optional<CmdError>{};
    });
}

CmdResult picture_crop(Session& s, const jsonkit::Value& args) {
    const auto side = [&](std::string_view key) {
        return std::clamp(p::f32(args, key).value_or(0.0f), 0.0f, LARGEST_CROP);
    };
    const float left = side("left"), top = side("top");
    const float right = std::min(side("right"), LARGEST_CROP - left);
    const float bottom = std::min(side("bottom"), LARGEST_CROP - top);
    auto width = p::f32(args, "width"), height = p::f32(args, "height");
    if (width)
        width = std::clamp(*width, SMALLEST_SIDE, LARGEST_SIDE);
    if (height)
        height = std::clamp(*height, SMALLEST_SIDE, LARGEST_SIDE);
    return objects::edit_first_object(s, [=](InlineObject& o) {
        Image* img = o.as<Image>();
        if (!img)
            return std::optional<CmdError>{};
        auto& f = img->float_;
        const bool floating = f.wrap != scribola_doc::para::WrapMode::Inline;
        // A floating picture moves by what the crop trims from or adds to its
        // leading edge, so that the part left visible stays where it was.
        if (width) {
            if (floating && !f.h_align)
                f.x += crop_shift(*width, left, right, img->crop[0], img->crop[2], f.flip_h);
            img->w = *width;
        }
        if (height) {
            if (floating && !f.v_align)
                f.y += crop_shift(*height, top, bottom, img->crop[1], img->crop[3], f.flip_v);
            img->h = *height;
        }
        img->crop[0] = left;
        img->crop[1] = top;
        img->crop[2] = right;
        img->crop[3] = bottom;
        return std::optional<CmdError>{};
    });
}

CmdResult object_alt_text(Session& s, const jsonkit::Value& args) {
    const auto text = p::str(args, "text");
    const auto title = p::str(args, "title");
    const auto decorative = p::boolean(args, "decorative");
    if (!text && !title && !decorative)
        return core_base::err(CmdError::bad_params("`text`, `title` or `decorative` is required"));
    std::optional<std::string> new_title;
    if (title)
        new_title = alt_cut(*title);
    return objects::edit_first_object(s, [&](InlineObject& o) {
        if (text)
            o.set_alt_text(*text);
        if (auto* f = scribola_doc::para::placement_of(o)) {
            if (new_title)
                f->alt.title = *new_title;
            if (decorative)
                f->alt.decorative = *decorative;
        }
        return std::optional<CmdError>{};
    });
}

CmdResult picture_alt_text(Session& s, const jsonkit::Value& args) {
    if (!p::str(args, "text"))
        return core_base::err(CmdError::bad_params("`text` (string) is required"));
    return object_alt_text(s, args);
}

CmdResult picture_reset(Session& s, const jsonkit::Value&) {
    auto first = objects::selected_all(s, 1);
    if (first.empty())
        return core_base::err(not_available("no picture"));
    const Image* img = first.front().object.as<Image>();
    if (!img)
        return core_base::err(not_available("not a picture"));
    std::string target = img->media;
    if (auto it = s.picture_originals.find(target); it != s.picture_originals.end())
        target = it->second;
    return objects::edit_first_object(s, [&](InlineObject& o) {
        if (auto* i = o.as<Image>()) {
            i->media = target;
            std::fill(std::begin(i->crop), std::end(i->crop), 0.0f);
        }
        return std::optional<CmdError>{};
    });
}

CmdResult picture_change(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(std::string media, new_picture_media(s, args));
    return objects::edit_first_object(s, [&](InlineObject& o) {
        if (auto* i = o.as<Image>())
            i->media = media;
        return std::optional<CmdError>{};
    });
}

} // namespace handlers
} // namespace scribola_engine::cmd
