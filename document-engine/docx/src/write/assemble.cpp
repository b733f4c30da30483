// Part assembly and package output: the main part, its headers and footers,
// the relationships and content types, stored in one zip archive in memory.
#include <cmath>
#include <algorithm>
#include <cstdio>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "core_zip/zip.hpp"
#include "scribola_docx/xml.hpp"
#include "write/ctx.hpp"

namespace scribola_docx::write {

namespace {

// Turns a document into an ordered list of named parts and packs that list into a zip. One
// WriteCtx carries the document, the taken names, the media names and the queued parts from step
// to step, while an Assembly gathers finished parts and their content types. The main part is
// produced first but joins the list late, because later steps still add to its relationships. The
// package relationships and the content-type list are written last, since they describe what the
// earlier steps left. A failure of the zip writer is returned as an error.
constexpr std::string_view WML = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
constexpr std::string_view CT_NS = "http://schemas.openxmlformats.org/package/2006/content-types";

// Makes a font name fit for the quoted font-family value in the watermark's style. Control
// characters are dropped and do not use up the limit of 100, which counts decoded characters and
// not bytes of the result.
std::string sanitise_font(std::string_view font) {
    std::string out;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < font.size() && kept < 100;) {
        auto d = core_base::text::utf8_decode(font, i);
        i += d.length;
        if (d.c < 32 || (d.c >= 127 && d.c <= 159))
            continue;
        // These characters could end or alter the quoted value, so they become hexadecimal
        // escapes: a semicolon turns into a backslash, "3b" and a space. The space closes the
        // escape, so a following "a" is not read as one more hex digit.
        if (d.c == ';' || d.c == '\\' || d.c == ':' || d.c == '"') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%02x ", static_cast<unsigned>(d.c));
            out += buf;
        } else {
            core_base::text::utf8_append(out, d.c);
        }
        ++kept;
    }
    // Starting from true makes an empty result count as blank too, so a name of control characters
    // alone falls back to Aptos just as one of white space does.
    bool blank = true;
    for (std::size_t i = 0; i < out.size();) {
        auto d = core_base::text::utf8_decode(out, i);
        blank = blank && core_base::text::is_white_space(d.c);
        i += d.length;
    }
    return blank ? "Aptos" : out;
}

// Builds the run that header_parts passes to the block writer through ctx.pending_markup. Without
// a watermark, or with blank text, there is no run. The number n only tells the shapes apart.
std::optional<std::string> watermark_run(const scribola_doc::Document& doc, std::size_t n) {
    const auto& wm = doc.settings.get().watermark;
    if (!wm)
        return std::nullopt;
    std::string text;
    std::size_t count = 0;
    bool blank = true;
    // The cut at 200 counts decoded characters, so a multi-byte one is not split. Blankness is
    // judged on the kept part alone: 200 spaces followed by a word give no watermark.
    for (std::size_t i = 0; i < wm->text.size() && count < 200; ++count) {
        auto d = core_base::text::utf8_decode(wm->text, i);
        text.append(wm->text, i, d.length);
        blank = blank && core_base::text::is_white_space(d.c);
        i += d.length;
    }
    if (blank)
        return std::nullopt;
    // The frame is worked out from the last section's page, so the shape keeps that size even in
    // the headers of sections with another page size.
    auto [w, h] = wm->frame(doc.last_section->page_w, doc.last_section->page_h);
    const core_base::number::Format tenths{core_base::number::Format::Form::Fixed, 1};
    const std::string size = core_base::number::text(w, tenths) + "pt;height:" + core_base::number::text(h, tenths) + "pt;";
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
    // The shape below names this type as "#_x0000_t136", so the two strings must change together.
    // The type is repeated in each run because a header is a part of its own and cannot refer to a
    // type in another.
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

// About what the body's XML takes: its text with a share for the markup of
// every paragraph and run. Set aside at once, the main part (most of the
// package) does not reach its size through a chain of ever larger copies,
// each of them fresh memory. The guess never passes twice the least the
// markup can take (the bare paragraph and run tags), so it holds no more
// than growing by doubling would have.
std::size_t main_part_guess(const scribola_doc::Document& doc) {
    std::size_t text = 0, paragraphs = 0, runs = 0;
    for (const auto& b : doc.body)
        scribola_doc::for_each_para(*b, [&](const scribola_doc::Paragraph& p) {
            text += p.text.size();
            ++paragraphs;
            runs += p.runs.size();
        });
    // With 10 bytes of text in one paragraph and one run, usual is 394 and least is 43, so the
    // reserve is 4096 + 86 = 4182. With 10,000 bytes, usual is 10,384 and twice least is 20,066,
    // so usual decides and the reserve is 14,480.
    const std::size_t usual = text + 256 * paragraphs + 128 * runs;
    const std::size_t least = text + 11 * paragraphs + 22 * runs;
    return 4096 + std::min(usual, 2 * least);
}

// Fills main_rels with what the body and background refer to. The table is not serialised here,
// because assemble_parts goes on adding to it.
std::string main_part(WriteCtx& ctx, PartRels& main_rels) {
    const auto& doc = *ctx.doc;
    std::string out;
    out.reserve(main_part_guess(doc));
    start_root(out, "w:document");
    const auto& settings = doc.settings.get();
    const auto& picture = settings.page_picture;
    // The picture counts only if it has a media name and its data is in the document. The result
    // of use_media is dereferenced below on the strength of this test, so choose_media_names has
    // to run earlier.
    bool usable = picture && ctx.media_names.count(picture->media) && doc.media.count(picture->media);
    // A colour alone gives a background with just the attribute, a picture alone one without it,
    // and both together give the colour with the fill inside. The format wants this element ahead
    // of the body.
    if (settings.page_color || usable) {
        std::string color = settings.page_color ? settings.page_color->hex() : std::string();
        if (settings.page_color)
            xml::write_start(out, "w:background", {{"w:color", color}});
        else
            xml::write_start(out, "w:background");
        if (usable) {
            std::string id = *use_media(ctx, main_rels, picture->media);
            xml::write_start(out, "v:background", {{"id", "_x0000_s1025"}, {"o:bwmode", "white"}});
            std::vector<xml::Attr> fill{{"r:id", id}};
            if (!picture->fill_type.empty())
                fill.emplace_back("type", picture->fill_type);
            if (!picture->title.empty())
                fill.emplace_back("o:title", picture->title);
            xml::write_empty(out, "v:fill", xml::Attrs(fill));
            xml::write_end(out, "v:background");
        }
        xml::write_end(out, "w:background");
    }
    xml::write_start(out, "w:body");
    write_blocks(ctx, out, doc.body, main_rels, true, 0);
    // The last section's properties have to be the final child of the body, so they follow the
    // blocks.
    write_sect_pr(ctx, out, doc.last_section, main_rels);
    xml::write_end(out, "w:body");
    xml::write_end(out, "w:document");
    return out;
}

void header_parts(WriteCtx& ctx, Assembly& a) {
    const auto& doc = *ctx.doc;
    for (std::size_t n = 0; n < ctx.header_parts.size(); ++n) {
        // The entry is copied and the size is read again on each turn, so the loop stays valid
        // even if writing a story adds to ctx.header_parts and moves its storage.
        HeaderPart hp = ctx.header_parts[n];
        std::string out;
        start_root(out, hp.footer ? "w:ftr" : "w:hdr");
        scribola_doc::Blocks empty;
        // A story id without a part, such as the free id kept in ctx.watermark_header, yields an
        // empty story. A header can therefore exist only to hold the watermark.
        auto it = doc.parts.find(hp.story);
        const scribola_doc::Blocks& story = it != doc.parts.end() ? it->second.blocks : empty;
        if (!hp.footer)
            ctx.pending_markup = watermark_run(doc, n + 1);
        PartRels rels;
        write_blocks(ctx, out, story, rels, false, 0);
        // Cleared after each story, so markup that a header did not use cannot turn up in a later
        // part. Footers get no watermark. With a header, a footer and a header, the shapes are
        // numbered 1 and 3.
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
    // The two extensions written above are passed over, since a package may declare a default only
    // once for an extension.
    for (const auto& [ext, type] : a.defaults)
        if (ext != "rels" && ext != "xml")
            xml::write_empty(out, "Default", {{"Extension", ext}, {"ContentType", type}});
    for (const auto& [name, type] : a.overrides)
        xml::write_empty(out, "Override", {{"PartName", name}, {"ContentType", type}});
    xml::write_end(out, "Types");
    return out;
}

// Searches downwards from the largest id for one no story uses: if 4294967295 is taken, the answer
// is 4294967294. The test against 0 keeps the count from wrapping round.
std::uint32_t free_part_id(const scribola_doc::Document& doc) {
    std::uint32_t id = UINT32_MAX;
    while (doc.parts.count(id) && id > 0)
        --id;
    return id;
}

// The last paragraph of every comment's story carries an id the threading
// parts refer to.
void comment_paragraph_ids(WriteCtx& ctx) {
    const auto& doc = *ctx.doc;
    std::uint32_t k = 0;
    for (const auto& [id, c] : doc.comments.get()) {
        // The number is used up even when a comment is skipped below, so an id depends only on the
        // comment's position: the first gets 10000001, and the third gets 10000003 whether or not
        // the second has a story.
        std::uint32_t n = k++;
        auto it = doc.parts.find(c.part);
        if (it == doc.parts.end())
            continue;
        const scribola_doc::Paragraph* last = nullptr;
        const auto& blocks = it->second.blocks;
        // Walks back over blocks that are not paragraphs, such as a closing table. A story with no
        // paragraph at its top level gets no id.
        for (std::size_t i = blocks.size(); i > 0 && !last; --i)
            last = blocks[i - 1]->para();
        if (!last)
            continue;
        char buf[12];
        std::snprintf(buf, sizeof buf, "%08X", 0x10000001u + n);
        // The key is the paragraph's address, so the document must not be changed or moved while
        // this context is in use.
        ctx.para_ids[last] = buf;
        ctx.comment_para_ids.emplace_back(id, buf);
    }
}

} // namespace

// Takes the name without a leading slash; the content-type entry adds it. Thus "word/header1.xml"
// is listed as "/word/header1.xml". The relationships part needs no entry of its own, as the
// default for "rels" covers it, and an empty table produces no part.
void register_part(Assembly& a, const std::string& name, std::string bytes, std::string content_type,
                   PartRels rels) {
    if (!rels.rels.empty())
        a.parts.emplace_back(package::rels_part_name(name), package::write_rels(rels.rels));
    a.parts.emplace_back(name, std::move(bytes));
    a.overrides.emplace_back("/" + name, std::move(content_type));
}

// Leaves the root element open, so the caller must write the matching end tag.
void start_root(std::string& out, std::string_view name) {
    out += xml::XML_DECLARATION;
    auto roots = root_namespaces();
    write_start_owned(out, name, roots);
}

std::string_view media_content_type(std::string_view file_name) {
    auto dot = file_name.rfind('.');
    // A name without a dot is itself taken as the extension, so both "photo.PNG" and "png" give
    // image/png.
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

// Runs the writing steps in an order they depend on: names are reserved and chosen first, then the
// stories are written, then the parts that describe them. The result begins with the content
// types, the package relationships, the main part and its relationships.
PartList assemble_parts(const scribola_doc::Document& original, Flavor flavor) {
    // Stray field markers are removed from a copy; the caller's document stays.
    std::optional<scribola_doc::Document> balanced;
    if (original.has_unbalanced_field_ranges()) {
        balanced = original;
        (void)balanced->balance_field_ranges();
    }
    // ctx and the paragraph ids point into this document, so the balanced copy has to live until
    // the function ends.
    const scribola_doc::Document& doc = balanced ? *balanced : original;
    WriteCtx ctx;
    ctx.doc = &doc;
    ctx.watermark_header = free_part_id(doc);
    // Names are entered in lower case because part names in a package are compared without regard
    // to case. A name added here in mixed case would miss its match.
    ctx.taken_names = reserved_part_names();
    ctx.taken_names.insert("word/vbaproject.bin");
    if (!doc.sources.empty()) {
        ctx.taken_names.insert("customxml/item1.xml");
        ctx.taken_names.insert("customxml/itemprops1.xml");
    }
    if (auto it = doc.passthrough.find("scribola:embedded.parts"); it != doc.passthrough.end() && it->second)
        ctx.kept_parts = package::parse_kept_parts(std::string_view(
            reinterpret_cast<const char*>(it->second->data()), it->second->size()));
    if (auto it = doc.passthrough.find("scribola:vbaProject.related"); it != doc.passthrough.end() && it->second) {
        std::string text(it->second->begin(), it->second->end());
        std::size_t start = 0;
        // Each line holds fields separated by tabs, and the second is the part name to reserve:
        // "x", "word/vbaData.xml", "y" reserves "word/vbadata.xml". A line without a tab is passed
        // over, a carriage return at the end is dropped, and the last line needs no newline.
        while (start < text.size()) {
            auto nl = text.find('\n', start);
            std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (auto tab = line.find('\t'); tab != std::string::npos) {
                auto next = line.find('\t', tab + 1);
                ctx.taken_names.insert(core_base::text::ascii_lower(
                    line.substr(tab + 1, next == std::string::npos ? std::string::npos : next - tab - 1)));
            }
            if (nl == std::string::npos)
                break;
            start = nl + 1;
        }
    }

    // Must come after the names are reserved and before main_part, which looks in ctx.media_names
    // to decide on the page picture.
    choose_media_names(ctx);
    comment_paragraph_ids(ctx);

    Assembly a;
    PartRels main_rels;
    std::string document = main_part(ctx, main_rels);
    header_parts(ctx, a);
    write_glossary(ctx, a, main_rels);
    notes_and_comments(ctx, a, main_rels);
    // The flags are read from the parts registered so far, so this has to stay after
    // notes_and_comments and before write_settings, which receives them.
    bool footnotes = false, endnotes = false;
    for (const auto& [name, bytes] : a.parts) {
        footnotes = footnotes || name == "word/footnotes.xml";
        endnotes = endnotes || name == "word/endnotes.xml";
    }
    package::add_relationship(main_rels, std::string(REL_BASE) + "styles", "styles.xml", false);
    register_part(a, "word/styles.xml", write_styles(doc.styles.get()), std::string(WML) + "styles+xml", {});
    const auto& numbering = doc.numbering.get();
    // Either kind of entry is enough for a numbering part. With neither, both the part and its
    // relationship are left out, so no relationship points at a missing part.
    if (!numbering.abstracts.empty() || !numbering.nums.empty()) {
        package::add_relationship(main_rels, std::string(REL_BASE) + "numbering", "numbering.xml", false);
        register_part(a, "word/numbering.xml", write_numbering(doc), std::string(WML) + "numbering+xml", {});
    }
    package::add_relationship(main_rels, std::string(REL_BASE) + "settings", "settings.xml", false);
    PartRels settings_rels;
    std::string settings = write_settings(ctx, settings_rels, footnotes, endnotes);
    register_part(a, "word/settings.xml", std::move(settings), std::string(WML) + "settings+xml",
                  std::move(settings_rels));
    package::add_relationship(main_rels, std::string(REL_BASE) + "theme", "theme/theme1.xml", false);
    register_part(a, "word/theme/theme1.xml", write_theme(doc.settings.get()),
                  "application/vnd.openxmlformats-officedocument.theme+xml", {});
    {
        std::map<std::string, std::string> names;
        std::vector<std::size_t> queued;
        if (auto font_table = embed::copy_kept_part(ctx, "word/fontTable.xml", names, queued))
            package::add_relationship(main_rels, std::string(REL_BASE) + "fontTable",
                                      relative_target("word/document.xml", *font_table), false);
    }
    write_media(ctx, a);
    PartRels package_rels;
    embed::add_custom_xml_roots(ctx, "D", main_rels);
    embed::add_custom_xml_roots(ctx, "P", package_rels);
    embed::add_unmodelled_roots(ctx, "D", main_rels);
    embed::add_unmodelled_roots(ctx, "P", package_rels);
    // The parts queued while writing, in the order queued: chart and diagram
    // parts, kept objects' parts and the kept parts of the opened file.
    for (auto& part : ctx.story_parts)
        register_part(a, part.name, std::move(part.bytes), std::move(part.content_type), std::move(part.rels));
    ctx.story_parts.clear();
    write_vba_project(ctx, a, main_rels, flavor);

    // The main part bypasses register_part because its relationships are complete only now. A step
    // that adds to main_rels has to stand above this point, or its relationship would be lost.
    a.overrides.insert(a.overrides.begin(), {"/word/document.xml", std::string(main_content_type(flavor))});
    a.parts.insert(a.parts.begin(), {"word/document.xml", std::move(document)});
    a.parts.insert(a.parts.begin() + 1, {"word/_rels/document.xml.rels", package::write_rels(main_rels.rels)});
    package::add_relationship(package_rels, std::string(REL_BASE) + "officeDocument", "word/document.xml", false);
    package::add_relationship(package_rels,
                              "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
                              "docProps/core.xml", false);
    package::add_relationship(package_rels, std::string(REL_BASE) + "extended-properties", "docProps/app.xml", false);
    a.parts.emplace_back("docProps/core.xml", write_core_props(doc));
    a.overrides.emplace_back("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
    a.parts.emplace_back("docProps/app.xml", write_app_props(doc));
    a.overrides.emplace_back("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
    if (!doc.custom_props.empty()) {
        package::add_relationship(package_rels, std::string(REL_BASE) + "custom-properties", "docProps/custom.xml",
                                  false);
        a.parts.emplace_back("docProps/custom.xml", write_custom_props(doc));
        a.overrides.emplace_back("/docProps/custom.xml",
                                 "application/vnd.openxmlformats-officedocument.custom-properties+xml");
    }
    write_sources(doc, a, package_rels);
    // Written after write_sources, the last step that is given package_rels. Inserting at the
    // front puts it ahead of the main part.
    a.parts.insert(a.parts.begin(), {"_rels/.rels", package::write_rels(package_rels.rels)});
    // Comes last because it lists the defaults and overrides gathered in the assembly; a part
    // registered later would have no content type of its own. Inserting it at the front makes it
    // the first entry of the archive.
    a.parts.insert(a.parts.begin(), {"[Content_Types].xml", content_types(a)});
    // A member is not moved out by a plain return: without the move every
    // part, the whole main part among them, would be copied once more.
    return std::move(a.parts);
}

DocxResult<std::string> write_as(const scribola_doc::Document& doc, Flavor flavor) {
    PartList parts = assemble_parts(doc, flavor);
    core_zip::Writer zip;
    for (const auto& [name, bytes] : parts) {
        std::string lower = core_base::text::ascii_lower(name);
        bool stored = false;
        // These image formats are already compressed, so deflating them again would cost time for
        // little gain. The comparison uses the lowered name, so "image1.PNG" is stored too, while
        // a bitmap is deflated.
        for (std::string_view ext : {".png", ".jpg", ".jpeg", ".gif", ".webp"})
            stored = stored || lower.ends_with(ext);
        auto added = zip.add(name, bytes, stored ? core_zip::Method::Stored : core_zip::Method::Deflated);
        if (!added)
            return core_base::err(DocxError::invalid_zip(added.error().message));
    }
    // The archive has to be finished before its bytes are taken, and a failure here is reported in
    // the same way as one from adding a part.
    if (auto done = zip.finish(); !done)
        return core_base::err(DocxError::invalid_zip(done.error().message));
    return zip.take();
}

} // namespace scribola_docx::write
