// Legacy form data: start tags found by name, their w:val values read with the
// five predefined character references, and the three kinds of form built
// from them.
#include "scribola_doc/legacy_form.hpp"
#include "scribola_doc/para.hpp"

#include "core_base/text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace scribola_doc {
namespace legacy_form {

// Returns the next whole tag that begins with the pattern, as a view into text, and moves pos past
// it so that repeated calls go through all of them. When nothing is left, pos is at the end and
// further calls return at once.
std::optional<std::string_view> next_tag(std::string_view text, std::string_view pattern, std::size_t &pos) {
    while (pos < text.size()) {
        const std::size_t at = text.find(pattern, pos);
        if (at == std::string_view::npos) {
            pos = text.size();
            return std::nullopt;
        }
        const std::size_t after = at + pattern.size();
        pos = after;
        if (after >= text.size()) return std::nullopt;
        const char c = text[after];
        // The name must end here, so a search for w:default passes over a tag whose longer name
        // merely begins that way.
        if (c != ' ' && c != '/' && c != '>') continue;
        const std::size_t end = text.find('>', after);
        if (end == std::string_view::npos) {
            pos = text.size();
            return std::nullopt;
        }
        // The next search starts after this tag, so that tags which never
        // close cost one look at the rest of the text, not one each.
        pos = end + 1;
        return text.substr(at, end - at + 1);
    }
    return std::nullopt;
}

namespace {

// One pass from left to right, in which inserted text is not searched again. The text to replace
// must not be empty, or the loop would never advance.
void replace_all(std::string &s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    std::size_t at = 0;
    for (std::size_t hit; (hit = s.find(from, at)) != std::string::npos; at = hit + from.size())
        out.append(s, at, hit - at).append(to);
    out.append(s, at, std::string::npos);
    s = std::move(out);
}

// Everything but these three exact lower-case words counts as true, an empty value included.
bool flag(std::string_view v) {
    v = core_base::text::trim_white_space(v);
    return !(v == "false" || v == "off" || v == "0");
}

std::optional<std::uint64_t> number(std::string_view v) {
    v = core_base::text::trim_white_space(v);
    // from_chars takes no plus sign, so one is removed by hand. A minus sign makes the value
    // unreadable, as the target type is unsigned.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    std::uint64_t n = 0;
    const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The whole text must be digits, so 12pt gives nothing. This comes before the overflow test
    // because from_chars reads past all the digits even when the number is too big.
    if (p != v.data() + v.size()) return std::nullopt;
    // All digits but too many for 64 bits: a number above every limit.
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
    if (ec != std::errc()) return std::nullopt;
    return n;
}

// A decimal number in the whole of the trimmed text, whatever the locale.
std::optional<double> decimal(std::string_view v) {
    v = core_base::text::trim_white_space(v);
    double n = 0;
    const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n, std::chars_format::general);
    if (v.empty() || ec != std::errc() || p != v.data() + v.size()) return std::nullopt;
    return n;
}

// "<" and the name. Appended rather than added: the optimiser's size check
// misreads "<" + a string built from a view as an impossible copy.
std::string legacy_open_tag(std::string_view name) {
    std::string tag;
    tag.reserve(name.size() + 1);
    tag += '<';
    tag += name;
    return tag;
}

// Only the first tag of that name is asked; if it has no value, later ones are not tried.
std::optional<std::string> first_val(std::string_view text, std::string_view name) {
    std::size_t pos = 0;
    const std::string pattern = legacy_open_tag(name);
    if (auto tag = next_tag(text, pattern, pos)) return val_attr(*tag);
    return std::nullopt;
}

} // namespace

// Takes the value between either kind of quote, provided the quote follows the equals sign
// directly. A missing or unclosed quote gives no value.
std::optional<std::string> val_attr(std::string_view tag) {
    const std::size_t at = tag.find("w:val=");
    if (at == std::string_view::npos || at + 6 >= tag.size()) return std::nullopt;
    const char q = tag[at + 6];
    if (q != '"' && q != '\'') return std::nullopt;
    const std::size_t end = tag.find(q, at + 7);
    if (end == std::string_view::npos) return std::nullopt;
    std::string v(tag.substr(at + 7, end - at - 7));
    replace_all(v, "&lt;", "<");
    replace_all(v, "&gt;", ">");
    replace_all(v, "&quot;", "\"");
    replace_all(v, "&apos;", "'");
    // The ampersand must come last. Done earlier, it would turn &amp;lt; into &lt; and then into a
    // less-than sign, although the text it stands for is &lt; itself.
    replace_all(v, "&amp;", "&");
    return v;
}

std::optional<std::string> child_val(std::string_view text, std::string_view name) { return first_val(text, name); }

// Returns the element from its start tag through the first closing tag of the same name, or just
// the tag if it closes itself. The result is a view into text and is valid only as long as that
// is.
std::optional<std::string_view> element(std::string_view text, std::string_view name) {
    std::size_t pos = 0;
    const std::string pattern = legacy_open_tag(name);
    const auto tag = next_tag(text, pattern, pos);
    if (!tag) return std::nullopt;
    // The tag is a view into text, so the distance between the two pointers is its offset.
    const std::size_t start = std::size_t(tag->data() - text.data());
    if (tag->size() >= 2 && tag->substr(tag->size() - 2) == "/>") return tag;
    const std::string close = "</" + std::string(name) + ">";
    const std::size_t end = text.find(close, start);
    if (end == std::string_view::npos) return std::nullopt;
    return text.substr(start, end + close.size() - start);
}

} // namespace legacy_form

// Tries check box, drop-down and text input in that order, and the first one present decides the
// kind. Data with none of them gives no form.
std::optional<LegacyForm> LegacyForm::parse(std::string_view data) {
    using namespace legacy_form;
    std::string name = child_val(data, "w:name").value_or("");
    if (auto box = element(data, "w:checkBox")) {
        CheckBox c;
        c.name = std::move(name);
        if (auto d = child_val(*box, "w:default")) c.checked = flag(*d);
        std::size_t pos = 0;
        // The current state overrides the default read above. A w:checked tag without a value
        // means checked; one with the value 0 unchecks a box whose default is 1.
        if (auto tag = next_tag(*box, "<w:checked", pos)) {
            auto v = val_attr(*tag);
            c.checked = !v || flag(*v);
        }
        // The size is half the stored number, so 21 gives 10.5, limited to 1584. Values that are
        // unreadable, infinite, zero or negative leave the size as it was.
        if (auto s = child_val(*box, "w:size"))
            if (auto n = decimal(*s); n && std::isfinite(*n) && *n > 0) c.size = float(std::min(*n * 0.5, 1584.0));
        return LegacyForm{std::move(c)};
    }
    if (auto list = element(data, "w:ddList")) {
        DropDown d;
        d.name = std::move(name);
        std::size_t pos = 0;
        // Stops at 64 entries. Entries without a value are left out, so they take up no index in
        // the list.
        while (d.entries.size() < 64) {
            auto tag = next_tag(*list, "<w:listEntry", pos);
            if (!tag) break;
            if (auto v = val_attr(*tag)) d.entries.push_back(std::move(*v));
        }
        // An index past the end selects entry 0, which also covers an empty list and the largest
        // value that number returns on overflow.
        auto pick = [&](std::uint64_t n) { return n < d.entries.size() ? std::uint32_t(n) : 0u; };
        const auto result = child_val(*list, "w:result");
        const auto r = result ? number(*result) : std::nullopt;
        // The default is used only if the result is missing or unreadable. A result of 9 in a list
        // of three is readable, so it selects entry 0 and the default is not consulted.
        if (r) {
            d.selected = pick(*r);
        } else if (auto def = child_val(*list, "w:default")) {
            if (auto n = number(*def)) d.selected = pick(*n);
        }
        return LegacyForm{std::move(d)};
    }
    // A plain search is enough to settle the kind, so an input element that is never closed still
    // gives a text form, just without a length limit.
    if (data.find("<w:textInput") != std::string_view::npos) {
        TextInput t;
        t.name = std::move(name);
        if (auto input = element(data, "w:textInput"))
            if (auto v = child_val(*input, "w:maxLength"))
                if (auto n = number(*v); n && *n >= 1 && *n <= 4294967295ull) t.max_length = std::uint32_t(*n);
        return LegacyForm{std::move(t)};
    }
    return std::nullopt;
}

// Parses the stored data afresh on each call. Objects other than fields, and fields without form
// data, give nothing.
std::optional<LegacyForm> InlineObject::legacy_form() const {
    const auto *f = as<Field>();
    if (!f || f->form.empty()) return std::nullopt;
    return LegacyForm::parse(f->form);
}

} // namespace scribola_doc
