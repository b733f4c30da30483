// Pictures in the PDF: metafiles as vector graphics with their text set in
// embedded fonts, JPEG photos that decode and plain PNG rows passed through
// as they are, other pictures as straight RGBA images, each decoded once per
// export; the page picture and the text watermark behind every page.
#include "exporter.hpp"

#include <core_base/bytes.hpp>
#include <core_base/text.hpp>
#include <core_telemetry/log.hpp>

#include "scribola_fonts/word.hpp"
#include "scribola_geom/picture.hpp"

namespace scribola_pdf {

namespace {

namespace mf = scribola_metafile;
namespace pic = scribola_geom::picture;

// Bounds for one picture. The pixel limit is separate from the side limit because two allowed
// sides can still multiply to far too much: 30000 x 30000 is 900 million pixels, while 8192 x 8192
// just reaches 67108864. `kMaxBytes` is 512 MiB and serves twice in `image_of`, as the cap on the
// stored file and as the limit handed to the decoder.
constexpr std::uint32_t kMaxSide = 30000;
constexpr std::uint64_t kMaxPixels = 67108864;
constexpr std::size_t kMaxBytes = 0x20000000;
// Each tile is a full `draw_picture` call on the page, so this caps how much a tiny tiled picture
// can add to it.
constexpr std::size_t kMaxTiles = 4096;

// The pointer is dereferenced without a test, so callers check it for null first. The view borrows
// the media bytes and must not outlive them.
std::string_view view_of(const scribola_doc::Bytes& b) {
    return {reinterpret_cast<const char*>(b->data()), b->size()};
}

// The component count of an 8-bit baseline or progressive JPEG frame, from
// its start-of-frame marker; 0 when there is none or the precision is not 8.
std::uint32_t jpeg_components(std::string_view b) {
    // The scan starts past the two-byte start-of-image marker, whose bytes are not looked at here.
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (std::uint8_t(b[at]) != 0xFF) return 0;
        const std::uint8_t marker = std::uint8_t(b[at + 1]);
        // Any number of 0xFF fill bytes may precede a marker code. Moving by one byte rather than
        // two lets the last 0xFF pair up with the code that follows it.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // These markers stand alone with no length field; reading one would take the next marker's
        // bytes for a length and lose the segment chain.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        // The big-endian length counts its own two bytes but not the marker, hence the minimum of
        // 2 and the step of `2 + len`. Bytes 00 11 give 17, so the next marker is 19 bytes on.
        const std::size_t len = (std::size_t(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
        if (len < 2 || at + 2 + len > b.size()) return 0;
        // C4, C8 and CC lie inside the start-of-frame range but are no frame headers: Huffman
        // tables, a reserved code and arithmetic coding conditions.
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            // After the length come one byte of precision, two of height, two of width and then
            // the component count at `at + 9`. A length of at least 8, together with the bounds
            // test above, keeps that last read inside the data.
            if (len < 8 || std::uint8_t(b[at + 4]) != 8) return 0;
            return std::uint8_t(b[at + 9]);
        }
        // Once a scan or the end of the image is reached, no frame header was found ahead of it,
        // and entropy-coded data can't be walked as segments.
        if (marker == 0xDA || marker == 0xD9) return 0;
        at += 2 + len;
    }
    return 0;
}

// The image data of a PNG file that a PDF image can hold as they are: 8-bit
// grey or RGB, not interlaced, without transparency; its zlib stream (the
// IDAT chunks joined) and its components. Nothing for any other PNG or for
// chunks that run past the file.
std::optional<std::pair<std::string, std::uint32_t>> png_rows(std::string_view b) {
    // The 33 bytes are the 8-byte signature and the whole IHDR chunk of 25 bytes, so the fixed
    // offsets read below are all within the file.
    if (b.size() < 33 || b.substr(0, 8) != "\x89PNG\r\n\x1a\n" || b.substr(12, 4) != "IHDR") return std::nullopt;
    // IHDR's data begins at offset 16 with width and height; depth, colour type, compression,
    // filter and interlace follow at 24 to 28. Type 0 is grey and type 2 is RGB.
    const std::uint8_t depth = std::uint8_t(b[24]), type = std::uint8_t(b[25]);
    if (depth != 8 || (type != 0 && type != 2) || b[26] != 0 || b[27] != 0 || b[28] != 0) return std::nullopt;
    std::string data;
    // Every chunk has 12 bytes around its data: length, kind and checksum. The walk passes IHDR
    // again and steps over it like any other kind it has no use for.
    for (std::size_t at = 8; at + 12 <= b.size();) {
        const std::uint32_t len = core_base::bytes::be32(b, at);
        // The loop condition guarantees `at + 12 <= b.size()`, so the subtraction can't wrap.
        // Comparing this way round also avoids adding a huge length to the offset.
        if (len > b.size() - at - 12) return std::nullopt;
        const std::string_view kind = b.substr(at + 4, 4);
        if (kind == "tRNS") return std::nullopt;
        if (kind == "IDAT") data.append(b.substr(at + 8, len));
        // Reaching IEND with some data is the only way to succeed. A file cut off before it falls
        // out of the loop and yields nothing, which sends the picture to the RGBA route in
        // `image_of`.
        if (kind == "IEND") return data.empty() ? std::nullopt : std::optional(std::pair(std::move(data), type == 2 ? 3u : 1u));
        at += 12 + std::size_t(len);
    }
    return std::nullopt;
}

// Byte ranges of the text for glyphs that carry clusters: each glyph's
// cluster up to the next larger one.
std::vector<Draw::Range> cluster_ranges(std::string_view text, const std::vector<std::uint64_t>& clusters) {
    // Sorting a copy makes the result independent of glyph order, as in right-to-left runs where
    // clusters descend, and dropping duplicates lets glyphs of one cluster share a range. With 5
    // bytes of text, clusters 0, 0, 3 give the ranges 0-3, 0-3 and 3-5.
    std::vector<std::uint64_t> starts(clusters.begin(), clusters.end());
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    std::vector<Draw::Range> out;
    out.reserve(clusters.size());
    for (auto c : clusters) {
        auto next = std::upper_bound(starts.begin(), starts.end(), c);
        const std::size_t a = std::min<std::size_t>(c, text.size());
        // The highest cluster has no successor and runs to the end of the text. Clusters past the
        // text are clamped, giving an empty range at its end. The output keeps one entry per
        // glyph, in glyph order.
        const std::size_t b = next == starts.end() ? text.size() : std::min<std::size_t>(*next, text.size());
        out.emplace_back(a, std::max(a, b));
    }
    return out;
}

} // namespace

// Parses a metafile and registers its bitmaps with the writer on first use, then serves it from
// `vectors`. A failure is stored as a null pointer, so a broken metafile is parsed and warned
// about once; callers must test the result.
std::shared_ptr<const VectorImages> Exporter::vector_of(pdf::Surface& s, const std::string& name) {
    if (auto it = vectors.find(name); it != vectors.end()) return it->second;
    std::shared_ptr<VectorImages> made;
    auto media = doc.media.find(name);
    auto picture = media != doc.media.end() && media->second ? scribola_render::parse_metafile(view_of(media->second))
                                                             : std::nullopt;
    if (picture) {
        made = std::make_shared<VectorImages>();
        made->picture = std::move(*picture);
        // `images` runs parallel to `items`, so the index a placed image carries finds its writer
        // image directly. Entries for other items and for unusable bitmaps stay empty, and
        // `draw_picture` skips them.
        made->images.resize(made->picture.items.size());
        for (std::size_t i = 0; i < made->picture.items.size(); ++i) {
            auto* im = std::get_if<mf::Image>(&made->picture.items[i]);
            if (!im || !scribola_render::usable_bitmap(*im)) continue;
            made->images[i] = s.add_rgba(
                im->pixel_width, im->pixel_height,
                std::string_view(reinterpret_cast<const char*>(im->rgba.data()), im->rgba.size()));
            // The writer keeps its own copy.
            im->rgba.clear();
            // Clearing alone would keep the capacity allocated, and the parsed picture stays in
            // `vectors` after this call.
            im->rgba.shrink_to_fit();
        }
    } else {
        SEVO_WARN("scribola_pdf", "PDF: metafile `" + name + "` could not be read");
    }
    vectors[name] = made;
    return made;
}

// Tries the cheapest embedding first: the JPEG file itself, then the PNG's own rows, then decoded
// RGBA. An empty result is cached like a good one, so a picture that fails is neither decoded nor
// logged again however many times it is drawn.
std::optional<pdf::Image> Exporter::image_of(pdf::Surface& s, const std::string& name) {
    if (auto it = images.find(name); it != images.end()) return it->second;
    std::optional<pdf::Image> made;
    auto media = doc.media.find(name);
    if (media != doc.media.end() && media->second && media->second->size() <= kMaxBytes) {
        const auto bytes = view_of(media->second);
        auto probe = pic::probe(bytes);
        // The probed dimensions are tested before decoding is attempted, and the product is taken
        // in 64 bits so that it can't wrap past the limit.
        if (probe && probe->width >= 1 && probe->width <= kMaxSide && probe->height >= 1 &&
            probe->height <= kMaxSide && std::uint64_t(probe->width) * probe->height <= kMaxPixels) {
            // Decoded for the PDF alone, at full size and with straight alpha:
            // the painters' pixmaps may be reduced and are premultiplied.
            if (auto image = probe->decode(kMaxBytes); image && image->width >= 1 && image->width <= kMaxSide &&
                                                       image->height >= 1 && image->height <= kMaxSide) {
                // The frame's component count must agree with the decoded colour type for the file
                // to pass through. A count of 0, or 4 as in CMYK photos, matches neither pair and
                // the decoded pixels are used instead.
                const std::uint32_t comps = probe->format == pic::PictureFormat::Jpeg ? jpeg_components(bytes) : 0;
                if ((comps == 1 && image->color == pic::ColorType::L8) ||
                    (comps == 3 && image->color == pic::ColorType::Rgb8)) {
                    // A photo that decodes goes in as it is.
                    made = s.add_jpeg(bytes, image->width, image->height, comps);
                } else {
                    // A plain PNG keeps its own compressed rows rather than
                    // being embedded as RGBA, for cost: the same pixels, but
                    // its row filters keep a screenshot's image a third
                    // smaller (58 KB, not 86 KB for 1920 x 1080) and spare
                    // the deflate of every pixel (6 megapixels: 0.15 s, not
                    // 0.65 s).
                    if (probe->format == pic::PictureFormat::Png)
                        if (auto rows = png_rows(bytes))
                            made = s.add_png_rows(rows->first, image->width, image->height, rows->second);
                    // Pictures for which no image was made from their own compressed data arrive
                    // here, whatever their format.
                    if (!made) {
                        const auto rgba = scribola_render::straight_rgba(*image);
                        // Swapping with an empty vector frees the decoded pixels at once, so they
                        // are not held alongside the RGBA data while the writer takes it. Only the
                        // image's width and height are read after this.
                        std::vector<std::uint8_t>().swap(image->pixels);
                        if (!rgba.empty())
                            made = s.add_rgba(image->width, image->height,
                                              std::string_view(reinterpret_cast<const char*>(rgba.data()), rgba.size()));
                    }
                }
            }
        }
    }
    if (!made) SEVO_WARN("scribola_pdf", "PDF: picture `" + name + "` could not be decoded");
    images[name] = made;
    return made;
}

// Metafiles are replayed item by item inside a clip of the picture's box; everything else is drawn
// as one image. A metafile that can't be parsed falls through to the image route as well, and ends
// as the grey box if that gives nothing either.
void Exporter::draw_picture(pdf::Surface& s, const Draw::Picture& pic) {
    const scribola_layout::display::Box& r = pic.rect;
    // Written as `!(width > 0)`, the test turns away NaN along with zero and negative sizes.
    if (!usable(r.x) || !usable(r.y) || !usable(r.width) || !usable(r.height) || !(r.width > 0) || !(r.height > 0))
        return;
    // An alpha that is not a finite number counts as opaque.
    const double op = std::isfinite(pic.alpha) ? std::clamp<double>(pic.alpha, 0, 1) : 1;
    // Opacity is set around the whole picture rather than on each item, so overlapping shapes fade
    // as one instead of showing through each other. From 0.999 up the picture is drawn without the
    // extra group.
    const bool group = op < 0.999;
    const mf::Crop crop{pic.crop[0], pic.crop[1], pic.crop[2], pic.crop[3]};
    pdf::Path box;
    box.rect(r.x, r.y, r.width, r.height);
    auto media = doc.media.find(pic.data);
    if (media != doc.media.end() && media->second && scribola_metafile::is_metafile(view_of(media->second))) {
        if (auto vec = vector_of(s, pic.data)) {
            if (group) s.push_opacity(op);
            s.push_clip(box);
            // Widening to double before adding keeps the far edges from being rounded to float.
            const double x0 = r.x, y0 = r.y, x1 = x0 + double(r.width), y1 = y0 + double(r.height);
            const auto& picture = vec->picture;
            for (const auto& item : picture.place(x0, y0, x1, y1, crop)) {
                if (const auto* p = std::get_if<mf::place::PlacedShape>(&item)) {
                    PathBuilder b;
                    for (const auto& el : p->path) {
                        switch (el.kind) {
                        case 0: b.move(el.pts[0], el.pts[1]); break;
                        case 1: b.line(el.pts[0], el.pts[1]); break;
                        case 2: b.cubic(el.pts[0], el.pts[1], el.pts[2], el.pts[3], el.pts[4], el.pts[5]); break;
                        default: b.close(); break;
                        }
                    }
                    // This `continue` moves on to the next placed item. It leaves the clip and
                    // opacity open, as it must, since they are closed only once after the loop.
                    if (b.points < 2 || !b.drawable()) continue;
                    // Metafile colours hold red in the lowest byte, then green, blue and alpha.
                    // 0x80FF0000 is therefore blue at 128/255, about half opaque.
                    auto rgb = [](mf::Color c) { return pdf::Rgb{std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16)}; };
                    auto alpha = [](mf::Color c) { return ((c >> 24) & 0xFF) / 255.0; };
                    if (p->filled)
                        s.fill(b.path, rgb(p->fill), alpha(p->fill),
                               p->even_odd ? pdf::FillRule::EvenOdd : pdf::FillRule::NonZero);
                    if (p->stroke) {
                        pdf::Stroke st;
                        st.paint = rgb(p->stroke->first);
                        st.opacity = alpha(p->stroke->first);
                        // Lines thinner than 0.25, including zero-width ones, and widths that are
                        // not finite are drawn at 0.25 so that they stay visible.
                        st.width = std::isfinite(p->stroke->second) ? std::max(p->stroke->second, 0.25) : 0.25;
                        st.miter_limit = 10;
                        st.cap = pdf::Cap::Round;
                        st.join = pdf::Join::Round;
                        s.stroke(b.path, st);
                    }
                } else if (const auto* im = std::get_if<mf::place::PlacedImage>(&item)) {
                    // An image whose corners coincide or are swapped has no positive extent and is
                    // left out.
                    const double w = im->x1 - im->x0, h = im->y1 - im->y0;
                    if (im->index < vec->images.size() && vec->images[im->index] && std::isfinite(w) &&
                        std::isfinite(h) && w > 0 && h > 0)
                        s.image(*vec->images[im->index], im->x0, im->y0, w, h);
                } else if (const auto* tx = std::get_if<mf::place::PlacedText>(&item)) {
                    // The placed text carries only an index and a matrix; the string, face and
                    // colour are read from the parsed item.
                    if (tx->index < picture.items.size())
                        if (const auto* text = std::get_if<mf::Text>(&picture.items[tx->index]))
                            vector_text(s, *text, tx->matrix);
                }
            }
            // Clip and opacity close in the reverse of the order they were opened. Any new early
            // exit between the pushes and here would have to close both as well.
            s.pop_clip();
            if (group) s.pop_opacity();
            return;
        }
    }
    auto image = image_of(s, pic.data);
    if (!image) {
        s.fill(box, pdf::Rgb{208, 208, 208}, 1.0);
        return;
    }
    const auto win = mf::place::crop_window(crop);
    // The crop window is the visible part as fractions of the whole picture, so dividing gives the
    // size of the uncropped image. For a box 100 wide and a window with left 0.25 and width 0.5, W
    // is 200 and the image starts 50 left of the box; the clip then shows its middle half.
    const double W = std::max(r.width / win.width, 0.01), H = std::max(r.height / win.height, 0.01);
    // A window of zero extent divides to infinity and ends here, before anything is pushed that
    // would need closing.
    if (!std::isfinite(W) || !std::isfinite(H)) return;
    if (group) s.push_opacity(op);
    s.push_clip(box);
    s.image(*image, r.x - win.left * W, r.y - win.top * H, W, H);
    s.pop_clip();
    if (group) s.pop_opacity();
}

// Shapes the string with the resolved face, lets the metafile's text item turn the advances into
// positions and a size, and then draws it as an ordinary glyph run under the item's matrix. It
// thus shares the font embedding and text mapping of the run drawing.
void Exporter::vector_text(pdf::Surface& s, const mf::Text& text, const mf::Affine& m) {
    if (text.text.empty()) return;
    const auto resolved = scribola_fonts::word::resolve(text.face, text.bold, text.italic);
    const Face& face = *resolved.face;
    const auto shaped = scribola_render::shape_text(face, text.text);
    std::vector<mf::GlyphInput> input;
    input.reserve(shaped.size());
    // Advances and offsets go in as font units; `units_per_em` is passed to the layout alongside
    // them.
    for (const auto& g : shaped) input.push_back({g.cluster, double(g.x_advance), double(g.x_offset), double(g.y_offset)});
    const auto [ascent, descent] = scribola_fonts::word::line_metrics(face);
    auto laid = text.layout(input, face.units_per_em, ascent, descent);
    if (!laid || !std::isfinite(laid->size)) return;
    // The two sets are consulted only when `font_for` yields nothing. A face found in none of the
    // three is not drawn.
    if (!font_for(face) && !outline_fonts.count(face.id) && !pass_outline_fonts.count(face.id)) return;
    for (double v : {m.a, m.b, m.c, m.d, m.e, m.f})
        if (!std::isfinite(v)) return;
    Draw::Glyphs run;
    run.face = &face;
    run.size = float(laid->size);
    run.text = text.text;
    run.color = {std::uint8_t(text.color), std::uint8_t(text.color >> 8), std::uint8_t(text.color >> 16)};
    run.alpha = float(((text.color >> 24) & 0xFF) / 255.0);
    std::vector<std::uint64_t> clusters;
    // Taking the shorter length keeps the index inside both lists should the layout return a
    // different number of positions than there are glyphs.
    const std::size_t n = std::min(shaped.size(), laid->positions.size());
    for (std::size_t i = 0; i < n; ++i) {
        run.glyphs.push_back({shaped[i].id, float(laid->positions[i].first), float(laid->positions[i].second)});
        clusters.push_back(shaped[i].cluster);
    }
    // One range per glyph, in the same order as `run.glyphs`, ties each drawn glyph back to its
    // bytes of the text.
    run.glyph_text = cluster_ranges(run.text, clusters);
    s.push_transform(m.a, m.b, m.c, m.d, m.e, m.f);
    draw_glyph_run(s, run, run.glyphs);
    s.pop_transform();
}

// Repeats the picture over the page when its fill type is "tile" in any letter case, and otherwise
// stretches it over the whole page. Tiling that would be too fine also falls back to stretching.
void Exporter::page_picture(pdf::Surface& s, double width, double height) {
    const auto& pp = doc.settings->page_picture;
    if (!pp || !std::isfinite(width) || !(width > 0) || !std::isfinite(height) || !(height > 0)) return;
    Draw::Picture pic;
    pic.data = pp->media;
    pic.alpha = 1;
    auto media = doc.media.find(pp->media);
    if (media != doc.media.end() && media->second && pp->fill_type.size() == 4 &&
        core_base::text::ascii_iequal(pp->fill_type, "tile")) {
        if (auto size = pic::image_size(view_of(media->second))) {
            // A pixel counts as 0.75 page units: a 200 x 100 picture makes tiles of 150 x 75, and
            // a 595 x 842 page takes 4 x 12 = 48 of them.
            const double tw = size->width * 0.75, th = size->height * 0.75;
            // The count is worked out in floating point, where an enormous value can't wrap into
            // an acceptable one. The minimum of 1 also makes sure both loops below advance.
            if (tw >= 1 && th >= 1 && std::ceil(width / tw) * std::ceil(height / th) <= double(kMaxTiles)) {
                // Tiles in the last row and column are drawn whole and may run past the page edge.
                // Repeating the call costs no decoding, as the picture comes from the export's
                // caches after the first tile.
                for (double y = 0; y < height; y += th)
                    for (double x = 0; x < width; x += tw) {
                        pic.rect = {float(x), float(y), float(tw), float(th)};
                        draw_picture(s, pic);
                    }
                return;
            }
        }
    }
    pic.rect = {0, 0, float(width), float(height)};
    draw_picture(s, pic);
}

// Sets one line of text to fill the frame given by the settings: the font size follows the frame's
// height, and a horizontal stretch then makes the width fit. The run is laid out unstretched from
// the origin, and one matrix stretches, turns and places it.
void Exporter::watermark(pdf::Surface& s, double width, double height, const scribola_layout::Page& page) {
    const auto& wm = doc.settings->watermark;
    if (!wm || wm->text.empty()) return;
    const auto resolved = scribola_fonts::word::resolve(wm->font, false, false);
    const Face& face = *resolved.face;
    // The first 200 characters.
    std::string_view text = wm->text;
    // Counts code points, not bytes, so the cut never splits a character. A byte that doesn't
    // decode counts as one character, and stepping over it keeps the loop moving.
    for (std::size_t i = 0, count = 0; i < text.size(); ++count) {
        if (count == 200) {
            text = text.substr(0, i);
            break;
        }
        auto d = core_base::text::utf8_decode(text, i);
        i += d.length ? d.length : 1;
    }
    const auto shaped = scribola_render::shape_text(face, text);
    // Guards the divisions below against a face that reports no units per em.
    const double upem = std::max(face.units_per_em, 1.0);
    double advance = 0;
    for (const auto& g : shaped) advance += g.x_advance;
    const double unit_width = advance / upem;
    // `unit_width` is the text's width at size 1 and becomes a divisor, so text without any
    // advance has to stop here.
    if (shaped.empty() || !std::isfinite(unit_width) || !(unit_width > 0)) return;
    auto [fw, fh] = wm->frame(float(width), float(height));
    const double size = std::min<double>(fh, 2000);
    if (!(size > 0) || !std::isfinite(size) || !std::isfinite(fw)) return;
    // With a frame 400 wide, a unit width of 5 and size 100, the natural width is 500 and the
    // stretch 0.8. Because the capped size is used, the text still fills the frame's width when
    // its height was cut to 2000.
    const double stretch = fw / (unit_width * size);
    double cx, cy;
    if (page.body.width > 0 && page.body.height > 0) {
        // The text is centred on the body area when there is one, otherwise on the page, with the
        // page height taken as 2000 at most.
        cx = page.body.x + page.body.width / 2.0, cy = page.body.y + page.body.height / 2.0;
    } else {
        cx = width / 2, cy = std::min(height, 2000.0) / 2;
    }
    // The angle is -45 degrees. With y growing downwards, that makes the text climb from lower
    // left to upper right.
    const double angle = wm->diagonal ? -0.7853982 : 0, c = std::cos(angle), sn = std::sin(angle);
    const double ratio = std::clamp(scribola_fonts::word::line_metrics(face).second / upem, 0.0, 1.0);
    // The start of the baseline relative to the frame's centre: the left edge, raised from the
    // bottom by the descent's share of the height. For a frame 100 high and a ratio of 0.2, `y0`
    // is 50 - 20 = 30. The next line turns this point by the angle and moves it to the centre.
    const double x0 = -fw / 2.0, y0 = fh / 2.0 - fh * ratio;
    const double tx = cx + x0 * c - y0 * sn, ty = cy + x0 * sn + y0 * c;
    const double k = size / upem;
    Draw::Glyphs run;
    run.face = &face;
    run.size = float(size);
    run.text = std::string(text);
    run.color = wm->color;
    run.alpha = wm->semitransparent ? 0.5f : 1.0f;
    std::vector<std::uint64_t> clusters;
    double pen = 0;
    for (const auto& g : shaped) {
        // Font offsets grow upwards and page coordinates downwards, hence the minus sign.
        run.glyphs.push_back({g.id, float(pen + g.x_offset * k), float(-g.y_offset * k)});
        clusters.push_back(g.cluster);
        pen += g.x_advance * k;
    }
    run.glyph_text = cluster_ranges(run.text, clusters);
    if (!font_for(face) && !outline_fonts.count(face.id) && !pass_outline_fonts.count(face.id)) return;
    // Only the first column carries the stretch, so it acts along the baseline before the rotation
    // and leaves the letter height alone.
    s.push_transform(stretch * c, stretch * sn, -sn, c, tx, ty);
    draw_glyph_run(s, run, run.glyphs);
    s.pop_transform();
}

} // namespace scribola_pdf

namespace scribola_pdf {

namespace {

namespace fdb = scribola_fonts::fontdb;

// Foreground entries take the colour of the text being drawn; the others bring their own. The
// alpha is fetched separately because PDF fills take it as an opacity.
pdf::Rgb color_rgb(const fdb::Color& c, const scribola_doc::props::Rgb& fg) {
    if (std::get_if<fdb::Foreground>(&c)) return {fg.r, fg.g, fg.b};
    const auto& r = std::get<fdb::Rgba>(c);
    return {r.r, r.g, r.b};
}
// A foreground entry's alpha is used as it stands, while a stored colour's is a byte and is scaled
// to 0 to 1. The run's own opacity is not included; callers multiply it in.
double color_alpha(const fdb::Color& c) {
    if (const auto* f = std::get_if<fdb::Foreground>(&c)) return f->alpha;
    return std::get<fdb::Rgba>(c).a / 255.0;
}

// A premultiplied pixmap's pixels with straight alpha, as PDF images take them.
std::string straight_rgba(const scribola_render::Pixmap& px) {
    std::string rgba(px.pixels.size(), '\0');
    for (std::size_t i = 0; i + 3 < px.pixels.size(); i += 4) {
        const unsigned a = px.pixels[i + 3];
        // Divides the alpha back out, with `a / 2` added to round to the nearest value: 64 at
        // alpha 128 gives (16320 + 64) / 128 = 128. Fully transparent pixels become black rather
        // than dividing by zero, and the cap holds a colour larger than its alpha to 255.
        for (int c = 0; c < 3; ++c) {
            const unsigned v = px.pixels[i + std::size_t(c)];
            rgba[i + std::size_t(c)] = char(a == 0 ? 0 : a == 255 ? v : std::min(255u, (v * 255u + a / 2) / a));
        }
        rgba[i + 3] = char(a);
    }
    return rgba;
}

// The PDF blend mode of a COLR composite mode that mixes colours (13 to 27);
// none for the Porter-Duff operators, which PDF has no form for.
std::optional<pdf::Blend> blend_of(std::uint8_t mode) {
    using B = pdf::Blend;
    static constexpr B mixes[] = {B::Screen,    B::Overlay,    B::Darken,     B::Lighten,    B::ColorDodge,
                                  B::ColorBurn, B::HardLight,  B::SoftLight,  B::Difference, B::Exclusion,
                                  B::Multiply,  B::Hue,        B::Saturation, B::Color,      B::Luminosity};
    // The table's order has to follow the mode numbers: 13 is Screen, 23 is Multiply and 27 is
    // Luminosity.
    if (mode >= 13 && mode <= 27) return mixes[mode - 13];
    return std::nullopt;
}

// A sweep gradient as a fan of thin sectors of one colour each (PDF shadings
// have no sweep), reaching past the cover square around the centre.
// `budget` is what is left of the glyph's sectors: a sweep past it is filled
// with its middle stop's colour.
void fill_sweep(pdf::Surface& s, const fdb::color_op::SweepGradient& sw, const scribola_doc::props::Rgb& fg,
                double alpha, double reach, std::size_t& budget) {
    constexpr double kRad = 0.017453292519943295, kSector = 1.0;
    // The fallback paints one colour over the large cover rectangle and relies on the open clip
    // for its shape. Five stops give the one at index 2.
    auto plain = [&] {
        if (sw.stops.empty()) return;
        const auto& mid = sw.stops[sw.stops.size() / 2].color;
        pdf::Path all;
        all.rect(-1e5, -1e5, 2e5, 2e5);
        s.fill(all, color_rgb(mid, fg), alpha * color_alpha(mid));
    };
    // Checked before the steps are worked out, so that later sweeps of a glyph that has used up
    // its budget cost almost nothing.
    if (budget < 16) return plain();
    const auto steps = scribola_render::sweep_steps(sw, fg);
    if (steps.empty() || !std::isfinite(sw.cx) || !std::isfinite(sw.cy) || std::abs(sw.cx) > 1e7 ||
        std::abs(sw.cy) > 1e7)
        return;
    std::size_t sectors = 0;
    // This must use the same rounding as `n` in the drawing loop, or the budget would not match
    // what is drawn. A step from 0 to 90 degrees counts 90 sectors, one of 0.4 degrees counts 1.
    for (const auto& st : steps) sectors += std::size_t(std::max(1.0, std::ceil((st.a1 - st.a0) / kSector)));
    if (sectors > budget) {
        // Emptying the budget sends every later sweep of this glyph down the plain route too, even
        // one that would have fitted.
        budget = 0;
        return plain();
    }
    budget -= sectors;
    // `reach` is measured from the origin, so the centre's distance is added to cover the same
    // area from there. The extra 1% makes up for each sector's straight outer edge, which runs
    // slightly inside the circle.
    const double r = (reach + std::hypot(sw.cx, sw.cy)) * 1.01;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& st = steps[i];
        const int n = std::max(1, int(std::ceil((st.a1 - st.a0) / kSector)));
        for (int j = 0; j < n; ++j) {
            // Each sector takes the colour at its middle: with 4 sectors, at 0.125, 0.375, 0.625
            // and 0.875 of the step.
            const double f = (j + 0.5) / n;
            std::array<double, 4> c;
            for (int k = 0; k < 4; ++k) c[k] = st.c0[k] + (st.c1[k] - st.c0[k]) * f;
            const double a0 = st.a0 + (st.a1 - st.a0) * j / n;
            double a1 = st.a0 + (st.a1 - st.a0) * (j + 1) / n;
            // An opaque sector reaches over the whole next one, which is
            // drawn on top: the page never shows through the smoothed edges.
            const bool last = i + 1 == steps.size() && j + 1 == n;
            // Translucent sectors keep their exact ends, since an overlap would be blended twice
            // and show as darker wedges. The last sector does too, because nothing is drawn after
            // it to cover the excess.
            if (!last && c[3] >= 1 && alpha >= 1) a1 += a1 - a0;
            pdf::Path p;
            p.move_to(sw.cx, sw.cy);
            p.line_to(sw.cx + r * std::cos(a0 * kRad), sw.cy + r * std::sin(a0 * kRad));
            p.line_to(sw.cx + r * std::cos(a1 * kRad), sw.cy + r * std::sin(a1 * kRad));
            p.close();
            s.fill(p, pdf::Rgb{std::uint8_t(std::lround(c[0] * 255)), std::uint8_t(std::lround(c[1] * 255)),
                               std::uint8_t(std::lround(c[2] * 255))},
                   alpha * c[3]);
        }
    }
}

// Replays a colour glyph's operations as a small stack machine. Fills cover a huge rectangle and
// take their shape from the clips open at that moment, so the nesting of pushes and pops must be
// kept exactly. Whatever is still open at the end is closed, which leaves the surface as the
// caller had it.
void replay_ops(pdf::Surface& s, const std::vector<fdb::ColorOp>& ops, const scribola_doc::props::Rgb& fg, double alpha,
                double upem) {
    using namespace fdb::color_op;
    // Everything the clip lets through, in font units.
    pdf::Path all;
    all.rect(-1e5, -1e5, 2e5, 2e5);
    // A pop operation doesn't say what it ends, so this stack remembers the kind of each open
    // item.
    std::vector<int> open; // 0 transform, 1 clip, 2 layer
    std::vector<pdf::Blend> layers; // how each open layer goes onto what is below it
    // Sweep sectors the glyph may draw: each sweep can be thousands of them.
    std::size_t budget = 4096;
    // How far from the origin a sweep must reach under the open transforms:
    // the cover square of three ems seen through their inverse.
    std::vector<double> reach{3 * std::sqrt(2.0) * upem};
    // Stops are handed on with offset and colour only, and the whole gradient gets a single
    // opacity, returned through `a`: the largest alpha among its stops. Stops at 0.2 and 0.8 fill
    // at 0.8.
    auto stops_of = [&](const std::vector<fdb::Stop>& in, double& a) {
        std::vector<pdf::Stop> out;
        a = 0;
        for (const auto& st : in) {
            out.push_back({std::clamp<double>(st.offset, 0, 1), color_rgb(st.color, fg)});
            a = std::max(a, color_alpha(st.color));
        }
        return out;
    };
    // Needs at least one open item. `reach` and `layers` shrink together with the transform or
    // layer they belong to; `reach` keeps its first entry, which belongs to no transform, so
    // `reach.back()` stays valid throughout.
    auto close_one = [&] {
        if (open.back() == 0) s.pop_transform(), reach.pop_back();
        else if (open.back() == 1) s.pop_clip();
        else if (open.back() == 2) s.end_group(layers.back()), layers.pop_back();
        open.pop_back();
    };
    for (const auto& op : ops) {
        if (const auto* so = std::get_if<Solid>(&op)) {
            s.fill(all, color_rgb(so->color, fg), alpha * color_alpha(so->color));
        } else if (const auto* lin = std::get_if<LinearGradient>(&op)) {
            if (!scribola_render::usable_gradient(*lin)) continue;
            const auto l = scribola_render::spread_stops(*lin);
            double a;
            auto st = stops_of(l.stops, a);
            if (!st.empty()) s.fill(all, pdf::Axial{l.x0, l.y0, l.x1, l.y1, st}, alpha * a);
        } else if (const auto* rad = std::get_if<RadialGradient>(&op)) {
            // A radial gradient that can't be drawn still paints its last stop's colour, whereas
            // an unusable linear one is skipped.
            if (!scribola_render::usable_gradient(*rad)) {
                if (!rad->stops.empty()) {
                    const auto& last = rad->stops.back().color;
                    s.fill(all, color_rgb(last, fg), alpha * color_alpha(last));
                }
                continue;
            }
            const auto r = scribola_render::spread_stops(*rad);
            double a;
            auto st = stops_of(r.stops, a);
            if (!st.empty()) s.fill(all, pdf::Radial{r.x0, r.y0, std::max(r.r0, 0.0), r.x1, r.y1, r.r1, st}, alpha * a);
        } else if (const auto* sw = std::get_if<SweepGradient>(&op)) {
            fill_sweep(s, *sw, fg, alpha, reach.back(), budget);
        } else if (const auto* t = std::get_if<PushTransform>(&op)) {
            s.push_transform(t->xx, t->yx, t->xy, t->yy, t->dx, t->dy);
            open.push_back(0);
            // The inverse stretches by at most one over the smallest singular
            // value, which the determinant over the largest bounds from below.
            const double det = std::abs(t->xx * t->yy - t->yx * t->xy);
            // The sum of the two column lengths is never less than the largest singular value, so
            // the estimate can only be too generous. Scaling by 0.5 gives a determinant of 0.25
            // and a sum of 1, so the reach grows fourfold where twofold would do.
            const double big = std::hypot(t->xx, t->yx) + std::hypot(t->xy, t->yy);
            const double shift = std::hypot(t->dx, t->dy);
            // The shift is added first because the inverse undoes the translation before it
            // stretches. A nearly singular matrix has no useful inverse, so the outer reach is
            // kept.
            double next = det > 1e-12 && std::isfinite(det) ? (reach.back() + shift) * big / det : reach.back();
            if (!std::isfinite(next)) next = reach.back();
            // One entry is pushed for every transform, matching the pop in `close_one`. The cap
            // keeps sector coordinates within a bounded range.
            reach.push_back(std::min(next, 1e7));
        } else if (const auto* c = std::get_if<PushClip>(&op)) {
            PathBuilder b;
            for (const auto& el : c->path) {
                const auto& p = el.pts;
                switch (el.kind) {
                case fdb::PathEl::Move: b.move(p[0], p[1]); break;
                case fdb::PathEl::Line: b.line(p[0], p[1]); break;
                case fdb::PathEl::Quad: b.quad(p[0], p[1], p[2], p[3]); break;
                case fdb::PathEl::Cubic: b.cubic(p[0], p[1], p[2], p[3], p[4], p[5]); break;
                case fdb::PathEl::Close: b.close(); break;
                }
            }
            // A clip without an outline must hide everything inside it. The rectangle of no area
            // gives the writer a real path that does so.
            if (b.path.empty()) b.path.rect(0, 0, 0, 0);
            s.push_clip(b.path);
            open.push_back(1);
        } else if (const auto* layer = std::get_if<PushLayer>(&op)) {
            // A layer is a transparency group of its own, put onto what is
            // below it by its mode (painting over, or one that mixes colours:
            // the glyphs whose layers need another have gone in as rasters).
            s.begin_group();
            layers.push_back(blend_of(layer->mode).value_or(pdf::Blend::Normal));
            open.push_back(2);
        } else if (!open.empty()) {
            // Any operation not matched above is taken as a pop. One that arrives with nothing
            // open is ignored, so it can't close the caller's own transform.
            close_one();
        }
    }
    while (!open.empty()) close_one();
}

} // namespace

// Draws the run's text invisibly first, then each glyph by the form its colour data allows: a
// bitmap strike, a raster made here, or vector operations. Glyphs without colour data are gathered
// and filled as plain outlines at the end.
void Exporter::draw_color_run(pdf::Surface& s, const Draw::Glyphs& run) {
    if (!run.face || run.glyphs.empty() || !(run.size > 0) || !std::isfinite(run.size) || run.size > 5000) return;
    const Face& face = *run.face;
    // The text, unseen, for search and copying.
    Draw::Glyphs text = run;
    text.alpha = 0;
    draw_glyph_run(s, text, text.glyphs);
    // `k` turns font units into page units: size 12 with 1000 units per em gives 0.012.
    const double upem = std::max(face.units_per_em, 1.0), k = run.size / upem;
    const double alpha = opacity(run.alpha);
    // Strikes at four times the size: the page is printed sharper than shown.
    const double ppem = run.size * 4;
    // These glyphs are collected so that a single path and a single fill serve them all; being
    // filled last, they lie on top of the colour glyphs.
    std::vector<Draw::Glyph> plain;
    for (const auto& g : run.glyphs) {
        if (!usable(g.x) || !usable(g.y)) continue;
        auto cg = scribola_render::cached_color_glyph(face, g.id, ppem);
        if (!cg) {
            plain.push_back(g);
            continue;
        }
        if (cg->pixmap) {
            const auto* bm = std::get_if<fdb::BitmapGlyph>(&cg->glyph.v);
            // The last part of the key is 0 for strikes, which don't depend on the text colour.
            // The strike size is included because the same glyph at another size may need other
            // pixels.
            const auto key = std::make_tuple(face.id, g.id, scribola_render::strike_size(ppem), 0u);
            auto it = color_images.find(key);
            if (it == color_images.end())
                it = color_images.emplace(key, s.add_rgba(cg->pixmap->width, cg->pixmap->height, straight_rgba(*cg->pixmap)))
                         .first;
            // The strike's box already has y growing downwards, so it is scaled and added without
            // the flip that the vector glyphs need.
            if (bm && it->second)
                s.image(*it->second, g.x + bm->x0 * k, g.y + bm->y0 * k, (bm->x1 - bm->x0) * k, (bm->y1 - bm->y0) * k,
                        alpha);
            continue;
        }
        if (const auto* ops = std::get_if<std::vector<fdb::ColorOp>>(&cg->glyph.v)) {
            if (scribola_render::needs_color_raster(*ops)) {
                // Clearing, masking, repeated gradients and the like have no
                // PDF form: the glyph goes in as its raster at the strike size.
                const std::uint32_t strike = scribola_render::strike_size(ppem);
                // The raster has the text colour baked in, so that colour is part of the key.
                // Adding 1 keeps black text, which packs to 0, apart from the untinted strikes
                // stored under 0.
                const std::uint32_t tint =
                    ((std::uint32_t(run.color.r) << 16) | (std::uint32_t(run.color.g) << 8) | run.color.b) + 1;
                const auto key = std::make_tuple(face.id, g.id, strike, tint);
                auto it = color_images.find(key);
                if (it == color_images.end()) {
                    // `strike / upem` is the raster's scale in pixels per font unit; `upem` is a
                    // double, so the division keeps its fraction.
                    auto raster = scribola_render::raster_color_glyph(*cg, upem, strike / upem, run.color);
                    std::optional<pdf::Image> image;
                    if (raster) {
                        image = s.add_rgba(raster->pixmap.width, raster->pixmap.height, straight_rgba(raster->pixmap));
                        // The box is stored under the image's key and only when a raster was made.
                        // It is read back only where an image exists, so the lookup below finds it
                        // filled in.
                        color_boxes[key] = {raster->x0, raster->y0, raster->x1, raster->y1};
                    }
                    // A failed raster is stored as an empty image, so the glyph is not attempted
                    // again at this size and colour.
                    it = color_images.emplace(key, image).first;
                }
                if (it->second) {
                    const auto& b = color_boxes[key];
                    s.image(*it->second, g.x + b[0] * k, g.y + b[1] * k, (b[2] - b[0]) * k, (b[3] - b[1]) * k, alpha);
                }
                continue;
            }
            // Font outlines have y upwards; the negative scale flips them onto the page with the
            // glyph's origin at its position. `replay_ops` closes everything it opens, so the pop
            // after it ends exactly this transform.
            s.push_transform(k, 0, 0, -k, g.x, g.y);
            replay_ops(s, *ops, run.color, alpha, upem);
            s.pop_transform();
        }
    }
    // All the collected outlines take the run's colour and opacity. When no outline path comes
    // back, nothing is filled.
    if (!plain.empty())
        if (auto p = glyph_outline_path(face, plain, run.size))
            s.fill(*p, pdf::Rgb{run.color.r, run.color.g, run.color.b}, alpha);
}

} // namespace scribola_pdf
