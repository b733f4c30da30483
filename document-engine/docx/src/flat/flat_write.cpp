// Writing a document as a flat package, and the scan of the raw settings
// part that the settings writer merges with.
#include <map>

#include "core_base/text.hpp"
#include "flat/scan.hpp"
#include "scribola_docx/flat.hpp"
#include "scribola_docx/xml.hpp"

namespace scribola_docx::flat {

namespace {

// Matched against names in the part list, which carry no leading slash.
constexpr std::string_view CONTENT_TYPES = "[Content_Types].xml";

// The part's XML from its root element on, or none when it should go as base64.
std::optional<std::string_view> as_xml(std::string_view type, std::string_view bytes) {
    // The type is compared in lower case, so "Application/XML" counts as "/xml". Bytes that aren't
    // valid UTF-8 are refused even under an XML type, because the text is pasted into the package
    // as it stands.
    std::string lower = core_base::text::ascii_lower(type);
    if (!(lower.ends_with("+xml") || lower.ends_with("/xml")) || !core_base::text::utf8_valid(bytes))
        return std::nullopt;
    auto lead = [](std::string_view s) {
        // Leading Unicode white space only; what follows stays as it is.
        std::size_t i = 0;
        while (i < s.size()) {
            auto d = core_base::text::utf8_decode(s, i);
            if (!core_base::text::is_white_space(d.c))
                break;
            i += d.length;
        }
        return s.substr(i);
    };
    // A byte order mark belongs only at the very start of a file. Here it would land in the middle
    // of the package, so its three bytes are dropped before white space is trimmed.
    std::string_view t = lead(bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes);
    // A document type declaration can't stand inside an element, so a part holding one goes as
    // base64. The search covers the whole text, so the same characters inside a comment or CDATA
    // section also send the part that way, with its bytes kept.
    if (t.empty() || t.front() != '<' || t.find("<!DOCTYPE") != std::string_view::npos)
        return std::nullopt;
    // An XML declaration is legal only at the start of a document, and the package has written its
    // own already. For `<?xml version="1.0"?>` followed by a line break and `<w:styles>`, the
    // result starts at `<w:styles>`.
    if (t.starts_with("<?xml")) {
        auto close = t.find("?>", 5);
        if (close == std::string_view::npos)
            return std::nullopt;
        t = lead(t.substr(close + 2));
        if (t.empty())
            return std::nullopt;
    }
    return t;
}

// Breaks the base64 text into lines of 76 characters. The break goes before every line but the
// first, so 100 characters become lines of 76 and 24 with no trailing newline, and empty input
// appends nothing.
void append_base64_lines(std::string& out, std::string_view bytes) {
    const std::string b64 = core_base::text::base64(bytes);
    for (std::size_t i = 0; i < b64.size(); i += 76) {
        if (i)
            out += '\n';
        out.append(b64, i, 76);
    }
}

} // namespace

std::string write_parts(const write::PartList& parts) {
    package::ContentTypes types;
    // The content types have to be read before any part is written, since each part's type is
    // looked up in them. The reader takes a package, so one holding just this part is built for
    // it. If the list has no such part, `types` stays as constructed.
    for (const auto& [name, bytes] : parts)
        if (name == CONTENT_TYPES) {
            std::map<std::string, std::vector<std::uint8_t>> one;
            one.emplace(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            types = package::read_content_types(package::Package::from_parts(std::move(one)));
            break;
        }
    // Only a size estimate: 128 bytes a part for the markup around it, and a third more for
    // base64, which turns 3 bytes into 4 characters. A low estimate costs a reallocation, not
    // correctness.
    std::size_t total = 0;
    for (const auto& [name, bytes] : parts)
        total += bytes.size() + name.size() + 128;
    std::string out;
    out.reserve(total + total / 3);
    out += xml::XML_DECLARATION;
    out += "<?mso-application progid=\"Word.Document\"?>\n";
    out += "<pkg:package xmlns:pkg=\"";
    out += PACKAGE_NS;
    out += "\">";
    for (const auto& [name, bytes] : parts) {
        // This part isn't written out, because every part element below carries its own type in
        // pkg:contentType.
        if (name == CONTENT_TYPES)
            continue;
        // A part without a known type falls back to one that as_xml refuses, so it is written as
        // base64.
        std::string_view type = package::content_type_of(types, name).value_or("application/octet-stream");
        // Part names gain a leading slash here: "word/document.xml" is written as
        // "/word/document.xml". Name and type are escaped because both stand inside quoted
        // attributes.
        out += "<pkg:part pkg:name=\"/";
        xml::escape_to(out, name);
        out += "\" pkg:contentType=\"";
        xml::escape_to(out, type);
        out += '"';
        if (auto body = as_xml(type, bytes)) {
            out += "><pkg:xmlData>";
            // Copied without escaping, since it is markup and not text. That works only because
            // as_xml has already cut the prolog and refused anything with a document type.
            out += *body;
            out += "</pkg:xmlData></pkg:part>";
        } else {
            out += " pkg:compression=\"store\"><pkg:binaryData>";
            append_base64_lines(out, bytes);
            out += "</pkg:binaryData></pkg:part>";
        }
    }
    out += "</pkg:package>";
    return out;
}

DocxResult<std::string> write(const scribola_doc::Document& doc) {
    return write_parts(write::assemble_parts(doc, Flavor::Document));
}

} // namespace scribola_docx::flat

namespace scribola_docx {

namespace {

// The ">" that ends a tag begun at `from`, before `limit`.
std::optional<std::size_t> quoted_gt(std::string_view s, std::size_t from, std::size_t limit) {
    std::size_t at = flat::quoted_tag_end(s, from, limit);
    if (at == std::string_view::npos)
        return std::nullopt;
    return at;
}

} // namespace

// Returns the offset just after the root's start tag, the offset of its end tag, and the root's
// direct children, each with its written name and its start and one-past-end offsets in `s`.
// Markup that can't be followed gives none instead of a partial list.
std::optional<std::tuple<std::size_t, std::size_t, std::vector<write::settings_merge::Child>>>
find_root_tag(std::string_view s) {
    using write::settings_merge::Child;
    auto open = s.find("<w:settings");
    if (open == std::string_view::npos)
        return std::nullopt;
    auto start_end = quoted_gt(s, open, s.size());
    // A self-closed root has no content range to report, so it gives none as well.
    if (!start_end || s[*start_end - 1] == '/')
        return std::nullopt;
    const std::size_t begin = *start_end + 1;
    auto close = s.rfind("</w:settings>");
    if (close == std::string_view::npos)
        return std::nullopt;
    const std::size_t end = close;
    std::vector<Child> children;
    // For `<w:settings></w:settings>` both offsets are 12, and the child list is empty.
    if (begin >= end)
        return std::tuple{begin, end, std::move(children)};
    std::size_t depth = 0, i = begin;
    Child open_child;
    for (;;) {
        auto lt = s.find('<', i);
        if (lt == std::string_view::npos || lt >= end)
            break;
        std::string_view at = s.substr(lt, end - lt);
        // Comments and processing instructions are stepped over whole, because a "<" inside them
        // would otherwise be taken for a tag and upset the depth.
        if (at.starts_with("<!--")) {
            auto c = s.find("-->", lt);
            if (c == std::string_view::npos)
                return std::nullopt;
            i = c + 3;
            continue;
        }
        if (at.starts_with("<!"))
            return std::nullopt; // CDATA or a declaration: not scanned
        if (at.starts_with("<?")) {
            auto c = s.find("?>", lt);
            if (c == std::string_view::npos)
                return std::nullopt;
            i = c + 2;
            continue;
        }
        auto gt = quoted_gt(s, lt, end);
        if (!gt)
            return std::nullopt;
        if (at.starts_with("</")) {
            if (depth == 0)
                return std::nullopt;
            // Depth alone pairs the tags; names aren't compared. Returning to 0 means the child
            // opened at the top level is complete, and its end is one past the ">".
            if (--depth == 0) {
                open_child.end = *gt + 1;
                children.push_back(std::move(open_child));
                open_child = Child{};
            }
        } else {
            // With `<w:zoom w:percent="100"/>` at offset 40, the name stops at the blank and is
            // "w:zoom", the ">" is at 64, and the child covers 40 up to but not including 65.
            std::size_t n = lt + 1;
            while (n < *gt && !(s[n] == ' ' || s[n] == '\t' || s[n] == '\n' || s[n] == '\r' || s[n] == '/' ||
                                s[n] == '>'))
                ++n;
            std::string name(s.substr(lt + 1, n - lt - 1));
            const bool empty = s[*gt - 1] == '/';
            if (empty) {
                if (depth == 0)
                    children.push_back(Child{std::move(name), lt, *gt + 1});
            } else {
                // The end stays 0 until the matching end tag is met. Deeper elements only move the
                // depth, so they are covered by their ancestor's range.
                if (depth == 0)
                    open_child = Child{std::move(name), lt, 0};
                ++depth;
            }
        }
        i = *gt + 1;
    }
    // Content that runs out with a child still open can't be cut reliably, so the whole scan gives
    // none.
    if (depth > 0)
        return std::nullopt;
    return std::tuple{begin, end, std::move(children)};
}

} // namespace scribola_docx
