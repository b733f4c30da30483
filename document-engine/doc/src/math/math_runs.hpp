#pragma once
// The merge rule of neighbouring math runs, shared by the tree helpers and the
// editor's normalisation.
#include "scribola_doc/math.hpp"

namespace scribola_doc::math {

// Whether run `b` may join run `a` before it: equal properties, and `b`
// carries no manual break of its own.
bool runs_merge(const MRun& a, const MRun& b);

} // namespace scribola_doc::math
