#pragma once
// Pieces shared by the writer's source files.
#include "drevik_pdf/write.hpp"

#include <map>
#include <memory>
#include <string>
#include <string_view>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

namespace drevik_pdf::write {

struct FontSource {
    std::string bytes;
    uint32_t index = 0;
    std::vector<Variation> variations;
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* metrics = nullptr; // at the variation coordinates, read-only once made
    double upem = 1000;
    std::string postscript_name;
    ~FontSource();
    // The glyph's advance in thousandths of an em.
    double width(uint32_t glyph) const;
};

namespace detail {

// A number as PDF writes it: up to four decimals, no exponent.
std::string num(double v);
void append_num(std::string& out, double v);
// A text string: a literal string when printable ASCII, else UTF-16BE with a
// byte-order mark as a hexadecimal string.
std::string text_string(std::string_view utf8);
// A byte string as an escaped literal string.
std::string literal(std::string_view bytes);
// UTF-8 text as UTF-16BE bytes (ill-formed sequences become U+FFFD).
std::string utf16be(std::string_view utf8);
// Deflate-compressed bytes.
std::string deflate(std::string_view bytes);
// The `size` bytes that `deflate` made `zlib` of (a failure to decompress
// them to exactly that size is a fault of this program, so it throws).
std::string inflate(std::string_view zlib, size_t size);
// Deflates every buffer in place, the same bytes as `deflate` of each, spread
// over a few worker threads when there are many.
void deflate_each(std::vector<std::string>& buffers);

// Deflates buffers handed over one by one on a few worker threads, so that
// pages already drawn are compressed while later ones are drawn. `take`
// gives the same bytes as `deflate` of what was handed over, waiting for them
// when need be (and rethrowing a failure of the worker); stopping with
// buffers not taken drops them.
class PageDeflater {
public:
    PageDeflater();
    ~PageDeflater();
    PageDeflater(const PageDeflater&) = delete;
    PageDeflater& operator=(const PageDeflater&) = delete;
    // False when no worker could be started: each buffer is then compressed
    // as it is given.
    bool running() const;
    void give(size_t key, std::string bytes);
    std::string take(size_t key);

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The pieces of an embedded font, ready to be written as objects.
struct EmbeddedFont {
    std::string file;    // the subset font program
    bool cff = false;    // FontFile3 /OpenType with CFF outlines, else FontFile2
    double upem = 1000;
    double ascent = 0, descent = 0, cap_height = 0;
    int bbox[4] = {0, 0, 0, 0};
};

// Subsets the font to the glyphs (glyph ids kept) at its variation coordinates.
core_base::Result<EmbeddedFont, WriteError> embed(const Font& font,
                                                  const std::map<uint32_t, std::string>& glyphs);

} // namespace detail
} // namespace drevik_pdf::write
