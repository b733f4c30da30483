// Scope selectors, and whole texts turned into coloured spans.
#include "internal.hpp"

namespace highlight {

// Checks dotted scope selectors and paints whole texts with them. highlight_text feeds a text line
// by line to one ParseState, which carries the state from line to line, and replays the returned
// push and pop operations on a stack of classes. The stretch between two operations takes the
// class on top of that stack. Spans hold byte offsets into the whole text, in ascending order.
std::optional<Scope> Scope::parse(std::string_view text) {
    if (text.empty() || text.front() == '.' || text.back() == '.')
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= ' ' || c == 0x7F)
            return std::nullopt;
        // Reading i + 1 stays in range: a last character that is a dot was refused above.
        if (c == '.' && text[i + 1] == '.')
            return std::nullopt;
    }
    Scope s;
    s.text_ = std::string(text);
    return s;
}

bool Scope::is_prefix_of(std::string_view scope) const {
    // The prefix must end at a dot or at the end: "source.c" selects "source.c" and "source.c.x",
    // but not "source.cpp".
    return scope.size() >= text_.size() && scope.compare(0, text_.size(), text_) == 0 &&
           (scope.size() == text_.size() || scope[text_.size()] == '.');
}

std::vector<Span> highlight_text(const Syntax& syntax, std::string_view text,
                                 const std::vector<ClassRow<std::uint8_t>>& table) {
    std::vector<Span> spans;
    ParseState state(syntax);
    // The class of the stack up to each depth, kept as scopes are pushed and
    // popped: the innermost scope that a selector selects decides, so each
    // scope is matched against the table once instead of once per piece.
    std::vector<std::optional<std::uint8_t>> kinds;
    auto apply = [&](const ScopeOp& op) {
        if (op.kind == ScopeOp::Kind::Pop) {
            if (!kinds.empty())
                kinds.pop_back();
            return;
        }
        // A scope that no row selects inherits the class around it. Rows are tried in table order
        // and the first hit ends the search, so a narrower selector has to stand before a wider
        // one.
        std::optional<std::uint8_t> kind = kinds.empty() ? std::nullopt : kinds.back();
        for (const auto& row : table)
            if (row.selector.is_prefix_of(op.scope)) {
                kind = row.kind;
                break;
            }
        kinds.push_back(kind);
    };
    auto colour = [&](std::size_t from, std::size_t to) {
        if (from >= to || kinds.empty())
            return;
        const std::optional<std::uint8_t> kind = kinds.back();
        if (!kind)
            return;
        // Touching stretches of one class grow into a single span, also across a line end.
        if (!spans.empty() && spans.back().kind == *kind && spans.back().end == from)
            spans.back().end = to;
        else
            spans.push_back({from, to, *kind});
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        const std::string_view line = text.substr(at, end - at);
        auto ops = state.parse_line(line);
        if (ops.ok()) {
            std::size_t prev = 0;
            for (const ScopeOp& op : *ops) {
                // Colour first, then apply: the text before an operation still belongs to the old
                // stack. With at = 10, a push at 0 and a pop at 2, the push paints nothing and the
                // pop paints 10 to 12.
                colour(at + prev, at + op.offset);
                prev = std::max(prev, op.offset);
                apply(op);
            }
            colour(at + prev, end);
        }
        at = end;
    }
    return spans;
}

} // namespace highlight
