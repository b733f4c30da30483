#pragma once
// The element tree every part reader works on, its parser and the XML writer
// primitives. Names in the tree carry the canonical prefix of their namespace
// ("w:p", "r:id"), whatever prefix the file used; a namespace no table knows
// gives the prefix "?", and such markup is never written back.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "scribola_docx/error.hpp"

namespace scribola_docx::xml {

// Deepest level below an element that `find`, `collect_text` and `write_to`
// visit: one more than the parser opens, so that every element of a parsed
// part is within reach, and one bound for every walk of the tree.
inline constexpr std::size_t MAX_DEPTH = 257;
inline constexpr std::size_t MAX_OPEN = 256;
inline constexpr std::size_t MAX_ATTRS = 1024;
inline constexpr std::size_t MAX_ELEMENTS = 8'000'000;

struct Node;

struct El {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<Node> children;

    // Defined below, where the child type is complete.
    El();
    explicit El(std::string n);

    // The first attribute of that name; for a prefixed name with no exact
    // match, the first attribute named by its local part alone.
    std::optional<std::string_view> attr(std::string_view name) const;
    // The direct text children, concatenated.
    std::string text() const;
    const El* child(std::string_view name) const;
    El* child_mut(std::string_view name);
    std::string_view local() const;
    // The first descendant of that name (never this element), depth first.
    const El* find(std::string_view name) const;
    void collect_text(std::string& out) const;
    void write_to(std::string& out, std::size_t depth = 0) const;
    std::string to_xml() const;
    void push_text(std::string_view text);
    void push(El child);
    El clone() const;
    bool eq(const El& other) const;
    bool operator==(const El& other) const { return eq(other); }
    // The child elements in order, text skipped.
    std::vector<const El*> elements() const;
};

struct Node {
    std::variant<El, std::string> v;

    Node(El e) : v(std::move(e)) {}
    Node(std::string t) : v(std::move(t)) {}
    const El* element() const { return std::get_if<El>(&v); }
    El* element() { return std::get_if<El>(&v); }
    const std::string* text() const { return std::get_if<std::string>(&v); }
    std::string* text() { return std::get_if<std::string>(&v); }
    bool operator==(const Node& o) const { return v == o.v; }
};

inline El::El() = default;
inline El::El(std::string n) : name(std::move(n)) {}

struct Namespace {
    std::string_view prefix, uri;
};
// The canonical prefixes, searched in this order.
std::span<const Namespace> namespaces();         // WordprocessingML and drawing (29)
std::span<const Namespace> package_namespaces(); // package and properties (11)
std::span<const Namespace> strict_namespaces();  // the strict forms of six of them
std::span<const Namespace> requires_namespaces();

// Parses a part. `extra_namespaces` pairs (at most the first three count) are searched
// before the built-in tables. Lenient parsing stops after the root element.
DocxResult<El> parse(std::string_view bytes, std::span<const Namespace> extra_namespaces = {},
                     bool strict = false);

// The first element of a text as `parse` meets it: its name as written and
// the namespace its prefix (or the default namespace) is bound to, empty when
// none. None when the parser faults before it, the input ends, or
// `max_skipped` other constructs (text, comments, declarations) come first.
struct FirstElement {
    std::string raw_name, uri;
};
std::optional<FirstElement> first_element(std::string_view bytes, std::size_t max_skipped);

// Takes each element that ends as a child of the element at a path of names
// from the root, in document order; returns the element to keep in the tree
// in its place, or nothing. Reading a long part child by child this way, its
// whole tree never stands in memory at once.
class ChildSink {
public:
    virtual std::optional<El> take(El child) = 0;
    // Text standing directly in the element at the path, in document order
    // between the children `take` is given: a sink that returns true has
    // taken it, else it stays in the tree. Text is handed over in pieces as
    // the parser meets them (a reference or a CDATA section is a piece).
    virtual bool take_text(std::string_view /*text*/) { return false; }
    // As the element at the path opens: the nodes that came before it in its
    // parent, read by then (they stay in the tree).
    virtual void path_opens(std::span<const Node> /*before*/) {}

protected:
    ~ChildSink() = default;
};
// Parses as `parse` does, handing the children of the element at `path` to `sink`.
DocxResult<El> parse_streaming(std::string_view bytes, std::span<const std::string_view> path,
                               ChildSink& sink, bool strict = false);
// The same with `extra_namespaces` pairs, as `parse` takes them.
DocxResult<El> parse_streaming(std::string_view bytes, std::span<const Namespace> extra_namespaces,
                               std::span<const std::string_view> path, ChildSink& sink, bool strict = false);

// Takes the children of the element at a path as the parser meets their
// parts, so that no tree of them is made: each element's start with its
// name and attributes as the tree would keep them, the text inside it (one
// text may come in several calls, to be joined), and its end. Text
// standing directly in the element at the path goes to `take_text`, as a
// ChildSink's does. Only the first element at the path streams.
class ElementEvents {
public:
    virtual void start(std::string_view name, std::span<const std::pair<std::string, std::string>> attrs) = 0;
    virtual void text(std::string_view text) = 0;
    virtual void end() = 0;
    virtual bool take_text(std::string_view /*text*/) { return false; }

protected:
    ~ElementEvents() = default;
};
// Parses as `parse_streaming` does, handing the parts of the children of the
// element at `path` to `events`.
DocxResult<El> parse_events(std::string_view bytes, std::span<const Namespace> extra_namespaces,
                            std::span<const std::string_view> path, ElementEvents& events, bool strict = false);

// Whether markup kept from a file may be written back verbatim into a part
// whose root declares the main namespace table: it must parse strictly, with
// nothing after it, no undeclared prefix, no declarations or processing
// instructions, and nothing a strict consumer would refuse.
core_base::Result<void, DocxError> check_kept_markup(std::string_view markup);

// The children of one element of a part made in memory (a converted main
// part), kept as the parser would give them back from the text the tree
// writer makes of them: the part reaches its reader without being written
// out and parsed again. They are kept in a compact form, in blocks that are
// let go one by one as they are handed over, so neither the trees nor the
// text stand whole.
class ElementLog {
public:
    // `open` is the part's text before the first child (ending in the start
    // tag of the element at `path`), `close` the text after the last; the
    // children stand at `depth` as `El::write_to` counts it. The root
    // declares every prefix of the main table, as a converted part's does,
    // and nothing between it and the children declares more.
    ElementLog(std::string open, std::string close, std::vector<std::string> path, std::size_t depth);

    // A child element; it goes as its text would, once parsed again.
    void add(const El& el);
    // Text between the children, as it is to be written.
    void add_text(std::string_view text);
    // An element given in steps, for a caller that converts as it goes:
    // `begin` it (false when it is not written at all, and nothing of it is
    // to follow), give its attributes, then its texts and elements, `end` it.
    // At the top, they are children like those `add` takes.
    bool begin(std::string_view name);
    void attr(std::string_view name, std::string_view value);
    void text(std::string_view text);
    void end();
    // Whether anything was given at the top, written or not.
    bool touched() const { return touched_; }

    // The part parsed as `parse_streaming` parses its text, the children
    // handed to `sink` when `path` is the path they stand at; the blocks go
    // as they are read.
    DocxResult<El> replay(std::span<const std::string_view> path, ChildSink& sink);
    // The part's text, as the tree writer writes it.
    std::string text() const;
    // The bytes the children take.
    std::size_t size() const;

private:
    std::string open_, close_;
    std::vector<std::string> path_;
    std::size_t depth_;
    // A block's bytes, appended to with one check of the room left per write.
    struct Block {
        // Held as the C allocator's, so that a block cut to its size stays in place.
        struct Free {
            void operator()(char* p) const;
        };
        std::unique_ptr<char[], Free> bytes;
        std::size_t used = 0, room = 0;
        std::size_t size() const { return used; }
        const char* data() const { return bytes.get(); }
        char* data() { return bytes.get(); }
        char* grow(std::size_t n) {
            if (room - used < n)
                regrow(n);
            char* at = bytes.get() + used;
            used += n;
            return at;
        }
        void push_back(char c) { *grow(1) = c; }
        void append(const char* p, std::size_t n) {
            if (n != 0)
                std::memcpy(grow(n), p, n);
        }
        void append(std::string_view s) { append(s.data(), s.size()); }
        void regrow(std::size_t n);
        void shrink_to_fit();
    };
    std::vector<Block> blocks_;
    std::size_t elements_ = 0;
    std::optional<DocxError> fault_;
    // The elements begun and not yet ended, innermost last.
    struct Level {
        std::size_t attrs_at = 0, children_at = 0;
        std::uint32_t attrs = 0, children = 0;
        bool has_children = false, in_text = false, choice = false;
    };
    std::vector<Level> levels_;
    std::string scratch_;
    bool touched_ = false;
    Block& out();
    void child_seen();
    void end_text(Level& level);
};

// UTF-16 input (with a byte order mark) as UTF-8; nothing for other input.
std::optional<std::string> decode_utf16(std::string_view bytes);

// Text for element content and attribute values alike; characters XML can't
// hold are dropped.
std::string escape(std::string_view text);
void escape_to(std::string& out, std::string_view text);

// A lenient integer: trimmed, decimal or floating point rounded half away
// from zero and clamped to 64 bits.
std::optional<std::int64_t> parse_number(std::string_view text);

bool is_relationship_attr(std::string_view element, std::string_view attr);

// ---- writer primitives ------------------------------------------------------

inline constexpr std::string_view XML_DECLARATION =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

using Attr = std::pair<std::string_view, std::string_view>;
using Attrs = std::span<const Attr>;

void write_attrs(std::string& out, Attrs attrs);
void write_start(std::string& out, std::string_view name, Attrs attrs = {});
void write_end(std::string& out, std::string_view name);
void write_empty(std::string& out, std::string_view name, Attrs attrs = {});
void write_text_element(std::string& out, std::string_view name, Attrs attrs, std::string_view text);

inline void write_start(std::string& out, std::string_view name, std::initializer_list<Attr> a) {
    write_start(out, name, Attrs(a.begin(), a.size()));
}
inline void write_empty(std::string& out, std::string_view name, std::initializer_list<Attr> a) {
    write_empty(out, name, Attrs(a.begin(), a.size()));
}
inline void write_text_element(std::string& out, std::string_view name,
                               std::initializer_list<Attr> a, std::string_view text) {
    write_text_element(out, name, Attrs(a.begin(), a.size()), text);
}

} // namespace scribola_docx::xml
