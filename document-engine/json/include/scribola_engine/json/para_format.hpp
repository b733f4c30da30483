#pragma once
// The effective paragraph formatting as the inspector and the paragraph
// report show it: every value concrete, in a fixed key order; "dropCapFont"
// and "frame" only when the paragraph has them, "indentChars" last as the
// three character-unit indents (left, right, first line).
#include "jsonkit/value.hpp"

namespace scribola_doc::resolve {
struct ResolvedPara;
}

namespace scribola_engine::json {

jsonkit::Value para_format_to_value(const scribola_doc::resolve::ResolvedPara& para);

} // namespace scribola_engine::json
