#pragma once
// Elements are rebuilt on every frame by the views' render functions. Each
// goes through three phases: request_layout (declares its layout node),
// prepaint (its bounds are known: hitboxes, scroll, state) and paint.
//
// This header gathers every element type; a file that uses only a few can
// include their own headers instead.
#include "gui/action.hpp"
#include "gui/anchored.hpp"
#include "gui/animation.hpp"
#include "gui/any_element.hpp"
#include "gui/canvas.hpp"
#include "gui/deferred.hpp"
#include "gui/div.hpp"
#include "gui/forward.hpp"
#include "gui/handles.hpp"
#include "gui/img.hpp"
#include "gui/input.hpp"
#include "gui/interactivity.hpp"
#include "gui/list.hpp"
#include "gui/style.hpp"
#include "gui/styled.hpp"
#include "gui/svg.hpp"
#include "gui/text_element.hpp"
#include "gui/view_element.hpp"
