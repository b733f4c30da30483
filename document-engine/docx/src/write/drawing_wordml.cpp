// Pictures of Word 2003 XML output.
#include "write/drawing_wordml.hpp"

#include <cmath>
#include <cstdio>

#include "core_base/number.hpp"
#include "core_base/text.hpp"

namespace scribola_docx::wordml2003_write {

// Turns a drawing's embedded picture into a "w:pict" element. drawing_to_vml resolves the blip's
// relationship to a part, and bin_data_name gives that part an address and queues its encoded
// bytes. WordmlPictures is the state shared between calls: the address map stops a part from being
// encoded twice, and the pending list carries data until a "w:pict" is built. One state must
// therefore serve the whole output, with pictures converted in the order they are written.
std::string format_pt(double v) {
    return core_base::number::text(v, {core_base::number::Format::Form::Fixed, 2, true});
}

std::optional<std::string> rel_target(const std::vector<package::Rel>& rels, std::string_view id) {
    for (const auto& r : rels)
        if (r.id == id)
            return r.target;
    return std::nullopt;
}

std::optional<std::string> bin_data_name(WordmlPictures& state, std::string_view part) {
    if (auto it = state.addresses.find(std::string(part)); it != state.addresses.end())
        return it->second;
    // The extension is whatever follows the last dot, lower-cased: "media/Image1.PNG" gives "png".
    // A dot in a folder name, as in "a.b/c", gives "b/c", which the list below rejects.
    auto dot = part.rfind('.');
    if (dot == std::string_view::npos || dot + 1 >= part.size())
        return std::nullopt;
    std::string ext = core_base::text::ascii_lower(part.substr(dot + 1));
    static constexpr std::string_view known[] = {"png", "jpg", "gif", "bmp", "emf", "wmf", "tif", "jpeg", "tiff"};
    // The count is tested after the lookup above, so parts that already have an address still
    // resolve once the map is full.
    if (std::find(std::begin(known), std::end(known), ext) == std::end(known) || state.addresses.size() > 4095)
        return std::nullopt;
    const auto* bytes = state.package ? package::find_part_ci(*state.package, part) : nullptr;
    if (!bytes)
        return std::nullopt;
    char number[32];
    std::snprintf(number, sizeof number, "%04zu", state.addresses.size() + 1);
    std::string address = "wordml://0300" + std::string(number) + "." + ext;
    xml::El bin("w:binData");
    bin.attrs = {{"w:name", address}, {"xml:space", "preserve"}};
    bin.push_text(core_base::text::base64(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
    state.pending.push_back(std::move(bin));
    state.addresses.emplace(std::string(part), address);
    return address;
}

std::vector<xml::El> drawing_to_vml(WordmlPictures& state, const xml::El& drawing,
                                    const std::vector<package::Rel>& rels) {
    const xml::El* blip = drawing.find("a:blip");
    auto embed = blip ? blip->attr("r:embed") : std::nullopt;
    if (!embed)
        return {};
    const package::Rel* rel = nullptr;
    for (const auto& r : rels)
        if (r.id == *embed) {
            // The whole relationship is kept, not just its target, because its external flag
            // decides the next step.
            rel = &r;
            break;
        }
    // An external target has no bytes in the package to encode.
    if (!rel || rel->external)
        return {};
    auto address = bin_data_name(state, rel->target);
    if (!address)
        return {};
    double w = 0, h = 0;
    if (const xml::El* ext = drawing.find("wp:extent")) {
        auto side = [&](std::string_view n) {
            auto v = xml::parse_number(ext->attr(n).value_or(""));
            double pt = v ? static_cast<double>(*v) / 12700.0 : 0;
            // A missing, unreadable, negative or non-finite side becomes 0. 914400 / 12700 gives
            // 72 points.
            return !std::isfinite(pt) || pt < 0 ? 0.0 : std::min(pt, 31680.0);
        };
        w = side("cx");
        h = side("cy");
    }
    std::string alt;
    if (const xml::El* doc_pr = drawing.find("wp:docPr"))
        alt = std::string(doc_pr->attr("descr").value_or(""));
    xml::El pict("w:pict");
    // The data goes in ahead of the shape that refers to it. A picture used again finds nothing
    // pending and repeats just the address.
    for (auto& b : state.pending)
        pict.push(std::move(b));
    state.pending.clear();
    xml::El shape("v:shape");
    shape.attrs = {{"id", "_x0000_i" + std::to_string(state.shape_counter)},
                   {"style", "width:" + format_pt(w) + "pt;height:" + format_pt(h) + "pt"},
                   {"coordsize", "21600,21600"},
                   {"o:spt", "75"},
                   {"path", "m0,0l0,21600,21600,21600,21600,0xe"},
                   {"filled", "f"},
                   {"stroked", "f"}};
    // Stops at the top of the range, since overflowing a signed integer is undefined.
    if (state.shape_counter < INT64_MAX)
        ++state.shape_counter;
    if (!alt.empty())
        shape.attrs.emplace_back("alt", alt);
    xml::El image("v:imagedata");
    image.attrs = {{"src", *address}, {"o:title", alt}};
    shape.push(std::move(image));
    pict.push(std::move(shape));
    std::vector<xml::El> out;
    out.push_back(std::move(pict));
    return out;
}

} // namespace scribola_docx::wordml2003_write
