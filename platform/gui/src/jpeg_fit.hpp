#pragma once
// JPEG pictures decoded by the codec at a reduced scale, for the decoder's
// fitting (see image_decode.cpp).
#include "gui/img.hpp"

#include <memory>
#include <optional>
#include <string_view>

namespace gui::detail {

// When the bytes are a JPEG in colours the codec turns into RGB and
// `options.fit` asks for a smaller picture: the picture decoded by the codec
// at the least scale of n/8 that still covers the fitted size, then brought
// to that size with a linear filter. The cap applies to the pixels the codec
// is asked for, not to the file's full size, so a photo far above the cap
// still opens when its fitted decode stays below it. Nothing when this path
// does not apply (the caller decodes as usual); a null picture when the
// bytes are a JPEG that fails to decode or is over the cap even so.
std::optional<std::shared_ptr<ImageData>> decode_jpeg_fitted(std::string_view bytes,
                                                             const DecodeOptions& options);

} // namespace gui::detail
