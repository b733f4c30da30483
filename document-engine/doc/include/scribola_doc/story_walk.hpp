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

using StoryLinks = std::function<std::vector<StoryLink>(const InlineObject&)>;

// From the starting stories, every story their objects link to (a part that
// exists and is of an accepted kind), each once, starting stories first.
std::vector<StoryRef> walk_stories(const Document& doc, std::vector<StoryRef> starts,
                                   const StoryLinks& links);

// What an object leads to: a note reference to its note (either kind), a
// shape or a group's shapes to their text boxes.
std::vector<StoryLink> story_links(const InlineObject& obj);
// The same less the continuation boxes of linked chains.
std::vector<StoryLink> shown_story_links(const InlineObject& obj,
                                         const std::set<std::uint32_t>& continuation);
// Only the text boxes of shapes and groups.
std::vector<StoryLink> text_box_links(const InlineObject& obj);

// The body, the notes and text boxes it reaches, then the headers and footers
// some section shows with what they reach.
std::vector<StoryRef> shown_stories(const Document& doc);

// Removes the text-box parts that no shape of the body, another story or a
// text box that stays names; clears `next` links to them. Gives the count.
std::size_t prune_text_boxes(Document& doc);

// Appends the id of the note reference at object `index` of the paragraph;
// always answers true (the walk goes on into the object's text boxes).
bool collect_note(std::vector<std::uint32_t>& notes, const Paragraph& p, std::size_t index);

// The notes cited in a text box and the boxes nested in it, in reading order.
std::vector<std::uint32_t> notes_in_text_box(const Document& doc, std::uint32_t id);

// Footnotes become endnotes, endnotes footnotes, or both swap: the parts,
// every reference to them and the note styles. Gives the number converted.
std::size_t convert_notes(Document& doc, bool footnotes, bool endnotes);
// The references to converting notes in one paragraph, their runs' styles,
// and inside a converting note its paragraph and mark styles too.
void convert_note_refs(const std::set<std::uint32_t>& ids, Paragraph& p, bool inside_note);
// "FootnoteText" and "EndnoteText", "FootnoteReference" and
// "EndnoteReference" into each other; every other style stays.
void swap_note_style(OptText& style);

} // namespace scribola_doc
