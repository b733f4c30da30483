#pragma once
// Laying out text for elements, without the shaping library's headers.
#include "ui/text.hpp"

#include <memory>
#include <span>
#include <string_view>

namespace ui {

// TextSystem::layout for runs that are not kept in a vector of their own.
std::shared_ptr<const TextLayout> layout_text(TextSystem &system, std::string_view text,
                                              std::span<const TextRun> runs,
                                              const TextLayoutParams &params);

} // namespace ui
