/*
 * Parses a comma-separated filter text into directives and decides from them which levels pass.
 * Filter::parse splits the text and parse_directive reads each piece, such as "info", "net=warn"
 * or "net[conn{id=4}]=debug". Directives that name spans are consulted by span_level and the
 * others by enabled; in both the most specific match wins, and the later one on a tie. The
 * compiled patterns lie in a table parallel to the directives, so both must keep the same order.
 */
#include "core_telemetry/filter.hpp"

#include <re2/re2.h>

#include "core_base/text.hpp"
#include <algorithm>

namespace core_telemetry::filter {

struct Filter::Compiled {
    // One compiled pattern per directive field, in directive order (null for
    // a field that only has to be present).
    std::vector<std::vector<std::unique_ptr<re2::RE2>>> patterns;
};

namespace {

// The threshold is the position in the table, from "trace" as 0 to "off" as 5, and letter case is
// ignored: "Warn" gives 3. The order matters, because enabled compares these numbers with the
// event's level.
std::optional<Threshold> parse_level(std::string_view s) {
    static constexpr std::string_view names[] = {"trace", "debug", "info", "warn", "error", "off"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        if (s.size() != names[i].size())
            continue;
        bool same = std::equal(s.begin(), s.end(), names[i].begin(), [](char a, char b) {
            return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
        });
        if (same)
            return static_cast<Threshold>(i);
    }
    return std::nullopt;
}

bool target_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '-' || c == '.';
}

bool name_char(char c) {
    return target_char(c) && c != ':';
}

core_base::Result<Directive, ParseError> fail(std::string_view piece, const char* why) {
    return core_base::err(
        ParseError{"invalid filter directive \"" + std::string(piece) + "\": " + why});
}

core_base::Result<Directive, ParseError> parse_directive(std::string_view piece) {
    Directive d;
    // A level word is tried first, so "info" alone is a level and not a target. Its target stays
    // empty, which is a prefix of every target.
    if (auto level = parse_level(piece)) {
        d.level = *level;
        return d;
    }
    std::string_view rest = piece;
    std::size_t t = 0;
    while (t < rest.size() && target_char(rest[t]))
        ++t;
    d.target = std::string(rest.substr(0, t));
    rest.remove_prefix(t);
    if (!rest.empty() && rest.front() == '[') {
        // The first "]" ends the bracket, so a field pattern cannot contain one, nor a comma, at
        // which Filter::parse has already split.
        std::size_t close = rest.find(']');
        if (close == std::string_view::npos)
            return fail(piece, "unclosed \"[\"");
        std::string_view inside = rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
        std::size_t n = 0;
        while (n < inside.size() && name_char(inside[n]))
            ++n;
        if (n > 0)
            d.span = std::string(inside.substr(0, n));
        inside.remove_prefix(n);
        if (!inside.empty()) {
            if (inside.front() != '{' || inside.back() != '}' || inside.size() < 3)
                return fail(piece, "expected a span name or a field in \"{}\"");
            std::string_view field = inside.substr(1, inside.size() - 2);
            FieldPattern fp;
            std::size_t eq = field.find('=');
            // Without "=", eq is npos and the whole field is the name; the field then only has to
            // be present.
            fp.name = std::string(field.substr(0, eq));
            if (fp.name.empty() || !std::all_of(fp.name.begin(), fp.name.end(), name_char))
                return fail(piece, "invalid field name");
            if (eq != std::string_view::npos) {
                fp.pattern = std::string(field.substr(eq + 1));
                // Compiled here only to refuse a bad pattern; Filter::parse compiles it again to
                // keep it.
                re2::RE2 re(*fp.pattern, re2::RE2::Quiet);
                if (!re.ok())
                    return fail(piece, "invalid field pattern");
            }
            d.fields.push_back(std::move(fp));
        }
        if (!d.names_spans())
            return fail(piece, "empty \"[]\"");
    }
    if (d.target.empty() && !d.names_spans())
        return fail(piece, "expected a level or a target");
    if (rest.empty()) {
        d.level = 0; // a target alone lets every level through
        return d;
    }
    if (rest.front() != '=')
        return fail(piece, "unexpected character");
    auto level = parse_level(rest.substr(1));
    if (!level)
        return fail(piece, "invalid level");
    d.level = *level;
    return d;
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

} // namespace

core_base::Result<Filter, ParseError> Filter::parse(std::string_view text) {
    Filter f;
    auto compiled = std::make_shared<Compiled>();
    std::size_t start = 0;
    // Once no comma is left, start becomes size + 1 and ends the loop. Empty pieces are skipped,
    // so an empty text gives a filter without directives, which enables nothing.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos)
            comma = text.size();
        std::string_view piece =
            core_base::text::trim_set(text.substr(start, comma - start), " \t");
        start = comma + 1;
        if (piece.empty())
            continue;
        SEVO_TRY(Directive d, parse_directive(piece));
        std::vector<std::unique_ptr<re2::RE2>> res;
        for (const auto& fp : d.fields)
            res.push_back(fp.pattern ? std::make_unique<re2::RE2>(*fp.pattern, re2::RE2::Quiet)
                                     : nullptr);
        compiled->patterns.push_back(std::move(res));
        f.directives_.push_back(std::move(d));
    }
    f.compiled_ = std::move(compiled);
    return f;
}

// The longest matching target prefix decides alone. With "info,net=warn", an info event from
// "network" is refused, because "net" outranks the empty target. Without a match the answer is
// false.
bool Filter::enabled(log::Level level, std::string_view target) const {
    const Directive* best = nullptr;
    for (const auto& d : directives_) {
        if (d.names_spans() || !starts_with(target, d.target))
            continue;
        if (!best || d.target.size() >= best->target.size())
            best = &d;
    }
    return best && static_cast<Threshold>(level) >= best->level;
}

std::optional<Threshold> Filter::span_level(const SpanView& span) const {
    const Directive* best = nullptr;
    for (std::size_t i = 0; i < directives_.size(); ++i) {
        const Directive& d = directives_[i];
        if (!d.names_spans() || !starts_with(span.target, d.target))
            continue;
        if (d.span && *d.span != span.name)
            continue;
        // Stays true for a directive without fields. A field missing from the span fails the
        // directive, and so does a span without values.
        bool all = true;
        for (std::size_t k = 0; k < d.fields.size() && all; ++k) {
            const auto& fp = d.fields[k];
            const std::string* value = nullptr;
            if (span.values)
                for (const auto& [name, text] : *span.values)
                    if (name == fp.name)
                        value = &text;
            const re2::RE2* re = compiled_->patterns[i][k].get();
            // The pattern has to match the whole value: "4" does not match "42".
            all = value && (!re || re2::RE2::FullMatch(*value, *re));
        }
        if (!all)
            continue;
        // Compared left to right: a longer target outranks a span name, and a span name outranks
        // fields.
        auto rank = [](const Directive& x) {
            return std::make_tuple(x.target.size(), x.span.has_value(), x.fields.size());
        };
        if (!best || rank(d) >= rank(*best))
            best = &d;
    }
    if (!best)
        return std::nullopt;
    return best->level;
}

// The lowest threshold of all directives, span ones included, so no directive lets through
// anything below it; OFF when there are none.
Threshold Filter::most_verbose() const {
    Threshold t = OFF;
    for (const auto& d : directives_)
        t = std::min(t, d.level);
    return t;
}

} // namespace core_telemetry::filter
