// Paragraph layout of paragraphs built from the input: its text (any bytes,
// made valid UTF-8 by the document model's rules), runs of varied
// formatting, inline objects, width and switches.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_layout/para.hpp"

namespace {

// Takes the settings off the front of the input, p and n moving together; what is left becomes the
// paragraph's text. Adding or reordering a read changes what every later byte of a saved input
// means.
struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t byte() {
        // Past the end every read gives zero, so a short input still builds a whole paragraph.
        if (!n) return 0;
        --n;
        return *p++;
    }
    float number() {
        float f = 0;
        // Braces fix the order of the four calls. The bits are taken as they are, so NaN,
        // infinities and negative numbers reach the layout.
        uint8_t b[4] = {byte(), byte(), byte(), byte()};
        std::memcpy(&f, b, 4);
        return f;
    }
};

// Keeps whole UTF-8 characters; a broken sequence becomes U+FFFD.
std::string valid_utf8(const uint8_t* p, size_t n) {
    std::string out;
    for (size_t i = 0; i < n;) {
        uint8_t c = p[i];
        // Length 0 marks a byte that cannot start a character: a continuation byte, C0, C1 or
        // anything above F4.
        size_t len = c < 0x80 ? 1 : c > 0xF4 ? 0 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
        if (ok && len == 3) {
            uint32_t v = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            // Refuses overlong forms and surrogates: ED A0 80 gives 0xD800 and fails.
            ok = v >= 0x800 && !(v >= 0xD800 && v <= 0xDFFF);
        }
        if (ok && len == 4) {
            // The last two bytes are left out, since they add at most 0xFFF and cannot carry the
            // value across either limit.
            uint32_t v = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12);
            ok = v >= 0x10000 && v <= 0x10FFFF;
        }
        if (ok) {
            out.append(reinterpret_cast<const char*>(p + i), len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            // Only one byte is passed over, so ED A0 80 becomes three replacement characters.
            ++i;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace scribola_layout::para;
    static auto doc = std::make_shared<scribola_doc::Document>(scribola_doc::Document::new_());
    Reader r{data, size};
    ParaInput in;
    in.document = doc;
    in.proofing = 2;
    in.width = r.number();
    uint8_t flags = r.byte();
    in.show_hidden = flags & 1;
    in.hide_deletions = (flags >> 1) & 1;
    in.fit_objects = (flags >> 2) & 1;
    in.numerals = scribola_layout::NumeralMode((flags >> 3) & 3);
    if (flags & 0x20) in.grid = Grid{1, r.number(), 1, r.number(), r.number(), uint8_t(flags >> 7)};
    if (flags & 0x40) {
        LabelSpec label;
        label.text = "\xEF\x82\xB7";
        label.format = 9;
        label.hanging = r.number();
        in.label = label;
    }
    scribola_doc::Paragraph p;
    uint8_t para_flags = r.byte();
    p.props.bidi = (para_flags & 1) != 0;
    p.props.drop_cap = uint8_t(para_flags >> 5);
    p.props.kinsoku = (para_flags & 2) != 0;
    p.props.word_wrap = (para_flags & 4) != 0;
    p.props.snap_to_grid = (para_flags & 8) != 0;
    p.props.indent_left_chars = r.number();
    uint8_t runs = r.byte() % 8;
    std::vector<std::pair<size_t, scribola_doc::CharProps>> formats;
    const char* fonts[] = {"Liberation Sans", "Symbol", "Arial", "", "Angsana New", "MS Mincho"};
    for (uint8_t i = 0; i < runs; ++i) {
        scribola_doc::CharProps c;
        uint8_t f = r.byte();
        c.font = fonts[f % 6];
        c.size = r.number();
        c.bold = (f & 8) != 0;
        c.caps = (f & 16) != 0;
        c.small_caps = (f & 32) != 0;
        c.hidden = (f & 64) != 0;
        c.rtl = (f & 128) != 0;
        c.spacing = r.number();
        formats.emplace_back(r.byte(), c);
    }
    // Must follow every settings read, because it takes all that the reader has left.
    p.text = valid_utf8(r.p, r.n);
    size_t at = 0;
    for (auto& [len, c] : formats) {
        // Runs end on character boundaries, as the model keeps them.
        size_t end = std::min(p.text.size(), at + len);
        while (end < p.text.size() && (uint8_t(p.text[end]) & 0xC0) == 0x80) ++end;
        // The length is 0 when the drawn length was 0 or earlier runs used up the text. With "é"
        // and a drawn length of 1, the end moves from 1 to 2.
        p.runs.push_back({end - at, c});
        at = end;
    }
    // The rest gets default formatting, so the run lengths add up to the text's size.
    if (at < p.text.size()) p.runs.push_back({p.text.size() - at, {}});
    // One object for each U+FFFC, in text order, stepping over its three bytes; the offset sets
    // the size, so a mark at 600 gives 600 by 0 with square wrapping.
    for (size_t i = p.text.find("\xEF\xBF\xBC"); i != std::string::npos; i = p.text.find("\xEF\xBF\xBC", i + 3)) {
        scribola_doc::InlineObject::Image pic;
        pic.w = float(i % 5000);
        pic.h = float(i % 300);
        if (i % 3 == 0) pic.float_.wrap = scribola_doc::para::WrapMode::Square;
        p.objects.push_back(pic);
    }
    auto layout = layout_para(p, in);
    uint64_t end = 0;
    for (const auto& c : layout.clusters) {
        // Clusters must be non-empty and follow each other without gap or overlap. end_glyph may
        // equal the glyph count, being an exclusive end, while style_run must be a real index.
        if (c.start != end || c.end <= c.start || c.end_glyph > layout.glyphs.size() ||
            c.style_run >= layout.style_runs.size())
            __builtin_trap();
        end = c.end;
    }
    // The last cluster must reach the end of the text; empty text must give no clusters.
    if (end != p.text.size()) __builtin_trap();
    return 0;
}
