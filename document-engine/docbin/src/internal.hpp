#pragma once
// The reader's own records and steps, shared by its sources and its tests.
// Every reader here takes its stream as a view and checks each slice against
// that view itself; numbers beyond a slice read as 0 where the format says
// so, and position arithmetic saturates instead of wrapping.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core_base/bytes.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/encoding.hpp"
#include "scribola_docbin/docbin.hpp"

namespace core_cfb {
class File;
}

namespace scribola_docbin {

using scribola_doc::CharProps;
using scribola_doc::ParaProps;
// Font names by index: each name is one shared text, so the run and mark
// records that name a font hold a reference to it, not a copy of their own.
using Fonts = std::vector<scribola_doc::OptText>;

// ---- bytes ----
namespace bin {
inline bool fits(std::string_view b, std::uint64_t off, std::uint64_t n) {
    return off <= b.size() && n <= b.size() - off;
}
inline std::uint8_t u8(std::string_view b, std::uint64_t off) {
    return off < b.size() ? static_cast<std::uint8_t>(b[off]) : 0;
}
inline std::uint16_t u16(std::string_view b, std::uint64_t off) {
    return fits(b, off, 2) ? core_base::bytes::le16(core_base::bytes::ubytes(b) + off) : 0;
}
inline std::uint32_t u32(std::string_view b, std::uint64_t off) {
    return fits(b, off, 4) ? core_base::bytes::le32(core_base::bytes::ubytes(b) + off) : 0;
}
inline std::int16_t i16(std::string_view b, std::uint64_t off) {
    return static_cast<std::int16_t>(u16(b, off));
}
inline std::int32_t i32(std::string_view b, std::uint64_t off) {
    return static_cast<std::int32_t>(u32(b, off));
}
// The n bytes at off, cut at the end of b.
inline std::string_view slice(std::string_view b, std::uint64_t off, std::uint64_t n) {
    if (off >= b.size())
        return {};
    return b.substr(static_cast<std::size_t>(off),
                    static_cast<std::size_t>(std::min<std::uint64_t>(n, b.size() - off)));
}
inline std::uint32_t sat_add(std::uint32_t a, std::uint32_t b) {
    return a > UINT32_MAX - b ? UINT32_MAX : a + b;
}
inline std::uint64_t sat_add64(std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}
// Whether fc + lcb lies inside a stream of `size` bytes.
inline bool inside(std::uint64_t size, std::uint32_t fc, std::uint32_t lcb) {
    return std::uint64_t(fc) + lcb <= size;
}
// The character of a byte in Windows-1252 (0x80..0x9F through its table;
// every other byte is its own code point). ASCII, nearly every byte of a
// compressed piece, is answered here without the call.
inline char32_t cp1252(std::uint8_t b) { return b < 0x80 ? b : scribola_doc::encoding::windows_byte(1252, b); }
// Little-endian UTF-16 units of the bytes, at most max_units of them and, when
// asked, up to the first zero unit, as UTF-8 (unpaired surrogates: U+FFFD).
std::string utf16le_text(std::string_view bytes, std::size_t max_units, bool stop_at_zero);
std::string hex_upper(std::uint32_t v, int width);

// A stream's bytes where they lie: in the runs of consecutive sectors of the
// compound file, unread, or in a buffer of its own (a copied or decrypted
// stream). A slice that crosses from one run into the next is put together.
class Stream {
public:
    Stream() = default;
    // A buffer of the stream's own.
    explicit Stream(std::string owned);
    // Views of bytes that outlive the stream: one run, or the file's runs.
    explicit Stream(std::string_view whole);
    explicit Stream(std::vector<std::string_view> runs);
    Stream(Stream&&) noexcept;
    Stream& operator=(Stream&&) noexcept;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    std::uint64_t size() const { return size_; }
    bool fits(std::uint64_t off, std::uint64_t n) const { return off <= size_ && n <= size_ - off; }
    // Numbers beyond the end read as 0.
    std::uint8_t u8(std::uint64_t off) const;
    std::uint16_t u16(std::uint64_t off) const;
    std::uint32_t u32(std::uint64_t off) const;
    // The n bytes at off, cut at the end of the stream: a view of the
    // stream's bytes when they lie in one run, else put together in `scratch`.
    std::string_view slice(std::uint64_t off, std::uint64_t n, std::string& scratch) const;
    // The 512-byte page at off, a multiple of 512, in place: runs start on
    // sector bounds (multiples of 512), so a page never crosses one. Empty
    // when the page does not fit.
    std::string_view page(std::uint64_t off) const;
    // The bytes copied out, cut at the end.
    std::string copy(std::uint64_t off, std::uint64_t n) const;
    // The whole stream in a buffer of its own, for decrypting in place.
    std::string& own();

private:
    void index();
    // The run holding byte off (off < size).
    std::size_t run_of(std::uint64_t off) const;

    std::string own_;
    std::vector<std::string_view> runs_;
    std::vector<std::uint64_t> starts_; // of each run, and the end
    std::uint64_t size_ = 0;
    // The run read last; as many as there are runs when none is.
    mutable std::size_t last_ = 0;
};
} // namespace bin

// ---- FIB ----
struct Fib {
    std::vector<std::uint32_t> fc_lcb;
    std::uint32_t ccp_text = 0, ccp_ftn = 0, ccp_hdd = 0, ccp_atn = 0, ccp_edn = 0, ccp_txbx = 0,
                  ccp_hdr_txbx = 0;
    bool which_table = false;

    bool has(std::size_t word) const { return word < fc_lcb.size(); }
    std::uint32_t word(std::size_t i) const { return i < fc_lcb.size() ? fc_lcb[i] : 0; }
};
inline constexpr std::uint64_t STREAM_LIMIT = 1073741824;

Result<Fib> read_fib(std::string_view word_document);
// The FIB's bytes at the head of the stream, as far as its own sizes reach.
std::string fib_head(const bin::Stream& word_document);
std::optional<std::string> filetime_text(std::string_view value);

// ---- piece table, bin tables, fonts ----
namespace piece {
struct Pcd {
    std::uint32_t fc = 0;
    bool compressed = false;
    std::uint16_t prm = 0;
};
} // namespace piece

struct PieceTable {
    std::vector<std::string> prcs;
    std::vector<std::uint32_t> cps;
    std::vector<piece::Pcd> pieces;

    // The piece that holds cp: the last boundary at or below it.
    std::optional<std::size_t> piece_of(std::uint32_t cp) const;
    // The file position of cp (0 when no piece holds it).
    std::uint32_t fc_of(std::uint32_t cp) const;
    std::uint32_t last_cp() const { return cps.empty() ? 0 : cps.back(); }
};

struct BinTable {
    std::vector<std::uint32_t> fcs;
    std::vector<std::uint32_t> pns;
};

Result<PieceTable> read_clx(std::string_view table, std::uint32_t fc, std::uint32_t lcb);
Result<BinTable> read_bin_table(std::string_view table, std::uint32_t fc, std::uint32_t lcb);
// The file positions [first, lim) over which a character property run holds:
// every position in it reads the same properties.
struct FcSpan {
    std::uint32_t first = 0, lim = 0;
};
std::string_view chpx_at(const BinTable& bins, const bin::Stream& word_document, std::uint32_t fc,
                         FcSpan* span = nullptr);
Fonts read_font_names(std::string_view table, std::uint32_t fc, std::uint32_t lcb);

// ---- property modifiers ----
namespace fmt {
struct Sprm {
    std::uint16_t code = 0;
    std::string_view operand;
    std::uint8_t sgc() const { return static_cast<std::uint8_t>((code >> 10) & 7); }
};
// The operand length of the modifier whose operand starts at `rest`, or
// nothing when the bytes that give the length are missing.
std::optional<std::size_t> operand_length(std::uint16_t sprm, std::string_view rest);
template <class F> void for_each_sprm(std::string_view grpprl, F&& visit) {
    std::size_t pos = 0;
    while (grpprl.size() - pos >= 2) {
        const std::uint16_t code = bin::u16(grpprl, pos);
        const std::string_view rest = grpprl.substr(pos + 2);
        const auto len = operand_length(code, rest);
        if (!len || *len > rest.size())
            return;
        visit(Sprm{code, rest.substr(0, *len)});
        pos += 2 + *len;
    }
}
std::optional<scribola_doc::Rgb> ico_color(std::uint32_t ico);
// Shading: the colour a pattern shows is its fore colour when solid, else
// its back colour. One 10-byte SHD gives (that colour, or none when it is
// automatic; the pattern), one SHD80 that colour of the Ico table.
std::pair<std::optional<scribola_doc::Rgb>, std::uint16_t> shd(std::string_view e);
std::optional<scribola_doc::Rgb> shd80(std::uint16_t v);
void apply_char_sprm(CharProps& target, const Sprm& s, const CharProps& base, const Fonts& fonts);
// Every character sprm of a grpprl. A full colour (sprmCCv) stands over
// the sixteen-colour one (sprmCIco) written beside it for older readers,
// whichever comes first.
void apply_char_sprms(CharProps& t, std::string_view grpprl, const CharProps& base, const Fonts& fonts);
void apply_para_sprm(ParaProps& target, const Sprm& s);
// A drop letter's paragraph once its properties are read: the frame it
// stands in is the drop cap's, its distance from the text the drop cap's.
void settle_drop_cap(ParaProps& target);
void change_tabs(std::optional<std::vector<scribola_doc::props::TabStop>>& tabs,
                 std::string_view operand, bool long_form);
// A border of the old four-byte form.
scribola_doc::props::Border brc80(std::string_view b);
} // namespace fmt

// The base with every character modifier of the grpprl applied.
CharProps char_props_from_grpprl(std::string_view grpprl, const Fonts& fonts,
                                 const CharProps& base);

// ---- style sheet ----
namespace stsh {
struct RawStyle {
    std::string name;
    std::string papx, chpx;
    std::uint16_t istd_base = 4095;
    std::uint8_t stk = 0;
};
Result<std::vector<RawStyle>> read_stsh(std::string_view table, std::uint32_t fc,
                                        std::uint32_t lcb);
scribola_doc::StyleSheet build_style_sheet(const std::vector<RawStyle>& raw, const Fonts& fonts);
std::string canonical_name(std::string_view name);
int heading_level(std::string_view name);
} // namespace stsh

// ---- paragraph ends and table rows ----
namespace table {
struct RowRecord {
    bool header = false, cant_split = false;
    // The table keeps its column widths (no fitting to its text), and the
    // width it asks for: points, or a share of the text width in percent.
    std::optional<bool> fixed;
    std::optional<float> width, width_pct;
    std::optional<scribola_doc::props::Align> align;
    std::optional<float> indent;
    std::optional<std::pair<float, scribola_doc::table::HeightRule>> height;
    std::vector<float> edges;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> hmerges;
    std::vector<std::pair<std::uint8_t, scribola_doc::props::VMerge>> vmerges;
    // From the cell descriptors of the cell edges' modifier: the merges that
    // no vertical merge modifier overrides, and each cell's own borders.
    std::vector<std::pair<std::uint8_t, scribola_doc::props::VMerge>> cell_vmerges;
    std::vector<std::pair<std::uint8_t, scribola_doc::props::Borders>> cell_borders;
    std::vector<std::pair<std::uint8_t, scribola_doc::props::VAlign>> valigns;
    std::vector<std::pair<std::uint8_t, std::optional<scribola_doc::Rgb>>> shading;
    std::vector<std::pair<std::uint8_t, float>> widths, widths_pct;
    std::optional<scribola_doc::props::Borders> borders;
    // Cell padding in points, top, left, bottom, right: the table's default
    // and the cells' own, each side only where the row gives it.
    std::array<std::optional<float>, 4> padding{};
    std::vector<std::pair<std::uint8_t, std::array<std::optional<float>, 4>>> cell_padding;
};
struct ParaOut {
    scribola_doc::Paragraph paragraph;
    bool in_table = false, row_end = false, cell_end = false;
    // The marks of a table inside a cell: its cells end at paragraph marks
    // that say so, its rows at an end-of-row paragraph of their own.
    bool inner_cell_end = false, inner_row_end = false;
    std::uint32_t depth = 0;
    std::uint32_t end_cp = 0;
    // The table-row record, kept only by paragraphs whose properties give
    // one: most paragraphs are not row ends, and the record is large.
    const RowRecord& row() const {
        static const RowRecord none;
        return row_ ? *row_ : none;
    }
    RowRecord& row_mut() {
        if (!row_)
            row_ = std::make_unique<RowRecord>();
        return *row_;
    }

private:
    std::unique_ptr<RowRecord> row_;
};
// The PAPX of the paragraph whose mark lies at fc: (istd, grpprl).
std::optional<std::pair<std::uint16_t, std::string_view>>
papx_at(const BinTable& bins, const bin::Stream& word_document, std::uint32_t fc);
// A PAPX grpprl with its huge-properties modifier (whose operand points into
// the Data stream, where rows too wide for a formatting page keep their
// properties) replaced by the modifiers it points at. Returns the grpprl
// itself when it has none; else the expanded bytes, kept in `scratch`.
std::string_view expand_huge_papx(std::string_view grpprl, std::string_view data, std::string& scratch);
// Reads the table modifiers of a PAPX grpprl.
void read_row_sprms(std::string_view grpprl, ParaOut& out);
// The paragraphs of a story in order. A deque: the blocks are made from the
// front and each record freed as it is used, so a long story is never held
// twice, once as records and once as blocks.
using ParaOuts = std::deque<ParaOut>;
// The tables inside cells that one story makes at most: a file could nest
// tables many levels deep at every other paragraph and so make each
// paragraph cost a score of tables. Past it, a paragraph deeper than the
// tables open is text of the innermost one's cell.
inline constexpr std::size_t NESTED_TABLES = 10000;
// Blocks made from a story's paragraphs as they come, front to back: tables
// from the runs of paragraphs in them, every other paragraph a block.
class BlockMaker {
public:
    BlockMaker();
    BlockMaker(const BlockMaker&) = delete;
    BlockMaker& operator=(const BlockMaker&) = delete;
    ~BlockMaker();
    void add(ParaOut item);
    // The blocks, a table still open closed first.
    scribola_doc::Blocks finish();

private:
    struct State;
    std::unique_ptr<State> s_;
};
scribola_doc::Blocks blocks_from_paras(ParaOuts paras);
} // namespace table

// ---- pictures ----
namespace media {
inline constexpr std::uint64_t MEDIA_LIMIT = 268435456;
inline constexpr std::size_t CACHE_LIMIT = 5000;
struct Inline {
    std::string media;
    float w = 0, h = 0;
    std::array<float, 4> crop{};
};
struct Pictures {
    std::unordered_map<std::uint32_t, std::optional<Inline>> inline_cache;
    std::unordered_map<std::uint32_t, std::optional<std::string>> blip_cache;
    std::map<std::string, scribola_doc::Bytes> media;
    std::uint64_t total = 0;
    std::uint64_t limit = MEDIA_LIMIT;
    std::uint32_t drop_warnings = 0, format_warnings = 0;

    std::uint64_t remaining() const { return total >= limit ? 0 : limit - total; }
    std::size_t cached() const { return inline_cache.size() + blip_cache.size(); }
};
std::optional<std::string> register_picture(Pictures& store, std::string bytes,
                                            std::string_view format, bool not_drawable);
// The warning of a dropped picture or drawn object, at most ten of each
// counter per document.
void drop_warning(Pictures& store, std::uint32_t cp, bool inline_picture);
std::optional<std::size_t> find_image_start(std::string_view bytes);
std::string_view image_kind(std::string_view bytes);
// Pixels as a PNG file, or nothing when the file would pass `limit` bytes.
std::optional<std::string> encode_png(std::uint32_t w, std::uint32_t h, int channels,
                                      const std::vector<std::uint8_t>& rows, std::uint64_t limit);
} // namespace media

// ---- OfficeArt ----
namespace officeart {
struct Rec {
    std::string_view data;
    std::uint16_t instance = 0;
    std::uint16_t type = 0;
};
struct Colour {
    scribola_doc::Rgb rgb;
    bool usable = true;
};
struct ShapeValues {
    std::uint16_t shape_type = 0;
    std::optional<std::uint32_t> spid;
    std::uint32_t flags = 0;
    std::optional<std::array<std::int32_t, 4>> group_rect, child_anchor;
    std::optional<double> rotation;
    std::optional<std::uint32_t> pib;
    std::optional<Colour> fill, line;
    std::optional<bool> filled, lined;
    std::optional<std::uint32_t> line_width;
    bool arrows = false;
    std::array<float, 4> crop{};                           // left, top, right, bottom
    std::array<std::optional<std::uint32_t>, 4> wrap_dist; // left, top, right, bottom
    std::optional<std::uint32_t> pos_h, rel_h, pos_v, rel_v;
    std::string description;
    bool text_box = false;
    // The room between the outline and the text, EMU: left, top, right,
    // bottom; and whether the shape grows to fit its text.
    std::array<std::optional<std::uint32_t>, 4> text_inset;
    bool fit_text = false;
};
struct Node {
    bool group = false;
    ShapeValues shape;
    std::vector<Node> children;
};
struct DrawingGroup {
    std::vector<std::string_view> blips; // FBSE records
    std::unordered_map<std::uint32_t, Node> main, headers;
};
struct Picture {
    std::string bytes;
    std::string format;
    bool not_drawable = false;
};
std::vector<Rec> split_records(std::string_view bytes, std::uint32_t& budget);
DrawingGroup read_drawing_group(std::string_view dgg);
std::optional<Node> read_group(std::string_view data, int depth, std::uint32_t& budget);
ShapeValues read_shape(std::string_view data, std::uint32_t& budget);
std::optional<Picture> blip_data(std::string_view fbse, const bin::Stream& delay,
                                 std::uint64_t budget);
std::optional<Picture> decode_blip(const Rec& blip, std::uint64_t budget);
std::optional<std::pair<Picture, ShapeValues>>
inline_picture(std::string_view bytes, std::string_view data_stream, std::uint64_t budget);
} // namespace officeart

// ---- sections, header stories, notes, bookmarks ----
std::optional<std::vector<std::uint32_t>> plc_cps(std::string_view table, std::uint32_t fc,
                                                  std::uint32_t lcb, std::uint32_t size);
std::vector<std::pair<std::uint32_t, std::string_view>>
plc_items(std::string_view table, std::uint32_t fc, std::uint32_t lcb, std::uint32_t size);

namespace sections {
struct Section {
    scribola_doc::SectionProps props;
    std::uint32_t end = 0;
};
std::vector<Section> read_sections(const bin::Stream& word_document, std::string_view table,
                                   std::uint32_t fc, std::uint32_t lcb);
std::vector<std::pair<std::uint32_t, std::uint32_t>>
story_ranges(std::string_view table, std::uint32_t fc, std::uint32_t lcb);
} // namespace sections

namespace notes {
struct Mark {
    bool start = true;
    std::string name;
};
struct NoteRange {
    std::uint32_t ref = 0, start = 0, end = 0;
};
std::vector<NoteRange> read_notes(std::string_view table, const Fib& fib, std::size_t ref_pair,
                                  std::size_t text_pair);
std::vector<std::pair<std::uint32_t, Mark>> parse_bookmarks(std::string_view table, const Fib& fib);
} // namespace notes

// ---- drawn-object anchors ----
namespace drawing {
// What a text box's shape says of its text: the room round it (EMU:
// left, top, right, bottom) and whether the box grows to fit it.
struct BoxText {
    std::array<std::uint32_t, 4> inset{};
    bool inset_given = false, fit = false;
};
struct Inputs {
    const officeart::DrawingGroup* group = nullptr;
    const std::unordered_map<std::uint32_t, std::uint32_t>* text_boxes = nullptr;
    const bin::Stream* delay = nullptr; // the WordDocument stream
    media::Pictures* store = nullptr;
    // Filled for each text box story a shape shows, by the story's part.
    std::unordered_map<std::uint32_t, BoxText>* box_text = nullptr;
};
std::vector<std::pair<std::uint32_t, scribola_doc::InlineObject>>
anchors(std::string_view table, std::optional<std::pair<std::uint32_t, std::uint32_t>> plc,
        std::uint32_t cp_base, bool headers, const Inputs& in);
} // namespace drawing

// ---- lists ----
namespace list {
struct RawLvl {
    std::string papx, chpx;
    std::u16string text;
    std::uint32_t start = 0;
    std::uint8_t nfc = 0, jc = 0, flags = 0, follow = 0;
    std::array<std::uint8_t, 9> placeholders{};
};
std::optional<std::pair<RawLvl, std::size_t>> read_lvl(std::string_view table, std::uint64_t off);
scribola_doc::Numbering::Level level_from_raw(const RawLvl& raw, int index, const Fonts& fonts);
std::pair<std::vector<scribola_doc::Numbering::AbstractNum>,
          std::vector<scribola_doc::Numbering::Num>>
read_lists(std::string_view table, const Fib& fib, const Fonts& fonts);
} // namespace list

// ---- summary information ----
std::optional<scribola_doc::CoreProps> read_summary_info(const core_cfb::File& file);
std::optional<scribola_doc::CoreProps> summary_from_stream(std::string_view stream);

// ---- encryption ----
namespace crypt {
// Bytes wiped when they go: passwords and everything derived from them.
class Secret {
public:
    Secret() = default;
    explicit Secret(std::string_view copy) : s_(copy) {}
    Secret(Secret&& o) noexcept : s_(std::move(o.s_)) { o.wipe(); }
    Secret& operator=(Secret&& o) noexcept;
    Secret(const Secret& o) : s_(o.s_) {}
    Secret& operator=(const Secret&) = delete;
    ~Secret() { wipe(); }
    void wipe();
    std::string& bytes() { return s_; }
    const std::string& bytes() const { return s_; }

private:
    std::string s_;
};

struct Key {
    enum class Kind : std::uint8_t { Xor, Rc4, CryptoApi };
    Kind kind = Kind::Rc4;
    Secret material;              // XorArray, truncated hash or base hash
    std::size_t key_len = 16;     // bytes of a block key
    std::size_t clear_prefix = 0; // leading table-stream bytes stored as they are
};

Result<Key> open_encryption(std::uint16_t fib_flags, std::uint32_t lkey, std::string_view table,
                            std::string_view password);
// Decrypts a stream in place, on the caller's thread; its first `start`
// bytes are stored as they are.
void decrypt_stream(const Key& key, std::string& stream, std::size_t start);
Secret block_key(const Key& key, std::uint32_t block);
// The key and the verifier of XOR obfuscation for a password of single
// bytes, as lKey stores them (the key in the high 16 bits); the two halves.
std::uint32_t xor_key(std::string_view password);
std::uint16_t xor_key16(std::string_view password);
std::uint16_t xor_verifier(std::string_view password);
// The error of a document encrypted in a way that cannot be opened.
DocbinError encrypted_error(std::string text);
Secret md5(std::string_view data);
Secret sha1(std::string_view data);
Secret utf16le(std::string_view password);
bool same_bytes(std::string_view a, std::string_view b);

// RC4 with its state kept between calls.
class Rc4 {
public:
    explicit Rc4(std::string_view key);
    Rc4(const Rc4&) = delete;
    Rc4& operator=(const Rc4&) = delete;
    ~Rc4();
    // Starts over with a new key, in place.
    void rekey(std::string_view key);
    void apply(unsigned char* data, std::size_t n);

private:
    unsigned char s_[256];
    unsigned char i_ = 0, j_ = 0;
};
} // namespace crypt

// ---- story building ----
struct StoryContext {
    const bin::Stream* word_document = nullptr;
    std::string_view data;
    const PieceTable* pieces = nullptr;
    const BinTable* chpx = nullptr;
    const BinTable* papx = nullptr;
    const Fonts* fonts = nullptr;
    const std::vector<stsh::RawStyle>* styles = nullptr;
    const std::vector<std::tuple<std::uint32_t, scribola_doc::para::NoteKind, std::uint32_t>>*
        notes = nullptr;
    const std::vector<std::pair<std::uint32_t, notes::Mark>>* bookmarks = nullptr;
    const std::vector<std::pair<std::uint32_t, scribola_doc::InlineObject>>* shapes = nullptr;
    const std::vector<std::uint32_t>* section_ends = nullptr;
    // The positions of the story's field ends whose fields the file locks
    // (their results are kept as they are), in order.
    const std::vector<std::uint32_t>* locked_fields = nullptr;
    std::uint64_t* budget = nullptr;
    // In a note's own story: its kind, for the mark that shows its number
    // there (the note's id is set once the story is a part).
    std::optional<scribola_doc::para::NoteKind> own_note;
};
table::ParaOuts read_story(const StoryContext& ctx, std::uint32_t first, std::uint32_t end,
                           media::Pictures& pictures);
// The same paragraphs, each handed to `take` as soon as it ends, so that a
// long story is never held whole as records.
void read_story_into(const StoryContext& ctx, std::uint32_t first, std::uint32_t end,
                     media::Pictures& pictures, const std::function<void(table::ParaOut&&)>& take);

} // namespace scribola_docbin
