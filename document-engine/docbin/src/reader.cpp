// The reader's entry: the compound file's streams, the encrypted case, the
// tables in their fixed order, every story, and the document they make.
#include <array>
#include <algorithm>
#include <map>

#include "core_base/text.hpp"
#include "core_cfb/cfb.hpp"
#include "internal.hpp"

namespace scribola_docbin {

namespace {

using scribola_doc::Document;
using scribola_doc::PartKind;
using scribola_doc::para::NoteKind;

constexpr std::size_t PART_CAP = 50000;
constexpr std::uint64_t BUDGET_CAP = 67108864;

struct Stream {
    bool present = false;
    std::string bytes;
};

std::optional<std::uint64_t> stream_size(const core_cfb::File& f, std::string_view name) {
    for (const auto& e : f.entries())
        if (e.kind == core_cfb::Kind::Stream && core_base::text::ascii_iequal(e.path, name))
            return e.size;
    return std::nullopt;
}

// A stream read whole, or absent; an oversized one fails with its length.
// One the file lists but whose sectors cannot be followed (a chain that loops
// or runs off the file) counts as absent.
Result<Stream> fetch(const core_cfb::File& f, std::string_view name, std::string_view label) {
    Stream s;
    const auto size = stream_size(f, name);
    if (!size)
        return s;
    if (*size > STREAM_LIMIT)
        return core_base::err(DocbinError::limit(std::string(label) + " stream is " +
                                                 std::to_string(*size) + " bytes"));
    auto r = f.read(name, STREAM_LIMIT);
    if (!r.ok())
        return s;
    s.present = true;
    s.bytes = std::move(r).value();
    return s;
}

bool encrypted_head(const bin::Stream& wd) {
    return wd.size() >= 68 && wd.u16(0) == 0xA5EC && (wd.u16(10) & 0x0100) != 0;
}

using NoteRefs = std::vector<std::tuple<std::uint32_t, NoteKind, std::uint32_t>>;

struct Reader {
    bin::Stream wd;
    std::string table, data;
    Fib fib;
    PieceTable pieces;
    BinTable chpx, papx;
    Fonts fonts;
    std::vector<stsh::RawStyle> styles;
    media::Pictures pictures;
    std::uint64_t budget = 0;
    std::unordered_map<std::uint32_t, std::uint32_t> text_boxes;
    NoteRefs notes;
    std::vector<std::pair<std::uint32_t, notes::Mark>> bookmarks;
    std::vector<std::tuple<std::size_t, int, std::uint32_t>> slots;
    std::vector<std::pair<std::uint32_t, scribola_doc::InlineObject>> shapes;
    std::vector<std::uint32_t> section_ends;
    std::vector<std::uint32_t> locked_fields;

    StoryContext context(bool with_shapes, bool main) {
        static const NoteRefs no_notes;
        static const std::vector<std::pair<std::uint32_t, notes::Mark>> no_marks;
        static const std::vector<std::pair<std::uint32_t, scribola_doc::InlineObject>> no_shapes;
        static const std::vector<std::uint32_t> no_ends;
        StoryContext c;
        c.word_document = &wd;
        c.data = data;
        c.pieces = &pieces;
        c.chpx = &chpx;
        c.papx = &papx;
        c.fonts = &fonts;
        c.styles = &styles;
        c.notes = main ? &notes : &no_notes;
        c.bookmarks = main ? &bookmarks : &no_marks;
        c.shapes = with_shapes ? &shapes : &no_shapes;
        c.section_ends = main ? &section_ends : &no_ends;
        c.locked_fields = &locked_fields;
        c.budget = &budget;
        return c;
    }

    // fc and lcb of a FIB pair when the FIB holds both words and the table lies inside the Table
    // stream.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pair(std::size_t fc_word) const {
        if (!fib.has(fc_word + 1))
            return std::nullopt;
        const std::uint32_t fc = fib.word(fc_word), lcb = fib.word(fc_word + 1);
        if (!bin::inside(table.size(), fc, lcb))
            return std::nullopt;
        return std::pair{fc, lcb};
    }
};

// A note's story is read before the note has its id: the mark that shows
// the note's own number there is given it here.
void own_mark_to(scribola_doc::Blocks& blocks, NoteKind kind, std::uint32_t id) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (!blocks[i]->para())
            continue;
        for (const auto& o : blocks[i]->para()->objects)
            if (const auto* n = o.as<scribola_doc::InlineObject::NoteRef>();
                n && n->kind == kind && n->id == 0) {
                for (auto& obj : std::get<scribola_doc::Paragraph>(blocks[i].make_mut().v).objects)
                    if (auto* m = obj.as<scribola_doc::InlineObject::NoteRef>();
                        m && m->kind == kind && m->id == 0)
                        m->id = id;
                return;
            }
    }
}

// The text stream is read where the file's sectors hold it; one short
// enough for the mini stream is copied out.
Result<void> read_text_stream(const core_cfb::File& file, Reader& r) {
    const auto size = stream_size(file, "WordDocument");
    std::vector<std::string_view> runs;
    if (size && *size <= STREAM_LIMIT)
        if (auto in_place = file.runs("WordDocument", STREAM_LIMIT); in_place.ok())
            runs = std::move(in_place).value();
    if (!runs.empty()) {
        r.wd = bin::Stream(std::move(runs));
    } else {
        SEVO_TRY(Stream s, fetch(file, "WordDocument", "WordDocument"));
        if (!s.present)
            return core_base::err(DocbinError::not_word("no WordDocument stream"));
        r.wd = bin::Stream(std::move(s.bytes));
    }
    return core_base::ok;
}

// What the head of the text stream tells: an encrypted file's flags and key,
// or the FIB of a file in the clear; and which Table stream holds the tables.
struct StreamHead {
    bool encrypted = false;
    bool which = false;
    std::uint16_t flags = 0;
    std::uint32_t lkey = 0;
};

Result<StreamHead> read_stream_head(Reader& r) {
    StreamHead head;
    head.encrypted = encrypted_head(r.wd);
    if (head.encrypted) {
        head.flags = r.wd.u16(10);
        head.lkey = r.wd.u32(14);
        head.which = (head.flags & 0x0200) != 0;
    } else {
        SEVO_TRY(r.fib, read_fib(fib_head(r.wd)));
        head.which = r.fib.which_table;
    }
    return head;
}

// The Table stream the head names, else the other one, and the Data stream.
Result<void> read_table_streams(const core_cfb::File& file, Reader& r, bool which) {
    SEVO_TRY(Stream t, fetch(file, which ? "1Table" : "0Table", "Table"));
    if (!t.present) {
        SEVO_TRY(Stream other, fetch(file, which ? "0Table" : "1Table", "Table"));
        t = std::move(other);
    }
    r.table = std::move(t.bytes);
    SEVO_TRY(Stream d, fetch(file, "Data", "Data"));
    r.data = std::move(d.bytes);
    return core_base::ok;
}

// An encrypted file's streams opened with the password, then its FIB read.
Result<void> decrypt_streams(Reader& r, const StreamHead& head, std::optional<std::string_view> password) {
    if (!password)
        return core_base::err(DocbinError::password_required());
    SEVO_TRY(crypt::Key key, crypt::open_encryption(head.flags, head.lkey, r.table, *password));
    // Each stream is decrypted in place, on this thread; the text stream,
    // read where the file's sectors hold it, is first copied into a buffer
    // of its own.
    crypt::decrypt_stream(key, r.wd.own(), 68);
    crypt::decrypt_stream(key, r.table, key.kind == crypt::Key::Kind::Xor ? 0 : key.clear_prefix);
    crypt::decrypt_stream(key, r.data, 0);
    SEVO_TRY(r.fib, read_fib(fib_head(r.wd)));
    return core_base::ok;
}

// The piece table, the font names, the style sheet and the bin tables of
// character and paragraph formatting.
Result<void> read_format_tables(Reader& r) {
    const Fib& fib = r.fib;
    if (!fib.has(67) || fib.word(67) == 0)
        return core_base::err(DocbinError::malformed("the FIB has no piece table (Clx)"));
    SEVO_TRY(r.pieces, read_clx(r.table, fib.word(66), fib.word(67)));
    r.fonts = read_font_names(r.table, fib.word(30), fib.word(31));
    SEVO_TRY(r.styles, stsh::read_stsh(r.table, fib.word(2), fib.word(3)));
    SEVO_TRY(r.chpx, read_bin_table(r.table, fib.word(24), fib.word(25)));
    SEVO_TRY(r.papx, read_bin_table(r.table, fib.word(26), fib.word(27)));
    return core_base::ok;
}

// The document's summary, style sheet and lists.
// The document properties (the Dop) the layout depends on: facing pages,
// automatic hyphenation, the default tab stop, mirrored margins and whether
// paragraph spacing adds up (its flag is the same as the .docx
// doNotUseHTMLParagraphAutoSpacing).
void read_document_settings(Document& doc, const Reader& r) {
    const auto dop = r.pair(62);
    if (!dop || dop->second < 12)
        return;
    const std::string_view d = std::string_view(r.table).substr(dop->first, dop->second);
    auto& s = doc.settings.mut();
    // The format is that of the word processor's 97-2003 versions, whose
    // justified lines never squeeze their spaces.
    s.compat_mode = 11;
    s.even_odd_headers = (bin::u8(d, 0) & 0x01) != 0;
    s.hyphenate_caps = (bin::u8(d, 5) & 0x08) != 0;
    s.auto_hyphenation = (bin::u8(d, 5) & 0x10) != 0;
    s.mirror_margins = (bin::u8(d, 6) & 0x20) != 0;
    if (const std::uint16_t tab = bin::u16(d, 10); tab > 0 && tab <= 31680)
        s.default_tab = float(tab) / 20.0f;
    // The compatibility options of Word 2000 and later sit 508 bytes in.
    if (d.size() > 512)
        s.sum_paragraph_spacing = (bin::u8(d, 512) & 0x04) != 0;
}

void begin_document(Document& doc, const core_cfb::File& file, const Reader& r) {
    if (auto core = read_summary_info(file))
        doc.core.mut() = std::move(*core);
    doc.styles.mut() = stsh::build_style_sheet(r.styles, r.fonts);
    // Letters are kerned in pairs only where the file's formatting asks.
    doc.styles.mut().default_chr.rare.mut().kern = std::nullopt;
    auto [abstracts, nums] = list::read_lists(r.table, r.fib, r.fonts);
    auto& numbering = doc.numbering.mut();
    numbering.abstracts = std::move(abstracts);
    numbering.nums = std::move(nums);
    read_document_settings(doc, r);
}

officeart::DrawingGroup read_group_of_drawings(const Reader& r) {
    officeart::DrawingGroup group;
    if (r.fib.has(101))
        if (auto p = r.pair(100))
            group = officeart::read_drawing_group(std::string_view(r.table).substr(p->first, p->second));
    return group;
}

// Where each story after the main text starts among the character positions.
struct StoryBases {
    std::uint32_t ftn = 0, hdd = 0, atn = 0, edn = 0, txbx = 0, hdr_txbx = 0;
};

StoryBases story_bases(const Fib& fib) {
    StoryBases b;
    b.ftn = fib.ccp_text;
    b.hdd = bin::sat_add(b.ftn, fib.ccp_ftn);
    b.atn = bin::sat_add(b.hdd, fib.ccp_hdd);
    b.edn = bin::sat_add(b.atn, fib.ccp_atn);
    b.txbx = bin::sat_add(b.edn, fib.ccp_edn);
    b.hdr_txbx = bin::sat_add(b.txbx, fib.ccp_txbx);
    return b;
}

bool room_for_part(const Document& doc) { return doc.parts.size() < PART_CAP; }

// Header and text-box stories close with a paragraph mark of their own,
// which shows nothing: it is left out.
scribola_doc::Blocks story_blocks_of(Reader& r, const StoryContext& ctx, std::uint32_t start, std::uint32_t end) {
    auto paras = read_story(ctx, start, end, r.pictures);
    if (paras.size() > 1 && paras.back().paragraph.text.empty() && !paras.back().in_table && !paras.back().cell_end)
        paras.pop_back();
    return table::blocks_from_paras(std::move(paras));
}

// Text boxes, the main ones and then those of the headers.
void read_text_box_stories(Reader& r, Document& doc, const StoryBases& bases) {
    const Fib& fib = r.fib;
    const std::pair<std::size_t, std::pair<std::uint32_t, std::uint32_t>> passes[2] = {
        {112, {bases.txbx, fib.ccp_txbx}}, {116, {bases.hdr_txbx, fib.ccp_hdr_txbx}}};
    for (const auto& [word, story] : passes) {
        const auto p = r.pair(word);
        if (!p)
            continue;
        const std::uint32_t lcb = p->second;
        const auto items = plc_items(r.table, p->first, lcb, 22);
        if (items.empty())
            continue;
        const std::string_view plc = std::string_view(r.table).substr(p->first, lcb);
        std::uint32_t last_end = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto& [start, data] = items[i];
            // The entry ends where the next one starts.
            if (4 * (std::uint64_t(i) + 2) > lcb || data.size() < 18)
                continue;
            const std::uint32_t next = bin::u32(plc, 4 * (i + 1));
            const std::uint32_t lid = bin::u32(data, 14);
            if (lid == 0 || start >= next || start < last_end)
                continue;
            last_end = next;
            const std::uint32_t end = std::min(next, story.second);
            if (start >= end || story.first > UINT32_MAX - end || !room_for_part(doc) || r.text_boxes.count(lid))
                continue;
            auto id = doc.try_add_part(
                PartKind::TextBox, story_blocks_of(r, r.context(false, false), story.first + start, story.first + end));
            if (id.ok())
                r.text_boxes.emplace(lid, id.value());
        }
    }
}

// Drawn objects of the main text and of the headers, in text order.
void read_drawn_objects(Reader& r, Document& doc, const officeart::DrawingGroup& group, std::uint32_t hdd_base) {
    const Fib& fib = r.fib;
    std::unordered_map<std::uint32_t, drawing::BoxText> box_text;
    drawing::Inputs in{&group, &r.text_boxes, &r.wd, &r.pictures, &box_text};
    auto main = fib.has(81) ? drawing::anchors(r.table, r.pair(80), 0, false, in) : decltype(r.shapes){};
    auto headers = fib.has(83) ? drawing::anchors(r.table, r.pair(82), hdd_base, true, in) : decltype(r.shapes){};
    r.shapes = std::move(main);
    for (auto& h : headers)
        r.shapes.push_back(std::move(h));
    std::stable_sort(r.shapes.begin(), r.shapes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A text box keeps the room its shape leaves round the text, and grows
    // with its text when the shape says so.
    for (const auto& [id, text] : box_text)
        if (auto it = doc.parts.find(id); it != doc.parts.end()) {
            if (text.inset_given)
                it->second.inset = text.inset;
            it->second.auto_fit = text.fit;
        }
}

// Headers and footers of each section, six slots a section. An empty slot
// is the previous section's ("same as previous"): writers give a section
// after a continuous break no stories of its own, and the first section
// may be one that ends before any paragraph and so is dropped.
void read_header_footer_stories(Reader& r, Document& doc, const std::vector<sections::Section>& sections,
                                const std::vector<std::pair<std::uint32_t, std::uint32_t>>& header_ranges,
                                std::uint32_t hdd_base) {
    const Fib& fib = r.fib;
    std::array<std::optional<std::uint32_t>, 6> previous{};
    for (std::size_t k = 0; k < sections.size(); ++k) {
        for (int slot = 0; slot < 6; ++slot) {
            const std::size_t index = 6 + 6 * k + std::size_t(slot);
            std::optional<std::uint32_t> own;
            if (index < header_ranges.size()) {
                auto [start, end] = header_ranges[index];
                end = std::min(end, fib.ccp_hdd);
                if (start < end && hdd_base <= UINT32_MAX - end && room_for_part(doc)) {
                    auto blocks = story_blocks_of(r, r.context(true, false), hdd_base + start, hdd_base + end);
                    if (!blocks.empty()) {
                        const bool header = slot == 0 || slot == 1 || slot == 4;
                        auto id = doc.try_add_part(header ? PartKind::Header : PartKind::Footer, std::move(blocks));
                        own = id.ok() ? id.value() : 0;
                    }
                }
            }
            if (own)
                previous[std::size_t(slot)] = own;
            if (previous[std::size_t(slot)])
                r.slots.emplace_back(k, slot, *previous[std::size_t(slot)]);
        }
    }
}

// Footnotes, then endnotes, each note's own mark given its id; the
// references in text order.
void read_note_stories(Reader& r, Document& doc, const StoryBases& bases) {
    const Fib& fib = r.fib;
    const struct {
        std::size_t ref, text;
        std::uint32_t base, length;
        PartKind part;
        NoteKind kind;
    } note_kinds[2] = {{2, 3, bases.ftn, fib.ccp_ftn, PartKind::Footnote, NoteKind::Footnote},
                       {46, 47, bases.edn, fib.ccp_edn, PartKind::Endnote, NoteKind::Endnote}};
    for (const auto& nk : note_kinds) {
        for (const auto& note : notes::read_notes(r.table, fib, nk.ref, nk.text)) {
            const std::uint32_t end = std::min(note.end, nk.length);
            if (note.start >= end || nk.base > UINT32_MAX - end)
                continue;
            StoryContext ctx = r.context(true, false);
            ctx.own_note = nk.kind;
            auto blocks = table::blocks_from_paras(read_story(ctx, nk.base + note.start, nk.base + end, r.pictures));
            if (blocks.empty() || !room_for_part(doc))
                continue;
            auto id = doc.try_add_part(nk.part, std::move(blocks));
            if (!id.ok())
                continue;
            r.notes.emplace_back(note.ref, nk.kind, id.value());
            own_mark_to(doc.parts.at(id.value()).blocks, nk.kind, id.value());
        }
    }
    std::stable_sort(r.notes.begin(), r.notes.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
}

// The fields of every story whose results are locked, by the place of
// their end: read before any story, the text boxes' and headers' included.
void gather_locked_fields(Reader& r, const StoryBases& bases) {
    // Each story's fields: each field character with its flags, at places
    // counted from the story's start; an end whose flags lock the field
    // keeps its result (a date written once, in a header too).
    const std::pair<std::size_t, std::uint32_t> field_tables[] = {
        {32, 0}, {34, bases.hdd}, {36, bases.ftn}, {38, bases.atn},
        {96, bases.edn}, {114, bases.txbx}, {118, bases.hdr_txbx}};
    for (const auto& [word, base] : field_tables)
        if (auto fld = r.pair(word); fld && fld->second >= 4) {
            const std::string_view plc = std::string_view(r.table).substr(fld->first, fld->second);
            const std::size_t n = (plc.size() - 4) / 6;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t ch = bin::u8(plc, 4 * (n + 1) + 2 * i),
                                   flags = bin::u8(plc, 4 * (n + 1) + 2 * i + 1);
                if ((ch & 0x1F) == 0x15 && (flags & 0x10))
                    r.locked_fields.push_back(bin::sat_add(bin::u32(plc, 4 * i), base));
            }
        }
    std::sort(r.locked_fields.begin(), r.locked_fields.end());
}

// The bookmarks and section ends the main story marks as it is read.
void gather_main_story_marks(Reader& r, const std::vector<sections::Section>& sections) {
    r.bookmarks = notes::parse_bookmarks(r.table, r.fib);
    for (const auto& s : sections)
        r.section_ends.push_back(s.end);
    std::sort(r.section_ends.begin(), r.section_ends.end());
}

// A section's properties with the headers and footers read for it.
scribola_doc::SectionProps section_with_parts(const Reader& r, std::size_t k, scribola_doc::SectionProps p) {
    for (const auto& [sec, slot, id] : r.slots) {
        if (sec != k)
            continue;
        switch (slot) {
        case 1:
            p.headers.default_ = id;
            break;
        case 4:
            p.headers.first = id;
            break;
        case 0:
            p.headers.even = id;
            break;
        case 3:
            p.footers.default_ = id;
            break;
        case 5:
            p.footers.first = id;
            break;
        default:
            p.footers.even = id;
            break;
        }
    }
    return p;
}

// The main story, its sections set on the paragraphs that end them; the
// streams go as soon as it is read.
void read_main_story(Reader& r, Document& doc, const std::vector<sections::Section>& sections,
                     table::BlockMaker& body) {
    const Fib& fib = r.fib;
    // The last section is the one that reaches the text's end: sections
    // after it hold no text (a writer may close the text with an empty one),
    // and taking such a one as the last would give the text's closing pages
    // its properties instead of those of the section they stand in.
    std::size_t last = sections.empty() ? 0 : sections.size() - 1;
    for (std::size_t k = 0; k < last; ++k)
        if (sections[k].end >= fib.ccp_text) {
            last = k;
            break;
        }
    // Every section but the last ends with the first paragraph that ends
    // where it does; of sections that end alike, the later one counts.
    std::map<std::uint32_t, std::size_t> section_at;
    for (std::size_t k = 0; k < last; ++k)
        if (sections[k].end < fib.ccp_text)
            section_at[sections[k].end] = k;
    // The main story's blocks are made as its paragraphs end, so the story
    // is never held whole as paragraph records beside its blocks.
    read_story_into(r.context(true, true), 0, fib.ccp_text, r.pictures, [&](table::ParaOut&& p) {
        if (const auto it = section_at.find(p.end_cp); it != section_at.end()) {
            p.paragraph.section = section_with_parts(r, it->second, sections[it->second].props);
            section_at.erase(it);
        }
        body.add(std::move(p));
    });
    r.wd = bin::Stream();
    std::string().swap(r.data);
    std::vector<stsh::RawStyle>().swap(r.styles);
    decltype(r.shapes)().swap(r.shapes);
    if (!sections.empty())
        doc.last_section.mut() = section_with_parts(r, last, sections[last].props);
}

Result<Document> read_document(std::string_view bytes, std::optional<std::string_view> password) {
    auto opened = core_cfb::File::open(bytes);
    if (!opened.ok())
        return core_base::err(DocbinError::not_compound(opened.error().text()));
    const core_cfb::File& file = opened.value();
    Reader r;
    SEVO_CHECK(read_text_stream(file, r));
    SEVO_TRY(const StreamHead head, read_stream_head(r));
    SEVO_CHECK(read_table_streams(file, r, head.which));
    if (head.encrypted)
        SEVO_CHECK(decrypt_streams(r, head, password));
    SEVO_CHECK(read_format_tables(r));
    const Fib& fib = r.fib;

    Document doc = Document::new_();
    begin_document(doc, file, r);
    const auto sections = sections::read_sections(r.wd, r.table, fib.word(12), fib.word(13));
    const auto header_ranges = sections::story_ranges(r.table, fib.word(22), fib.word(23));
    r.budget = std::min<std::uint64_t>(2 * std::uint64_t(r.wd.size()), BUDGET_CAP);
    officeart::DrawingGroup group = read_group_of_drawings(r);
    const StoryBases bases = story_bases(fib);
    gather_locked_fields(r, bases);
    read_text_box_stories(r, doc, bases);
    read_drawn_objects(r, doc, group, bases.hdd);
    read_header_footer_stories(r, doc, sections, header_ranges, bases.hdd);
    read_note_stories(r, doc, bases);
    gather_main_story_marks(r, sections);
    // The Table stream and the records that point into it have served every
    // step that reads them; the main story needs neither.
    std::string().swap(r.table);
    group = officeart::DrawingGroup();
    table::BlockMaker body;
    read_main_story(r, doc, sections, body);
    for (auto& [name, bytes] : r.pictures.media)
        doc.media[name] = std::move(bytes);
    doc.body = body.finish();
    doc.ensure_nonempty();
    return doc;
}

} // namespace

Result<Document> read_with_password(std::string_view bytes,
                                    std::optional<std::string_view> password) {
    return read_document(bytes, password);
}

bool is_encrypted(std::string_view bytes) {
    auto opened = core_cfb::File::open(bytes);
    if (!opened.ok())
        return false;
    const auto size = stream_size(opened.value(), "WordDocument");
    if (!size || *size > STREAM_LIMIT)
        return false;
    auto wd = opened.value().read("WordDocument", STREAM_LIMIT);
    return wd.ok() && encrypted_head(bin::Stream(std::string_view(wd.value())));
}

} // namespace scribola_docbin
