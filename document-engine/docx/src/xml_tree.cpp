/*
 * Holds the element tree of an XML document together with the number and name tests and the string
 * writers that go with it. Markup leaves by two routes: a tree is turned into text recursively
 * from its root, or callers append tags straight to a string with the write functions at the end.
 * Both routes put attribute values and text through the same escaping routine, but names are
 * written exactly as given. Walks below an element carry a depth count and stop at MAX_DEPTH, so
 * nesting beyond it is left out without an error.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "scribola_docx/xml.hpp"
#include "text_util.hpp"

namespace scribola_docx::xml {

namespace {

// Pairs of prefix and namespace URI. None of these prefixes comes back in the package or requires
// tables, but the strict table repeats six of them with other URIs, so a prefix identifies a URI
// only within a known table.
constexpr Namespace NAMESPACES[] = {
    {"w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"c", "http://schemas.openxmlformats.org/drawingml/2006/chart"},
    {"pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
    {"mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {"w14", "http://schemas.microsoft.com/office/word/2010/wordml"},
    {"wpi", "http://schemas.microsoft.com/office/word/2010/wordprocessingInk"},
    {"w15", "http://schemas.microsoft.com/office/word/2012/wordml"},
    {"wp14", "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing"},
    {"wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
    {"wpg", "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup"},
    {"wpc", "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas"},
    {"dgm", "http://schemas.openxmlformats.org/drawingml/2006/diagram"},
    {"dsp", "http://schemas.microsoft.com/office/drawing/2008/diagram"},
    {"m", "http://schemas.openxmlformats.org/officeDocument/2006/math"},
    {"v", "urn:schemas-microsoft-com:vml"},
    {"o", "urn:schemas-microsoft-com:office:office"},
    {"w10", "urn:schemas-microsoft-com:office:word"},
    {"cx", "http://schemas.microsoft.com/office/drawing/2014/chartex"},
    {"cx1", "http://schemas.microsoft.com/office/drawing/2015/9/8/chartex"},
    {"cx2", "http://schemas.microsoft.com/office/drawing/2015/10/21/chartex"},
    {"cx3", "http://schemas.microsoft.com/office/drawing/2016/5/9/chartex"},
    {"cx4", "http://schemas.microsoft.com/office/drawing/2016/5/10/chartex"},
    {"cx5", "http://schemas.microsoft.com/office/drawing/2016/5/11/chartex"},
    {"cx6", "http://schemas.microsoft.com/office/drawing/2016/5/12/chartex"},
    {"cx7", "http://schemas.microsoft.com/office/drawing/2016/5/13/chartex"},
    {"cx8", "http://schemas.microsoft.com/office/drawing/2016/5/14/chartex"},
};
constexpr Namespace PACKAGE_NAMESPACES[] = {
    {"b", "http://schemas.openxmlformats.org/officeDocument/2006/bibliography"},
    {"rel", "http://schemas.openxmlformats.org/package/2006/relationships"},
    {"ct", "http://schemas.openxmlformats.org/package/2006/content-types"},
    {"cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"dcterms", "http://purl.org/dc/terms/"},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance"},
    {"xml", "http://www.w3.org/XML/1998/namespace"},
    {"ep", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"},
    {"op", "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties"},
    {"vt", "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"},
};
// Second URIs for prefixes that the first table also has. There is no entry here for prefixes such
// as "c" or "w14", so a lookup in this table must cope with a miss.
constexpr Namespace STRICT_NAMESPACES[] = {
    {"w", "http://purl.oclc.org/ooxml/wordprocessingml/main"},
    {"r", "http://purl.oclc.org/ooxml/officeDocument/relationships"},
    {"wp", "http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing"},
    {"a", "http://purl.oclc.org/ooxml/drawingml/main"},
    {"pic", "http://purl.oclc.org/ooxml/drawingml/picture"},
    {"m", "http://purl.oclc.org/ooxml/officeDocument/math"},
};
constexpr Namespace REQUIRES_NAMESPACES[] = {
    {"w16", "http://schemas.microsoft.com/office/word/2018/wordml"},
    {"a14", "http://schemas.microsoft.com/office/drawing/2010/main"},
    {"w16cex", "http://schemas.microsoft.com/office/word/2018/wordml/cex"},
    {"w16cid", "http://schemas.microsoft.com/office/word/2016/wordml/cid"},
    {"w16se", "http://schemas.microsoft.com/office/word/2015/wordml/symex"},
    {"w16sdtdh", "http://schemas.microsoft.com/office/word/2020/wordml/sdtdatahash"},
};

// Leaves out the control characters other than tab, line feed and carriage return, the surrogates
// D800 to DFFF, and FFFE and FFFF. No upper limit is tested, so the value has to come from a
// decode already found valid, which escape_to checks first.
bool xml_char(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
}

} // namespace

// The spans look into constant arrays with static lifetime, so callers may keep them for as long
// as the program runs.
std::span<const Namespace> namespaces() { return NAMESPACES; }
std::span<const Namespace> package_namespaces() { return PACKAGE_NAMESPACES; }
std::span<const Namespace> strict_namespaces() { return STRICT_NAMESPACES; }
std::span<const Namespace> requires_namespaces() { return REQUIRES_NAMESPACES; }

// ---- the tree ----------------------------------------------------------------

// A prefixed name also finds the attribute written without its prefix
// ("val" for "w:val"), so that a file that leaves the prefix off still reads
// as meant; an unprefixed name never finds a prefixed attribute.
std::optional<std::string_view> El::attr(std::string_view n) const {
    // The name as asked for is tried against all attributes before the fallback starts. With
    // val="1" followed by w:val="2", a search for "w:val" therefore gives "2", whatever the order
    // in the file.
    for (const auto& [k, v] : attrs)
        if (same_name(k, n))
            return std::string_view(v);
    auto colon = n.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view local_name = n.substr(colon + 1);
    // The prefix that was cut off plays no further part: "w:id" and "r:id" both end up at a bare
    // "id".
    for (const auto& [k, v] : attrs)
        if (same_name(k, local_name))
            return std::string_view(v);
    return std::nullopt;
}

// Joins only the text directly inside this element. Text within child elements is passed over;
// collect_text is the one that goes deeper.
std::string El::text() const {
    std::string out;
    for (const auto& c : children)
        if (const auto* t = c.text())
            out += *t;
    return out;
}

const El* El::child(std::string_view n) const {
    for (const auto& c : children)
        if (const El* e = c.element(); e && same_name(e->name, n))
            return e;
    return nullptr;
}

// The pointer refers to the element held in this tree, so changes through it alter the tree and
// the caller must not free it.
El* El::child_mut(std::string_view n) {
    for (auto& c : children)
        if (El* e = c.element(); e && same_name(e->name, n))
            return e;
    return nullptr;
}

// Gives "p" for "w:p" and the whole name where there is no colon. The result is a view of the
// name, so it must not outlive it or be used after the name changes.
std::string_view El::local() const {
    std::string_view n = name;
    auto colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

namespace {
// Depth first in document order: a child is tested before its own descendants, and those before
// its next sibling. A match deep inside the first child thus wins over a match that is the second
// child. The starting element itself is never tested.
const El* find_below(const El& e, std::string_view n, std::size_t depth) {
    if (depth >= MAX_DEPTH)
        return nullptr;
    for (const auto& c : e.children)
        if (const El* ch = c.element()) {
            if (same_name(ch->name, n))
                return ch;
            if (const El* hit = find_below(*ch, n, depth + 1))
                return hit;
        }
    return nullptr;
}

void collect_below(const El& e, std::string& out, std::size_t depth) {
    if (depth >= MAX_DEPTH)
        return;
    for (const auto& c : e.children) {
        // A child is either text or an element, so once text() gives null, element() can be
        // dereferenced without a test.
        if (const auto* t = c.text())
            out += *t;
        else
            collect_below(*c.element(), out, depth + 1);
    }
}
} // namespace

const El* El::find(std::string_view n) const { return find_below(*this, n, 0); }

// Appends to out without clearing it, so text from several elements can be gathered in one string.
void El::collect_text(std::string& out) const { collect_below(*this, out, 0); }

void El::write_to(std::string& out, std::size_t depth) const {
    // The same bound as in the walks above, here protecting the stack while writing. The element
    // is dropped with everything in it, but its parent still writes both of its tags, so the
    // output stays balanced.
    if (depth > MAX_DEPTH - 1)
        return;
    // A name beginning with "?:" is kept out of the output. For an element this takes its whole
    // content along; for an attribute, below, only that attribute goes.
    if (name.size() >= 2 && name.compare(0, 2, "?:") == 0)
        return;
    out += '<';
    out += name;
    for (const auto& [k, v] : attrs) {
        if (k.size() >= 2 && k.compare(0, 2, "?:") == 0)
            continue;
        out += ' ';
        out += k;
        out += "=\"";
        escape_to(out, v);
        out += '"';
    }
    // The short form depends on there being no children at all. A single empty text child is
    // enough to get a start tag and an end tag instead.
    if (children.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    for (const auto& c : children) {
        if (const auto* t = c.text())
            escape_to(out, *t);
        else
            c.element()->write_to(out, depth + 1);
    }
    out += "</";
    out += name;
    out += '>';
}

// The result is an empty string when the root's own name begins with "?:".
std::string El::to_xml() const {
    std::string out;
    write_to(out);
    return out;
}

// Text that follows text is joined to it, so a run added in pieces becomes one child and compares
// equal to the same run added at once. After an element, or in an empty one, a new child is made
// even if t is empty.
void El::push_text(std::string_view t) {
    if (!children.empty())
        if (auto* last = children.back().text()) {
            last->append(t);
            return;
        }
    children.emplace_back(std::string(t));
}

void El::push(El child) { children.emplace_back(std::move(child)); }

El El::clone() const { return *this; }

// Names are compared with plain ==, not with same_name as in the lookups.
bool El::eq(const El& o) const {
    return name == o.name && attrs == o.attrs && children == o.children;
}

// The pointers are borrowed from this element's children, in document order, and must not be used
// once those children are gone.
std::vector<const El*> El::elements() const {
    std::vector<const El*> out;
    for (const auto& c : children)
        if (const El* e = c.element())
            out.push_back(e);
    return out;
}

// ---- text ---------------------------------------------------------------------

// More than core_base::text::append_markup_escaped: attribute values keep tab,
// line feed and carriage return only as references, ' is escaped for either
// quote, and characters that XML 1.0 forbids are dropped.
namespace {
// The ASCII characters that are written as they are.
constexpr std::array<bool, 128> PLAIN = [] {
    // Everything starts as false and the loop begins at 0x20, so control characters are never
    // plain and always reach the switch in escape_to.
    std::array<bool, 128> t{};
    for (std::size_t c = 0x20; c < t.size(); ++c)
        t[c] = c != '"' && c != '&' && c != '\'' && c != '<' && c != '>';
    return t;
}();
} // namespace

void escape_to(std::string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Plain stretches, nearly all of any text, are copied whole.
        std::size_t j = i;
        // The casts matter where char is signed: a byte from 0x80 up would turn negative, pass the
        // < 0x80 test and index outside the table.
        while (j < text.size() && static_cast<unsigned char>(text[j]) < 0x80 &&
               PLAIN[static_cast<unsigned char>(text[j])])
            ++j;
        if (j > i) {
            out.append(text, i, j - i);
            i = j;
            if (i == text.size())
                break;
        }
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80) {
            // A bad sequence or a forbidden character is skipped by its decoded length with
            // nothing written in its place. The loop moves on only because that length is at least
            // 1.
            auto d = core_base::text::utf8_decode(text, i);
            if (d.valid && xml_char(d.c))
                out.append(text.substr(i, d.length));
            i += d.length;
            continue;
        }
        switch (b) {
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        // Control characters other than the three above arrive here and add nothing to the output.
        default:
            if (b >= 0x20)
                out.push_back(static_cast<char>(b));
        }
        ++i;
    }
}

std::string escape(std::string_view text) {
    std::string out;
    // Enough for text that needs no escaping; references make the string grow beyond it.
    out.reserve(text.size());
    escape_to(out, text);
    return out;
}

} // namespace scribola_docx::xml

namespace scribola_docx {

} // namespace scribola_docx

namespace scribola_docx::xml {

// Whole numbers are read exactly as integers first, since a double cannot hold every integer above
// 2^53. Anything else goes through a double and is rounded, so "2.5" gives 3 and "-2.5" gives -3.
// Empty, unreadable, NaN and infinite input gives nullopt, as does text over 40 characters after
// trimming; a value out of range is clamped instead.
std::optional<std::int64_t> parse_number(std::string_view text) {
    std::string_view t = core_base::text::trim_white_space(text);
    if (t.empty() || t.size() > 40)
        return std::nullopt;
    // strtoll needs a terminating zero, which a view does not promise.
    std::string s(t);
    {
        std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
        // A lone sign leaves no characters to check, so it must not count as digits.
        bool digits = i < s.size();
        for (std::size_t j = i; j < s.size(); ++j)
            if (s[j] < '0' || s[j] > '9')
                digits = false;
        if (digits) {
            // strtoll sets errno on overflow but never resets it, so an old error would otherwise
            // spoil a good result. On overflow the code falls through: "9223372036854775808" is
            // read again as a double and ends as INT64_MAX.
            errno = 0;
            char* end = nullptr;
            long long v = std::strtoll(s.c_str(), &end, 10);
            if (errno == 0 && end == s.c_str() + s.size())
                return static_cast<std::int64_t>(v);
        }
    }
    // The ordinary decimal grammar: no hexadecimal forms.
    for (char c : s)
        if (c == 'x' || c == 'X' || c == 'p' || c == 'P')
            return std::nullopt;
    const auto read = core_base::number::read(s);
    if (!read || std::isnan(*read) || std::isinf(*read))
        return std::nullopt;
    const double d = std::round(*read); // half away from zero
    // INT64_MAX has no exact double, so the limit is 2^63 itself, tested with >=. Both tests must
    // come before the cast, because converting a double outside the integer's range is undefined.
    constexpr double two63 = 9223372036854775808.0;
    if (d >= two63)
        return INT64_MAX;
    if (d <= -two63)
        return INT64_MIN;
    return static_cast<std::int64_t>(d);
}

bool is_relationship_attr(std::string_view element, std::string_view attr) {
    // Every prefixed one is "r:..." or "o:relid"; nearly every attribute a
    // reader meets has another prefix and goes at once.
    // The prefixes read have one letter or more: one letter and a colon
    // tell the answer at once ("w:val" goes, "r:id" stays).
    if (attr.size() > 2 && attr[1] == ':')
        return attr[0] == 'r' || same_name(attr, "o:relid");
    // Longer prefixes such as "w14:id" end here as false. What passes on has no colon, and then
    // the element has to decide.
    if (attr.find(':') != std::string_view::npos)
        return attr.starts_with("r:") || attr == "o:relid";
    // A bare name is too common to count by itself: "id" is accepted on "w:hyperlink" but not on
    // "w:p". Both lists are compared exactly, so an element must come with the prefix shown here.
    static constexpr std::string_view ELEMENTS[] = {
        "a:blip", "v:fill", "c:chart", "cx:chart", "w:object", "w:subDoc", "w:control",
        "dgm:relIds", "a:audioFile", "a:videoFile", "o:OLEObject", "v:imagedata", "w:embedBold",
        "w:hyperlink", "a:hlinkClick", "a:hlinkHover", "w:embedItalic", "w:embedRegular",
        "w14:contentPart", "w:embedBoldItalic", "w:footerReference", "w:headerReference",
        "w:attachedTemplate"};
    static constexpr std::string_view ATTRS[] = {"embed", "relid", "link", "pict", "id",
                                                 "dm", "lo", "qs", "cs"};
    // The attribute first: nearly every attribute a reader meets has a prefix
    // and is turned away by the short list.
    if (std::find(std::begin(ATTRS), std::end(ATTRS), attr) == std::end(ATTRS))
        return false;
    return std::find(std::begin(ELEMENTS), std::end(ELEMENTS), element) != std::end(ELEMENTS);
}

// ---- writer primitives ----------------------------------------------------------

void write_attrs(std::string& out, Attrs attrs) {
    for (const auto& [k, v] : attrs) {
        out += ' ';
        out += k;
        out += "=\"";
        escape_to(out, v);
        out += '"';
    }
}

// Leaves the element open. The caller has to close it with write_end under the same name, as
// nothing here keeps track of open elements.
void write_start(std::string& out, std::string_view name, Attrs attrs) {
    out += '<';
    out += name;
    write_attrs(out, attrs);
    out += '>';
}

void write_end(std::string& out, std::string_view name) {
    out += "</";
    out += name;
    out += '>';
}

void write_empty(std::string& out, std::string_view name, Attrs attrs) {
    out += '<';
    out += name;
    write_attrs(out, attrs);
    out += "/>";
}

// Empty text still gives a start and an end tag, never the short form that write_empty produces.
void write_text_element(std::string& out, std::string_view name, Attrs attrs, std::string_view text) {
    write_start(out, name, attrs);
    escape_to(out, text);
    write_end(out, name);
}

} // namespace scribola_docx::xml
