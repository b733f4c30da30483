// Reads arbitrary bytes as a whole document, a story's blocks and a
// paragraph's inline objects, from text, from a buffered node and from a value tree; whatever
// reads must write and read back unchanged, in text and as a value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "form_input.hpp"
#include "scribola_engine/json/blocks.hpp"
#include "scribola_engine/json/document.hpp"
#include "scribola_engine/json/objects.hpp"
#include "scribola_engine/json/pretty.hpp"
#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"

namespace sj = scribola_engine::json;

namespace {

void round_trip(const sj::Blocks& blocks) {
    auto text = sj::to_pretty_text(blocks);
    // The writer refuses what would not read back (too deep a nesting, an
    // object whose family cannot write it yet).
    if (!text)
        return;
    auto back = sj::from_text<sj::Blocks>(*text);
    if (!back || !(*back == blocks))
        std::abort();
    auto again = sj::to_pretty_text(*back);
    if (!again || *again != *text)
        std::abort();
    auto value = sj::blocks_to_value(blocks);
    if (!value)
        std::abort();
    auto from_value = sj::blocks_from_value(*value);
    if (!from_value || !(*from_value == blocks))
        std::abort();
}

void round_trip(const std::vector<sj::InlineObject>& objects) {
    for (const sj::InlineObject& o : objects) {
        auto text = sj::to_pretty_text(o);
        if (!text)
            continue;
        auto back = sj::inline_object_from_text(*text);
        if (!back || !(*back == o))
            std::abort();
        auto value = sj::inline_object_to_value(o);
        if (!value)
            std::abort();
        auto from_value = sj::inline_object_from_value(*value);
        if (!from_value || !(*from_value == o))
            std::abort();
    }
}

// Every member of the form, since the model's document has no equality.
bool same_document(const sj::Document& a, const sj::Document& b) {
    return a.body == b.body && a.last_section == b.last_section && a.parts == b.parts &&
           a.styles == b.styles && a.numbering == b.numbering && a.comments == b.comments &&
           a.revisions == b.revisions && a.settings == b.settings && a.core == b.core &&
           a.sources == b.sources && a.custom_props == b.custom_props &&
           a.footnote_separators == b.footnote_separators &&
           a.endnote_separators == b.endnote_separators && a.media == b.media &&
           a.passthrough == b.passthrough && a.glossary == b.glossary;
}

// A document that read writes, and its text reads back equal by the text
// and the value-tree routes and writes the same text again.
void round_trip(const sj::Document& d) {
    auto text = sj::document_to_text(d);
    if (!text)
        return;
    jsonkit::Reader r(*text);
    auto back = sj::read_document(r);
    if (!back || !same_document(*back, d))
        std::abort();
    auto again = sj::document_to_text(*back);
    if (!again || *again != *text)
        std::abort();
    auto tree = jsonkit::parse(*text);
    if (!tree)
        std::abort();
    auto from_value = sj::document_from_value(*tree);
    if (!from_value || !same_document(*from_value, d))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const FormInput input(bytes);
    const jsonkit::Value* tree = input.tree();

    if (auto v = sj::from_text<sj::Blocks>(bytes))
        round_trip(*v);
    // The whole document: its top-level members through their readers.
    jsonkit::Reader whole(bytes);
    if (auto d = sj::read_document(whole)) {
        round_trip(d->body);
        round_trip(*d);
    }
    if (tree) {
        if (auto d = sj::document_from_value(*tree))
            round_trip(*d);
        if (auto v = sj::blocks_from_value(*tree))
            round_trip(*v);
        if (auto v = sj::inline_objects_from_value(*tree))
            round_trip(*v);
        (void)sj::story_ref_from_value(*tree);
    }
    if (const jsonkit::Value* node = input.node()) {
        if (auto d = sj::document_from_buffer(*node))
            round_trip(*d);
        if (auto v = sj::blocks_from_buffer(*node))
            round_trip(*v);
        if (auto v = sj::inline_objects_from_buffer(*node))
            round_trip(*v);
    }
    return 0;
}
