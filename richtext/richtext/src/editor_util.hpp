#pragma once
// What the editor's source files share.
#include "jsonkit/value.hpp"
#include "scribola_doc/pos.hpp"
#include "richtext/editor.hpp"

namespace richtext {

// The edit epilogue around a model call.
template <class F> inline void RichText::edit(Cx &cx, F &&call) {
    pasted.reset();
    auto before = change_counter(model);
    call();
    after_edit(before, cx);
}

} // namespace richtext
