#pragma once
// Legacy form fields (check boxes, drop-down lists, text inputs) read from
// the form data a field keeps as markup text, without a markup parser: a few
// start tags found by name and their w:val attributes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace scribola_doc {

struct LegacyForm {
    struct CheckBox {
        std::string name;
        std::optional<float> size; // points, at most 1584
        bool checked = false;
        bool operator==(const CheckBox &) const = default;
    };
    struct DropDown {
        std::string name;
        std::vector<std::string> entries; // at most 64
        std::uint32_t selected = 0;
        bool operator==(const DropDown &) const = default;
    };
    struct TextInput {
        std::string name;
        std::optional<std::uint32_t> max_length;
        bool operator==(const TextInput &) const = default;
    };
    std::variant<CheckBox, DropDown, TextInput> v;

    // The form the data describes; none when it is none of the three kinds.
    // Linear in the length of the data.
    static std::optional<LegacyForm> parse(std::string_view data);
    bool operator==(const LegacyForm &) const = default;
};

namespace legacy_form {
// The next start tag of `pattern` ("<" and an element name) from `pos`
// (advanced past the tag): from its "<" through the next ">".
std::optional<std::string_view> next_tag(std::string_view text, std::string_view pattern, std::size_t &pos);
// The unescaped value of the tag's w:val attribute.
std::optional<std::string> val_attr(std::string_view tag);
// `val_attr` of the first start tag of the element.
std::optional<std::string> child_val(std::string_view text, std::string_view name);
// The first element of the name, start tag through its first closing tag.
std::optional<std::string_view> element(std::string_view text, std::string_view name);
} // namespace legacy_form

} // namespace scribola_doc
