// The pull parser under `xml::parse`: one pass over the bytes, building the
// tree as it goes. It knows no document type declarations: their entities stay
// undefined and nothing is ever fetched.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "core_base/bytes.hpp"
#include "core_base/text.hpp"
#include "scribola_docx/xml.hpp"
#include "text_util.hpp"

namespace scribola_docx::xml {

namespace {

constexpr std::string_view XML_NS = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view XMLNS_NS = "http://www.w3.org/2000/xmlns/";

DocxError malformed(std::string text) { return DocxError::malformed_xml(std::move(text)); }

// A text that holds no element at all.
DocxError no_root_element_error() { return malformed("no root element"); }

// The characters that end a name, looked up in one table: names are the
// bulk of a part's markup.
constexpr std::array<bool, 256> NAME_CHARS = [] {
    std::array<bool, 256> t{};
    for (std::size_t c = 0; c < t.size(); ++c)
        t[c] = !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>' || c == '=' ||
                 c == '<' || c == '"' || c == '\'');
    return t;
}();
bool name_char(unsigned char c) { return NAME_CHARS[c]; }
bool space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A name in a tag, scanned from `start` to `end`, with its colons counted
// on the way: the name's bytes are looked at once.
struct NameScan {
    std::size_t start = 0, end = 0, colons = 0, colon = 0;
};
NameScan scan_name(std::string_view s, std::size_t i) {
    NameScan n;
    n.start = i;
    while (i < s.size() && name_char(static_cast<unsigned char>(s[i]))) {
        if (s[i] == ':') {
            ++n.colons;
            n.colon = i;
        }
        ++i;
    }
    n.end = i;
    return n;
}
// A qualified name has at most one colon, with text on both sides of it.
// `local_at` is where the local name starts, counted from the name's start.
bool qualified(const NameScan& n, std::size_t& local_at) {
    local_at = n.colons == 0 ? 0 : n.colon - n.start + 1;
    return n.end > n.start && (n.colons == 0 || (n.colons == 1 && n.colon > n.start && n.colon + 1 < n.end));
}
bool qualified(const NameScan& n) {
    std::size_t local_at = 0;
    return qualified(n, local_at);
}

} // namespace

std::string utf8_fault(std::string_view s, std::size_t base) {
    // Well-formed text (nearly all of it) is passed by the fast check alone.
    if (core_base::text::utf8_valid(s))
        return {};
    std::size_t i = 0;
    while (i < s.size()) {
        auto d = core_base::text::utf8_decode(s, i);
        if (!d.valid)
            return "cannot decode input using UTF-8: invalid sequence of " + std::to_string(d.length) +
                   " byte(s) at offset " + std::to_string(base + i);
        i += d.length;
    }
    return {};
}

namespace {

// A character reference's value, or nothing when it is malformed or out of range.
std::optional<char32_t> char_ref(std::string_view body) {
    if (body.size() < 2 || body[0] != '#')
        return std::nullopt;
    bool hex = body[1] == 'x';
    std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t v = 0;
    for (char c : digits) {
        int d = hex ? core_base::text::hex_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0)
            return std::nullopt;
        v = v * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    }
    if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return std::nullopt;
    return static_cast<char32_t>(v);
}

std::optional<char> predefined(std::string_view name) {
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "amp") return '&';
    if (name == "apos") return '\'';
    if (name == "quot") return '"';
    return std::nullopt;
}

// Attribute-value normalisation into `out`, which the stored attribute
// already owns, so that the value is never moved on its way into the tree;
// false when a reference can't be resolved or the bytes are not UTF-8.
bool normalise_into(std::string& out, std::string_view raw) {
    // Most values are short and plain ASCII with nothing to replace: one
    // look at each byte tells, and they are copied as they are.
    bool ascii = true, plain = true;
    for (char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        ascii &= c < 0x80;
        plain &= c != '&' && c != '\r' && c != '\t' && c != '\n';
    }
    if (!ascii && !core_base::text::utf8_valid(raw))
        return false;
    if (plain) {
        out.assign(raw);
        return true;
    }
    out.clear();
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '&') {
            std::size_t semi = raw.find(';', i + 1);
            if (semi == std::string_view::npos)
                return false;
            std::string_view body = raw.substr(i + 1, semi - i - 1);
            if (auto p = predefined(body))
                out.push_back(*p);
            else if (auto cr = char_ref(body))
                core_base::text::utf8_append(out, *cr);
            else
                return false;
            i = semi;
        } else if (c == '\r') {
            out.push_back(' ');
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
        } else if (c == '\t' || c == '\n') {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return true;
}
std::optional<std::string> normalise_value(std::string_view raw) {
    std::string out;
    if (!normalise_into(out, raw))
        return std::nullopt;
    return out;
}

struct Binding {
    std::string prefix; // empty for the default namespace
    std::string uri;    // empty: unbound (a default namespace undeclared)
    std::string_view canon; // the namespace's canonical prefix, found once
};

struct Open {
    std::string_view raw_name; // in the input, which outlives the parser
    std::size_t bindings; // size of the binding stack before this element
    std::size_t at; // where the element stands on the parser's node stack
};
// The place of an element whose parts went to an event sink: it has none.
constexpr std::size_t NO_NODE = static_cast<std::size_t>(-1);

class Parser {
public:
    Parser(std::string_view in, std::span<const Namespace> extra, bool strict, bool kept = false)
        : s_(in), extra_(extra.subspan(0, std::min<std::size_t>(extra.size(), 3))), strict_(strict),
          kept_(kept) {}
    // Children of the element at `path` go to `sink` as they end.
    void stream(std::span<const std::string_view> path, ChildSink& sink) {
        sink_path_ = path;
        sink_ = &sink;
    }
    // The children of the element at `path` go to `events` part by part.
    void stream(std::span<const std::string_view> path, ElementEvents& events) {
        sink_path_ = path;
        events_ = &events;
    }

    DocxResult<El> run();
    // Reads until the first element's start tag: its name as written and the
    // namespace its prefix (or the default namespace) is bound to, empty when
    // none. A fault, the end of input, or `max_skipped` other constructs
    // before it give none.
    std::optional<FirstElement> run_to_first(std::size_t max_skipped);

private:
    // The canonical prefix of a namespace ("?" when no table lists it).
    std::string_view canonical(std::string_view uri, bool with_extra) const {
        if (with_extra)
            for (const auto& n : extra_)
                if (n.uri == uri)
                    return n.prefix;
        for (auto table : {namespaces(), package_namespaces(), strict_namespaces()})
            for (const auto& n : table)
                if (n.uri == uri)
                    return n.prefix;
        return "?";
    }
    const Binding* lookup(std::string_view prefix) const {
        // Nearly every name of a part uses the same prefix as the one before,
        // and the binding stack rarely changes: the last answer is kept while
        // nothing was pushed since and the stack has its size.
        if (last_valid_ && last_size_ == bindings_.size() && last_pushes_ == pushes_ && last_prefix_ == prefix)
            return last_;
        const Binding* found = nullptr;
        for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
            if (it->prefix == prefix) {
                found = &*it;
                break;
            }
        last_prefix_.assign(prefix);
        last_ = found;
        last_size_ = bindings_.size();
        last_pushes_ = pushes_;
        last_valid_ = true;
        return found;
    }
    // The stored name of an element (`element`) or attribute written as `raw`,
    // into `out`, the name the tree will keep. A part writes a few dozen
    // names thousands of times over: each is resolved once for the binding
    // stack as it stands and then copied.
    void resolve(std::string& out, std::string_view raw, bool element) const {
        if (names_epoch_seen_ != names_epoch_) {
            for (auto& slot : names_)
                slot.used = false;
            names_epoch_seen_ = names_epoch_;
            names_held_ = 0;
            name_prefixes_.clear();
        }
        // Hashed from the length and the first and last eight bytes, a few
        // instructions whatever the length; names alike there only probe on.
        const std::size_t n = raw.size();
        std::uint64_t head = 0, tail = 0;
        if (raw.data() + 16 <= s_.data() + s_.size()) {
            // Whole words where the input goes on past them, the bytes
            // beyond the name masked off: no copy of a length known only now.
            auto word = [](const char* p) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                return w;
            };
            auto low = [](std::size_t bytes) {
                return bytes >= 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * bytes)) - 1;
            };
            head = word(raw.data()) & low(n);
            if (n >= 16)
                tail = word(raw.data() + n - 8);
            else if (n > 8)
                tail = word(raw.data() + 8) & low(n - 8);
        } else {
            std::memcpy(&head, raw.data(), std::min<std::size_t>(n, 8));
            if (n > 8)
                std::memcpy(&tail, raw.data() + n - std::min<std::size_t>(n - 8, 8),
                            std::min<std::size_t>(n - 8, 8));
        }
        std::uint64_t h64 = (head * 0x9e3779b97f4a7c15u) ^ (tail * 0xc2b2ae3d27d4eb4fu) ^ (n << 1) ^ (element ? 1u : 0u);
        h64 ^= h64 >> 31;
        h64 *= 0x94d049bb133111ebu;
        h64 ^= h64 >> 29;
        const std::size_t h = static_cast<std::size_t>(h64);
        for (std::size_t probe = 0; probe < NAME_SLOTS; ++probe) {
            NameSlot& slot = names_[(h + probe) & (NAME_SLOTS - 1)];
            if (!slot.used) {
                out = resolve_uncached(raw, element);
                // Past three quarters full, new names are resolved each time.
                if (names_held_ < NAME_SLOTS / 4 * 3) {
                    slot = {raw, element, true, out, head, tail};
                    ++names_held_;
                    // The prefix the name was resolved through: a change of
                    // its binding drops what is kept.
                    const auto colon = raw.find(':');
                    if (colon != std::string_view::npos || element) {
                        const std::string_view prefix = colon == std::string_view::npos ? "" : raw.substr(0, colon);
                        if (std::find(name_prefixes_.begin(), name_prefixes_.end(), prefix) == name_prefixes_.end())
                            name_prefixes_.emplace_back(prefix);
                    }
                }
                return;
            }
            // Up to sixteen bytes the two words and the length are the
            // whole name; longer ones compare their bytes too.
            if (slot.element == element && slot.head == head && slot.tail == tail && slot.raw.size() == n &&
                (n <= 16 || slot.raw == raw)) {
                out.assign(slot.name);
                return;
            }
        }
        out = resolve_uncached(raw, element);
    }
    std::string resolve_uncached(std::string_view raw, bool element) const {
        auto colon = raw.find(':');
        std::string_view local = colon == std::string_view::npos ? raw : raw.substr(colon + 1);
        std::string_view uri, p;
        if (colon != std::string_view::npos) {
            std::string_view prefix = raw.substr(0, colon);
            if (prefix == "xml") {
                uri = XML_NS;
                p = canonical(uri, true);
            } else if (const Binding* b = lookup(prefix)) {
                uri = b->uri;
                p = b->canon;
            }
        } else if (element) {
            if (const Binding* b = lookup("")) {
                uri = b->uri;
                p = b->canon;
            }
        }
        // Names are nearly always ASCII, taken as they are.
        auto append_local = [&](std::string& out) {
            if (std::all_of(local.begin(), local.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                out.append(local);
            else
                out += core_base::text::utf8_lossy(local);
        };
        std::string out;
        if (uri.empty()) {
            append_local(out);
            return out;
        }
        out.reserve(p.size() + 1 + local.size());
        out += p;
        out += ':';
        append_local(out);
        return out;
    }
    // A binding of `prefix` pushed or let go: the names kept go when one of
    // them was resolved through that prefix. A file that declares a
    // namespace on every paragraph and never uses it keeps its names.
    void binding_changed(std::string_view prefix) {
        if (std::find(name_prefixes_.begin(), name_prefixes_.end(), prefix) != name_prefixes_.end())
            ++names_epoch_;
    }
    void pop_bindings(std::size_t mark) {
        for (std::size_t i = mark; i < bindings_.size(); ++i)
            binding_changed(bindings_[i].prefix);
        bindings_.resize(mark);
    }
    std::string requirements(std::string_view value) const;
    core_base::Result<void, DocxError> kept_name(std::string_view raw, bool element) const;

    core_base::Result<void, DocxError> start_tag();
    core_base::Result<void, DocxError> event_start(std::string_view raw_name, std::size_t mark, bool empty);
    core_base::Result<void, DocxError> end_tag();
    core_base::Result<void, DocxError> text();
    core_base::Result<void, DocxError> reference(std::size_t amp, std::size_t semi);
    void attach_top();
    bool for_sink(const El& el);
    // Whether the innermost open element is the one whose children stream.
    bool at_sink_path() {
        if (sink_done_)
            return false;
        for (std::size_t i = 0; i < open_.size(); ++i)
            if (open_el(open_[i]).name != sink_path_[i])
                return false;
        return true;
    }
    El& open_el(const Open& o) { return *kids_[o.at].element(); }
    // The open elements, and the text and elements inside them, stand on one
    // stack in document order; an element that ends takes its children off
    // it in one list of the right size and stays in its place: no list grows
    // child by child, and no element is moved before its parent ends.
    void push_text(std::string_view t) {
        if (event_depth_ > 0) {
            events_->text(t);
            return;
        }
        if ((sink_ || events_) && open_.size() == sink_path_.size() && at_sink_path() &&
            (sink_ ? sink_->take_text(t) : events_->take_text(t)))
            return;
        if (kids_.size() > open_.back().at + 1)
            if (std::string* last = kids_.back().text()) {
                last->append(t);
                return;
            }
        kids_.emplace_back(std::string(t));
    }
    void close_top();

    std::string_view s_;
    core_base::Result<void, DocxError> step();
    std::span<const Namespace> extra_;
    bool strict_;
    // Checking markup that will be written back verbatim: whatever a consumer's
    // parser would refuse is refused here too.
    bool kept_;
    std::size_t pos_ = 0;
    std::vector<Open> open_;
    std::vector<Node> kids_;
    struct RawAttr {
        std::string_view name, value;
    };
    std::vector<RawAttr> raw_attrs_;
    // Namespace declarations and attributes already taken out are not kept.
    static bool kept_attr(const RawAttr& a) {
        return a.value.data() != nullptr &&
               !(a.name[0] == 'x' && (a.name == "xmlns" || a.name.starts_with("xmlns:")));
    }
    // A kept attribute's name resolved and its value normalised; a choice's
    // requirements are rewritten with the canonical prefixes.
    void take_attr(std::string& name, std::string& v, const RawAttr& a, bool choice) const {
        resolve(name, a.name, false);
        if (!normalise_into(v, a.value))
            v = core_base::text::utf8_lossy(a.value);
        if (choice && name == "Requires")
            v = requirements(v);
    }
    std::vector<Binding> bindings_;
    std::span<const std::string_view> sink_path_;
    ChildSink* sink_ = nullptr;
    // The event sink, how many of the elements open went to it, and the
    // name and attributes it is handed (kept to be written over, element
    // after element).
    ElementEvents* events_ = nullptr;
    std::size_t event_depth_ = 0;
    std::string event_name_;
    std::vector<std::pair<std::string, std::string>> event_attrs_;
    bool sink_done_ = false;
    bool path_opened_ = false;
    mutable std::string last_prefix_;
    mutable const Binding* last_ = nullptr;
    mutable std::size_t last_size_ = 0;
    mutable std::size_t last_pushes_ = 0;
    mutable bool last_valid_ = false;
    std::size_t pushes_ = 0;
    // The resolved names, for the binding stack of this size and push count.
    static constexpr std::size_t NAME_SLOTS = 512;
    struct NameSlot {
        std::string_view raw; // in the input
        bool element = false, used = false;
        std::string name;
        std::uint64_t head = 0, tail = 0; // the bytes hashed, as above
    };
    mutable std::vector<NameSlot> names_ = std::vector<NameSlot>(NAME_SLOTS);
    // The kept names hold while the epoch stays; the prefixes they were
    // resolved through.
    std::size_t names_epoch_ = 0;
    mutable std::size_t names_epoch_seen_ = static_cast<std::size_t>(-1), names_held_ = 0;
    mutable std::vector<std::string> name_prefixes_;
    std::optional<El> root_;
    std::size_t count_ = 0;
    // Set while only the first element is looked for, and filled at it.
    std::optional<FirstElement>* first_ = nullptr;
};

} // namespace

bool requirement_tokens(std::string_view value, std::vector<std::string_view>& tokens) {
    std::size_t i = 0;
    while (i < value.size()) {
        auto d = core_base::text::utf8_decode(value, i);
        if (core_base::text::is_white_space(d.c)) {
            i += d.length;
            continue;
        }
        std::size_t start = i;
        while (i < value.size()) {
            auto e = core_base::text::utf8_decode(value, i);
            if (core_base::text::is_white_space(e.c))
                break;
            i += e.length;
        }
        if (i - start > 128 || tokens.size() == 64)
            return false;
        tokens.push_back(value.substr(start, i - start));
    }
    return true;
}

std::string_view requirement_prefix(std::string_view uri) {
    if (uri.empty())
        return "?";
    for (auto table : {namespaces(), package_namespaces(), strict_namespaces()})
        for (const auto& n : table)
            if (n.uri == uri)
                return n.prefix;
    std::string_view p = "?";
    for (const auto& n : requires_namespaces())
        if (n.uri == uri)
            p = n.prefix;
    return p;
}

namespace {

std::string Parser::requirements(std::string_view value) const {
    return rewrite_requirements(value, [&](std::string_view t) -> std::string_view {
        if (t == "xml")
            return XML_NS;
        const Binding* b = lookup(t);
        return b ? std::string_view(b->uri) : std::string_view();
    });
}

core_base::Result<void, DocxError> Parser::kept_name(std::string_view raw, bool element) const {
    auto start_ok = [](unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; };
    auto rest_ok = [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c >= 0x80;
    };
    std::size_t colon = raw.find(':');
    std::string_view prefix = colon == std::string_view::npos ? std::string_view() : raw.substr(0, colon);
    std::string_view local = colon == std::string_view::npos ? raw : raw.substr(colon + 1);
    for (std::string_view part : {prefix, local}) {
        if (part.data() == prefix.data() && colon == std::string_view::npos)
            continue;
        if (part.empty() || !start_ok(static_cast<unsigned char>(part[0])) ||
            !std::all_of(part.begin(), part.end(), [&](char c) { return rest_ok(static_cast<unsigned char>(c)); }))
            return core_base::err(malformed("a name is not valid: " + core_base::text::shown_in_error(raw)));
    }
    if (colon != std::string_view::npos && prefix != "xml" && !(prefix == "xmlns" && !element) && !lookup(prefix))
        return core_base::err(malformed("an undeclared prefix: " + core_base::text::shown_in_error(raw)));
    return core_base::ok;
}

void Parser::close_top() {
    if (open_.back().at == NO_NODE) {
        const std::size_t mark = open_.back().bindings;
        open_.pop_back();
        pop_bindings(mark);
        --event_depth_;
        events_->end();
        return;
    }
    const Open top = open_.back();
    open_.pop_back();
    pop_bindings(top.bindings);
    const auto first = kids_.begin() + static_cast<std::ptrdiff_t>(top.at + 1);
    El& el = *kids_[top.at].element();
    el.children.reserve(static_cast<std::size_t>(kids_.end() - first));
    el.children.insert(el.children.end(), std::make_move_iterator(first), std::make_move_iterator(kids_.end()));
    kids_.erase(first, kids_.end());
    if (for_sink(el)) {
        // The sink's element is made from the one on the stack in one move.
        std::optional<El> kept = sink_->take(std::move(el));
        kids_.pop_back();
        if (kept)
            kids_.emplace_back(std::move(*kept));
    } else if (open_.empty()) {
        if (!root_)
            root_ = std::move(el);
        kids_.pop_back();
    }
}

// Whether an element that ends as a child of the innermost open element goes
// to the sink. Only the first element at the path streams its children, as a
// reader looking up that element in the tree would find only the first.
bool Parser::for_sink(const El& el) {
    if ((!sink_ && !events_) || sink_done_ || open_.empty() || open_.size() + 1 < sink_path_.size() ||
        open_.size() > sink_path_.size())
        return false;
    bool at_path = true;
    for (std::size_t i = 0; i < open_.size() && at_path; ++i)
        at_path = open_el(open_[i]).name == sink_path_[i];
    if (at_path && open_.size() == sink_path_.size())
        return sink_ != nullptr;
    if (at_path && el.name == sink_path_.back())
        sink_done_ = true;
    return false;
}

// An empty element, just made on top of the node stack, goes to the sink,
// stays there as a child of the innermost open element, or is the root.
void Parser::attach_top() {
    El& el = *kids_.back().element();
    if (for_sink(el)) {
        std::optional<El> kept = sink_->take(std::move(el));
        kids_.pop_back();
        if (kept)
            kids_.emplace_back(std::move(*kept));
        return;
    }
    if (open_.empty()) {
        if (!root_)
            root_ = std::move(el);
        kids_.pop_back();
    }
}

core_base::Result<void, DocxError> Parser::start_tag() {
    // s_[pos_] == '<' and a name follows.
    const NameScan element_name = scan_name(s_, pos_ + 1);
    std::size_t i = element_name.end;
    std::string_view raw_name = s_.substr(element_name.start, i - element_name.start);
    // A local name that begins as markup does ("w:?", "x:!y") would be
    // written back as a processing instruction or a declaration once its
    // prefix is dropped, so it is no name.
    std::size_t local_at = 0;
    if (!qualified(element_name, local_at) ||
        (local_at < raw_name.size() && (raw_name[local_at] == '?' || raw_name[local_at] == '!')))
        return core_base::err(malformed("a start tag has no valid name at offset " + std::to_string(pos_)));
    // The attributes as written; the list is the parser's, reused tag after tag.
    auto& raw = raw_attrs_;
    raw.clear();
    bool empty = false;
    while (true) {
        while (i < s_.size() && space(static_cast<unsigned char>(s_[i])))
            ++i;
        if (i >= s_.size())
            return core_base::err(malformed("unexpected end of input inside a start tag"));
        if (s_[i] == '>') {
            ++i;
            break;
        }
        if (s_[i] == '/') {
            if (i + 1 < s_.size() && s_[i + 1] == '>') {
                empty = true;
                i += 2;
                break;
            }
            return core_base::err(malformed("unexpected \"/\" in a start tag at offset " + std::to_string(i)));
        }
        const NameScan attr_name = scan_name(s_, i);
        std::size_t a = i;
        i = attr_name.end;
        std::string_view aname = s_.substr(a, i - a);
        if (aname.empty())
            return core_base::err(malformed("unexpected character in a start tag at offset " + std::to_string(i)));
        while (i < s_.size() && space(static_cast<unsigned char>(s_[i])))
            ++i;
        if (i < s_.size() && s_[i] == '=') {
            ++i;
            while (i < s_.size() && space(static_cast<unsigned char>(s_[i])))
                ++i;
            if (i >= s_.size() || (s_[i] != '"' && s_[i] != '\''))
                return core_base::err(malformed("an attribute value is not quoted at offset " + std::to_string(i)));
            char q = s_[i];
            std::size_t close = s_.find(q, i + 1);
            if (close == std::string_view::npos)
                return core_base::err(malformed("unexpected end of input inside an attribute value"));
            raw.push_back({aname, s_.substr(i + 1, close - i - 1)});
            i = close + 1;
        } else {
            // An attribute without a value is malformed: it is left out.
            raw.push_back({aname, std::string_view(nullptr, 0)});
        }
        // So is one whose prefix or local name is empty.
        if (!qualified(attr_name))
            raw.back().value = std::string_view(nullptr, 0);
    }
    pos_ = i;

    if (strict_ && root_ && open_.empty())
        return core_base::err(malformed("more than one root element"));
    if (++count_ > MAX_ELEMENTS)
        return core_base::err(DocxError::limit_exceeded("too many XML elements"));

    std::size_t mark = bindings_.size();
    for (const auto& a : raw) {
        if (a.value.data() == nullptr || a.name[0] != 'x')
            continue;
        std::string_view prefix;
        if (a.name == "xmlns")
            prefix = "";
        else if (a.name.starts_with("xmlns:"))
            prefix = a.name.substr(6);
        else
            continue;
        auto value = normalise_value(a.value);
        std::string uri = value ? *value : core_base::text::utf8_lossy(a.value);
        bool bad = (prefix == "xmlns") || (prefix == "xml" && uri != XML_NS) ||
                   (prefix != "xml" && uri == XML_NS) || uri == XMLNS_NS ||
                   (!prefix.empty() && uri.empty());
        if (bad) {
            pop_bindings(mark);
            return core_base::err(malformed("invalid namespace binding of \"" +
                                            core_base::text::shown_in_error(a.name) + "\""));
        }
        std::string_view canon = uri.empty() ? std::string_view() : canonical(uri, true);
        bindings_.push_back({std::string(prefix), std::move(uri), canon});
        ++pushes_;
        binding_changed(prefix);
    }
    if (first_) {
        const std::size_t colon = raw_name.find(':');
        const std::string_view prefix = colon == std::string_view::npos ? "" : raw_name.substr(0, colon);
        FirstElement& f = first_->emplace();
        f.raw_name.assign(raw_name);
        if (prefix == "xml")
            f.uri = XML_NS;
        else if (const Binding* b = lookup(prefix))
            f.uri = b->uri;
        return core_base::ok;
    }

    if (kept_) {
        SEVO_CHECK(kept_name(raw_name, true));
        for (const auto& a : raw) {
            if (a.value.data() == nullptr)
                return core_base::err(malformed("an attribute has no value"));
            SEVO_CHECK(kept_name(a.name, false));
            if (a.value.find('<') != std::string_view::npos)
                return core_base::err(malformed("\"<\" in an attribute value"));
        }
        for (std::size_t x = 0; x < raw.size(); ++x)
            for (std::size_t y = x + 1; y < raw.size(); ++y)
                if (raw[x].name == raw[y].name)
                    return core_base::err(malformed("a repeated attribute"));
    }
    // Below the path, an event sink is handed the element's name and
    // attributes as the tree would keep them, and no element is made.
    if (events_ && (event_depth_ > 0 || (open_.size() == sink_path_.size() && at_sink_path())))
        return event_start(raw_name, mark, empty);

    if (sink_ && !path_opened_ && open_.size() + 1 == sink_path_.size() && at_sink_path()) {
        std::string name;
        resolve(name, raw_name, true);
        if (name == sink_path_.back()) {
            path_opened_ = true;
            const std::size_t from = open_.empty() ? kids_.size() : open_.back().at + 1;
            sink_->path_opens(std::span<const Node>(kids_.data() + from, kids_.size() - from));
        }
    }
    // The element is made in its place on the node stack (a node made as
    // text, turned into an element: a node made from an element would move
    // it twice), and its names and values are written straight into the
    // strings it keeps: nothing of it is moved on its way in.
    El& el = kids_.emplace_back(std::string()).v.emplace<El>();
    resolve(el.name, raw_name, true);
    el.attrs.reserve(raw.size());
    const bool choice = std::string_view(el.name) == "mc:Choice";
    std::size_t stored = 0;
    for (const auto& a : raw) {
        if (stored >= MAX_ATTRS) {
            kids_.pop_back();
            return core_base::err(DocxError::limit_exceeded("too many attributes on one element"));
        }
        if (!kept_attr(a))
            continue;
        auto& [name, v] = el.attrs.emplace_back();
        take_attr(name, v, a, choice);
        ++stored;
    }

    if (empty) {
        pop_bindings(mark);
        attach_top();
        return core_base::ok;
    }
    if (open_.size() >= MAX_OPEN) {
        kids_.pop_back();
        return core_base::err(DocxError::limit_exceeded("XML nesting too deep"));
    }
    open_.push_back({raw_name, mark, kids_.size() - 1});
    return core_base::ok;
}

core_base::Result<void, DocxError> Parser::event_start(std::string_view raw_name, std::size_t mark, bool empty) {
    resolve(event_name_, raw_name, true);
    const bool choice = std::string_view(event_name_) == "mc:Choice";
    std::size_t stored = 0;
    for (const auto& a : raw_attrs_) {
        if (stored >= MAX_ATTRS)
            return core_base::err(DocxError::limit_exceeded("too many attributes on one element"));
        if (!kept_attr(a))
            continue;
        if (event_attrs_.size() <= stored)
            event_attrs_.emplace_back();
        auto& [name, v] = event_attrs_[stored];
        take_attr(name, v, a, choice);
        ++stored;
    }
    events_->start(event_name_, std::span(event_attrs_.data(), stored));
    if (empty) {
        pop_bindings(mark);
        events_->end();
        return core_base::ok;
    }
    if (open_.size() >= MAX_OPEN)
        return core_base::err(DocxError::limit_exceeded("XML nesting too deep"));
    open_.push_back({raw_name, mark, NO_NODE});
    ++event_depth_;
    return core_base::ok;
}

core_base::Result<void, DocxError> Parser::end_tag() {
    std::size_t close = s_.find('>', pos_ + 2);
    if (close == std::string_view::npos)
        return core_base::err(malformed("unexpected end of input inside an end tag"));
    std::string_view name = s_.substr(pos_ + 2, close - pos_ - 2);
    while (!name.empty() && space(static_cast<unsigned char>(name.back())))
        name.remove_suffix(1);
    if (open_.empty())
        return core_base::err(malformed("an end tag </" + core_base::text::shown_in_error(name) +
                                        "> closes no element"));
    if (strict_ && !same_name(name, open_.back().raw_name))
        return core_base::err(malformed("mismatched end tag: expected </" +
                                        core_base::text::shown_in_error(open_.back().raw_name) +
                                        ">, found </" + core_base::text::shown_in_error(name) + ">"));
    pos_ = close + 1;
    close_top();
    return core_base::ok;
}

core_base::Result<void, DocxError> Parser::reference(std::size_t amp, std::size_t semi) {
    std::string_view body = s_.substr(amp + 1, semi - amp - 1);
    if (!body.empty() && body[0] == '#') {
        auto c = char_ref(body);
        if (!c) {
            if (strict_)
                return core_base::err(malformed("an entity is not defined"));
            return core_base::ok;
        }
        std::string t;
        core_base::text::utf8_append(t, *c);
        push_text(t);
        return core_base::ok;
    }
    if (std::string f = utf8_fault(body, amp + 1); !f.empty())
        return core_base::err(malformed(std::move(f)));
    if (auto p = predefined(body)) {
        push_text(std::string_view(&*p, 1));
        return core_base::ok;
    }
    if (strict_)
        return core_base::err(malformed("an entity is not defined"));
    return core_base::ok;
}

core_base::Result<void, DocxError> Parser::text() {
    std::size_t end = s_.find('<', pos_);
    if (end == std::string_view::npos)
        end = s_.size();
    bool inside = !open_.empty();
    std::size_t i = pos_;
    // Searches stay inside this text: a search to the end of the part for
    // every text would make a long part without references quadratic.
    const std::string_view here = s_.substr(0, end);
    while (i < end) {
        std::size_t amp = here.find('&', i);
        if (amp == std::string_view::npos || amp >= end)
            amp = end;
        if (kept_ && s_.substr(i, amp - i).find("]]>") != std::string_view::npos)
            return core_base::err(malformed("\"]]>\" in text"));
        if (amp > i && inside) {
            std::string_view run = s_.substr(i, amp - i);
            if (std::string f = utf8_fault(run, i); !f.empty())
                return core_base::err(malformed(std::move(f)));
            push_text(run);
        }
        if (amp >= end)
            break;
        std::size_t semi = here.find(';', amp + 1);
        if (semi == std::string_view::npos || semi >= end)
            return core_base::err(malformed("an ampersand is not followed by a reference at offset " + std::to_string(amp)));
        if (inside)
            SEVO_CHECK(reference(amp, semi));
        i = semi + 1;
    }
    pos_ = end;
    return core_base::ok;
}

// One construct at `pos_`: text, a tag, a comment, a section or a declaration.
core_base::Result<void, DocxError> Parser::step() {
    // The character after "<" tells the markup kinds apart; start tags,
    // by far the most common, are taken without any comparison.
    const char next = pos_ + 1 < s_.size() ? s_[pos_ + 1] : '\0';
    if (s_[pos_] != '<') {
        SEVO_CHECK(text());
    } else if (next != '!' && next != '?' && next != '/') {
        SEVO_CHECK(start_tag());
    } else if (next == '/') {
        SEVO_CHECK(end_tag());
    } else if (s_.compare(pos_, 4, "<!--") == 0) {
        std::size_t close = s_.find("-->", pos_ + 4);
        if (close == std::string_view::npos)
            return core_base::err(malformed("unexpected end of input inside a comment"));
        if (kept_ && s_.substr(pos_ + 4, close - pos_ - 4).find("--") != std::string_view::npos)
            return core_base::err(malformed("\"--\" inside a comment"));
        pos_ = close + 3;
    } else if (s_.compare(pos_, 9, "<![CDATA[") == 0) {
        std::size_t close = s_.find("]]>", pos_ + 9);
        if (close == std::string_view::npos)
            return core_base::err(malformed("unexpected end of input inside a CDATA section"));
        if (!open_.empty())
            push_text(core_base::text::utf8_lossy(s_.substr(pos_ + 9, close - pos_ - 9)));
        pos_ = close + 3;
    } else if (kept_ && s_.compare(pos_, 2, "<?") == 0) {
        return core_base::err(malformed("a processing instruction in kept markup"));
    } else if (kept_ && s_.compare(pos_, 2, "<!") == 0) {
        return core_base::err(malformed("a declaration in kept markup"));
    } else if (s_.compare(pos_, 2, "<?") == 0) {
        std::size_t close = s_.find("?>", pos_ + 2);
        if (close == std::string_view::npos)
            return core_base::err(malformed("unexpected end of input inside a processing instruction"));
        pos_ = close + 2;
    } else if (s_.compare(pos_, 2, "<!") == 0) {
        // A document type declaration, skipped whole with its internal subset.
        std::size_t i = doctype_end(s_, pos_ + 2);
        if (i == std::string_view::npos)
            return core_base::err(malformed("unexpected end of input inside a document type declaration"));
        pos_ = i + 1;
    } else if (s_.compare(pos_, 2, "</") == 0) {
        SEVO_CHECK(end_tag());
    } else {
        SEVO_CHECK(start_tag());
    }
    return core_base::ok;
}

DocxResult<El> Parser::run() {
    while (pos_ < s_.size()) {
        SEVO_CHECK(step());
        if (!strict_ && root_ && open_.empty())
            break;
    }
    if (!open_.empty()) {
        if (strict_)
            return core_base::err(malformed("an element is not closed"));
        while (!open_.empty())
            close_top();
    }
    if (!root_)
        return core_base::err(no_root_element_error());
    return std::move(*root_);
}

std::optional<FirstElement> Parser::run_to_first(std::size_t max_skipped) {
    std::optional<FirstElement> found;
    first_ = &found;
    for (std::size_t skipped = 0; pos_ < s_.size();) {
        if (!step())
            return std::nullopt;
        if (found || ++skipped >= max_skipped)
            break;
    }
    first_ = nullptr;
    return found;
}

} // namespace

core_base::Result<void, DocxError> check_kept_markup(std::string_view markup) {
    // Wrapped in a root that declares the part namespaces, as it will stand in
    // the written part: markup that closes the wrapper early or leaves
    // anything after it fails as a second root or a stray end tag.
    std::string wrapped = "<w:kept";
    for (const auto& n : namespaces()) {
        wrapped += " xmlns:";
        wrapped += n.prefix;
        wrapped += "=\"";
        wrapped += n.uri;
        wrapped += '"';
    }
    wrapped += '>';
    wrapped += markup;
    wrapped += "</w:kept>";
    if (!core_base::text::utf8_valid(markup))
        return core_base::err(malformed("kept markup is not UTF-8"));
    Parser p(wrapped, {}, true, true);
    auto root = p.run();
    if (!root)
        return std::move(root).take_err();
    return core_base::ok;
}

std::optional<std::string> decode_utf16(std::string_view b) {
    return core_base::text::utf16_bom_to_utf8(b);
}

namespace {
DocxResult<El> parse_part(std::string_view bytes, std::span<const Namespace> extra_namespaces, bool strict,
                          std::span<const std::string_view> path, ChildSink* sink, ElementEvents* events = nullptr) {
    std::optional<std::string> decoded = decode_utf16(bytes);
    std::string_view in = decoded ? std::string_view(*decoded) : bytes;
    if (!decoded && in.starts_with("\xEF\xBB\xBF"))
        in.remove_prefix(3);
    Parser p(in, extra_namespaces, strict);
    if (sink)
        p.stream(path, *sink);
    if (events)
        p.stream(path, *events);
    return p.run();
}
} // namespace

std::optional<FirstElement> first_element(std::string_view bytes, std::size_t max_skipped) {
    std::optional<std::string> decoded = decode_utf16(bytes);
    std::string_view in = decoded ? std::string_view(*decoded) : bytes;
    if (!decoded && in.starts_with("\xEF\xBB\xBF"))
        in.remove_prefix(3);
    return Parser(in, {}, false).run_to_first(max_skipped);
}

std::size_t doctype_end(std::string_view s, std::size_t from) {
    return core_base::text::declaration_end(s, from);
}

std::optional<std::string> base64_decode_unpadded(std::string_view text) {
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    if (text.find('=') != std::string_view::npos || text.size() % 4 == 1)
        return std::nullopt;
    std::string padded(text);
    padded.append((4 - padded.size() % 4) % 4, '=');
    return core_base::text::base64_decode(padded);
}

std::optional<char32_t> reference_char(std::string_view body) {
    if (auto p = predefined(body))
        return static_cast<char32_t>(*p);
    return char_ref(body);
}

DocxResult<El> parse_events(std::string_view bytes, std::span<const Namespace> extra_namespaces,
                            std::span<const std::string_view> path, ElementEvents& events, bool strict) {
    return parse_part(bytes, extra_namespaces, strict, path, nullptr, &events);
}

DocxResult<El> parse(std::string_view bytes, std::span<const Namespace> extra_namespaces, bool strict) {
    return parse_part(bytes, extra_namespaces, strict, {}, nullptr);
}

DocxResult<El> parse_streaming(std::string_view bytes, std::span<const std::string_view> path,
                               ChildSink& sink, bool strict) {
    return parse_part(bytes, {}, strict, path, &sink);
}

DocxResult<El> parse_streaming(std::string_view bytes, std::span<const Namespace> extra_namespaces,
                               std::span<const std::string_view> path, ChildSink& sink, bool strict) {
    return parse_part(bytes, extra_namespaces, strict, path, &sink);
}

} // namespace scribola_docx::xml
