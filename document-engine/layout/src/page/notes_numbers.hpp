#pragma once
// The numbers the note references of the body show in one pass.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_layout/page.hpp"

namespace scribola_layout::fields {

// What numbering one pass's references carries from one to the next.
struct NoteWalk {
    struct Half {
        std::uint32_t start = 1;
        scribola_doc::NumFormat format = scribola_doc::NumFormat::Decimal;
        std::uint8_t restart = 0; // 0 continuous, 1 each section, 2 each page
    };
    struct Running {
        bool seen = false;
        std::size_t section = 0;
        std::uint32_t number = 0;
        std::optional<std::size_t> page;
    };
    const scribola_doc::Paragraph *hidden_of = nullptr;
    std::vector<bool> hidden;
    std::vector<std::size_t> sections; // the last block of each section
    std::vector<std::pair<Half, Half>> settings; // (footnotes, endnotes) per section
    std::size_t cursor = 0;
    const NotePages *pages = nullptr;
    std::array<Running, 2> running{};
    std::array<std::uint32_t, 2> ordinals{};
    // Ordered by note id: the notes fingerprint walks them in that order.
    std::shared_ptr<std::map<std::uint32_t, NoteNum>> map = std::make_shared<std::map<std::uint32_t, NoteNum>>();
    scribola_doc::BoxBudget boxes;
    const scribola_doc::Document *doc = nullptr;
    // The pass's revision flags: deleted and moved-from text not drawn inline.
    bool hide_deleted = false, hide_moved = false;

    NoteWalk(const scribola_doc::Document &doc, const NotePages &note_pages, bool hide_deleted = false,
             bool hide_moved = false);
};

// Numbers the reference at `object` of the paragraph met in top-level block
// `block`; false when the walk must not go into the object's text boxes.
bool number_note(NoteWalk &walk, std::size_t block, const scribola_doc::Paragraph &para, std::size_t object);
// Every body reference numbered, text boxes included; a reference in text
// that the revision flags keep off the page gets no number.
std::shared_ptr<std::map<std::uint32_t, NoteNum>> number_notes(const scribola_doc::Document &doc,
                                                               const NotePages &note_pages, bool hide_deleted = false,
                                                               bool hide_moved = false);
// A fingerprint of the numbers and formats, for the layout key.
std::uint64_t notes_fingerprint(const std::map<std::uint32_t, NoteNum> &map);

} // namespace scribola_layout::fields
