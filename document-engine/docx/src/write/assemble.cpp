// Part assembly and package output: the main part, its headers and footers,
// the relationships and content types, stored in one zip archive in memory.
#include <cmath>
#include <algorithm>
#include <cstdio>

#include "core_base/text.hpp"
#include "core_zip/zip.hpp"
#include "scribola_docx/xml.hpp"
#include "write/ctx.hpp"

namespace scribola_docx::write {

namespace {

constexpr std::string_view WML = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
constexpr std::string_view CT_NS = "http://schemas.openxmlformats.org/package/2006/content-types";

struct Assembly {
    PartList parts;
    std::vector<std::pair<std::string, std::string>> overrides;
    std::map<std::string, std::string> defaults;
};

void register_part(Assembly& a, const std::string& name, std::string bytes, std::string content_type,
                   PartRels rels) {
    if (!rels.rels.empty())
        a.parts.emplace_back(package::rels_part_name(name), package::write_rels(rels.rels));
    a.parts.emplace_back(name, std::move(bytes));
    a.overrides.emplace_back("/" + name, std::move(content_type));
}

void start_root(std::string& out, std::string_view name) {
    out += xml::XML_DECLARATION;
    auto roots = root_namespaces();
    write_start_owned(out, name, roots);
}

std::string sanitise_font(std::string_view font) {
    std::string out;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < font.size() && kept < 100;) {
        auto d = core_base::text::utf8_decode(font, i);
        i += d.length;
        if (d.c < 32 || (d.c >= 127 && d.c <= 159))
            continue;
        if (d.c == ';' || d.c == '\\' || d.c == ':' || d.c == '"') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%02x ", static_cast<unsigned>(d.c));
            out += buf;
        } else {
            core_base::text::utf8_append(out, d.c);
        }
        ++kept;
    }
    bool blank = true;
    for (std::size_t i = 0; i < out.size();) {
        auto d = core_base::text::utf8_decode(out, i);
        blank = blank && core_base::text::is_white_space(d.c);
        i += d.length;
    }
    return blank ? "Aptos" : out;
}

std::optional<std::string> watermark_run(const scribola_doc::Document& doc, std::size_t n) {
    const auto& wm = doc.settings.get().watermark;
    if (!wm)
        return std::nullopt;
    std::string text;
    std::size_t count = 0;
    bool blank = true;
    for (std::size_t i = 0; i < wm->text.size() && count < 200; ++count) {
        auto d = core_base::text::utf8_decode(wm->text, i);
        text.append(wm->text, i, d.length);
        blank = blank && core_base::text::is_white_space(d.c);
        i += d.length;
    }
    if (blank)
        return std::nullopt;
    auto [w, h] = wm->frame(doc.last_section->page_w, doc.last_section->page_h);
    char size[96];
    std::snprintf(size, sizeof size, "%.1fpt;height:%.1fpt;", static_cast<double>(w), static_cast<double>(h));
    std::string style = std::string("position:absolute;margin-left:0;margin-top:0;width:") + size +
                        (wm->diagonal ? "rotation:315;" : "") +
                        "z-index:-251654144;mso-position-horizontal:center;mso-position-horizontal-relative:margin;"
                        "mso-position-vertical:center;mso-position-vertical-relative:margin";
    std::string path_style = "font-family:\"" + sanitise_font(wm->font) + "\";font-size:1pt";
    std::string out;
    xml::write_start(out, "w:r");
    xml::write_start(out, "w:rPr");
    xml::write_empty(out, "w:noProof");
    xml::write_end(out, "w:rPr");
    xml::write_start(out, "w:pict");
    xml::write_start(out, "v:shapetype", {{"id", "_x0000_t136"}, {"coordsize", "21600,21600"}, {"o:spt", "136"},
                                          {"path", "m0,0l21600,0m0,21600l21600,21600e"}});
    xml::write_empty(out, "v:path", {{"textpathok", "t"}});
    xml::write_empty(out, "v:textpath", {{"on", "t"}, {"fitshape", "t"}});
    xml::write_end(out, "v:shapetype");
    std::string id = "PowerPlusWaterMarkObject" + std::to_string(n);
    std::string fill = "#" + wm->color.hex();
    xml::write_start(out, "v:shape", {{"id", id}, {"type", "#_x0000_t136"}, {"style", style},
                                      {"o:allowincell", "f"}, {"fillcolor", fill}, {"stroked", "f"}});
    if (wm->semitransparent)
        xml::write_empty(out, "v:fill", {{"opacity", ".5"}});
    xml::write_empty(out, "v:textpath", {{"style", path_style}, {"string", text}});
    xml::write_end(out, "v:shape");
    xml::write_end(out, "w:pict");
    xml::write_end(out, "w:r");
    return out;
}

std::string main_part(WriteCtx& ctx, PartRels& main_rels) {
    const auto& doc = *ctx.doc;
    std::string out;
    start_root(out, "w:document");
    const auto& settings = doc.settings.get();
    // The page background; its picture comes with the media writer.
    if (settings.page_color) {
        xml::write_empty(out, "w:background", {{"w:color", settings.page_color->hex()}});
    }
    xml::write_start(out, "w:body");
    write_blocks(ctx, out, doc.body, main_rels, true, 0);
    write_sect_pr(ctx, out, doc.last_section, main_rels);
    xml::write_end(out, "w:body");
    xml::write_end(out, "w:document");
    return out;
}

void header_parts(WriteCtx& ctx, Assembly& a) {
    const auto& doc = *ctx.doc;
    for (std::size_t n = 0; n < ctx.header_parts.size(); ++n) {
        HeaderPart hp = ctx.header_parts[n];
        std::string out;
        start_root(out, hp.footer ? "w:ftr" : "w:hdr");
        scribola_doc::Blocks empty;
        auto it = doc.parts.find(hp.story);
        const scribola_doc::Blocks& story = it != doc.parts.end() ? it->second.blocks : empty;
        if (!hp.footer)
            ctx.pending_markup = watermark_run(doc, n + 1);
        PartRels rels;
        write_blocks(ctx, out, story, rels, false, 0);
        ctx.pending_markup.reset();
        xml::write_end(out, hp.footer ? "w:ftr" : "w:hdr");
        register_part(a, "word/" + hp.name, std::move(out),
                      std::string(WML) + (hp.footer ? "footer" : "header") + "+xml", std::move(rels));
    }
}

std::string content_types(const Assembly& a) {
    std::string out(xml::XML_DECLARATION);
    xml::write_start(out, "Types", {{"xmlns", CT_NS}});
    xml::write_empty(out, "Default",
                     {{"Extension", "rels"}, {"ContentType", "application/vnd.openxmlformats-package.relationships+xml"}});
    xml::write_empty(out, "Default", {{"Extension", "xml"}, {"ContentType", "application/xml"}});
    for (const auto& [ext, type] : a.defaults)
        if (ext != "rels" && ext != "xml")
            xml::write_empty(out, "Default", {{"Extension", ext}, {"ContentType", type}});
    for (const auto& [name, type] : a.overrides)
        xml::write_empty(out, "Override", {{"PartName", name}, {"ContentType", type}});
    xml::write_end(out, "Types");
    return out;
}

// Each media item's file name under "word/media/": its key's safe
// characters when they end in a known picture extension, else a stem with
// the extension its first bytes tell; never two alike in letter case.
void name_media(WriteCtx& ctx) {
    std::set<std::string> given;
    for (const auto& [key, bytes] : ctx.doc->media) {
        std::string safe;
        for (char c : key) {
            if (safe.size() >= 80)
                break;
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_')
                safe.push_back(c);
        }
        std::string name = safe;
        auto dot = safe.rfind('.');
        if (dot == std::string::npos || dot == 0 || safe.front() == '.' ||
            media_content_type(safe) == "application/octet-stream") {
            std::string stem = safe;
            while (!stem.empty() && stem.front() == '.')
                stem.erase(stem.begin());
            while (!stem.empty() && stem.back() == '.')
                stem.pop_back();
            if (stem.empty())
                stem = "image";
            const std::uint8_t* d = bytes ? bytes->data() : nullptr;
            const std::size_t n = bytes ? bytes->size() : 0;
            auto starts = [&](std::string_view magic) {
                return n >= magic.size() && std::equal(magic.begin(), magic.end(), reinterpret_cast<const char*>(d));
            };
            std::string ext = starts("\x89PNG")                 ? "png"
                              : starts("\xFF\xD8\xFF")          ? "jpeg"
                              : starts("GIF8")                   ? "gif"
                              : starts("BM")                     ? "bmp"
                              : starts("II*") || starts("MM\0*") ? "tiff"
                              : starts("\x01\0\0\0")           ? "emf"
                              : starts("\xD7\xCD\xC6\x9A")       ? "wmf"
                                                                 : "bin";
            name = stem + "." + ext;
        }
        std::string lower = core_base::text::ascii_lower(name);
        if (given.count(lower)) {
            auto d2 = name.rfind('.');
            std::string stem = d2 == std::string::npos ? name : name.substr(0, d2);
            std::string ext = d2 == std::string::npos ? "" : name.substr(d2);
            for (std::uint64_t k = 2;; ++k) {
                std::string candidate = stem + "_" + std::to_string(k) + ext;
                if (!given.count(core_base::text::ascii_lower(candidate))) {
                    name = std::move(candidate);
                    break;
                }
            }
        }
        given.insert(core_base::text::ascii_lower(name));
        ctx.taken_names.insert("word/media/" + core_base::text::ascii_lower(name));
        ctx.media_names.emplace(key, std::move(name));
    }
}

// The media items the markup names, as parts with their Default content types.
void media_parts(const WriteCtx& ctx, Assembly& a) {
    for (const auto& key : ctx.used_media) {
        auto name = ctx.media_names.find(key);
        auto bytes = ctx.doc->media.find(key);
        if (name == ctx.media_names.end() || bytes == ctx.doc->media.end())
            continue;
        const auto& data = bytes->second;
        if (!data)
            continue;
        a.parts.emplace_back("word/media/" + name->second,
                             std::string(reinterpret_cast<const char*>(data->data()), data->size()));
        auto dot = name->second.rfind('.');
        std::string ext = core_base::text::ascii_lower(dot == std::string::npos ? "" : name->second.substr(dot + 1));
        if (!ext.empty())
            a.defaults.emplace(ext, std::string(media_content_type(name->second)));
    }
}

std::uint32_t free_part_id(const scribola_doc::Document& doc) {
    std::uint32_t id = UINT32_MAX;
    while (doc.parts.count(id) && id > 0)
        --id;
    return id;
}

} // namespace

std::string_view media_content_type(std::string_view file_name) {
    auto dot = file_name.rfind('.');
    std::string ext = core_base::text::ascii_lower(dot == std::string_view::npos ? file_name : file_name.substr(dot + 1));
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpe" || ext == "jpeg") return "image/jpeg";
    if (ext == "gif") return "image/gif";
    if (ext == "bmp") return "image/bmp";
    if (ext == "tif" || ext == "tiff") return "image/tiff";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "emf") return "image/x-emf";
    if (ext == "wmf") return "image/x-wmf";
    if (ext == "ico") return "image/x-icon";
    if (ext == "webp") return "image/webp";
    return "application/octet-stream";
}

PartList assemble_parts(const scribola_doc::Document& original, Flavor flavor) {
    // Stray field markers are removed from a copy; the caller's document stays.
    std::optional<scribola_doc::Document> balanced;
    if (original.has_unbalanced_field_ranges()) {
        balanced = original;
        (void)balanced->balance_field_ranges();
    }
    const scribola_doc::Document& doc = balanced ? *balanced : original;
    WriteCtx ctx;
    ctx.doc = &doc;
    ctx.watermark_header = free_part_id(doc);
    ctx.taken_names.insert("word/vbaproject.bin");

    name_media(ctx);
    Assembly a;
    PartRels main_rels;
    std::string document = main_part(ctx, main_rels);
    header_parts(ctx, a);
    for (auto& [name, bytes, type] : ctx.drawing.story_parts)
        register_part(a, name, std::move(bytes), std::move(type), {});
    media_parts(ctx, a);
    // The glossary, notes, comments, styles, numbering, settings, theme, media,
    // kept parts and the macro project are written here as their writers come.

    a.overrides.insert(a.overrides.begin(), {"/word/document.xml", std::string(main_content_type(flavor))});
    a.parts.insert(a.parts.begin(), {"word/document.xml", std::move(document)});
    a.parts.insert(a.parts.begin() + 1, {"word/_rels/document.xml.rels", package::write_rels(main_rels.rels)});
    PartRels package_rels;
    package::add_relationship(package_rels, std::string(REL_BASE) + "officeDocument", "word/document.xml", false);
    // The document properties parts come with their writer, and with them
    // their package relationships.
    a.parts.insert(a.parts.begin(), {"_rels/.rels", package::write_rels(package_rels.rels)});
    a.parts.insert(a.parts.begin(), {"[Content_Types].xml", content_types(a)});
    return a.parts;
}

DocxResult<std::string> write_as(const scribola_doc::Document& doc, Flavor flavor) {
    PartList parts = assemble_parts(doc, flavor);
    core_zip::Writer zip;
    for (const auto& [name, bytes] : parts) {
        std::string lower = core_base::text::ascii_lower(name);
        bool stored = false;
        for (std::string_view ext : {".png", ".jpg", ".jpeg", ".gif", ".webp"})
            stored = stored || lower.ends_with(ext);
        auto added = zip.add(name, bytes, stored ? core_zip::Method::Stored : core_zip::Method::Deflated);
        if (!added)
            return core_base::err(DocxError::invalid_zip(added.error().message));
    }
    if (auto done = zip.finish(); !done)
        return core_base::err(DocxError::invalid_zip(done.error().message));
    return zip.take();
}

} // namespace scribola_docx::write
