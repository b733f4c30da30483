#pragma once
// Text helpers of the engine's command modules. Trimming, the only one they
// shared, is core_base::text::trim_white_space now.
#include "core_base/text.hpp"
