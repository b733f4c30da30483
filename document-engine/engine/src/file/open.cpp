// The open road: a file, or bytes that stand for one, into a document. The
// extension names the reader; content that contradicts it (an RTF file named
// .docx, a web page named .doc) is handed to the reader its content asks for.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "file/containers.hpp"
#include "file/document_fonts.hpp"
#include "jsonkit/pull.hpp"
#include "core_base/text.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_formats/html.hpp"
#include "scribola_formats/model.hpp"
#include "scribola_formats/txt.hpp"
#include "scribola_engine/file_access.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/json/document.hpp"
#include "scribola_engine/paste.hpp"
#include "scribola_engine/references.hpp"
#include "scribola_engine/session.hpp"
#include "shared/host_files.hpp"

namespace scribola_engine::io {

using scribola_doc::Document;

namespace {

// Picks a reader for a document's bytes and answers with the document and a flag that is true
// after a password read. Control runs from open_path_in through read_document to open_bytes_in,
// which compares the extension with the leading bytes, then calls the matching reader or falls
// back to open_by_content. Web pages on disk branch off in open_path_in, because their pictures
// come from the page's folder, under a budget that one ResourceLoader carries from picture to
// picture. Failures travel back as text; a successful read ends with a nonempty document and
// refreshed date fields.
constexpr std::string_view ZIP_MAGIC = "PK\x03\x04";
constexpr std::string_view CFB_MAGIC = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::string_view RTF_MAGIC = "{\\rtf";

bool starts(std::string_view bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && bytes.substr(0, magic.size()) == magic;
}

bool one_of(std::string_view ext, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), ext) != list.end();
}

// WordXml comes only from content_kind, since expected_kind has no extension for it. Word XML
// under a .doc name therefore counts as a mismatch and goes to open_by_content.
enum class Kind : std::uint8_t { None, Zip, Compound, Rtf, WordXml };

Kind expected_kind(std::string_view ext) {
    if (one_of(ext, {"docx", "docm", "dotx", "dotm"}))
        return Kind::Zip;
    if (one_of(ext, {"doc", "dot"}))
        return Kind::Compound;
    if (ext == "rtf")
        return Kind::Rtf;
    return Kind::None;
}

Kind content_kind(std::string_view bytes) {
    if (starts(bytes, ZIP_MAGIC))
        return Kind::Zip;
    if (starts(bytes, CFB_MAGIC))
        return Kind::Compound;
    if (starts(bytes, RTF_MAGIC))
        return Kind::Rtf;
    if (looks_like_word_xml(bytes))
        return Kind::WordXml;
    return Kind::None;
}

// Lengths are in points, 72 to the inch: Letter is 8.5 by 11 inches, so 612 by 792, and A4 is 210
// by 297 mm, so 595.28 by 841.89. With one-inch margins a Letter page keeps 612 - 144 = 468 points
// of text width.
scribola_doc::SectionProps default_section(const session::Region& region) {
    scribola_doc::SectionProps s;
    if (region.uses_letter()) {
        s.page_w = 612;
        s.page_h = 792;
    } else {
        s.page_w = 595.28f;
        s.page_h = 841.89f;
    }
    s.margin_top = s.margin_bottom = s.margin_left = s.margin_right = 72;
    s.header = s.footer = 36;
    s.gutter = 0;
    return s;
}

std::string named(std::string_view name, std::string_view text) {
    std::string out(name);
    out += ": ";
    out += text;
    return out;
}

std::string cannot_open(std::string_view name, std::string_view why) {
    return named(name, "not a document Scribola can open (" + std::string(why) + ")");
}

FileResult<Document> read_json(std::string_view name, std::string_view bytes) {
    jsonkit::Reader r(bytes);
    auto doc = json::read_document(r);
    if (!doc.ok())
        return core_base::err(named(name, doc.error().text()));
    // skip_ws gives a non-negative value while a character is left, so a second value or stray
    // text after the document fails the read instead of being dropped.
    if (r.skip_ws() >= 0) {
        r.fail_peek(jsonkit::msg::trailing_characters);
        return core_base::err(named(name, r.error().text()));
    }
    Document d = std::move(doc).value();
    d.normalize_runs();
    return d;
}

FileResult<Document> read_text(std::string_view bytes, const scribola_doc::SectionProps& defaults) {
    SEVO_TRY(Document d, containers::import_text(bytes, defaults));
    d.last_section.mut() = defaults;
    return d;
}

FileResult<Opened> plain(FileResult<Document> r) {
    if (!r.ok())
        return core_base::err(std::move(r).error());
    return Opened{std::move(r).value(), false};
}

// A read by kind; a kind no reader knows fails with `unknown`.
FileResult<Opened> by_kind(std::string_view kind, std::string_view bytes,
                           const scribola_doc::SectionProps& defaults, std::string unknown) {
    auto r = import_by_kind(kind, bytes, defaults);
    if (r.outcome == KindImport::Outcome::Read)
        return Opened{std::move(*r.document), false};
    if (r.outcome == KindImport::Outcome::Failed)
        return core_base::err(std::move(r.failure));
    return core_base::err(std::move(unknown));
}

// The start of a markup file after its prolog (blanks, a byte-order mark,
// comments and processing instructions), lower-cased; nothing when a comment
// or instruction there does not end. Only the start of the file counts. It is
// decoded as text first, so a page saved in UTF-16 is read as well as one in
// UTF-8.
std::optional<std::string> after_prolog(std::string_view bytes) {
    // substr stops at the end of a shorter file, so small inputs need no check. A prolog that runs
    // past these 4096 bytes hides the tag behind it, and the file is then not taken for a web
    // page.
    std::string text = scribola_formats::txt::decode(bytes.substr(0, 4096));
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    std::string_view t = text;
    auto skip = [&t] {
        for (;;) {
            if (!t.empty() && (t.front() == '\t' || t.front() == '\n' || t.front() == '\r' ||
                               t.front() == ' ')) {
                t.remove_prefix(1);
            } else if (t.substr(0, 3) == "\xEF\xBB\xBF") {
                t.remove_prefix(3);
            } else {
                return;
            }
        }
    };
    skip();
    // Each round drops one comment or instruction: an XML declaration and one comment before the
    // html tag take two rounds. After 64 rounds whatever is left is returned, and a further
    // comment in front then makes opens_with fail.
    for (int i = 0; i < 64; ++i) {
        std::string_view close;
        if (t.substr(0, 4) == "<!--")
            close = "-->";
        else if (t.substr(0, 2) == "<?")
            close = "?>";
        else
            break;
        const std::size_t end = t.find(close);
        if (end == std::string_view::npos)
            return std::nullopt;
        t.remove_prefix(end + close.size());
        skip();
    }
    return std::string(t);
}

// Whether the text opens with the tag, followed by its end or a blank, "/"
// or ">".
bool opens_with(std::string_view t, std::string_view tag) {
    if (t.substr(0, tag.size()) != tag)
        return false;
    if (t.size() == tag.size())
        return true;
    const char c = t[tag.size()];
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '/' || c == '>';
}

// Tries the content tests from the most definite to the loosest: signatures, Word XML, web page,
// plain text. Web pages must come before text, since a page is text too and would open showing its
// markup. A matching signature settles the reader, so a damaged ZIP fails here and is not tried as
// text.
FileResult<Opened> open_by_content(std::string_view name, std::string_view ext,
                                   std::string_view bytes,
                                   std::optional<std::string_view> password,
                                   const scribola_doc::SectionProps& defaults) {
    if (starts(bytes, CFB_MAGIC)) {
        // An encrypted docx is stored in a compound file as well, so encryption is asked about
        // before the bytes go to the reader of the old binary format.
        if (containers::is_encrypted(bytes)) {
            SEVO_TRY(Document d, containers::read_with_password(bytes, password));
            return Opened{std::move(d), true};
        }
        auto r = read_doc97(bytes, password);
        if (!r.ok()) {
            // The two password messages are passed on bare, so that they can still be compared
            // with the constants, as is done here; cannot_open would wrap them in a longer
            // sentence.
            const std::string& t = r.error();
            if (t == containers::PASSWORD_MISSING || t == containers::PASSWORD_WRONG)
                return core_base::err(t);
            return core_base::err(cannot_open(name, t));
        }
        return std::move(r).value();
    }
    if (starts(bytes, ZIP_MAGIC)) {
        auto r = scribola_docx::read::read(bytes);
        if (!r.ok())
            return core_base::err(cannot_open(name, r.error().text()));
        return Opened{std::move(r).value(), false};
    }
    if (starts(bytes, RTF_MAGIC)) {
        // Known by its content, the document is taken as the RTF reader gives
        // it: its pictures keep their size.
        if (auto side = containers::import_side_format("rtf", bytes, defaults))
            return plain(std::move(*side));
        return core_base::err(named(name, "can't open RTF documents"));
    }
    if (looks_like_word_xml(bytes)) {
        auto r = containers::read_xml(bytes);
        if (!r.ok())
            return core_base::err(named(name, r.error()));
        return Opened{std::move(r).value(), false};
    }
    // The web page test counts only under a Word or RTF extension. A page with another name, or
    // with no extension, falls through to the text branch.
    if (one_of(ext, {"doc", "dot", "rtf", "docx", "docm", "dotx", "dotm"}) && looks_like_html(bytes))
        return by_kind("html", bytes, defaults, named(name, "can't open web pages"));
    if (containers::is_text(bytes))
        return plain(read_text(bytes, defaults));
    if (!ext.empty())
        return core_base::err(named(name, "unsupported format `." + std::string(ext) +
                                              "` (not a document or text file)"));
    return core_base::err(named(name, "not a document or text file Scribola can open"));
}

// What every successful read ends with.
void finish(Document& d) {
    d.ensure_nonempty();
    cmd::references::refresh_date_fields(d);
    containers::add_document_fonts(containers::embedded_fonts(d));
}

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' ||
                          s.front() == '\f' || s.front() == '\r'))
        s.remove_prefix(1);
    return s;
}

// The path with links resolved, or nothing when it does not resolve.
std::optional<std::string> resolved_path(const std::string& path) {
    // With a null buffer realpath allocates the result, which must be released with free after the
    // copy. It fails for a path that doesn't exist, so a missing picture ends here as nothing.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return std::nullopt;
    std::string out(real);
    std::free(real);
    return out;
}

} // namespace

// The folder part is cut first, so "a.b/readme" has no extension rather than "b/readme".
// "Report.DOCX" and ".docx" both give "docx", while "name." and "name" give an empty string. Only
// ASCII letters are lowered.
std::string lower_extension(std::string_view name) {
    const std::size_t sep = name.find_last_of("/\\");
    if (sep != std::string_view::npos)
        name.remove_prefix(sep + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    std::string ext(name.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

bool looks_like_word_xml(std::string_view bytes) {
    // In UTF-16 a character fills at least two bytes, so the single-byte tests below can't read
    // it; such a file goes straight to the sniffer.
    if (starts(bytes, "\xFF\xFE") || starts(bytes, "\xFE\xFF"))
        return containers::sniff_xml(bytes) != containers::XmlKind::Other;
    std::string_view rest = bytes;
    if (starts(rest, "\xEF\xBB\xBF"))
        rest.remove_prefix(3);
    rest = trim_blanks(rest);
    if (rest.empty() || rest.front() != '<')
        return false;
    return containers::sniff_xml(bytes) != containers::XmlKind::Other;
}

bool looks_like_html(std::string_view bytes) {
    const auto t = after_prolog(bytes);
    return t && (opens_with(*t, "<!doctype html") || opens_with(*t, "<html"));
}

// Shrinks inline pictures wider than the text column and leaves floating ones alone. On a Letter
// page with one-inch margins the cap is 468, so a picture of 936 by 400 becomes 468 by 200.
void fit_pictures_to_text_width(Document& doc) {
    std::optional<float> limit;
    for (const auto& [index, props] : doc.sections()) {
        (void)index;
        const float width =
            std::max(props->page_w - props->margin_left - props->margin_right - props->gutter, 18.0f);
        // The narrowest section sets the limit for the whole document, since the loop below
        // doesn't track which section a paragraph is in.
        limit = limit ? std::min(*limit, width) : width;
    }
    if (!limit)
        return;
    const float cap = std::clamp(*limit, 36.0f, 4000.0f);
    for (std::size_t i = 0; i < doc.body.size(); ++i) {
        auto& block = doc.body[i].make_mut();
        cmd::paste::visit_paras_mut(block, 0, [cap](scribola_doc::Paragraph& p) {
            bool changed = false;
            for (auto& obj : p.objects) {
                auto* image = obj.as<scribola_doc::InlineObject::Image>();
                if (!image || image->float_.wrap != scribola_doc::para::WrapMode::Inline)
                    continue;
                if (!std::isfinite(image->w) || image->w <= cap)
                    continue;
                // The height must be computed while w still holds the old width; with the two
                // lines swapped the factor would be 1 and the height would stay unscaled. The
                // floor of 1 keeps a very flat picture from losing its height.
                image->h = std::max(image->h * cap / image->w, 1.0f);
                image->w = cap;
                changed = true;
            }
            if (changed)
                p.touch();
        });
    }
}

// Turns a reference from a page into the bytes of a file under the loader's base folder, or into
// nothing. For "img/a%20b.png?v=2" the query is cut, the rest is decoded to "img/a b.png", joined
// to the base and resolved. Cache and budget live in the loader, so earlier pictures decide how
// much later ones may still read.
std::optional<scribola_doc::Bytes> load_html_resource(ResourceLoader& loader, std::string_view reference) {
    reference = reference.substr(0, reference.find_first_of("?#"));
    if (reference.empty() || reference.substr(0, 2) == "//")
        return std::nullopt;
    // A scheme, a data URI or a drive letter: a ":" before any "/".
    if (const std::size_t colon = reference.find(':');
        colon != std::string_view::npos && reference.substr(0, colon).find('/') == std::string_view::npos)
        return std::nullopt;
    // The checks that follow work on the decoded text, because "%2Fa.png" shows its leading slash
    // only after decoding.
    const std::vector<std::uint8_t> decoded = scribola_formats::model::percent_decode(reference);
    const std::string relative(decoded.begin(), decoded.end());
    if (!core_base::text::utf8_valid(relative) || relative.front() == '/' || !loader.base)
        return std::nullopt;
    auto path = resolved_path(*loader.base + "/" + relative);
    if (!path || !file_access::lies_under(*path, *loader.base))
        return std::nullopt;
    // A repeated picture is served from memory but still charged in full: with 10 bytes of budget,
    // an 8-byte picture fits once, and its second use sets the budget to zero and gives nothing.
    for (const auto& [cached, bytes] : loader.cache) {
        if (cached != *path)
            continue;
        if (loader.budget < bytes->size()) {
            loader.budget = 0;
            return std::nullopt;
        }
        loader.budget -= bytes->size();
        return bytes;
    }
    // At most the smaller of budget and cap plus one byte is read, and what
    // was read counts against the budget even when it is refused.
    const std::uint64_t limit = std::min(loader.budget, loader.per_file_cap);
    auto r = cmd::host_files::read_capped(*path, limit);
    if (!r.ok()) {
        if (r.error().kind != cmd::host_files::ReadError::Kind::TooLarge)
            return std::nullopt;
        // The read stopped at limit + 1 bytes. With a budget of 10 and a cap of 4 that costs 5 and
        // leaves 5. With a budget of 3 the limit is 3 as well, so the budget drops to zero instead
        // of wrapping below it.
        if (loader.budget <= limit)
            loader.budget = 0;
        else
            loader.budget -= limit + 1;
        return std::nullopt;
    }
    const std::uint64_t size = r.value().size();
    if (loader.budget < size) {
        loader.budget = 0;
        return std::nullopt;
    }
    loader.budget -= size;
    scribola_doc::Bytes bytes(std::move(r).value());
    // Past 64 entries pictures are still returned, but a repeated one is read from disk again.
    if (loader.cache.size() < 64)
        loader.cache.emplace_back(std::move(*path), bytes);
    return bytes;
}

// Tells three cases apart: read, failed with a text, or a kind without a reader, so that a caller
// can try something else in the last case. It takes no password and drops the flag that read_doc97
// gives.
KindImport import_by_kind(std::string_view kind, std::string_view bytes,
                          const scribola_doc::SectionProps& defaults) {
    KindImport out;
    auto take = [&out](FileResult<Document> r) {
        if (r.ok()) {
            out.outcome = KindImport::Outcome::Read;
            out.document = std::move(r).value();
        } else {
            out.outcome = KindImport::Outcome::Failed;
            out.failure = std::move(r).error();
        }
    };
    if (kind == "doc" || kind == "dot") {
        auto r = read_doc97(bytes, std::nullopt);
        if (r.ok())
            take(std::move(r).value().document);
        else
            take(core_base::err(std::move(r).error()));
        return out;
    }
    if (kind == "xml") {
        take(containers::read_xml(bytes));
        return out;
    }
    if (one_of(kind, {"docx", "docm", "dotx", "dotm"})) {
        auto r = scribola_docx::read::read(bytes);
        if (r.ok())
            take(std::move(r).value());
        else
            take(core_base::err(r.error().text()));
        return out;
    }
    auto side = containers::import_side_format(kind, bytes, defaults);
    // An empty result means the format is unknown, and out goes back with the outcome it was
    // created with; by_kind and open_bytes_in take that as an unknown kind.
    if (!side)
        return out;
    take(std::move(*side));
    if (out.document)
        fit_pictures_to_text_width(*out.document);
    return out;
}

FileResult<Opened> open_bytes_in(std::string_view name, std::string_view bytes,
                                 std::optional<std::string_view> password,
                                 const session::Region& region) {
    const scribola_doc::SectionProps defaults = default_section(region);
    const std::string ext = lower_extension(name);
    auto read = [&]() -> FileResult<Opened> {
        if (one_of(ext, {"docx", "docm", "dotx", "dotm", "doc", "dot"}) &&
            containers::is_encrypted(bytes)) {
            SEVO_TRY(Document d, containers::read_with_password(bytes, password));
            return Opened{std::move(d), true};
        }
        if (const Kind expected = expected_kind(ext); expected != Kind::None) {
            const Kind found = content_kind(bytes);
            // A .docx holding a compound file has Compound against Zip and is a mismatch.
            // Unrecognised content is one only if it is a web page; otherwise the reader that the
            // extension names gets the bytes and reports what is wrong with them.
            const bool mismatch = found == Kind::None ? looks_like_html(bytes) : found != expected;
            if (mismatch)
                return open_by_content(name, ext, bytes, password, defaults);
        }
        if (ext.empty())
            return open_by_content(name, ext, bytes, password, defaults);
        if (ext == "json")
            return plain(read_json(name, bytes));
        if (ext == "txt" || ext == "text")
            return plain(read_text(bytes, defaults));
        // Called directly, because import_by_kind would not pass the password on.
        if (ext == "doc" || ext == "dot")
            return read_doc97(bytes, password);
        auto r = import_by_kind(ext, bytes, defaults);
        switch (r.outcome) {
        case KindImport::Outcome::Read:
            return Opened{std::move(*r.document), false};
        case KindImport::Outcome::Failed:
            return core_base::err(std::move(r.failure));
        case KindImport::Outcome::UnknownKind:
            break;
        }
        return open_by_content(name, ext, bytes, password, defaults);
    };
    // A document too large for the memory there is fails the open, as any
    // other fault of a reader does, instead of escaping as an exception.
    auto opened = [&]() -> FileResult<Opened> {
        try {
            // finish stays inside the try, since completing the document and decoding its fonts
            // allocate memory as well.
            auto r = read();
            if (r.ok())
                finish(r.value().document);
            return r;
        } catch (const std::bad_alloc&) {
            return core_base::err(named(name, "the document is too large to open (memory ran out)"));
        } catch (const std::length_error&) {
            return core_base::err(named(name, "the document is too large to open (memory ran out)"));
        }
    }();
    return opened;
}

FileResult<Document> open_bytes(std::string_view name, std::string_view bytes) {
    SEVO_TRY(Opened o, open_bytes_in(name, bytes, std::nullopt, session::Region::from_tag("en-US")));
    return std::move(o.document);
}

// Access is checked before the size is asked for, and the size before a byte is read. The cap is
// given to read_capped again because the file may grow between the two calls.
FileResult<std::vector<std::uint8_t>> read_document(const std::string& path) {
    SEVO_CHECK(file_access::check_read(path));
    SEVO_TRY(std::uint64_t size, regular_file_size(path));
    if (size > DOCUMENT_CAP)
        return core_base::err(path + ": file is larger than 2 GB");
    auto read = cmd::host_files::read_capped(path, DOCUMENT_CAP);
    if (!read.ok()) {
        if (read.error().kind == cmd::host_files::ReadError::Kind::TooLarge)
            return core_base::err(path + ": file is larger than 2 GB");
        return core_base::err(path + ": could not be read as a file");
    }
    return std::move(read).value();
}

FileResult<Opened> open_path_in(const std::string& path, std::optional<std::string_view> password,
                                const session::Region& region) {
    SEVO_TRY(auto data, read_document(path));
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    const std::string ext = lower_extension(path);
    if (ext == "htm" || ext == "html" || ext == "xhtml") {
        // Pictures the page references are read from beside it on disk,
        // never from outside its folder.
        const std::size_t slash = path.rfind('/');
        // For "page.html" the folder is ".", for "/page.html" it is "/", and for "/a/page.html" it
        // is "/a".
        const std::string folder =
            slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        ResourceLoader loader;
        loader.base = resolved_path(folder);
        // Captures the loader by reference, so one cache and one budget serve the whole page.
        const scribola_formats::html::PictureLoader load = [&loader](std::string_view reference) {
            return load_html_resource(loader, reference);
        };
        Opened o{scribola_formats::html::import_on(scribola_formats::html::decode(bytes), load,
                                                   default_section(region)),
                 false};
        fit_pictures_to_text_width(o.document);
        // A web page carries no fonts of its own.
        o.document.ensure_nonempty();
        cmd::references::refresh_date_fields(o.document);
        return o;
    }
    return open_bytes_in(path, bytes, password, region);
}

FileResult<Document> open_path(const std::string& path) {
    SEVO_TRY(Opened o, open_path_in(path, std::nullopt, session::Region::from_tag("en-US")));
    return std::move(o.document);
}

} // namespace scribola_engine::io
