// Small HTML readers: pixel attributes, vertical alignment and ruby text.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "scribola_formats/html.hpp"

namespace scribola_formats::html {

namespace {

} // namespace

std::optional<float> px_attr(const Attrs &attrs, std::string_view name) {
    for (const auto &[n, value] : attrs) {
        if (n != name)
            continue;
        std::string_view v = core_base::text::trim_white_space(value);
        while (v.ends_with("px"))
            v.remove_suffix(2);
        // A blank between the number and its unit ("50 px") is passed over
        // as the blanks around the value are.
        v = core_base::text::trim_white_space(v);
        // "inf", "nan" or a number past the float range is no size to lay out.
        const auto number = core_base::number::read<float>(v);
        if (!number || !std::isfinite(*number))
            return std::nullopt;
        return number;
    }
    return std::nullopt;
}

std::optional<model::Picture> picture_inline(std::optional<float> width,
                                             std::optional<float> height, std::string alt,
                                             model::PictureBytes bytes) {
    if (!bytes)
        return std::nullopt;
    auto format = model::sniff_image(*bytes);
    if (!format)
        return std::nullopt;
    float nw = 72, nh = 72;
    if (auto px = model::image_px(*bytes)) {
        nw = std::max(static_cast<float>(px->first) * 0.75f, 1.0f);
        nh = std::max(static_cast<float>(px->second) * 0.75f, 1.0f);
    }
    auto counts = [](std::optional<float> v) { return v && std::isfinite(*v) && *v > 0; };
    float w, h;
    if (counts(width)) {
        w = *width;
        h = counts(height) ? *height : w * nh / nw;
    } else if (counts(height)) {
        h = *height;
        w = h * nw / nh;
    } else {
        w = nw;
        h = nh;
    }
    if (w > 468) {
        h = h * 468 / w;
        w = 468;
    }
    model::Picture p;
    p.format = std::string(*format);
    p.alt = std::move(alt);
    p.data = std::move(bytes);
    p.width = std::clamp(w, 1.0f, 1584.0f);
    // A height past the float range (a huge width on a tall picture) is the
    // largest one.
    p.height = std::isnan(h) ? 1.0f : std::clamp(h, 1.0f, 1584.0f);
    return p;
}

std::optional<model::VAlign> v_align(std::string_view value) {
    std::string v = core_base::text::ascii_lower(core_base::text::trim_white_space(value));
    if (v == "top")
        return model::VAlign::Top;
    if (v == "middle" || v == "center")
        return model::VAlign::Center;
    if (v == "bottom")
        return model::VAlign::Bottom;
    return std::nullopt;
}

std::string ruby_text(bool preformatted, std::string_view text) {
    if (preformatted)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    bool in_space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\x0C' || c == '\r') {
            in_space = true;
            continue;
        }
        if (in_space && !out.empty())
            out.push_back(' ');
        in_space = false;
        out.push_back(c);
    }
    return out;
}

} // namespace scribola_formats::html
