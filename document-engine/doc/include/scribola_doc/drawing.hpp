#pragma once
// The drawing records that inline objects carry, under the names the
// objects use for them. Each record lives in its own header; the model only
// keeps, copies and compares them, their geometry belongs to the drawing
// code.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scribola_doc/connector.hpp"
#include "scribola_doc/fill.hpp"
#include "scribola_doc/freeform.hpp"
#include "scribola_doc/graphic.hpp"
#include "scribola_doc/props.hpp"
#include "scribola_doc/wordart.hpp"

namespace scribola_doc::drawing {

using connector::ShapeExtra;
using effects::ShapeEffects;
using fill::Fill;
using freeform::Freeform;
using graphic::Embedded;
using graphic::Graphic;
using graphic::ShapeKind;

} // namespace scribola_doc::drawing
