#pragma once
// Where the objects of the body stand on the laid-out pages, as the object
// commands need them (internal): each page records the box of every object
// it places.
#include <optional>
#include <vector>

#include "scribola_doc/pos.hpp"
#include "scribola_layout/page.hpp"

namespace scribola_engine::session {
class Session;
}

namespace scribola_engine::cmd::objects {

struct PlacedObject {
    scribola_doc::Pos pos;
    std::size_t page = 0;
    scribola_layout::Rect rect; // unturned, page points
    float rotation = 0;
    bool flip_h = false, flip_v = false;
    float anchor_x = 0, anchor_y = 0; // the column's left, the anchor paragraph's top
};

// The objects the page places in its body list (floating ones and those in
// lines of text, of every story it shows there), in the page's order.
std::vector<PlacedObject> placed_on_page(const session::Session& s, const scribola_layout::DocLayout& pages,
                                         std::size_t page);
// The object's box on the page, else on any page, the hint first.
std::optional<PlacedObject> find_placed(const session::Session& s, const scribola_layout::DocLayout& pages,
                                        const scribola_doc::Pos& pos, std::size_t hint);
std::optional<PlacedObject> placed_on(const session::Session& s, const scribola_layout::DocLayout& pages,
                                      const scribola_doc::Pos& pos, std::size_t page);

// Where an object of `story` dropped at (x, y) on the page is anchored: the
// paragraph outside tables that begins on the page last above y in the
// column of x (the first that begins there when none is above; any column's
// when none begins in that one), else the start of the story's line nearest
// to y.
std::optional<scribola_doc::Path> anchor_paragraph(const scribola_doc::Document& doc,
                                                   const scribola_layout::DocLayout& pages, std::size_t page,
                                                   scribola_doc::StoryRef story, float x, float y);
std::optional<scribola_doc::Pos> nearest_line_start(const scribola_layout::DocLayout& pages, std::size_t page,
                                                    scribola_doc::StoryRef story, float y);

} // namespace scribola_engine::cmd::objects
