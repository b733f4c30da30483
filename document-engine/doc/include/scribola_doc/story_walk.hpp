#pragma once
// Stories reached from other stories through their inline objects: the notes
// a reference cites and the text boxes a shape holds. On this walk stand the
// shown stories (what a reader sees), the pruning of text boxes nothing names
// and the notes that lie in a text box; and the conversion of footnotes and
// endnotes into each other.
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "scribola_doc/document.hpp"

namespace scribola_doc {

// A part id and the part kinds that may answer it.
struct StoryLink {
    std::uint32_t id = 0;
    std::vector<PartKind> kinds;
    bool operator==(const StoryLink&) const = default;
};

// What an object leads to: a note reference to its note (either kind), a
// shape or a group's shapes to their text boxes.
std::vector<StoryLink> story_links(const InlineObject& obj);
// The same less the continuation boxes of linked chains.
std::vector<StoryLink> shown_story_links(const InlineObject& obj,
                                         const std::set<std::uint32_t>& continuation);
// Only the text boxes of shapes and groups.
std::vector<StoryLink> text_box_links(const InlineObject& obj);

// Appends the id of the note reference at object `index` of the paragraph;
// always answers true (the walk goes on into the object's text boxes).
bool collect_note(std::vector<std::uint32_t>& notes, const Paragraph& p, std::size_t index);

// The references to converting notes in one paragraph, their runs' styles,
// and inside a converting note its paragraph and mark styles too.
void convert_note_refs(const std::set<std::uint32_t>& ids, Paragraph& p, bool inside_note);
// "FootnoteText" and "EndnoteText", "FootnoteReference" and
// "EndnoteReference" into each other; every other style stays.
void swap_note_style(OptText& style);

} // namespace scribola_doc
