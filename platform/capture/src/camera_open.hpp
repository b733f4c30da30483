#pragma once
// The two kinds of camera behind `Camera::open`.
#include "capture/camera.hpp"

#include <filesystem>
#include <optional>

namespace capture::detail {

// The highest frame rate among the accepted formats, the first on a tie.
std::optional<std::size_t> best_format(std::span<const CameraFormat> formats, std::span<const PixelFormat> accepted);

core_base::Result<std::unique_ptr<Camera>, std::string> open_file_camera(const std::string& spec,
                                                                         std::span<const PixelFormat> accepted);
core_base::Result<std::unique_ptr<Camera>, std::string> open_v4l2_camera(const std::filesystem::path& node,
                                                                         std::span<const PixelFormat> accepted);

} // namespace capture::detail
