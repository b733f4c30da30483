// OfficeArt records: the drawing group with its BLIP store and shape trees,
// shape values, and BLIP records turned into picture bytes.
#include <algorithm>
#include <cmath>

#include <zlib.h>

#include "internal.hpp"
#include "scribola_geom/picture.hpp"

namespace scribola_docbin::officeart {

// Splits one level of records without going into them. `budget` is shared by reference with the
// nested calls and drops by one per record, so it bounds the work for a whole tree however it is
// nested.
std::vector<Rec> split_records(std::string_view bytes, std::uint32_t& budget) {
    std::vector<Rec> out;
    std::uint64_t pos = 0;
    // A tail shorter than the 8-byte header is ignored.
    while (budget > 0 && pos <= bytes.size() && bytes.size() - pos >= 8) {
        const std::uint16_t head = bin::u16(bytes, pos);
        Rec r;
        // The low four bits of the first word are not kept; 0x46A1 gives instance 0x46A.
        r.instance = static_cast<std::uint16_t>(head >> 4);
        r.type = bin::u16(bytes, pos + 2);
        const std::uint32_t len = bin::u32(bytes, pos + 4);
        r.data = bin::slice(bytes, pos + 8, len);
        out.push_back(r);
        --budget;
        // The saturating add keeps a huge length from wrapping back to an earlier record; the
        // position moves on by at least 8 each time or the loop ends.
        pos = bin::sat_add64(pos, 8 + std::uint64_t(len));
    }
    return out;
}

namespace {

// The lowest byte is red, so 0x000000FF is pure red. If one of the three tested high bits is set,
// the value is marked as not usable as a plain colour.
Colour colour_of(std::uint32_t v) {
    Colour c;
    c.rgb = scribola_doc::Rgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                              static_cast<std::uint8_t>(v >> 16)};
    c.usable = (v & (0x01000000 | 0x08000000 | 0x10000000)) == 0;
    return c;
}

// The value is signed 16.16 fixed point: 0x00004000 gives 0.25, and a negative one becomes 0. The
// cap of 0.99 keeps a single side from cropping the picture away entirely.
float crop_fraction(std::uint32_t v) {
    const double f = double(static_cast<std::int32_t>(v)) / 65536.0;
    if (!std::isfinite(f))
        return 0;
    return static_cast<float>(std::clamp(f, 0.0, 0.99));
}

// Reads a table of 6-byte properties, an id and a value each, into `s`. A repeated property
// replaces the earlier value, and ones that are absent leave `s` as it was.
void read_opt(ShapeValues& s, const Rec& r) {
    // The record's instance gives the number of properties, held to what the data has room for.
    const std::size_t count = std::min<std::size_t>(r.data.size() / 6, r.instance);
    // Data too long for an entry follows the table in entry order; with 3 properties it begins at
    // byte 18.
    std::uint64_t complex_at = 6 * std::uint64_t(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t opid = bin::u16(r.data, 6 * i);
        const std::uint32_t op = bin::u32(r.data, 6 * i + 2);
        const std::uint16_t id = opid & 0x3FFF;
        // With this bit set, the value is the length of data behind the table. `complex_at` has to
        // advance for each such property, even those not used, or the description would be read
        // from the wrong place.
        if (opid & 0x8000) {
            if (id == 0x0381) {
                const std::string_view d = bin::slice(r.data, complex_at, op);
                // A description whose first unit is zero counts as empty and is not set.
                if (!d.empty() && bin::u16(d, 0) != 0)
                    s.description = bin::utf16le_text(d, 4096, true);
            }
            complex_at = bin::sat_add64(complex_at, op);
            continue;
        }
        switch (id) {
        case 0x0004:
            // Also signed 16.16 fixed point: 0x005A0000 is 90.
            s.rotation = double(static_cast<std::int32_t>(op)) / 65536.0;
            break;
        case 0x0104:
            s.pib = op;
            break;
        case 0x0081:
        case 0x0082:
        case 0x0083:
        case 0x0084:
            // The four ids run in sequence, so the difference gives the index; larger insets are
            // cut to the cap.
            s.text_inset[id - 0x0081] = std::min<std::uint32_t>(op, 20116800);
            break;
        case 0x00BF:
            // fFitShapeToText, when its use bit says it is set.
            if (op & (1u << 17))
                s.fit_text = (op & (1u << 1)) != 0;
            break;
        case 0x0181:
            s.fill = colour_of(op);
            break;
        case 0x01C0:
            s.line = colour_of(op);
            break;
        case 0x01BF:
            // The upper half says whether the flag is given and the lower half holds its value:
            // bit 20 answers for bit 4. Without it `filled` stays unset instead of false. The line
            // flag below works the same way with bits 19 and 3.
            if (op & (1u << 20))
                s.filled = (op & (1u << 4)) != 0;
            break;
        case 0x01FF:
            if (op & (1u << 19))
                s.lined = (op & (1u << 3)) != 0;
            break;
        case 0x01CB:
            s.line_width = op;
            break;
        case 0x01D0:
        case 0x01D1:
            // Either property can set this and neither clears it, so one non-zero value is enough.
            if (op != 0)
                s.arrows = true;
            break;
        case 0x0100:
            // The ids don't follow the array's order: 0x0100 to 0x0103 fill entries 1, 3, 0 and 2.
            s.crop[1] = crop_fraction(op);
            break;
        case 0x0101:
            s.crop[3] = crop_fraction(op);
            break;
        case 0x0102:
            s.crop[0] = crop_fraction(op);
            break;
        case 0x0103:
            s.crop[2] = crop_fraction(op);
            break;
        case 0x0384:
        case 0x0385:
        case 0x0386:
        case 0x0387:
            s.wrap_dist[id - 0x0384] = op;
            break;
        case 0x038F:
            s.pos_h = op;
            break;
        case 0x0390:
            s.rel_h = op;
            break;
        case 0x0391:
            s.pos_v = op;
            break;
        case 0x0392:
            s.rel_v = op;
            break;
        default:
            break;
        }
    }
}

// Needs at least 16 bytes; read_shape checks that before each call.
std::array<std::int32_t, 4> rect_of(std::string_view d) {
    return {bin::i32(d, 0), bin::i32(d, 4), bin::i32(d, 8), bin::i32(d, 12)};
}

} // namespace

// Gathers the values of one shape from its records, spending from the caller's budget. Fields
// whose records are missing or too short keep their defaults.
ShapeValues read_shape(std::string_view data, std::uint32_t& budget) {
    ShapeValues s;
    for (const Rec& r : split_records(data, budget)) {
        switch (r.type) {
        case 0xF009:
            if (r.data.size() >= 16)
                s.group_rect = rect_of(r.data);
            break;
        case 0xF00F:
            if (r.data.size() >= 16)
                s.child_anchor = rect_of(r.data);
            break;
        case 0xF00A:
            s.shape_type = r.instance;
            if (r.data.size() >= 4)
                s.spid = bin::u32(r.data, 0);
            s.flags = r.data.size() >= 8 ? bin::u32(r.data, 4) : 0;
            break;
        // The three property tables go into the same values in record order, so a later table
        // overrides an earlier one.
        case 0xF00B:
        case 0xF121:
        case 0xF122:
            read_opt(s, r);
            break;
        case 0xF00D:
            s.text_box = true;
            break;
        default:
            break;
        }
    }
    return s;
}

// Reads a group and, by recursion, the groups in it. The first shape record describes the group
// itself, and without one there is no group; the records after it are the members.
std::optional<Node> read_group(std::string_view data, int depth, std::uint32_t& budget) {
    const auto recs = split_records(data, budget);
    auto first = std::find_if(recs.begin(), recs.end(), [](const Rec& r) { return r.type == 0xF004; });
    if (first == recs.end())
        return std::nullopt;
    Node g;
    g.group = true;
    g.shape = read_shape(first->data, budget);
    for (auto it = first + 1; it != recs.end(); ++it) {
        if (it->type == 0xF003) {
            // The outermost group has depth 0, so groups down to depth 11 are read and deeper ones
            // are left out, which bounds the recursion.
            if (depth + 1 > 11)
                continue;
            if (auto child = read_group(it->data, depth + 1, budget))
                g.children.push_back(std::move(*child));
        } else if (it->type == 0xF004) {
            Node n;
            n.shape = read_shape(it->data, budget);
            // Shapes with this flag are left out of the tree, though reading them has already used
            // up budget.
            if (n.shape.flags & 0x8)
                continue;
            g.children.push_back(std::move(n));
        }
    }
    return g;
}

DrawingGroup read_drawing_group(std::string_view dgg) {
    DrawingGroup out;
    if (dgg.size() <= 7)
        return out;
    // One budget covers the picture store and both sets of shapes, so a large store leaves fewer
    // records for the shapes.
    std::uint32_t budget = 200000;
    const std::uint32_t first_len = bin::u32(dgg, 4);
    if (bin::u16(dgg, 2) == 0xF000) {
        for (const Rec& c : split_records(bin::slice(dgg, 8, first_len), budget)) {
            if (c.type != 0xF001)
                continue;
            // If there are several stores, the last one replaces the others instead of adding to
            // them.
            out.blips.clear();
            for (const Rec& b : split_records(c.data, budget))
                if (b.type == 0xF007 && out.blips.size() < 10000)
                    out.blips.push_back(b.data);
        }
    }
    // The shape trees begin right after the first record, whatever its type, and each has a label
    // byte in front of its 8-byte header.
    std::uint64_t pos = bin::sat_add64(8, first_len);
    for (int k = 0; k < 8 && pos < dgg.size(); ++k) {
        const std::uint8_t label = bin::u8(dgg, pos);
        pos += 1;
        if (!bin::fits(dgg, pos, 8))
            break;
        const std::uint16_t type = bin::u16(dgg, pos + 2);
        const std::uint32_t len = bin::u32(dgg, pos + 4);
        const std::string_view data = bin::slice(dgg, pos + 8, len);
        // Moved on before the type check, so that a record of another type can be skipped with
        // `continue`.
        pos = bin::sat_add64(pos, 8 + std::uint64_t(len));
        if (type != 0xF002)
            continue;
        // Label 0 is the main text; every other label goes to the headers.
        auto& map = label == 0 ? out.main : out.headers;
        for (const Rec& c : split_records(data, budget)) {
            if (c.type != 0xF003)
                continue;
            auto top = read_group(c.data, 0, budget);
            if (!top)
                continue;
            // The outermost group is only a container, so its direct children are stored by shape
            // id, nested groups whole. A child without an id is dropped, and with a repeated id
            // `emplace` keeps the first.
            for (auto& child : top->children)
                if (child.shape.spid)
                    map.emplace(*child.shape.spid, std::move(child));
        }
    }
    return out;
}

namespace {

// Unpacks a zlib stream of at most `limit` bytes. Output past the limit is refused, not cut short,
// and the format is left empty for decode_blip to fill in.
std::optional<Picture> inflate_limited(std::string_view in, std::uint64_t limit) {
    if (limit == 0)
        return std::nullopt;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), UINT32_MAX));
    char buf[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const std::size_t got = sizeof buf - z.avail_out;
        // Checked before appending, so `out` never grows past the limit; the error code makes the
        // test after the loop fail.
        if (out.size() + got > limit) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.append(buf, got);
        if (rc == Z_OK && got == 0 && z.avail_in == 0)
            break;
    }
    inflateEnd(&z);
    // Only a stream that reached its end counts, so truncated input gives nothing even if some
    // bytes came out.
    if (rc != Z_STREAM_END || out.empty())
        return std::nullopt;
    return Picture{std::move(out), {}, false};
}

// A DIB is a BMP without its 14-byte file header. This puts the header back, then tries to turn
// the result into a PNG, keeping the BMP if that doesn't work out.
std::optional<Picture> dib_picture(std::string_view data, std::uint64_t budget) {
    if (data.size() < 4)
        return std::nullopt;
    const std::uint32_t h = bin::u32(data, 0);
    if (h < 12 || h > 124)
        return std::nullopt;
    std::uint64_t palette = 0;
    if (h == 12) {
        if (data.size() < 12)
            return std::nullopt;
        const std::uint16_t bits = bin::u16(data, 10);
        // The 12-byte header goes with palette entries of 3 bytes, so 8 bits per pixel means 256 *
        // 3 = 768 bytes.
        palette = (bits <= 8 ? (1ull << bits) : 0) * 3;
    } else {
        if (data.size() < 36)
            return std::nullopt;
        const std::uint32_t used = bin::u32(data, 32);
        const std::uint16_t bits = bin::u16(data, 14);
        // A stated colour count comes first, held to 256; a count of 0 means the full palette for
        // the bit depth, or none above 8 bits.
        const std::uint64_t entries = used != 0 ? std::min<std::uint32_t>(used, 256) : bits <= 8 ? (1ull << bits) : 0;
        palette = entries * 4;
    }
    // The pixels start after both headers and the palette: a 40-byte header with a full 8-bit
    // palette gives 14 + 40 + 1024 = 1078.
    std::uint64_t offset = 14 + std::uint64_t(h) + palette;
    // With a 40-byte header, compression 3 puts three 4-byte colour masks before the pixels, and 6
    // below puts four.
    if (h == 40 && bin::u32(data, 16) == 3)
        offset += 12;
    if (h == 40 && bin::u32(data, 16) == 6)
        offset += 16;
    if (offset > UINT32_MAX || data.size() + 14 > budget || data.size() + 14 > UINT32_MAX)
        return std::nullopt;
    std::string bmp = "BM";
    auto put32 = [&bmp](std::uint32_t v) {
        for (int s = 0; s < 32; s += 8)
            bmp.push_back(static_cast<char>((v >> s) & 0xFF));
    };
    put32(static_cast<std::uint32_t>(data.size() + 14));
    put32(0);
    put32(static_cast<std::uint32_t>(offset));
    bmp += data;
    namespace pic = scribola_geom::picture;
    const std::uint64_t alloc = std::min<std::uint64_t>(budget, 268435456);
    auto probe = pic::probe(bmp);
    // The size is checked before decoding, so a picture wider or higher than 16384 stays a BMP
    // without its pixels being unpacked.
    if (probe.ok() && probe->width <= 16384 && probe->height <= 16384) {
        auto img = probe->decode(alloc);
        if (img.ok()) {
            const auto& im = img.value();
            std::vector<std::uint8_t> px;
            int channels = 0;
            const std::size_t n = std::size_t(im.width) * im.height;
            switch (im.color) {
            case pic::ColorType::Rgb8:
                channels = 3;
                px = im.pixels;
                break;
            case pic::ColorType::Rgba8:
                channels = 4;
                px = im.pixels;
                break;
            case pic::ColorType::L8:
                channels = 3;
                px.reserve(n * 3);
                // encode_png takes only 3 or 4 channels, so each grey value is written three
                // times; the case below does the same and keeps alpha as the fourth.
                for (std::size_t i = 0; i < n && i < im.pixels.size(); ++i)
                    px.insert(px.end(), 3, im.pixels[i]);
                break;
            case pic::ColorType::La8:
                channels = 4;
                px.reserve(n * 4);
                for (std::size_t i = 0; i < n && 2 * i + 1 < im.pixels.size(); ++i) {
                    px.insert(px.end(), 3, im.pixels[2 * i]);
                    px.push_back(im.pixels[2 * i + 1]);
                }
                break;
            default:
                break;
            }
            // The PNG is held to the media budget left: one that would pass
            // it is refused like a write over the budget, and the BMP stays.
            if (channels != 0)
                if (auto png = media::encode_png(im.width, im.height, channels, px, budget))
                    return Picture{std::move(*png), "png", false};
        }
    }
    // Reached when probing, decoding or encoding fails, or the colour type isn't handled; the
    // bytes are kept but marked as not drawable.
    return Picture{std::move(bmp), "bmp", true};
}

} // namespace

std::optional<Picture> decode_blip(const Rec& blip, std::uint64_t budget) {
    // An odd instance means that two 16-byte ids come before the picture instead of one.
    const std::size_t uid = (blip.instance & 1) ? 32 : 16;
    const std::string_view d = blip.data;
    switch (blip.type) {
    case 0xF01A:
    case 0xF01B:
    case 0xF01C: {
        // Metafiles have a 34-byte header after the ids, which holds the unpacked size, the stored
        // size and the compression byte.
        if (d.size() < uid + 34)
            return std::nullopt;
        const std::string_view head = d.substr(uid, 34);
        const std::uint32_t cb_size = bin::u32(head, 0), cb_save = bin::u32(head, 28);
        const std::uint8_t compression = bin::u8(head, 32);
        const std::string_view body = bin::slice(d, uid + 34, cb_save);
        const std::uint64_t cap = std::min<std::uint64_t>(budget, 67108864);
        std::optional<Picture> pic;
        // Any value but 0 means the bytes are stored as they are, so the cap applies to them
        // directly.
        if (compression != 0) {
            if (body.empty() || body.size() > cap)
                return std::nullopt;
            pic = Picture{std::string(body), {}, false};
        } else {
            // A stated size tightens the limit: with 5000 given, a stream that unpacks to more is
            // refused. A size of 0 leaves just the cap.
            pic = inflate_limited(body, cb_size != 0 ? std::min<std::uint64_t>(cap, cb_size) : cap);
            if (!pic)
                return std::nullopt;
        }
        pic->format = blip.type == 0xF01A ? "emf" : blip.type == 0xF01B ? "wmf" : "pict";
        pic->not_drawable = blip.type == 0xF01C;
        return pic;
    }
    case 0xF01D:
    case 0xF01E:
    case 0xF01F:
    case 0xF029:
    case 0xF02A: {
        // One more byte lies between the ids and the picture, and at least one byte of picture
        // must follow it.
        if (d.size() <= uid + 1)
            return std::nullopt;
        const std::string_view body = d.substr(uid + 1);
        if (body.size() > budget)
            return std::nullopt;
        if (blip.type == 0xF01F)
            return dib_picture(body, budget);
        const char* fmt = blip.type == 0xF01E ? "png" : blip.type == 0xF029 ? "tiff" : "jpeg";
        return Picture{std::string(body), fmt, false};
    }
    default:
        return std::nullopt;
    }
}

// Finds the picture record behind a store entry, either in the entry itself or in the `delay`
// stream, and hands it to decode_blip.
std::optional<Picture> blip_data(std::string_view fbse, const bin::Stream& delay, std::uint64_t budget) {
    if (fbse.size() < 34)
        return std::nullopt;
    const std::uint32_t size = bin::u32(fbse, 20), fo = bin::u32(fbse, 28);
    const std::uint8_t cb_name = bin::u8(fbse, 33);
    std::string_view at;
    std::string scratch;
    // An embedded record comes after 36 bytes and the name, so a name of 10 bytes puts it at 46.
    // It is preferred whenever a full header fits there.
    const std::uint64_t embedded = 36 + std::uint64_t(cb_name);
    if (embedded <= fbse.size() && fbse.size() - embedded >= 8) {
        at = fbse.substr(embedded);
    } else {
        // At least 8 bytes are asked for, so that the record's header can be read even if the
        // stated size is smaller.
        at = delay.slice(fo, std::max<std::uint32_t>(size, 8), scratch);
        if (at.size() < 8)
            return std::nullopt;
    }
    Rec r;
    r.instance = static_cast<std::uint16_t>(bin::u16(at, 0) >> 4);
    r.type = bin::u16(at, 2);
    r.data = bin::slice(at, 8, bin::u32(at, 4));
    return decode_blip(r, budget);
}

// Takes the first shape and the store entries lying beside it, and returns the chosen picture with
// the shape's values. Both must be present.
std::optional<std::pair<Picture, ShapeValues>> inline_picture(std::string_view bytes,
                                                              std::string_view data_stream,
                                                              std::uint64_t budget) {
    std::uint32_t records = 10000;
    const auto recs = split_records(bytes, records);
    std::optional<ShapeValues> shape;
    std::vector<std::string_view> fbses;
    for (const Rec& r : recs) {
        if (r.type == 0xF004 && !shape) {
            shape = read_shape(r.data, records);
        } else if (r.type == 0xF007) {
            fbses.push_back(r.data);
        }
    }
    if (!shape || fbses.empty())
        return std::nullopt;
    std::size_t which = 0;
    // `pib` counts from 1: a value of 2 picks the second entry. If it is missing, 0 or past the
    // end, the first entry is used.
    if (shape->pib && *shape->pib >= 1 && *shape->pib <= fbses.size())
        which = *shape->pib - 1;
    auto pic = blip_data(fbses[which], bin::Stream(data_stream), budget);
    if (!pic)
        return std::nullopt;
    return std::pair{std::move(*pic), std::move(*shape)};
}

} // namespace scribola_docbin::officeart
