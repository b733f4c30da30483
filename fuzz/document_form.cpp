// Reads arbitrary bytes as records of the document form, from text, from a
// buffered node and from a value tree; whatever reads must write and read
// back unchanged, in text and as a value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "form_input.hpp"
#include "scribola_engine/json/anchor.hpp"
#include "scribola_engine/json/char_props.hpp"
#include "scribola_engine/json/equations.hpp"
#include "scribola_engine/json/fills.hpp"
#include "scribola_engine/json/graphics.hpp"
#include "scribola_engine/json/para_props.hpp"
#include "scribola_engine/json/primitives.hpp"
#include "scribola_engine/json/section.hpp"
#include "scribola_engine/json/shapes.hpp"
#include "scribola_engine/json/table_props.hpp"

namespace sj = scribola_engine::json;

namespace {

// Takes a value that some reader has accepted through two separate trips, one through text and one
// through a value tree, and compares each result with the original by ==. A trip that fails to
// read back counts the same as one that changes the value: both abort, which the fuzzer reports as
// a crash.
template <class T> void round_trip(const T& v) {
    auto text = sj::to_pretty_text(v);
    // The writer refuses what would not read back (too deep a nesting).
    if (!text)
        return;
    auto back = sj::from_text<T>(*text);
    if (!back || !(*back == v))
        std::abort();
    // Reached only for values the text writer accepted, as a refusal has already returned above.
    auto from_value = sj::from_value<T>(sj::to_value(v));
    if (!from_value || !(*from_value == v))
        std::abort();
}

// Runs the three readers independently. A null tree or node skips its route, and the routes are
// not compared with each other, so one may accept what another refuses.
template <class T> void every_reader(std::string_view bytes, const jsonkit::Value* tree,
                                     const jsonkit::Value* node) {
    if (auto v = sj::from_text<T>(bytes))
        round_trip(*v);
    if (tree)
        if (auto v = sj::from_value<T>(*tree))
            round_trip(*v);
    if (node)
        if (auto v = sj::from_buffer<T>(*node))
            round_trip(*v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const FormInput input(bytes);
    const jsonkit::Value* t = input.tree();
    const jsonkit::Value* n = input.node();
    every_reader<sj::CharProps>(bytes, t, n);
    every_reader<sj::Fill>(bytes, t, n);
    every_reader<sj::Borders>(bytes, t, n);
    every_reader<sj::ParaProps>(bytes, t, n);
    every_reader<sj::TextEffects>(bytes, t, n);
    every_reader<sj::SectionProps>(bytes, t, n);
    every_reader<sj::TableProps>(bytes, t, n);
    every_reader<sj::RowProps>(bytes, t, n);
    every_reader<sj::CellProps>(bytes, t, n);
    every_reader<sj::ShapeExtra>(bytes, t, n);
    every_reader<sj::ShapeEffects>(bytes, t, n);
    every_reader<sj::CanvasStyle>(bytes, t, n);
    every_reader<sj::Graphic>(bytes, t, n);
    every_reader<sj::Freeform>(bytes, t, n);
    every_reader<sj::Float>(bytes, t, n);
    every_reader<sj::Math>(bytes, t, n);
    // The result tells whether the read worked and the optional inside it whether there are
    // properties, so an empty optional that reads is sent through both trips too.
    every_reader<std::optional<sj::MathProps>>(bytes, t, n);
    // These readers are only run for crashes; what they return is dropped.
    if (t) {
        (void)sj::index_pairs_from_value(*t);
        (void)sj::indices_from_value(*t);
        (void)sj::parse_math_pos(*t);
    }
    return 0;
}
