// Font files from users: the container check, WOFF and WOFF2 unpacking, the
// file name an added font gets, and the texts of the errors.
#include "scribola_fonts/user.hpp"

#include <unicode/uchar.h>

#include <woff2/decode.h>
#include <woff2/output.h>
#include <zlib.h>

#include <algorithm>

#include "core_base/text.hpp"
#include "scribola_fonts/sfnt.hpp"

namespace scribola_fonts::fontdb::user {

namespace {

using sfnt::tag;
using sfnt::u16;
using sfnt::u32;

UserFontError web_error(std::string why) {
    return UserFontError{UserFontError::Kind::WebFont, 0, std::move(why), {}};
}

UserFontError too_large(std::uint64_t size) {
    return UserFontError{UserFontError::Kind::TooLarge, size, {}, {}};
}

bool plain_font(Kind k) { return k == Kind::TrueType || k == Kind::OpenType || k == Kind::Collection; }

void put_u16(std::string& out, std::uint16_t v) {
    out.push_back(char(v >> 8));
    out.push_back(char(v & 0xFF));
}
void put_u32(std::string& out, std::uint32_t v) {
    put_u16(out, std::uint16_t(v >> 16));
    put_u16(out, std::uint16_t(v & 0xFFFF));
}

std::string tag_text(std::uint32_t t) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((t >> shift) & 0xFF);
        s.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    return s;
}

// WOFF 1.0: a header, a directory of zlib-compressed (or stored) tables.
// The sfnt is rebuilt with the tables in directory order, each padded to four
// bytes; its size is known from the directory before anything is unpacked.
core_base::Result<std::string, UserFontError> unpack_woff(std::string_view in) {
    constexpr std::size_t header = 44, entry = 20;
    if (in.size() < header)
        return core_base::err(web_error("the WOFF header is cut short"));
    if (u32(in, 8) != in.size())
        return core_base::err(web_error("the WOFF header's length doesn't match the file"));
    const std::uint32_t flavor = u32(in, 4);
    const std::uint16_t count = u16(in, 12);
    if (count == 0)
        return core_base::err(web_error("the WOFF file has no tables"));
    if (header + std::size_t(count) * entry > in.size())
        return core_base::err(web_error("the WOFF table directory is cut short"));
    struct Table {
        std::uint32_t tag, offset, comp, orig, checksum;
    };
    std::vector<Table> tables;
    tables.reserve(count);
    // Starts with the header (12 bytes) and directory (16 bytes a table) of the rebuilt sfnt. It
    // is 64-bit so that the sum of up to 65535 table sizes of 32 bits each cannot wrap before it
    // meets the limit.
    std::uint64_t total = 12 + 16 * std::uint64_t(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = header + i * entry;
        Table t{u32(in, at), u32(in, at + 4), u32(in, at + 8), u32(in, at + 12), u32(in, at + 16)};
        // Widened before adding: an offset of 0xFFFFFFF0 plus a length of 0x20 would wrap to 0x10
        // in 32 bits and pass. With this check the substr below gets exactly `comp` bytes.
        if (std::uint64_t(t.offset) + t.comp > in.size())
            return core_base::err(web_error("table " + tag_text(t.tag) + " lies outside the file"));
        // Equal sizes mean a table stored as it is, a smaller packed size means zlib data, so a
        // larger one has no meaning.
        if (t.comp > t.orig)
            return core_base::err(
                web_error("table " + tag_text(t.tag) + " is larger packed than unpacked"));
        // Tags must rise strictly, so a tag that appears twice is refused as well. The output
        // directory keeps this order, and sfnt readers may search it by halves.
        if (!tables.empty() && tables.back().tag >= t.tag)
            return core_base::err(web_error("the WOFF table directory isn't sorted"));
        // Rounds up to a multiple of four: 13 becomes 16, 16 stays. The directory offsets and the
        // padding after each table round the same way; if one of them differed, the offsets would
        // miss their tables.
        total += (std::uint64_t(t.orig) + 3) & ~std::uint64_t(3);
        tables.push_back(t);
    }
    if (total > max_unpacked_bytes)
        return core_base::err(too_large(total));

    std::string out;
    out.reserve(std::size_t(total));
    put_u32(out, flavor);
    put_u16(out, count);
    // The selector is the base-2 logarithm of the table count, rounded down. With 10 tables it
    // ends at 3, the search range is 16 * 8 = 128, and the last field is 160 - 128 = 32.
    std::uint16_t entry_selector = 0;
    while ((2u << entry_selector) <= count)
        ++entry_selector;
    const std::uint16_t search_range = std::uint16_t(16u << entry_selector);
    put_u16(out, search_range);
    put_u16(out, entry_selector);
    put_u16(out, std::uint16_t(count * 16 - search_range));
    std::uint32_t offset = 12 + 16 * std::uint32_t(count);
    for (const Table& t : tables) {
        put_u32(out, t.tag);
        put_u32(out, t.checksum);
        put_u32(out, offset);
        put_u32(out, t.orig);
        offset += (t.orig + 3) & ~3u;
    }
    for (const Table& t : tables) {
        const std::string_view packed = in.substr(t.offset, t.comp);
        const std::size_t start = out.size();
        if (t.comp == t.orig) {
            out.append(packed);
        } else {
            out.resize(start + t.orig);
            // uncompress reads the room available from `got` and leaves the number of bytes
            // written there. A stream that ends early returns Z_OK with a smaller number, hence
            // the second test; one that holds more than `orig` bytes fails by itself.
            uLongf got = t.orig;
            const int rc = ::uncompress(reinterpret_cast<Bytef*>(out.data() + start), &got,
                                        reinterpret_cast<const Bytef*>(packed.data()), packed.size());
            if (rc != Z_OK || got != t.orig)
                return core_base::err(web_error("table " + tag_text(t.tag) + " doesn't unpack"));
        }
        out.resize((out.size() + 3) & ~std::size_t(3), '\0');
    }
    return out;
}

core_base::Result<std::string, UserFontError> unpack_woff2(std::string_view in) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(in.data());
    const std::size_t announced = woff2::ComputeWOFF2FinalSize(data, in.size());
    if (announced == 0)
        return core_base::err(web_error("damaged file"));
    // The announced size is only the file's own claim. It refuses an oversized font early, while
    // the sink's limit below holds for what the decoder really writes.
    if (announced > max_unpacked_bytes)
        return core_base::err(too_large(announced));
    std::string out;
    woff2::WOFF2StringOut sink(&out);
    sink.SetMaxSize(max_unpacked_bytes);
    // The decoder reports failure without a reason.
    if (!woff2::ConvertWOFF2ToTTF(data, in.size(), &sink))
        return core_base::err(web_error("damaged file"));
    out.resize(sink.Size());
    return out;
}

// Decides by Unicode property, so letters of any script stay, while punctuation, symbols and
// controls turn to underscores in file_name_for. A dot isn't kept: "Foo.Bar" becomes "Foo_Bar",
// which leaves the extension's dot as the only one.
bool keeps_in_name(char32_t c) {
    if (c == ' ' || c == '-' || c == '_')
        return true;
    if (u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC))
        return true;
    const std::int8_t t = u_charType(UChar32(c));
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

} // namespace

// Judges by the first four bytes alone; the rest of the file may still be damaged. Fewer than four
// bytes are NotAFont, so with any other kind the u32 at offset 0 can be read again.
Kind sniff(std::string_view bytes) {
    if (bytes.size() < 4)
        return Kind::NotAFont;
    const std::uint32_t v = u32(bytes, 0);
    if (v == 0x00010000 || v == tag("true") || v == tag("typ1"))
        return Kind::TrueType;
    if (v == tag("OTTO"))
        return Kind::OpenType;
    if (v == tag("ttcf"))
        return Kind::Collection;
    if (v == tag("wOFF"))
        return Kind::Woff;
    if (v == tag("wOF2"))
        return Kind::Woff2;
    return Kind::NotAFont;
}

std::string UserFontError::text() const {
    switch (kind) {
    case Kind::Empty:
        return "the font file is empty";
    case Kind::TooLarge:
        return "the font file is too large (" + std::to_string((size + 1048575) / 1048576) +
               " MB; at most " + std::to_string(max_file_bytes / 1048576) + " MB)";
    case Kind::NotAFont:
        return "not a font file (TrueType, OpenType, TTC, WOFF or WOFF2)";
    case Kind::WebFont:
        return "the web font couldn't be read: " + detail;
    case Kind::Unreadable:
        return "the font couldn't be read: " + detail;
    case Kind::AlreadyAvailable: {
        std::string joined;
        for (const auto& n : names)
            joined += (joined.empty() ? "" : ", ") + n;
        return "already available: " + joined;
    }
    case Kind::TooMany:
        return "too many added fonts (at most " + std::to_string(max_user_fonts) +
               "); remove some first";
    case Kind::NotAdded: {
        // Quoted and escaped: the name comes from the user or a command, and
        // an odd one (a line break, a control) must not break the message.
        std::string out = "\"";
        core_base::text::append_shown_escaped(out, detail, core_base::text::Quote::Escape);
        return out + "\" isn't a font you added";
    }
    }
    return {};
}

// install_font and set_user_font_dir both pass their bytes through here first. On success the
// result starts with a TrueType, OpenType or collection signature, which file_name_for relies on;
// the tables themselves are left to register_user_font.
core_base::Result<std::string, UserFontError> decode_font_file(std::string_view bytes) {
    if (bytes.empty())
        return core_base::err(UserFontError{UserFontError::Kind::Empty, 0, {}, {}});
    if (bytes.size() > max_file_bytes)
        return core_base::err(too_large(bytes.size()));
    const Kind kind = sniff(bytes);
    if (plain_font(kind))
        return std::string(bytes);
    if (kind != Kind::Woff && kind != Kind::Woff2)
        return core_base::err(UserFontError{UserFontError::Kind::NotAFont, 0, {}, {}});
    auto unpacked = kind == Kind::Woff ? unpack_woff(bytes) : unpack_woff2(bytes);
    if (!unpacked.ok())
        return unpacked;
    if (unpacked.value().size() > max_unpacked_bytes)
        return core_base::err(too_large(unpacked.value().size()));
    if (!plain_font(sniff(unpacked.value())))
        return core_base::err(web_error("it doesn't hold a TrueType or OpenType font"));
    return unpacked;
}

// Takes the last path part of `source`, after either kind of slash, but the extension from the
// content: "C:\fonts\Foo Bar.woff2" holding OTTO data gives "Foo Bar.otf". `decoded` must have at
// least four bytes, as a result of decode_font_file has.
std::string file_name_for(std::string_view source, std::string_view decoded) {
    if (const std::size_t sep = source.find_last_of("/\\"); sep != std::string_view::npos)
        source.remove_prefix(sep + 1);
    const std::size_t dot = source.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? source : source.substr(0, dot);
    std::string clean;
    std::size_t chars = 0;
    // The limit counts characters, not bytes, so a cut never falls inside one. Input that doesn't
    // decode becomes an underscore, and the step of at least 1 keeps the loop from standing still
    // on it.
    for (std::size_t i = 0; i < stem.size() && chars < 64; ++chars) {
        const auto d = core_base::text::utf8_decode(stem, i);
        const std::size_t n = d.length == 0 ? 1 : d.length;
        if (d.valid && keeps_in_name(d.c))
            clean.append(stem.substr(i, n));
        else
            clean.push_back('_');
        i += n;
    }
    clean = std::string(core_base::text::trim_white_space(clean));
    // An empty stem, as from ".ttf", gives "font.ttf", and "-bold.ttf" gives "font-bold.ttf",
    // since a leading hyphen would read as an option on a command line.
    if (clean.empty() || clean.front() == '-')
        clean = "font" + clean;
    const std::uint32_t v = u32(decoded, 0);
    const char* ext = v == tag("ttcf") ? "ttc" : v == tag("OTTO") ? "otf" : "ttf";
    return clean + "." + ext;
}

} // namespace scribola_fonts::fontdb::user
