#pragma once
// The camera list shared by the device names and the camera opener, so both
// see one enumeration.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace capture {

struct CameraNode {
    std::string name;
    std::filesystem::path path;
};
std::vector<CameraNode> camera_nodes(const std::filesystem::path& folder);

inline constexpr std::string_view kTestCameraName = "Test camera";
// SEVO_TEST_CAMERA's value when set and not empty.
std::optional<std::string> test_camera_spec();

} // namespace capture
