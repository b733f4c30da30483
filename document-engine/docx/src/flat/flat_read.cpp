// Recognising single-file XML documents and reading a flat package back into
// parts. Each XML part is cut out of the source text as written, with the
// namespace declarations it relied on from its enclosing elements added to
// its root; binary parts are decoded from base64.
#include <algorithm>
#include <map>

#include "core_base/text.hpp"
#include "flat/scan.hpp"
#include "scribola_docx/flat.hpp"
#include "scribola_docx/xml.hpp"
#include "text_util.hpp"

namespace scribola_docx::flat {

namespace {

constexpr std::size_t MAX_SKIPPED = 10'000;
constexpr std::size_t MAX_FLAT_PARTS = 20'000;
constexpr std::size_t MAX_NESTING = 260;
// Counted for each child of the package element, not over the whole file: read_package sets the
// count back to 1 at each one.
constexpr std::size_t MAX_ELEMENT_COUNT = 8'000'002;
// Declarations past this number on one enclosing element are dropped without an error.
constexpr std::size_t MAX_DECLS = 256;

// The text as the XML parser takes it: UTF-16 transcoded, a UTF-8 mark dropped.
std::string_view prepared(std::string_view bytes, std::optional<std::string>& holder) {
    // The view returned points into holder when the text was transcoded and into bytes otherwise,
    // so both must outlive it.
    holder = xml::decode_utf16(bytes);
    if (holder)
        return *holder;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    return bytes;
}

DocxError flat_limit(std::string t) { return DocxError::limit_exceeded(std::move(t)); }
DocxError flat_xml(std::string t) { return DocxError::malformed_xml(std::move(t)); }

// What the next part may take: the rest of the total, but no more than one part's limit. The first
// test keeps the unsigned subtraction from wrapping.
std::uint64_t budget_left(std::uint64_t total) {
    return total > package::MAX_TOTAL ? 0 : std::min(package::MAX_TOTAL - total, package::MAX_PART);
}

// The start of the root element after the prolog of an XML part's content,
// or none when the content should be kept as it stands.
std::optional<std::size_t> root_start(std::string_view c) {
    // Whitespace, comments and processing instructions may come in any order and number. An
    // unclosed one, or content where no "<" follows them, gives nothing.
    std::size_t i = 0;
    for (;;) {
        while (i < c.size() && (c[i] == ' ' || c[i] == '\t' || c[i] == '\n' || c[i] == '\r'))
            ++i;
        if (c.substr(i).starts_with("<!--")) {
            auto e = c.find("-->", i + 4);
            if (e == std::string_view::npos)
                return std::nullopt;
            i = e + 3;
        } else if (c.substr(i).starts_with("<?")) {
            auto e = c.find("?>", i + 2);
            if (e == std::string_view::npos)
                return std::nullopt;
            i = e + 2;
        } else {
            break;
        }
    }
    if (i >= c.size() || c[i] != '<')
        return std::nullopt;
    return i;
}

using Decls = std::vector<std::pair<std::string, std::string>>;

// The part from its root on, with the declarations of the enclosing elements
// (innermost first, each name once, "xmlns:pkg" left out) that its root
// doesn't make itself.
std::string lift_namespaces(std::string_view content, const std::vector<Decls>& stack) {
    // Without a root the content is returned whole, prolog included. Otherwise the prolog is left
    // behind, even when there is no declaration to add.
    auto start = root_start(content);
    if (!start)
        return std::string(content);
    std::string_view body = content.substr(*start);
    Decls gathered;
    // Walked from the innermost element outwards, so that the first entry of a name is the one in
    // force at the root. The loop that writes them relies on this order when it skips repeats.
    for (auto level = stack.rbegin(); level != stack.rend(); ++level)
        for (auto d = level->rbegin(); d != level->rend(); ++d)
            if (d->first != "xmlns:pkg")
                gathered.push_back(*d);
    if (gathered.empty())
        return std::string(body);
    // Starts at 1 to step over the "<" and stops at whitespace, "/" or ">", so body[0, name_end)
    // is "<" with the root's name.
    std::size_t name_end = 1;
    while (name_end < body.size() && !(body[name_end] == ' ' || body[name_end] == '\t' || body[name_end] == '\n' ||
                                       body[name_end] == '\r' || body[name_end] == '/' || body[name_end] == '>'))
        ++name_end;
    std::vector<std::string_view> own;
    // A ">" inside a quoted value does not end the tag.
    auto gt = quoted_tag_end(body, name_end, body.size());
    if (auto attrs = parse_attrs(body.substr(name_end, (gt == std::string_view::npos ? body.size() : gt) - name_end)
                                     .substr(0, std::string_view::npos))) {
        for (const auto& a : *attrs)
            own.push_back(a.name);
    } else if (gt != std::string_view::npos) {
        // An empty-element root: its attributes end before the "/".
        std::string_view raw = body.substr(name_end, gt - name_end);
        if (!raw.empty() && raw.back() == '/')
            raw.remove_suffix(1);
        if (auto again = parse_attrs(raw))
            for (const auto& a : *again)
                own.push_back(a.name);
    }
    std::string out;
    out.reserve(body.size() + 256);
    out.append(body.substr(0, name_end));
    std::vector<std::string_view> added;
    // New declarations go straight after the root's name. If "xmlns:a" is X on the part and Y on
    // the package, and the root is "<a:r>", the result begins with <a:r xmlns:a="X"; a root that
    // declares "xmlns:a" itself gets neither.
    for (const auto& [name, value] : gathered) {
        if (std::find(own.begin(), own.end(), name) != own.end() ||
            std::find(added.begin(), added.end(), name) != added.end())
            continue;
        added.push_back(name);
        out += ' ';
        out += name;
        out += "=\"";
        out += value;
        out += '"';
    }
    out.append(body.substr(name_end));
    return out;
}

// Gathers the parts under their names, the content types to be declared for them, and the bytes
// counted so far against the package limit.
struct Reader {
    std::map<std::string, std::vector<std::uint8_t>> parts;
    std::vector<std::pair<std::string, std::string>> overrides;
    std::uint64_t total = 0;

    // Leading slashes are stripped, so "/word/document.xml" is kept as "word/document.xml". The
    // first part of a name wins: a later one, or one with no name, is passed over without an
    // error, though its bytes still count towards the total.
    core_base::Result<void, DocxError> store(std::string name, const std::string& type, std::string_view bytes) {
        while (!name.empty() && name.front() == '/')
            name.erase(0, 1);
        if (bytes.size() > package::MAX_PART)
            return core_base::err(flat_limit("part " + shown(name) + " is larger than the size limit"));
        // The sum sticks at the largest value instead of wrapping, since a wrapped total would
        // look small and pass the test below.
        total = total + bytes.size() < total ? UINT64_MAX : total + bytes.size();
        if (total > package::MAX_TOTAL)
            return core_base::err(flat_limit("the package is larger than the size limit"));
        if (name.empty() || parts.count(name))
            return {};
        // A type holding a line break is not recorded. The part is still stored, but a generated
        // content type list has no entry for it.
        if (!type.empty() && type.find_first_of("\r\n") == std::string::npos)
            overrides.push_back({name, type});
        parts.emplace(std::move(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return {};
    }
};

} // namespace

XmlKind sniff_xml(std::string_view bytes) {
    // Read with the parser every part is read with, so that a root it would
    // refuse is not recognised and one it reads is.
    auto first = xml::first_element(bytes, MAX_SKIPPED);
    if (!first)
        return XmlKind::Other;
    // The prefix is free: the local name and the namespace it is bound to decide together.
    const std::string_view local = local_name(first->raw_name);
    if (local == "package" && first->uri == PACKAGE_NS)
        return XmlKind::FlatPackage;
    if (local == "wordDocument" && first->uri == WORDML_2003_NS)
        return XmlKind::WordXml2003;
    return XmlKind::Other;
}

// Walks the text once, steered by depth, the number of elements open before the event: 0 at the
// root, 1 at a pkg:part, 2 at its xmlData or binaryData, 3 and more inside that. XML parts are
// stored when their xmlData closes, binary ones when the part itself does.
DocxResult<package::Package> read_package(std::string_view bytes) {
    std::optional<std::string> holder;
    std::string_view text = prepared(bytes, holder);
    Scanner sc(text);
    Reader r;
    std::size_t depth = 0, parts_seen = 0, elements = 0;
    enum class State { None, Xml, Base64 };
    struct Current {
        std::string name, type;
        State state = State::None;
        std::size_t xml_start = 0;
        std::string b64;
    };
    std::optional<Current> cur;
    // One entry for each open element of the outer three levels. While a part's XML is read it
    // holds those of the package, the part and the xmlData, as lift_namespaces needs.
    std::vector<Decls> decls;

    // Takes the current part and leaves cur empty. It stores base64 data only: an XML part was
    // stored at the end of its xmlData, and a part with no data element yields nothing.
    auto finish_part = [&]() -> core_base::Result<void, DocxError> {
        if (!cur)
            return {};
        Current c = std::move(*cur);
        cur.reset();
        if (c.state != State::Base64)
            return {};
        auto decoded = xml::base64_decode_unpadded(c.b64);
        if (!decoded)
            return core_base::err(flat_xml("part " + shown(c.name) + " has invalid base64 data"));
        return r.store(c.name, c.type, *decoded);
    };

    for (;;) {
        // Taken before the event is read, so at the end tag of xmlData it marks where the content
        // stops and the tag begins.
        const std::size_t before = sc.pos();
        Event e = sc.next();
        if (e.kind == Ev::Fault)
            return core_base::err(flat_xml(e.fault));
        if (e.kind == Ev::Eof)
            break;
        if (e.kind == Ev::Start || e.kind == Ev::Empty) {
            if (depth + 1 > MAX_NESTING)
                return core_base::err(flat_limit("XML nesting too deep"));
            if (depth == 1) {
                if (++parts_seen > MAX_FLAT_PARTS)
                    return core_base::err(flat_limit("more than " + std::to_string(MAX_FLAT_PARTS) + " parts"));
                elements = 1;
            } else if (++elements > MAX_ELEMENT_COUNT) {
                return core_base::err(flat_limit("too many XML elements"));
            }
            // The package's own elements pass over an attribute that doesn't
            // parse; inside a part's XML it is a fault in that XML.
            std::optional<std::vector<RawAttr>> attrs =
                depth <= 2 ? std::optional(readable_attrs(e.attrs)) : parse_attrs(e.attrs);
            if (!attrs)
                return core_base::err(flat_xml("bad attributes at byte " + std::to_string(e.begin)));
            // Opened before the name is resolved, because an element's own declarations apply to
            // its own name too.
            sc.push_scope(*attrs);
            const bool in_pkg = sc.resolve(e.name) == PACKAGE_NS;
            const std::string_view local = local_name(e.name);
            if (depth == 0) {
                if (!(in_pkg && local == "package"))
                    return core_base::err(DocxError::not_word_document("the root element isn't a Flat OPC pkg:package"));
            } else if (depth == 1) {
                // A child that isn't a pkg:part leaves cur empty, so whatever it holds is walked
                // over but not stored.
                cur.reset();
                if (in_pkg && local == "part") {
                    Current c;
                    for (const auto& a : *attrs) {
                        std::string_view an = local_name(a.name);
                        // Names are matched without their prefix, so a declaration such as
                        // "xmlns:name" would pass for the part's name if it weren't skipped here.
                        if (a.name.starts_with("xmlns"))
                            continue;
                        // A value that can't be unescaped is used as it is written, with invalid
                        // UTF-8 replaced, rather than refusing the package.
                        std::string v = unescape(a.value).value_or(core_base::text::utf8_lossy(a.value));
                        if (an == "name" && c.name.empty())
                            c.name = std::move(v);
                        else if (an == "contentType" && c.type.empty())
                            c.type = std::move(v);
                    }
                    cur = std::move(c);
                }
            } else if (depth == 2 && in_pkg && cur && cur->state == State::None) {
                // The state is None again once an xmlData has closed, so a second data element in
                // the same part is read as well; store then keeps the first.
                if (local == "binaryData") {
                    cur->state = State::Base64;
                } else if (local == "xmlData") {
                    if (e.kind == Ev::Start) {
                        cur->state = State::Xml;
                        cur->xml_start = e.end;
                    } else {
                        // An empty xmlData has no end tag at which to cut the content. It goes the
                        // base64 way with nothing collected, and finish_part handles it.
                        cur->state = State::Base64;
                    }
                }
            }
            if (depth <= 2) {
                Decls d = namespace_decls(e.attrs);
                if (d.size() > MAX_DECLS)
                    d.resize(MAX_DECLS);
                decls.push_back(std::move(d));
            }
            if (e.kind == Ev::Start) {
                ++depth;
            } else {
                // No end event follows an empty element, so its scope and declarations are undone
                // here and depth is not raised. At depth 1 the element may be a whole part, which
                // is finished at once.
                sc.pop_scope();
                if (depth <= 2)
                    decls.pop_back();
                if (depth == 1)
                    SEVO_CHECK(finish_part());
            }
            continue;
        }
        if (e.kind == Ev::End) {
            sc.pop_scope();
            if (depth > 3) {
                --depth;
            } else if (depth == 3) {
                if (cur && cur->state == State::Xml) {
                    std::string_view content = text.substr(cur->xml_start, before - cur->xml_start);
                    // Checked on the slice before lift_namespaces copies it. The store call checks
                    // again, with the added declarations in the size.
                    if (content.size() > budget_left(r.total))
                        return core_base::err(flat_limit("part " + shown(cur->name) + " is larger than the size limit"));
                    SEVO_CHECK(r.store(cur->name, cur->type, lift_namespaces(content, decls)));
                    cur->state = State::None;
                }
                // Popped after the part is stored, since declarations made on xmlData itself must
                // still reach the part's root.
                decls.pop_back();
                --depth;
            } else if (depth == 2) {
                SEVO_CHECK(finish_part());
                decls.pop_back();
                --depth;
            } else {
                // Leaves the event loop, so nothing after the package's end tag is read.
                break; // the root closes
            }
            continue;
        }
        // Collects what stands directly inside a base64 element. Text in an XML part is passed
        // over here because the slice cut at the end tag already holds it.
        if (depth != 3 || !cur || cur->state != State::Base64)
            continue;
        std::string chunk;
        if (e.kind == Ev::Text || e.kind == Ev::CData) {
            // A fault is reported by its place in the source, so for CDATA the nine bytes of its
            // opening mark are added.
            const std::size_t at = e.begin + (e.kind == Ev::CData ? std::string_view("<![CDATA[").size() : 0);
            if (std::string f = xml::utf8_fault(e.text, at); !f.empty())
                return core_base::err(flat_xml(std::move(f)));
            chunk.assign(e.text);
        } else if (e.kind == Ev::Ref) {
            // A character reference stands for its character, so "&#65;" adds "A". Named
            // references are refused as invalid data.
            auto c = e.name.starts_with("#") ? xml::reference_char(e.name) : std::nullopt;
            if (!c)
                return core_base::err(flat_xml("part " + shown(cur->name) + " has invalid base64 data"));
            core_base::text::utf8_append(chunk, *c);
        } else {
            continue;
        }
        std::size_t counted = 0;
        for (char c : chunk)
            counted += !(c == ' ' || c == '\t' || c == '\n' || c == '\r');
        // Four base64 characters carry three bytes, so a budget of 3000 bytes allows 4004
        // characters, four of them slack. The test comes before the chunk is added, and whitespace
        // doesn't count.
        const std::uint64_t cap = budget_left(r.total);
        if (cur->b64.size() + counted > cap / 3 * 4 + 4)
            return core_base::err(flat_limit("a binary part is larger than the size limit"));
        for (char c : chunk)
            if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r'))
                cur->b64.push_back(c);
    }

    if (r.parts.empty())
        return core_base::err(DocxError::not_word_document("the Flat OPC package has no parts"));
    // A content type list that came with the package is kept as it is. Otherwise one is written
    // from the types noted in store.
    if (!r.parts.count("[Content_Types].xml")) {
        std::string ct(xml::XML_DECLARATION);
        xml::write_start(ct, "Types", {{"xmlns", "http://schemas.openxmlformats.org/package/2006/content-types"}});
        for (const auto& [name, type] : r.overrides) {
            // store stripped the leading slash from the name, and a PartName must begin with one.
            std::string part_name = "/" + name;
            xml::write_empty(ct, "Override", {{"PartName", part_name}, {"ContentType", type}});
        }
        xml::write_end(ct, "Types");
        r.parts.emplace("[Content_Types].xml", std::vector<std::uint8_t>(ct.begin(), ct.end()));
    }
    return package::Package::from_parts(std::move(r.parts));
}

} // namespace scribola_docx::flat
