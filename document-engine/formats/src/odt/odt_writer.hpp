#pragma once
// The ODT writer's state and the small helpers of all its parts: what the
// body writers register while they write (automatic styles, lists, tables,
// cells, sections, pictures, change regions) for the package writer to
// turn into the parts of the package.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_formats/model.hpp"

namespace scribola_formats::odt {

// A master page that a block starts, with its page-number restart.
struct PageRef {
    std::string name;
    std::optional<std::uint32_t> number;
};

struct OpenRegion {
    model::RevMark mark;
    std::string id;
};

struct Writer {
    struct ParaStyle {
        // `props` are the paragraph properties' attributes, `inner` the
        // elements they hold.
        std::string parent, props, inner, master, name;
    };
    struct Picture {
        std::string path;
        model::PictureBytes bytes;
        std::string mime;
    };
    std::vector<std::pair<std::string, std::string>> text_styles; // (properties, name)
    std::vector<ParaStyle> para_styles;
    std::vector<std::array<bool, 9>> list_styles;
    std::size_t list_count = 0;
    std::vector<std::vector<float>> table_widths;
    std::vector<std::optional<PageRef>> table_pages;
    // Where each table narrower than the text stands ("margins" for none).
    std::vector<const char *> table_aligns;
    std::vector<std::string> section_styles;
    std::vector<std::pair<std::optional<model::Rgb>, std::optional<model::VAlign>>> cell_styles;
    std::vector<Picture> pictures;
    std::vector<std::string> regions;
    std::string current_style;
    std::vector<std::string> group_styles;
    std::optional<PageRef> pending_page, block_page;
    std::optional<std::string> last_list;
    // The lists written so far by the document's own list: its last element's
    // id, its list style and the levels whose kind its runs decided, which a
    // later run of the list continues.
    struct WrittenList {
        std::string id;
        std::size_t style = 0;
        std::array<std::optional<bool>, 9> decided{};
    };
    std::map<std::uint32_t, WrittenList> written_lists;
    std::optional<OpenRegion> open_region;
    std::size_t group_index = 0;
    bool continue_list = false;
    // Names of the master pages' own automatic styles carry a prefix, and
    // their pictures are numbered after the body's.
    std::string prefix;
    std::size_t picture_base = 0;
    // The frames written so far, linked pictures' too: each frame's name
    // is its own. The master pages' frames count on after the body's.
    std::size_t frames = 0;
};

// Escaped for content and attribute values; characters XML cannot carry
// (controls other than TAB and LF, U+007F to U+009F, U+FFFE, U+FFFF) dropped.
std::string xml_esc(std::string_view text);
// "36pt", "0.5pt", "12.25pt": two decimals at most.
std::string pt(float points);
std::string columns_xml(const scribola_doc::section::Columns &c);
void close_insertion(std::optional<OpenRegion> &slot, std::string &out);

void write_blocks(Writer &w, std::span<const model::FBlock> blocks, std::string &out,
                  std::size_t depth);
void write_para(Writer &w, const model::Para &p, const std::vector<const model::Para *> *group,
                std::string &out);
void write_inlines(Writer &w, const std::vector<model::Inline> &inlines, std::string &out);

} // namespace scribola_formats::odt
