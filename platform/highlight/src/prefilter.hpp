#pragma once
// Literal texts that every match of a pattern contains (see prefilter.cpp).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace highlight {

// Texts at least one of which every match contains; nullopt when the
// pattern requires none that can be told.
std::optional<std::vector<std::string>> required_texts(std::string_view pattern);
// Whether the subject contains one of the texts.
bool may_match(const std::vector<std::string>& texts, std::string_view subject);

} // namespace highlight
