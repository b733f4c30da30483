#pragma once
// The conversion of a Word 2003 XML document into the parts of a package: the
// state the steps share, and the steps the frame, the element conversion, the
// pictures and the lists call of each other.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_docx/error.hpp"
#include "scribola_docx/package.hpp"
#include "scribola_docx/xml.hpp"

namespace scribola_docx::wordml2003 {

using xml::El;
using xml::Node;
using Attrs = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::size_t MAX_STORIES = 50'000;
inline constexpr std::size_t MAX_DEPTH = 256;
inline constexpr std::size_t MAX_PICTURES = 4'096;
inline constexpr std::uint64_t MAX_PICTURE_TEXT = 357'913'943;
inline constexpr std::uint64_t MAX_PICTURE_BYTES = 536'870'912;

// Relationship tables: the document's, then the notes', the comments' and one
// per header or footer in the order they are made.
inline constexpr std::size_t DOCUMENT_TABLE = 0, FOOTNOTE_TABLE = 1, ENDNOTE_TABLE = 2,
                             COMMENT_TABLE = 3, FIRST_HEADER_TABLE = 4;

// A relationship type of the package vocabulary by its last segment.
inline std::string rel_type(std::string_view segment) {
    return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + std::string(segment);
}

struct HeaderFooter {
    std::string file; // header1.xml, footer2.xml, …
    std::string root; // "w:hdr" or "w:ftr"
    std::vector<Node> children;
};

struct Conversion {
    std::vector<write::PartRels> tables = std::vector<write::PartRels>(FIRST_HEADER_TABLE);
    std::vector<El> footnotes, endnotes, comments;
    std::vector<HeaderFooter> headers;
    std::map<std::string, std::string> pictures; // the picture's name, its target under "word/"
    std::map<std::string, std::vector<std::uint8_t>> parts;
    std::int64_t next_note = 1;
    std::size_t stories = 0;
    std::uint64_t picture_bytes = 0;
    Attrs roots = write::root_namespaces();
};

// ---- element conversion ----
std::vector<Node> convert_children(Conversion& c, const El& el, std::size_t table, std::size_t depth);
// The body's children converted straight into `log` from the parser's
// events, as `convert_children` of the body would make them and the tree
// writer write them, with no tree of them made; the body's section
// properties go to `section` instead.
class BodyConverter {
public:
    BodyConverter(Conversion& c, xml::ElementLog& log, std::optional<Node>& section)
        : c_(c), log_(log), section_(section) {}
    void start(std::string_view name, std::span<const std::pair<std::string, std::string>> attrs);
    void text(std::string_view text);
    void end();
    // Whether no child of the body is open.
    bool at_top() const { return frames_.empty(); }

private:
    // What is done with an element and what stands below it.
    enum class Mode : unsigned char { Write, Unwrap, Skip, Tree, Discard };
    struct Frame {
        Mode mode;
        bool top = false;     // standing at the body's top (unwrapped elements' children too)
        // Of an element written or unwrapped: whether its children stand
        // where text lives; of a tree's root: whether it does.
        bool in_text = false;
        std::size_t depth = 0;
    };
    Conversion& c_;
    xml::ElementLog& log_;
    std::optional<Node>& section_;
    std::vector<Frame> frames_;
    std::vector<El> tree_; // the tree being built, its open elements innermost last
    std::string scratch_;
};
std::vector<El> convert_element(Conversion& c, const El& el, std::size_t table, std::size_t depth);
std::string ooxml_name(std::string_view name);
Attrs convert_attrs(const Attrs& attrs);
// Whether a prefixed name's prefix is one the package vocabulary knows.
bool known_prefix(std::string_view name);

// ---- lists ----
void convert_lists(Conversion& c, const El& lists);
El convert_list_pr(const El& list_pr);
El convert_nfc(const El& nfc);
El val_element(std::string_view name, std::string_view value);

// ---- pictures ----
DocxResult<void> collect_pictures(Conversion& c, const El& el, std::size_t depth);
// Links a converted "v:imagedata" to its picture part, in the table given.
void link_picture(Conversion& c, El& imagedata, std::size_t table);
std::string_view picture_content_type(std::string_view extension);

// ---- parts ----
// The tree goes once written, before its text is stored.
void write_part(Conversion& c, const std::string& name, El root);
void write_part_rels(Conversion& c, std::string_view file, std::size_t table);

} // namespace scribola_docx::wordml2003
