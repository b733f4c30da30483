#pragma once
// The budget every walk into nested text boxes carries: no text box inside
// itself, at most four levels, at most 64 entries below one outermost box.
#include <cstdint>
#include <vector>

namespace scribola_doc {

struct BoxBudget {
    std::vector<std::uint32_t> stack; // text boxes being walked, outermost first
    std::uint64_t nested = 0;         // entries since the stack was last empty
    std::uint64_t entered = 0;        // all accepted entries

    // True when the walk may enter the text box (its id is then pushed).
    bool enter(std::uint32_t id);
    // Leaves the innermost text box.
    void leave() {
        if (!stack.empty()) stack.pop_back();
    }
};

} // namespace scribola_doc
