#pragma once
// Files built into the library (sevo_embed in CMakeLists.txt).
#include <string_view>

namespace sevo_fx::embedded {

// The person-segmentation network as ONNX, converted at build time.
std::string_view person_model();
// Its licence text.
std::string_view person_model_licence();

} // namespace sevo_fx::embedded
