// Word 2003 XML into an in-memory package: its pictures become media parts,
// its body, styles, lists, notes, comments, headers and footers become the
// parts of a package with their relationships and content types, and the
// main reader reads that package. The body is converted child by child as
// the parser meets it, so the file's tree never stands whole; only the
// small parts beside the body (styles, lists, fonts, properties) are kept
// as trees until the body is done.
#include <algorithm>
#include <set>

#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "scribola_docx/flat.hpp"
#include "text_util.hpp"
#include "wordml2003/convert.hpp"

namespace scribola_docx::wordml2003 {

namespace {

constexpr std::string_view KIND_TEMPLATE = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
constexpr std::string_view AUX_NS = "http://schemas.microsoft.com/office/word/2003/auxHint";
constexpr std::string_view AML_NS = "http://schemas.microsoft.com/aml/2001/core";

constexpr xml::Namespace WORD_2003[] = {
    {"w", flat::WORDML_2003_NS},
    {"wx", AUX_NS},
    {"aml", AML_NS},
};

std::string kind_type(std::string_view kind) { return std::string(KIND_TEMPLATE) + std::string(kind) + "+xml"; }

void store(Conversion& c, const std::string& name, std::string_view text) {
    c.parts[name] = std::vector<std::uint8_t>(text.begin(), text.end());
}

El root_with(const Conversion& c, std::string_view name, std::vector<Node> children) {
    El e{std::string(name)};
    e.attrs = c.roots;
    e.children = std::move(children);
    return e;
}

std::vector<Node> as_nodes(std::vector<El> elements) {
    std::vector<Node> out;
    out.reserve(elements.size());
    for (auto& e : elements)
        out.emplace_back(std::move(e));
    return out;
}

El convert_styles(Conversion& c, const El& root) {
    std::vector<Node> children;
    if (const El* fonts = root.child("w:fonts"))
        if (const El* defaults = fonts->child("w:defaultFonts")) {
            El r_fonts{"w:rFonts"};
            r_fonts.attrs = convert_attrs(defaults->attrs);
            El rpr{"w:rPr"}, rpr_default{"w:rPrDefault"}, doc_defaults{"w:docDefaults"};
            rpr.push(std::move(r_fonts));
            rpr_default.push(std::move(rpr));
            doc_defaults.push(std::move(rpr_default));
            children.emplace_back(std::move(doc_defaults));
        }
    if (const El* styles = root.child("w:styles"))
        for (const El* s : styles->elements())
            if (s->name == "w:style")
                for (auto& e : convert_element(c, *s, DOCUMENT_TABLE, 2))
                    children.emplace_back(std::move(e));
    return root_with(c, "w:styles", std::move(children));
}

std::string core_properties(const El& props) {
    static constexpr std::pair<std::string_view, std::string_view> fields[] = {
        {"o:Title", "dc:title"},          {"o:Subject", "dc:subject"},
        {"o:Author", "dc:creator"},       {"o:Keywords", "cp:keywords"},
        {"o:Description", "dc:description"}, {"o:LastAuthor", "cp:lastModifiedBy"},
        {"o:Revision", "cp:revision"},    {"o:Category", "cp:category"},
        {"o:Created", "dcterms:created"}, {"o:LastSaved", "dcterms:modified"},
    };
    std::string out(xml::XML_DECLARATION);
    xml::write_start(out, "cp:coreProperties",
                     {{"xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties"},
                      {"xmlns:dc", "http://purl.org/dc/elements/1.1/"},
                      {"xmlns:dcterms", "http://purl.org/dc/terms/"}});
    for (auto [from, to] : fields) {
        const El* e = props.child(from);
        if (!e)
            continue;
        std::string text = e->text();
        std::string_view trimmed = core_base::text::trim_white_space(text);
        if (!trimmed.empty())
            xml::write_text_element(out, to, {}, trimmed);
    }
    xml::write_end(out, "cp:coreProperties");
    return out;
}

std::string content_types(const Conversion& c, const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::string out(xml::XML_DECLARATION);
    xml::write_start(out, "Types", {{"xmlns", "http://schemas.openxmlformats.org/package/2006/content-types"}});
    xml::write_empty(out, "Default",
                     {{"Extension", "rels"}, {"ContentType", "application/vnd.openxmlformats-package.relationships+xml"}});
    xml::write_empty(out, "Default", {{"Extension", "xml"}, {"ContentType", "application/xml"}});
    std::set<std::string> extensions;
    for (const auto& [name, target] : c.pictures)
        extensions.insert(target.substr(target.rfind('.') + 1));
    for (const auto& ext : extensions)
        xml::write_empty(out, "Default", {{"Extension", ext}, {"ContentType", picture_content_type(ext)}});
    std::string main_type = kind_type("document.main");
    xml::write_empty(out, "Override", {{"PartName", "/word/document.xml"}, {"ContentType", main_type}});
    for (const auto& [part, kind] : overrides) {
        std::string type = kind_type(kind);
        xml::write_empty(out, "Override", {{"PartName", part}, {"ContentType", type}});
    }
    if (c.parts.count("docProps/core.xml"))
        xml::write_empty(out, "Override",
                         {{"PartName", "/docProps/core.xml"},
                          {"ContentType", "application/vnd.openxmlformats-package.core-properties+xml"}});
    xml::write_end(out, "Types");
    return out;
}

std::string_view extension_of(std::string_view data, std::string_view name, std::string& lowered) {
    auto starts = [&](std::string_view sig) { return data.starts_with(sig); };
    if (starts("\x89PNG"))
        return "png";
    if (starts("\xFF\xD8"))
        return "jpeg";
    if (starts("GIF8"))
        return "gif";
    if (starts("BM"))
        return "bmp";
    if (data.size() >= 44 && data.substr(40, 4) == " EMF")
        return "emf";
    if (starts(std::string_view("\xD7\xCD\xC6\x9A", 4)) || starts(std::string_view("\x01\x00\x09\x00", 4)))
        return "wmf";
    auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        std::string_view ext = name.substr(dot + 1);
        bool plain = !ext.empty() && ext.size() <= 5 &&
                     std::all_of(ext.begin(), ext.end(), [](char ch) {
                         return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
                     });
        if (plain) {
            lowered = core_base::text::ascii_lower(ext);
            if (lowered != "rels" && lowered != "xml")
                return lowered;
        }
    }
    return "bin";
}

// Each "w:binData" below `el`, depth first, as the tree's walk of the file
// met them; one nested deeper than the tree is read is not.
template <class F>
DocxResult<void> walk_pictures(const El& el, std::size_t depth, F&& f) {
    if (depth > MAX_DEPTH)
        return {};
    for (const auto& child : el.children) {
        const El* e = child.element();
        if (!e)
            continue;
        if (e->name != "w:binData") {
            SEVO_CHECK(walk_pictures(*e, depth + 1, f));
            continue;
        }
        SEVO_CHECK(f(*e));
    }
    return {};
}

// A picture's base64 text: its direct text without white space.
std::string picture_text(const El& bin) {
    std::string text;
    for (const auto& t : bin.children)
        if (const std::string* s = t.text())
            for (char ch : *s)
                if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r')
                    text.push_back(ch);
    return text;
}

// Takes one named picture into the package: the first of a name counts.
DocxResult<void> add_picture(Conversion& c, std::string_view name, std::string_view text) {
    if (c.pictures.count(std::string(name)) || c.pictures.size() >= MAX_PICTURES)
        return {};
    if (text.size() > MAX_PICTURE_TEXT)
        return core_base::err(DocxError::limit_exceeded(
            "picture " + shown(name) + " is larger than the size limit"));
    auto decoded = xml::base64_decode_unpadded(text);
    if (!decoded) {
        SEVO_WARN("scribola_docx::wordml2003",
                  "wordml2003: skipping picture " + shown(name) + ": invalid base64");
        return {};
    }
    c.picture_bytes = std::min<std::uint64_t>(c.picture_bytes + decoded->size(), UINT64_MAX - 1);
    if (c.picture_bytes > MAX_PICTURE_BYTES)
        return core_base::err(DocxError::limit_exceeded("pictures larger than the size limit"));
    std::string lowered;
    std::string target = "media/image" + std::to_string(c.pictures.size() + 1) + "." +
                         std::string(extension_of(*decoded, name, lowered));
    c.parts["word/" + target] = std::vector<std::uint8_t>(decoded->begin(), decoded->end());
    c.pictures.emplace(std::string(name), std::move(target));
    return {};
}

constexpr std::string_view BODY_PATH[] = {"w:wordDocument", "w:body"};

// The body: the converted children with the last section's properties moved
// to the end, every other top-level one dropped. The parser hands over each
// child of the body as it ends and each converted child is kept at once in
// the element log the main reader takes them from, so neither the file's
// tree nor the converted one stands whole, and no text is written or parsed
// between the conversion and the read. Text between the children is kept
// where it stood.
class BodyWriter final : public xml::ElementEvents {
public:
    explicit BodyWriter(Conversion& c) : c_(c) {
        // The root's start tag as the element writer writes it.
        El root = root_with(c, "w:document", {});
        head_ += xml::XML_DECLARATION;
        head_ += '<';
        head_ += root.name;
        for (const auto& [k, v] : root.attrs) {
            if (k.starts_with("?:"))
                continue;
            const xml::Attr one{k, v};
            xml::write_attrs(head_, {&one, 1});
        }
        head_ += '>';
        log_ = std::make_shared<xml::ElementLog>(head_ + "<w:body>", "</w:body></w:document>",
                                                 std::vector<std::string>{"w:document", "w:body"}, 2);
        converter_.emplace(c_, *log_, last_section_);
    }

    void start(std::string_view name, std::span<const std::pair<std::string, std::string>> attrs) override {
        if (converter_->at_top())
            flush_text();
        converter_->start(name, attrs);
    }
    void text(std::string_view text) override { converter_->text(text); }
    void end() override { converter_->end(); }

    bool take_text(std::string_view text) override {
        // Pieces of one text are joined first: the text is one node of the
        // body, written as the tree's writer writes it.
        text_ += text;
        has_text_ = true;
        return true;
    }

    // The log of the body's children.
    std::shared_ptr<xml::ElementLog> finish() {
        flush_text();
        if (last_section_)
            log_->add(*last_section_->element());
        converter_.reset();
        if (!log_->touched())
            // An empty body is written as an empty element.
            log_ = std::make_shared<xml::ElementLog>(head_ + "<w:body/>", "</w:document>",
                                                     std::vector<std::string>{}, 2);
        return std::move(log_);
    }

private:
    void flush_text() {
        if (!has_text_)
            return;
        log_->text(text_);
        text_.clear();
        has_text_ = false;
    }

    Conversion& c_;
    std::string head_;
    std::shared_ptr<xml::ElementLog> log_;
    std::string text_;
    bool has_text_ = false;
    std::optional<Node> last_section_;
    std::optional<BodyConverter> converter_;
};

// The pictures of the body, met as its children end: each named picture's
// name and its text without white space, in document order, taken into the
// package once the whole file has been read (a picture may stand after the
// place that shows it).
struct BodyPicture {
    std::string name, text;
};

class PictureScan final : public xml::ChildSink {
public:
    std::optional<El> take(El child) override {
        El one{"w:body"};
        one.children.push_back(std::move(child));
        // The body stands one level below the root.
        (void)walk_pictures(one, 1, [&](const El& bin) -> DocxResult<void> {
            if (auto name = bin.attr("w:name"))
                found.push_back({std::string(*name), picture_text(bin)});
            return {};
        });
        return std::nullopt;
    }
    std::vector<BodyPicture> found;
};

} // namespace

// ---- pictures ----

DocxResult<void> collect_pictures(Conversion& c, const El& el, std::size_t depth) {
    return walk_pictures(el, depth, [&](const El& bin) -> DocxResult<void> {
        auto name = bin.attr("w:name");
        if (!name || c.pictures.count(std::string(*name)) || c.pictures.size() >= MAX_PICTURES)
            return {};
        return add_picture(c, *name, picture_text(bin));
    });
}

void link_picture(Conversion& c, El& imagedata, std::size_t table) {
    auto src = imagedata.attr("src");
    if (!src)
        return;
    auto it = c.pictures.find(std::string(*src));
    if (it == c.pictures.end())
        return;
    std::string id = package::add_relationship(c.tables[table], rel_type("image"), it->second, false);
    std::erase_if(imagedata.attrs, [](const auto& a) { return a.first == "r:id"; });
    imagedata.attrs.emplace_back("r:id", std::move(id));
}

std::string_view picture_content_type(std::string_view ext) {
    if (ext == "png")
        return "image/png";
    if (ext == "jpeg" || ext == "jpg")
        return "image/jpeg";
    if (ext == "gif")
        return "image/gif";
    if (ext == "bmp")
        return "image/bmp";
    if (ext == "emf")
        return "image/x-emf";
    if (ext == "wmf")
        return "image/x-wmf";
    return "application/octet-stream";
}

// ---- parts ----

void write_part(Conversion& c, const std::string& name, El root) {
    std::string out(xml::XML_DECLARATION);
    root.write_to(out);
    root = El{};
    store(c, name, out);
}

void write_part_rels(Conversion& c, std::string_view file, std::size_t table) {
    if (table >= c.tables.size() || c.tables[table].rels.empty())
        return;
    store(c, "word/_rels/" + std::string(file) + ".rels", package::write_rels(c.tables[table].rels));
}

namespace {

DocxError not_word_document(const El& root) {
    return DocxError::not_word_document("root element is " + shown(root.name));
}

// The pictures of the whole file in document order, before the body is
// converted: a picture may stand after the place that shows it. A file whose
// text never names a picture element needs no pass of its own (UTF-16 text
// is not searched, so it always takes the pass).
DocxResult<void> find_pictures(Conversion& c, std::string_view bytes) {
    const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    if (!utf16 && bytes.find("binData") == std::string_view::npos)
        return {};
    PictureScan scan;
    SEVO_TRY(El root, xml::parse_streaming(bytes, WORD_2003, BODY_PATH, scan));
    if (root.name != "w:wordDocument")
        return core_base::err(not_word_document(root));
    bool body_seen = false;
    for (const auto& child : root.children) {
        const El* e = child.element();
        if (!e)
            continue;
        if (e->name == "w:binData") {
            auto name = e->attr("w:name");
            if (name)
                SEVO_CHECK(add_picture(c, *name, picture_text(*e)));
        } else if (e->name == "w:body" && !body_seen) {
            // The streamed body: its pictures as the scan met them.
            body_seen = true;
            for (const auto& found : scan.found)
                SEVO_CHECK(add_picture(c, found.name, found.text));
            SEVO_CHECK(collect_pictures(c, *e, 1));
        } else {
            SEVO_CHECK(collect_pictures(c, *e, 1));
        }
    }
    return {};
}

} // namespace

DocxResult<package::Package> read(std::string_view bytes) {
    Conversion c;
    SEVO_CHECK(find_pictures(c, bytes));
    BodyWriter body(c);
    SEVO_TRY(El root, xml::parse_events(bytes, WORD_2003, BODY_PATH, body));
    if (root.name != "w:wordDocument")
        return core_base::err(not_word_document(root));
    std::shared_ptr<xml::ElementLog> document = body.finish();

    std::vector<std::pair<std::string, std::string>> overrides;
    write_part(c, "word/styles.xml", convert_styles(c, root));
    package::add_relationship(c.tables[DOCUMENT_TABLE], rel_type("styles"), "styles.xml", false);
    overrides.emplace_back("/word/styles.xml", "styles");

    if (const El* lists = root.child("w:lists")) {
        convert_lists(c, *lists);
        package::add_relationship(c.tables[DOCUMENT_TABLE], rel_type("numbering"), "numbering.xml", false);
        overrides.emplace_back("/word/numbering.xml", "numbering");
    }

    struct Story {
        std::vector<El>* list;
        std::string_view root, kind;
        std::size_t table;
    };
    const Story stories[] = {{&c.footnotes, "w:footnotes", "footnotes", FOOTNOTE_TABLE},
                             {&c.endnotes, "w:endnotes", "endnotes", ENDNOTE_TABLE},
                             {&c.comments, "w:comments", "comments", COMMENT_TABLE}};
    for (const auto& s : stories) {
        if (s.list->empty())
            continue;
        std::string file = std::string(s.kind) + ".xml";
        write_part(c, "word/" + file, root_with(c, s.root, as_nodes(std::move(*s.list))));
        write_part_rels(c, file, s.table);
        package::add_relationship(c.tables[DOCUMENT_TABLE], rel_type(s.kind), file, false);
        overrides.emplace_back("/word/" + file, std::string(s.kind));
    }

    for (std::size_t k = 0; k < c.headers.size(); ++k) {
        HeaderFooter& hf = c.headers[k];
        write_part(c, "word/" + hf.file, root_with(c, hf.root, std::move(hf.children)));
        write_part_rels(c, hf.file, FIRST_HEADER_TABLE + k);
        overrides.emplace_back("/word/" + hf.file, hf.root == "w:ftr" ? "footer" : "header");
    }

    write_part_rels(c, "document.xml", DOCUMENT_TABLE);

    write::PartRels package_rels;
    package::add_relationship(package_rels, rel_type("officeDocument"), "word/document.xml", false);
    if (const El* props = root.child("o:DocumentProperties")) {
        store(c, "docProps/core.xml", core_properties(*props));
        package::add_relationship(package_rels,
                                  "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
                                  "docProps/core.xml", false);
    }
    store(c, "_rels/.rels", package::write_rels(package_rels.rels));
    store(c, "[Content_Types].xml", content_types(c, overrides));
    package::Package pkg = package::Package::from_parts(std::move(c.parts));
    // The converted body goes to the reader as elements, not as the text of
    // word/document.xml: with that text made first, an open of the 300-page
    // road benchmark's Word 2003 file peaks at 8.6 MiB (4.5 times its XML,
    // past the four times an open may take); so, at 6.9 MiB (3.6 times).
    package::DeferredPart main;
    main.elements = std::move(document);
    pkg.deferred.emplace("word/document.xml", std::move(main));
    return pkg;
}

} // namespace scribola_docx::wordml2003
