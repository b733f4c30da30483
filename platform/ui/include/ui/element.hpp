#pragma once
// Elements are rebuilt on every frame by the views' render functions. Each
// goes through three phases: request_layout (declares its layout node),
// prepaint (its bounds are known: hitboxes, scroll, state) and paint.
//
// This header gathers every element type; a file that uses only a few can
// include their own headers instead.
#include "ui/action.hpp"
#include "ui/anchored.hpp"
#include "ui/animation.hpp"
#include "ui/any_element.hpp"
#include "ui/canvas.hpp"
#include "ui/deferred.hpp"
#include "ui/div.hpp"
#include "ui/forward.hpp"
#include "ui/handles.hpp"
#include "ui/img.hpp"
#include "ui/input.hpp"
#include "ui/interactivity.hpp"
#include "ui/list.hpp"
#include "ui/style.hpp"
#include "ui/styled.hpp"
#include "ui/svg.hpp"
#include "ui/text_element.hpp"
#include "ui/view_element.hpp"
