#include "sevo_app/ui/views/resample.hpp"

#include "gui/resample.hpp"

namespace sevo_app::views {

std::vector<std::uint8_t> resample_lanczos3(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                            std::uint32_t height, std::uint32_t to_width,
                                            std::uint32_t to_height) {
    return gui::resample(rgba, width, height, to_width, to_height, gui::Filter::Lanczos3);
}

} // namespace sevo_app::views
