#pragma once
// Paragraph properties read into a record cleared field by field, for the
// members that hold them (a paragraph's properties, the old ones of a
// change): the object form's members straight from the text, and the keys
// it leaves out left as cleared instead of each taking its absence rule in
// turn. Anything else, and every error, is read by the record's own reader,
// which gives its value and error texts. Defined in para_props.cpp.
#include "jsonkit/record.hpp"
#include "scribola_doc/props.hpp"

namespace scribola_engine::json {
struct ClearedParaPropsCodec {
    static bool read(jsonkit::Reader& r, scribola_doc::props::ParaProps& out);
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v,
                     scribola_doc::props::ParaProps& out);
};
} // namespace scribola_engine::json
