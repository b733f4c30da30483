#pragma once
// A small XML event scanner for the single-file forms: it hands out tags with
// their raw attribute text, text runs, references and the markup that is
// skipped, with byte positions, and resolves element prefixes against the
// declarations in scope. It builds no tree, so a flat file's parts can be cut
// out of the source text as they stand.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scribola_docx::flat {

enum class Ev { Start, Empty, End, Text, CData, Ref, Comment, Pi, Doctype, Eof, Fault };

struct Event {
    Ev kind = Ev::Eof;
    std::string_view name;  // tags: the written name; Ref: the body between "&" and ";"
    std::string_view attrs; // tags: the raw text after the name
    std::string_view text;  // Text and CData content
    std::size_t begin = 0, end = 0;
    std::string fault;
};

struct RawAttr {
    std::string_view name, value; // value without its quotes, still escaped
};

// The attributes of a tag's raw text; none when they don't parse.
std::optional<std::vector<RawAttr>> parse_attrs(std::string_view raw);
// The attributes of a tag's raw text that parse, in order; one that doesn't
// is passed over and the ones after it are still read.
std::vector<RawAttr> readable_attrs(std::string_view raw);
// An element's namespace declarations ("xmlns" and "xmlns:..."), names and
// raw values as UTF-8 with bad sequences replaced, from the attributes that
// parse; a value holding a double quote is left out, since it is written
// back between double quotes.
std::vector<std::pair<std::string, std::string>> namespace_decls(std::string_view raw);
// An attribute value with its references resolved; none for an unknown entity.
std::optional<std::string> unescape(std::string_view raw);
// The ">" that ends a tag begun at `from`, before `limit`, quotes honoured;
// npos when there is none.
std::size_t quoted_tag_end(std::string_view s, std::size_t from, std::size_t limit);

class Scanner {
public:
    explicit Scanner(std::string_view text) : s_(text) {}
    Event next();
    std::size_t pos() const { return pos_; }

    // Namespace scopes: push an element's declarations, pop at its end.
    void push_scope(const std::vector<RawAttr>& attrs);
    void pop_scope();
    // The namespace the written name's prefix resolves to in the current scope.
    std::optional<std::string> resolve(std::string_view name) const;

private:
    Event fault(std::string m);
    std::string_view s_;
    std::size_t pos_ = 0;
    std::vector<std::pair<std::string, std::string>> bindings_;
    std::vector<std::size_t> scopes_;
    std::vector<std::string_view> open_;
};

// The local part of a written name: after its first ":".
std::string_view local_name(std::string_view name);

} // namespace scribola_docx::flat
