// Media parts: a file name for every picture of the document, chosen before
// any markup is written, and a part for each one the markup used.
#include <set>

#include "core_base/text.hpp"
#include "write/ctx.hpp"

namespace scribola_docx::write {

namespace {

// Judges a picture by its first bytes, for keys whose own extension says nothing useful. Anything
// not recognised, empty data included, is "bin".
std::string_view sniffed_extension(const std::vector<std::uint8_t>& d) {
    auto starts = [&](std::initializer_list<int> bytes) {
        if (d.size() < bytes.size())
            return false;
        std::size_t i = 0;
        for (int b : bytes)
            if (d[i++] != static_cast<std::uint8_t>(b))
                return false;
        return true;
    };
    if (d.size() < 2)
        return "bin";
    // Two or three bytes are enough only for the two-byte marks of JPEG and BMP.
    if (d.size() < 4)
        return starts({0xFF, 0xD8}) ? "jpeg" : starts({'B', 'M'}) ? "bmp" : "bin";
    if (starts({0x89, 'P', 'N', 'G'}))
        return "png";
    if (starts({0xFF, 0xD8}))
        return "jpeg";
    if (starts({'G', 'I', 'F', '8'}))
        return "gif";
    if (starts({'B', 'M'}))
        return "bmp";
    // RIFF is a container shared with other formats, so the name at bytes 8 to 11 has to be WEBP
    // as well.
    if (starts({'R', 'I', 'F', 'F'}) && d.size() >= 12 && d[8] == 'W' && d[9] == 'E' && d[10] == 'B' && d[11] == 'P')
        return "webp";
    if (starts({0x49, 0x49, 0x2A, 0x00}) || starts({0x4D, 0x4D, 0x00, 0x2A}))
        return "tiff";
    if (starts({0xD7, 0xCD, 0xC6, 0x9A}))
        return "wmf";
    // The mark of an EMF file is not at its start but at offset 40, hence the 44 bytes needed.
    if (d.size() >= 44 && d[40] == ' ' && d[41] == 'E' && d[42] == 'M' && d[43] == 'F')
        return "emf";
    if (starts({'<', 's', 'v', 'g'}) || (d.size() >= 5 && starts({'<', '?', 'x', 'm', 'l'})))
        return "svg";
    return "bin";
}

} // namespace

// Gives each media key a file name that is unique without regard to case. It must run before
// `use_media`, which finds nothing otherwise, and before further part names are allocated.
void choose_media_names(WriteCtx& ctx) {
    std::set<std::string> given;
    for (const auto& [key, bytes] : ctx.doc->media) {
        std::string clean;
        for (char c : key) {
            if (clean.size() >= 80)
                break;
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_')
                clean += c;
        }
        std::string name;
        auto dot = clean.rfind('.');
        // A name with a known picture extension is kept. Otherwise one is added from the bytes:
        // the key "rId5" holding a PNG becomes "rId5.png".
        if (dot != std::string::npos && dot > 0 && !clean.starts_with(".") &&
            media_content_type(clean) != "application/octet-stream") {
            name = clean;
        } else {
            std::string stem = clean;
            while (!stem.empty() && stem.front() == '.')
                stem.erase(stem.begin());
            while (!stem.empty() && stem.back() == '.')
                stem.pop_back();
            if (stem.empty())
                stem = "image";
            static const std::vector<std::uint8_t> none;
            name = stem + "." + std::string(sniffed_extension(bytes ? *bytes : none));
        }
        // "a.png" and "A.PNG" would be the same part, so the second one becomes "A_2.PNG", then
        // "_3" and so on until a name is free.
        if (given.count(core_base::text::ascii_lower(name))) {
            auto at = name.rfind('.');
            std::string stem = name.substr(0, at), ext = name.substr(at + 1);
            for (std::uint32_t n = 2;; ++n) {
                std::string candidate = stem + "_" + std::to_string(n) + "." + ext;
                if (!given.count(core_base::text::ascii_lower(candidate))) {
                    name = candidate;
                    break;
                }
            }
        }
        given.insert(core_base::text::ascii_lower(name));
        ctx.media_names[key] = name;
    }
    for (const auto& [key, name] : ctx.media_names)
        ctx.taken_names.insert(core_base::text::ascii_lower("word/media/" + name));
}

// Marks the picture as used, which is what makes `write_media` store it, and returns the
// relationship id for the markup. An unknown key gives nullopt and adds no relationship.
std::optional<std::string> use_media(WriteCtx& ctx, PartRels& rels, const std::string& key) {
    auto it = ctx.media_names.find(key);
    if (it == ctx.media_names.end())
        return std::nullopt;
    ctx.used_media.insert(key);
    return package::add_relationship(rels, std::string(REL_BASE) + "image", "media/" + it->second, false);
}

// Has to run after all markup is written, since only then is `used_media` complete. Pictures never
// used, or without bytes, are left out.
void write_media(WriteCtx& ctx, Assembly& a) {
    for (const auto& [key, name] : ctx.media_names) {
        auto bytes = ctx.doc->media.find(key);
        if (!ctx.used_media.count(key) || bytes == ctx.doc->media.end() || !bytes->second)
            continue;
        auto dot = name.rfind('.');
        std::string ext = core_base::text::ascii_lower(dot == std::string::npos ? name : name.substr(dot + 1));
        if (ext.empty())
            ext = "bin";
        // The content type is declared once per extension, in lower case, so "a.png" and "b.PNG"
        // share one entry.
        a.defaults[ext] = std::string(media_content_type(name));
        a.parts.emplace_back("word/media/" + name, std::string(bytes->second->begin(), bytes->second->end()));
    }
}

} // namespace scribola_docx::write
