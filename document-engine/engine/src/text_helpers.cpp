// Small text helpers shared by the engine's command modules: none of their
// own at present (see text_helpers.hpp).
#include "text_helpers.hpp"
