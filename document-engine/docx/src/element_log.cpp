// Elements of a part made in memory, kept as the parser would give them back
// from their written text. What writing and parsing again would change is
// done once as an element is added: elements and attributes of unknown
// namespaces and whatever stands deeper than the writer goes are dropped,
// characters XML can't hold leave text and values, texts that would meet are
// joined and empty ones go, and each name's prefix is the one the root's
// declarations (every prefix of the main table) resolve it to.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core_base/text.hpp"
#include "scribola_docx/xml.hpp"
#include "text_util.hpp"

namespace scribola_docx::xml {

namespace {

// An element is its mark, its name, a hint of how many attributes it has,
// the attributes (each a name and a value) ending in an empty name, a hint
// of how many children it has, the children, and the end mark. A text is
// its mark and its bytes up to a zero byte, which no kept text holds.
constexpr char ELEMENT = 1, TEXT = 2, END = 3;
// A block takes whole children until it is this long.
constexpr std::size_t BLOCK_BYTES = 56u << 10;
// A block's room when it is made: most blocks end in it, with little left over.
constexpr std::size_t BLOCK_ROOM = 64u << 10;
constexpr std::string_view XML_URI = "http://www.w3.org/XML/1998/namespace";

bool allowed_char(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
}

// Whether every byte is ASCII from the space up: such a text keeps every
// character. Looked at eight bytes at a time.
bool plain(std::string_view s) {
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    const char* p = s.data();
    std::size_t n = s.size(), i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (((w | ((w - ones * 0x20) & ~w)) & highs) != 0)
            return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) < 0x20 || static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

// `text` as it reads back once escaped and parsed: what the escaping drops
// is gone, appended to `out`.
template <class Out> void append_kept(Out& out, std::string_view text) {
    if (plain(text)) {
        out.append(text);
        return;
    }
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = i;
        while (j < text.size()) {
            const auto b = static_cast<unsigned char>(text[j]);
            if (b >= 0x80 || (b < 0x20 && b != '\t' && b != '\n' && b != '\r'))
                break;
            ++j;
        }
        out.append(text.data() + i, j - i);
        i = j;
        if (i == text.size())
            break;
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        auto d = core_base::text::utf8_decode(text, i);
        if (d.valid && allowed_char(d.c))
            out.append(text.data() + i, d.length);
        i += d.length;
    }
}

std::string_view canonical_prefix(std::string_view uri) {
    for (auto table : {namespaces(), package_namespaces(), strict_namespaces()})
        for (const auto& n : table)
            if (n.uri == uri)
                return n.prefix;
    return "?";
}

// The prefix a name's prefix reads back as under the root's declarations,
// or nothing when the root does not declare it (the local name is kept alone).
struct PrefixMap {
    struct Entry {
        std::string_view from, to;
    };
    std::vector<Entry> entries;
    bool w_same = false;
    PrefixMap() {
        entries.push_back({"xml", canonical_prefix(XML_URI)});
        for (const auto& n : namespaces()) {
            bool seen = false;
            for (const auto& e : entries)
                seen |= e.from == n.prefix;
            // A later declaration of the same prefix is the one in force.
            if (seen)
                for (auto& e : entries)
                    if (e.from == n.prefix)
                        e.to = canonical_prefix(n.uri);
            if (!seen)
                entries.push_back({n.prefix, canonical_prefix(n.uri)});
        }
        for (const auto& e : entries)
            if (e.from == "w")
                w_same = e.to == "w";
    }
    std::optional<std::string_view> find(std::string_view prefix) const {
        if (prefix.size() == 1 && prefix[0] == 'w' && w_same)
            return prefix;
        for (const auto& e : entries)
            if (e.from == prefix)
                return e.to;
        return std::nullopt;
    }
};
const PrefixMap& prefix_map() {
    static const PrefixMap m;
    return m;
}

// Whether the parser takes `name` as a name: at most one colon, with text on
// both sides of it; an element's local name may not begin as markup does.
bool qualified_name(std::string_view name, bool element) {
    if (name.empty())
        return false;
    std::size_t colons = 0, colon = 0;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (name[i] == ':') {
            ++colons;
            colon = i;
        }
    std::size_t local_at = 0;
    if (colons != 0) {
        if (colons > 1 || colon == 0 || colon + 1 == name.size())
            return false;
        local_at = colon + 1;
    }
    return !element || (name[local_at] != '?' && name[local_at] != '!');
}

// Whether a name is of the main vocabulary and reads back as it is: "w:",
// then a local name with no colon that does not begin as markup does. Nearly
// every name is; it needs no other look.
bool main_name(std::string_view name) {
    if (name.size() < 3 || name[0] != 'w' || name[1] != ':' || name[2] == '?' || name[2] == '!' ||
        !prefix_map().w_same)
        return false;
    for (std::size_t i = 2; i < name.size(); ++i)
        if (name[i] == ':')
            return false;
    return true;
}

// The name as it reads back, `scratch` holding it when it changes.
std::string_view read_back_name(std::string_view name, std::string& scratch) {
    std::size_t colon = 0;
    while (colon < name.size() && name[colon] != ':')
        ++colon;
    if (colon == name.size())
        return name;
    const std::string_view prefix = name.substr(0, colon), local = name.substr(colon + 1);
    if (prefix.size() == 1 && prefix[0] == 'w' && prefix_map().w_same)
        return name;
    auto to = prefix_map().find(prefix);
    if (to && *to == prefix)
        return name;
    if (!to) {
        scratch = core_base::text::utf8_lossy(local);
        return scratch;
    }
    scratch.assign(*to);
    scratch += ':';
    scratch += core_base::text::utf8_lossy(local);
    return scratch;
}

// "Requires" of "mc:Choice" as the parser rewrites it: each prefix named
// by the canonical prefix of the namespace the root binds it to.
std::string read_back_requirements(std::string_view value) {
    return rewrite_requirements(value, [](std::string_view t) -> std::string_view {
        if (t == "xml")
            return XML_URI;
        std::string_view uri;
        for (const auto& n : namespaces())
            if (n.prefix == t)
                uri = n.uri;
        return uri;
    });
}

template <class Out> void put_size(Out& out, std::size_t n) {
    while (n >= 0x80) {
        out.push_back(static_cast<char>((n & 0x7F) | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<char>(n));
}
template <class Out> void put_string(Out& out, std::string_view s) {
    if (s.size() < 0x80) {
        char* at = out.grow(1 + s.size());
        at[0] = static_cast<char>(s.size());
        std::memcpy(at + 1, s.data(), s.size());
        return;
    }
    put_size(out, s.size());
    out.append(s);
}
// A count's hint: one byte, written once the count is known.
template <class Out> std::size_t put_hint(Out& out) {
    const std::size_t at = out.size();
    out.push_back('\0');
    return at;
}
template <class Out> void fill_hint(Out& out, std::size_t at, std::uint32_t n) {
    out.data()[at] = static_cast<char>(std::min<std::uint32_t>(n, 255));
}

std::size_t get_size(const char*& p) {
    std::size_t n = 0;
    unsigned shift = 0;
    while (true) {
        const auto b = static_cast<unsigned char>(*p++);
        n |= std::size_t(b & 0x7F) << shift;
        if (b < 0x80)
            return n;
        shift += 7;
    }
}
std::string_view get_string(const char*& p) {
    const std::size_t n = get_size(p);
    std::string_view s(p, n);
    p += n;
    return s;
}
std::string_view get_text(const char*& p) {
    const std::string_view t(p, std::strlen(p));
    p += t.size() + 1;
    return t;
}

bool unknown_namespace(std::string_view name) {
    return name.size() >= 2 && name[0] == '?' && name[1] == ':';
}

// One element read back from `p` into `el`.
void read_element(const char*& p, El& el) {
    ++p;
    const std::string_view name = get_string(p);
    el.name = std::string(name.data(), name.size());
    el.attrs.reserve(static_cast<unsigned char>(*p++));
    while (*p != 0) {
        const std::string_view k = get_string(p), v = get_string(p);
        el.attrs.emplace_back(k, v);
    }
    ++p;
    el.children.reserve(static_cast<unsigned char>(*p++));
    while (*p != END) {
        if (*p == TEXT) {
            ++p;
            const std::string_view t = get_text(p);
            // Characters all dropped: the text is no child (a parser never gives an empty one).
            if (!t.empty())
                el.children.emplace_back(std::string(t.data(), t.size()));
            continue;
        }
        read_element(p, el.children.emplace_back(std::string()).v.emplace<El>());
    }
    ++p;
}

} // namespace

ElementLog::ElementLog(std::string open, std::string close, std::vector<std::string> path,
                       std::size_t depth)
    : open_(std::move(open)), close_(std::move(close)), path_(std::move(path)), depth_(depth) {}

void ElementLog::Block::Free::operator()(char* p) const { std::free(p); }

void ElementLog::Block::regrow(std::size_t n) {
    const std::size_t want = std::max({room * 2, used + n, BLOCK_ROOM});
    char* more = static_cast<char*>(std::realloc(bytes.get(), want));
    if (!more)
        throw std::bad_alloc();
    (void)bytes.release();
    bytes.reset(more);
    room = want;
}

void ElementLog::Block::shrink_to_fit() {
    // Cut in place: the room left over goes back at no copy.
    if (used == room || used == 0)
        return;
    if (char* fit = static_cast<char*>(std::realloc(bytes.get(), used))) {
        (void)bytes.release();
        bytes.reset(fit);
        room = used;
    }
}

ElementLog::Block& ElementLog::out() {
    return blocks_.back();
}

void ElementLog::child_seen() {
    Level& top = levels_.back();
    if (top.has_children)
        return;
    top.has_children = true;
    Block& o = out();
    o.push_back('\0');
    fill_hint(o, top.attrs_at, top.attrs);
    top.children_at = put_hint(o);
    // Written as a start and an end tag: one more open element.
    if (depth_ + levels_.size() - 1 >= MAX_OPEN)
        fault_ = DocxError::limit_exceeded("XML nesting too deep");
}

void ElementLog::end_text(Level& level) {
    if (level.in_text)
        out().push_back('\0');
    level.in_text = false;
}

bool ElementLog::begin(std::string_view name) {
    if (levels_.empty())
        touched_ = true;
    else if (!fault_)
        child_seen();
    if (fault_)
        return false;
    if (depth_ + levels_.size() > MAX_DEPTH - 1)
        return false;
    const bool plain_name = main_name(name);
    if (!plain_name && unknown_namespace(name))
        return false;
    if (!plain_name && !qualified_name(name, true)) {
        fault_ = DocxError::malformed_xml("a start tag has no valid name");
        return false;
    }
    // The root and the element the children stand in count too.
    if (++elements_ > MAX_ELEMENTS - 2) {
        fault_ = DocxError::limit_exceeded("too many XML elements");
        return false;
    }
    if (levels_.empty()) {
        if (blocks_.empty() || blocks_.back().size() >= BLOCK_BYTES) {
            if (!blocks_.empty())
                blocks_.back().shrink_to_fit();
            blocks_.emplace_back();
        }
    } else {
        Level& parent = levels_.back();
        end_text(parent);
        ++parent.children;
    }
    Block& o = out();
    o.push_back(ELEMENT);
    const std::string_view stored = plain_name ? name : read_back_name(name, scratch_);
    put_string(o, stored);
    Level level;
    level.choice = stored == "mc:Choice";
    level.attrs_at = put_hint(o);
    levels_.push_back(level);
    return true;
}

void ElementLog::attr(std::string_view k, std::string_view v) {
    if (fault_ || levels_.empty())
        return;
    const bool plain_name = main_name(k);
    if (!plain_name &&
        (unknown_namespace(k) || !qualified_name(k, false) || k == "xmlns" || k.starts_with("xmlns:")))
        return;
    Level& level = levels_.back();
    if (level.attrs >= MAX_ATTRS) {
        fault_ = DocxError::limit_exceeded("too many attributes on one element");
        return;
    }
    Block& o = out();
    const std::string_view key = plain_name ? k : read_back_name(k, scratch_);
    put_string(o, key);
    if (!level.choice && plain(v)) {
        put_string(o, v);
    } else {
        std::string value;
        append_kept(value, v);
        if (level.choice && key == "Requires")
            value = read_back_requirements(value);
        put_string(o, value);
    }
    ++level.attrs;
}

void ElementLog::text(std::string_view t) {
    if (levels_.empty()) {
        touched_ = true;
        if (fault_ || t.empty())
            return;
        if (blocks_.empty())
            blocks_.emplace_back();
        Block& o = out();
        o.push_back(TEXT);
        append_kept(o, t);
        o.push_back('\0');
        return;
    }
    if (fault_)
        return;
    child_seen();
    if (fault_ || t.empty())
        return;
    Level& level = levels_.back();
    Block& o = out();
    if (!level.in_text) {
        o.push_back(TEXT);
        level.in_text = true;
        ++level.children;
    }
    append_kept(o, t);
}

void ElementLog::end() {
    if (levels_.empty())
        return;
    if (!fault_) {
        Level& level = levels_.back();
        Block& o = out();
        if (!level.has_children) {
            o.push_back('\0');
            fill_hint(o, level.attrs_at, level.attrs);
            o.push_back('\0');
        } else {
            end_text(level);
            fill_hint(o, level.children_at, level.children);
        }
        o.push_back(END);
    }
    levels_.pop_back();
}

void ElementLog::add(const El& el) {
    if (!begin(el.name))
        return;
    for (const auto& [k, v] : el.attrs)
        attr(k, v);
    for (const auto& c : el.children) {
        if (const std::string* t = c.text())
            text(*t);
        else
            add(*c.element());
    }
    end();
}

void ElementLog::add_text(std::string_view t) {
    text(t);
}

DocxResult<El> ElementLog::replay(std::span<const std::string_view> path, ChildSink& sink) {
    if (fault_)
        return core_base::err(*fault_);
    SEVO_TRY(El root, parse(open_ + close_, {}, true));
    // The element the children stand in, and whether they stream.
    El* at = !path_.empty() && root.name == path_.front() ? &root : nullptr;
    for (std::size_t i = 1; at && i < path_.size(); ++i)
        at = at->child_mut(path_[i]);
    bool streams = at && path.size() == path_.size();
    for (std::size_t i = 0; streams && i < path.size(); ++i)
        streams = path[i] == path_[i];
    if (streams) {
        const El* parent = path_.size() > 1 ? &root : nullptr;
        for (std::size_t i = 1; parent && i + 1 < path_.size(); ++i)
            parent = parent->child(path_[i]);
        std::size_t before = 0;
        if (parent)
            while (before < parent->children.size() && parent->children[before].element() != at)
                ++before;
        sink.path_opens(std::span<const Node>(parent ? parent->children.data() : nullptr, before));
    }
    for (auto& block : blocks_) {
        const char* p = block.data();
        const char* end = p + block.size();
        while (p < end) {
            if (*p == TEXT) {
                ++p;
                const std::string_view t = get_text(p);
                if (t.empty() || !at || (streams && sink.take_text(t)))
                    continue;
                if (!at->children.empty())
                    if (std::string* last = at->children.back().text()) {
                        last->append(t);
                        continue;
                    }
                at->children.emplace_back(std::string(t));
                continue;
            }
            El el;
            read_element(p, el);
            if (!at)
                continue;
            if (!streams) {
                at->children.emplace_back(std::move(el));
                continue;
            }
            if (std::optional<El> kept = sink.take(std::move(el)))
                at->children.emplace_back(std::move(*kept));
        }
        block = Block{};
    }
    return root;
}

std::string ElementLog::text() const {
    std::string out = open_;
    for (const auto& block : blocks_) {
        const char* p = block.data();
        const char* end = p + block.size();
        while (p < end) {
            if (*p == TEXT) {
                ++p;
                escape_to(out, get_text(p));
                continue;
            }
            El el;
            read_element(p, el);
            el.write_to(out, depth_);
        }
    }
    out += close_;
    return out;
}

std::size_t ElementLog::size() const {
    std::size_t n = open_.size() + close_.size();
    for (const auto& b : blocks_)
        n += b.size();
    return n;
}

} // namespace scribola_docx::xml
