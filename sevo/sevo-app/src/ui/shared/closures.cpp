// Tooltips, role items and the name lookup.
#include "sevo_app/ui/shared/closures.hpp"

#include "sevo_app/ui/shared/style.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>


namespace sevo_app::ui::closures {

namespace {

gui::AnyElement tip(const std::string& text) {
    return gui::div()
        .id("tooltip")
        .bg(style::c(0xFDFDFC))
        .text_color(style::c(0x1D1C1D))
        .text_size(style::s(12))
        .px_(style::s(8))
        .py(style::s(4))
        .rounded(style::s(6))
        .border(1)
        .border_color(style::c(0xE6E6E4))
        .child(gui::AnyElement(text));
}

} // namespace

// The closure owns the text and builds a new element at every call, so the tooltip can be shown
// repeatedly.
Tooltip text_tooltip(std::string text) {
    return [text = std::move(text)](gui::Window&, gui::App&) { return tip(text); };
}

// Shares the string instead of copying it, and the closure keeps it alive. A null pointer gives a
// tooltip with empty text.
Tooltip shared_tooltip(std::shared_ptr<const std::string> text) {
    return [text = std::move(text)](gui::Window&, gui::App&) {
        return tip(text ? *text : std::string());
    };
}

// The flags are opposites, so exactly one of the two roles is marked.
std::array<RoleItem, 2> role_items(bool owner) {
    return {RoleItem{"member", "Člen", !owner}, RoleItem{"owner", "Vlastník", owner}};
}

// Lowercases whole Unicode text, so "ČENĚK" becomes "čeněk". The root locale keeps the result
// independent of the machine's language: "I" gives "i" under a Turkish locale too.
std::string lower_name(std::string_view name) {
    std::string lower;
    icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), std::int32_t(name.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lower);
    return lower;
}

// Only the searched name is lowercased here, so the index must hold keys already in the form
// `lower_name` produces. A missing or empty index answers nullopt before any conversion.
std::function<std::optional<std::string>(std::string_view)>
name_lookup(std::shared_ptr<const NameIndex> index) {
    return [index = std::move(index)](std::string_view name) -> std::optional<std::string> {
        if (!index || index->empty())
            return std::nullopt;
        auto it = index->find(lower_name(name));
        if (it == index->end())
            return std::nullopt;
        return it->second;
    };
}

} // namespace sevo_app::ui::closures
