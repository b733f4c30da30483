// Finish & Merge (one copy of the body per record, merge fields turned into
// plain text), envelopes and label sheets.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "core_base/text.hpp"
#include "mailings/handlers.hpp"
#include "scribola_engine/io.hpp"
#include "shared/host_files.hpp"

namespace scribola_engine::cmd::mailings {

namespace {

namespace tx = core_base::text;
using scribola_doc::Block;
using scribola_doc::Blocks;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::SectionProps;

// Compared with the top-level blocks of the output after each record's copy has been appended, so
// the last copy is whole and the total can end up above the limit. The records after it are not
// merged, and the reported count tells how many were.
constexpr std::size_t MAX_MERGED_BLOCKS = 200000;
// Marks the end of the part ids. It is never given to a new part: finish stops with an error when
// the next id reaches it.
constexpr std::uint32_t NO_ID = std::numeric_limits<std::uint32_t>::max();

// A non-negative whole record number, truncated; nothing otherwise.
std::optional<std::uint64_t> count_arg(const jsonkit::Value& args, std::string_view key) {
    const auto* v = args.is_object() ? args.get(key) : nullptr;
    const auto* n = v ? v->as_number() : nullptr;
    if (!n)
        return std::nullopt;
    if (n->is_u64())
        return n->u64();
    // Other numbers go through a double: 2.9 gives 2, while -1 or an infinity counts as absent, so
    // the caller's default applies. The cap of 1.8e19 lies below 2^64, which keeps the cast
    // defined.
    const double d = n->f64();
    if (!std::isfinite(d) || d < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(std::min(d, 1.8e19));
}

// Turns the 1-based, inclusive `from` and `to` into a 0-based half-open range. With 10 records,
// from 2 to 4 gives [1, 4), three records. A range that is returned holds at least one record; an
// empty one is an error.
core_base::Result<std::pair<std::size_t, std::size_t>, CmdError> merge_range(const Session& s, const jsonkit::Value& args) {
    const auto& m = s.mail_merge;
    const std::size_t n = m.records.size();
    std::size_t from = 0, to = n;
    bool current = false;
    if (const auto r = p::str(args, "records")) {
        if (*r == "current")
            current = true;
        else if (*r != "all")
            return core_base::err(CmdError::bad_params("`records` must be all or current"));
    }
    if (current) {
        // A current index past the end falls back to the last record: with 5 records and current 9
        // the range is [4, 5). An empty list gives [0, 0) and ends in the error below. `from` and
        // `to` are not read here.
        from = n == 0 ? 0 : std::min(m.current, n - 1);
        to = std::min(m.current + 1, n);
    } else {
        const std::uint64_t f = count_arg(args, "from").value_or(1);
        // 0 is taken like 1, which also keeps the subtraction from wrapping. `to` is cut to the
        // length of the list, but `from` is not, so a `from` past the end is reported as an error.
        from = f == 0 ? 0 : static_cast<std::size_t>(f - 1);
        to = static_cast<std::size_t>(std::min<std::uint64_t>(count_arg(args, "to").value_or(n), n));
    }
    if (from < to)
        return std::make_pair(from, to);
    return core_base::err(CmdError::failed("no records from " + std::to_string(from + 1) + " to " + std::to_string(to) +
                                           " (the list has " + std::to_string(n) + ")"));
}

// Searches paragraphs directly and tables cell by cell, stopping at the first hit. Only fields
// whose instruction `placeholder` recognises count, so a header with other fields alone is not
// copied per record. Tables nested 32 deep are not opened, which bounds the recursion.
bool has_merge_field(const Block& b, std::size_t depth = 0) {
    if (const Paragraph* p = b.para()) {
        for (const auto& o : p->objects)
            if (const auto* f = o.as<InlineObject::Field>(); f && placeholder(f->instr))
                return true;
        return false;
    }
    if (depth >= 32)
        return false;
    for (const auto& row : b.table()->rows)
        for (const auto& cell : row.cells)
            for (const auto& inner : cell.blocks)
                if (has_merge_field(*inner, depth + 1))
                    return true;
    return false;
}

// Replaces the fields in `blocks` with their values, in document order. `r` is shared with the
// nested cells: each Next field moves it on, so later cells read the following record, and the
// caller learns from it which record was used last. False means a Skip field was met; the blocks
// are then only partly merged and the body loop in finish drops them.
bool merge_blocks(const Session& s, Blocks& blocks, std::size_t& r, std::size_t end, std::size_t depth) {
    if (depth > 32)
        return true;
    const std::size_t count = s.mail_merge.records.size();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Looks through const access first, so that make_mut is called only for tables and for
        // paragraphs that hold a field. Text without fields is left as it was in every copy.
        const Block& peek = *std::as_const(blocks)[i];
        if (const Paragraph* pp = peek.para()) {
            bool any = false;
            for (const auto& o : pp->objects)
                any = any || o.is<InlineObject::Field>();
            if (!any)
                continue;
        }
        Block& b = blocks[i].make_mut();
        if (auto* t = b.table()) {
            for (auto& row : t->rows)
                for (auto& cell : row.cells)
                    if (!merge_blocks(s, cell.blocks, r, end, depth + 1))
                        return false;
            continue;
        }
        Paragraph& p = *b.para();
        std::vector<std::pair<std::size_t, std::string>> edits;
        for (std::size_t off : p.object_offsets()) {
            const auto* o = p.object_at(off);
            const auto* f = o ? o->as<InlineObject::Field>() : nullptr;
            if (!f)
                continue;
            // Once `r` has reached the end of the range, the list size is passed instead, an index
            // that matches no record. With range [0, 4) of 10 records, fields after the fourth
            // record ask for 10, not for record 4, which lies outside the range.
            const auto v = field_value(s, f->instr, r < end ? r : count);
            if (!v)
                continue;
            if (v->kind == FieldValue::Kind::Skip)
                return false;
            // A Next field leaves no text behind. The edit is recorded with an empty string, which
            // deletes the field, and the record number stops at `end` however many Next fields
            // follow.
            if (v->kind == FieldValue::Kind::Next) {
                edits.emplace_back(off, std::string());
                r = std::min(r + 1, end);
            } else {
                edits.emplace_back(off, v->text);
            }
        }
        // Goes from the last edit to the first, because a value rarely has the length of its
        // field. With fields at 5 and 20, replacing 20 first leaves offset 5 valid. A field takes
        // three positions in the text, and its formatting has to be read before those are deleted.
        for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
            // The run holding the field: the value keeps the field's formatting.
            const scribola_doc::CharProps props = p.props_at(it->first + 1);
            (void)p.delete_(it->first, it->first + 3);
            if (!it->second.empty())
                (void)p.insert_text(it->first, it->second, props);
        }
        p.touch();
    }
    return true;
}

// Points the default, first and even slots at the copies made for one record. Unset slots, and ids
// without a copy, stay as they are and go on sharing the original part.
void remap(scribola_doc::section::HeaderSet& set, const std::map<std::uint32_t, std::uint32_t>& ids) {
    for (auto* slot : {&set.default_, &set.first, &set.even})
        if (*slot)
            if (auto it = ids.find(**slot); it != ids.end())
                *slot = it->second;
}

} // namespace

CmdResult finish(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(const auto range, merge_range(s, args));
    const auto [from, to] = range;
    const Document& doc = s.document;
    const bool directory = s.mail_merge.kind == "directory";
    // The headers and footers that contain merge fields. Only these need a copy per record; the
    // rest are shared by all sections of the result.
    std::vector<std::uint32_t> hf;
    for (std::uint32_t id : header_footer_ids(doc)) {
        const auto& part = doc.parts.at(id);
        if (std::any_of(part.blocks.begin(), part.blocks.end(), [](const auto& b) { return has_merge_field(*b); }))
            hf.push_back(id);
    }
    // A header belongs to a section, so differing header values need one section per record.
    // Without such headers a form feed between the copies is enough, and a directory runs its
    // records on with no break at all.
    const bool sections = !directory && !hf.empty();
    Document out = doc;
    out.body.clear();
    // One above the highest id in use. The sum is made in 64 bits, so a highest id of NO_ID cannot
    // wrap to 0; it is cut back to NO_ID and caught before an id is handed out.
    std::uint32_t next_id = doc.parts.empty() ? 1 : std::min<std::uint64_t>(doc.parts.rbegin()->first + 1ULL, NO_ID);
    std::size_t count = 0;
    std::optional<SectionProps> pending;
    std::optional<std::size_t> first;
    // One pass makes one copy of the body, starting at record r0. Two Next fields in the body
    // carry `r` from 0 to 2, so the next pass starts at record 3. A skipped copy adds nothing to
    // the output or the count, but the records it used are still passed over.
    for (std::size_t r0 = from; r0 < to;) {
        std::size_t r = r0;
        Blocks blocks = doc.body;
        const bool keep = merge_blocks(s, blocks, r, to, 0);
        const std::size_t next = r + 1;
        if (keep) {
            if (!first)
                first = r0;
            if (sections) {
                std::map<std::uint32_t, std::uint32_t> ids;
                for (std::uint32_t id : hf) {
                    if (next_id == NO_ID)
                        return core_base::err(CmdError::failed("too many headers and footers to merge"));
                    scribola_doc::Part part = doc.parts.at(id);
                    // Headers count with their own number, starting at the copy's first record, so
                    // a Next field in a header does not move the body on.
                    std::size_t rr = r0;
                    merge_blocks(s, part.blocks, rr, to, 0);
                    out.parts[next_id] = std::move(part);
                    ids[id] = next_id++;
                }
                // Only the first section of each copy is made to start on a new page. Later
                // section breaks inside the same copy keep the start they have in the main
                // document.
                bool first_break = true;
                for (std::size_t i = 0; i < blocks.size(); ++i) {
                    const Paragraph* pp = std::as_const(blocks)[i]->para();
                    if (!pp || !pp->section)
                        continue;
                    Paragraph* mp = blocks[i].make_mut().para();
                    remap(mp->section->headers, ids);
                    remap(mp->section->footers, ids);
                    if (first_break)
                        mp->section->start = scribola_doc::section::SectionStart::NextPage;
                    first_break = false;
                    mp->touch();
                }
                // The document's final section is held in last_section, not in a paragraph. It
                // therefore waits in `pending`: for records A, B and C, A's section is put on A's
                // last paragraph when B arrives, B's when C arrives, and C's becomes the
                // last_section of the output.
                SectionProps sec = *doc.last_section;
                remap(sec.headers, ids);
                remap(sec.footers, ids);
                if (first_break)
                    sec.start = scribola_doc::section::SectionStart::NextPage;
                if (pending) {
                    // A section can only be stored on a paragraph, so a copy that ends in a table
                    // gets an empty one after it. This has to happen before the new blocks are
                    // appended, while the end of the body is still the end of the previous copy.
                    if (out.body.empty() || !std::as_const(out.body).back()->para())
                        out.body.push_back(scribola_doc::para_block(Paragraph()));
                    Paragraph* lp = out.body[out.body.size() - 1].make_mut().para();
                    lp->section = *pending;
                    lp->touch();
                }
                pending = std::move(sec);
            } else if (count > 0 && !directory && !out.body.empty() && std::as_const(out.body).back()->para()) {
                Paragraph* lp = out.body[out.body.size() - 1].make_mut().para();
                // An empty paragraph has no text to take formatting from, so the form feed then
                // uses that of the paragraph mark.
                const auto props = lp->text.empty() ? lp->mark : lp->props_at(lp->text.size());
                (void)lp->insert_text(lp->text.size(), "\f", props);
            }
            for (auto& b : blocks)
                out.body.push_back(std::move(b));
            ++count;
            if (out.body.size() > MAX_MERGED_BLOCKS)
                break;
        }
        r0 = next;
    }
    if (pending) {
        // Every section now refers to the copies, so the original parts with merge fields are no
        // longer needed.
        for (std::uint32_t id : hf)
            out.parts.erase(id);
        out.last_section = std::move(*pending);
    } else {
        for (std::uint32_t id : hf) {
            // With no section per record, these headers exist once and take their values from the
            // first record that was kept, or from the start of the range if all were skipped.
            std::size_t rr = first.value_or(from);
            merge_blocks(s, out.parts[id].blocks, rr, to, 0);
        }
    }
    out.ensure_nonempty();
    jsonkit::Object o;
    o.push("records", static_cast<std::uint64_t>(count));
    if (const auto path = p::str(args, "path")) {
        // Commands reach the files of the host only where the host allows it.
        SEVO_CHECK(host_files::path_allowed(s));
        if (auto saved = io::save_path_with(std::string(*path), out, std::nullopt, io::ExportOptions{}); !saved)
            return core_base::err(CmdError::failed(saved.error()));
        o.push("path", std::string(*path));
        return jsonkit::Value(std::move(o));
    }
    // Reached only without a `path`; with one, the result goes to the file and the open document
    // stays as it is. `doc` refers to s.document and must not be read after this call. The file
    // path is cleared so that the merged text is not tied to the file of the main document.
    s.set_document(std::move(out));
    s.file_path.reset();
    s.modified = true;
    s.mail_merge.previewing = false;
    return jsonkit::Value(std::move(o));
}

// ---- envelopes and labels ----

namespace {

// An absent argument is a success with an empty optional, so callers can tell it from a given
// empty string. The limit counts decoded characters, not bytes: 2000 two-byte letters pass.
core_base::Result<std::optional<std::string>, CmdError> text_arg(const jsonkit::Value& args, std::string_view key) {
    const auto v = p::str(args, key);
    if (!v)
        return std::optional<std::string>();
    std::size_t n = 0;
    for (std::size_t i = 0; i < v->size(); i += tx::utf8_decode(*v, i).length)
        ++n;
    if (n > 2000)
        return core_base::err(CmdError::bad_params("`" + std::string(key) + "` is longer than 2000 characters"));
    return std::optional<std::string>(std::string(*v));
}

// Gives at least one line, even for empty text. When `most` is reached, the last line takes the
// rest with its line breaks: "a\nb\nc" with 2 becomes "a" and "b\nc".
std::vector<std::string> split_lines(std::string_view text, std::size_t most) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (true) {
        const auto nl = text.find('\n', from);
        if (nl == std::string_view::npos || out.size() + 1 == most) {
            out.emplace_back(text.substr(from));
            return out;
        }
        out.emplace_back(text.substr(from, nl - from));
        from = nl + 1;
    }
}

Paragraph line_para(std::string_view text, const scribola_doc::CharProps& props = {}) {
    Paragraph p = Paragraph::with_text(text, props);
    p.props.style = std::string("NoSpacing");
    return p;
}

// Measures are in points, 72 to the inch. A pitch runs from the edge of one label to the same edge
// of the next, so the gap is pitch minus size: 198 - 189 = 9 between the columns of letter-3x10.
struct LabelProduct {
    std::string_view id, kind, paper;
    std::uint32_t cols, rows;
    float width, height, top, left, h_pitch, v_pitch;
    // The product of that id (exact), none for an unknown one.
    static const LabelProduct* by_id(std::string_view id);
};

// The first entry is the default when no product is named, so its position matters.
constexpr LabelProduct PRODUCTS[] = {
    {"letter-3x10", "address", "Letter", 3, 10, 189, 72, 36, 13.5f, 198, 72},
    {"letter-2x10", "address", "Letter", 2, 10, 288, 72, 36, 11.25f, 301.5f, 72},
    {"letter-2x7", "address", "Letter", 2, 7, 288, 96, 60, 11.25f, 301.5f, 96},
    {"letter-2x5", "shipping", "Letter", 2, 5, 288, 144, 36, 11.25f, 301.5f, 144},
    {"letter-4x20", "return", "Letter", 4, 20, 126, 36, 36, 21.6f, 147.6f, 36},
    {"a4-3x7", "address", "A4", 3, 7, 180, 108, 42.9449f, 20.4378f, 187.2f, 108},
    {"a4-2x7", "address", "A4", 2, 7, 280.9134f, 108, 42.9449f, 13.1811f, 288, 108},
    {"a4-3x8", "address", "A4", 3, 8, 180, 96.0945f, 36.5669f, 20.4378f, 187.2f, 96.0945f},
    {"a4-2x4", "shipping", "A4", 2, 4, 280.9134f, 191.9055f, 37.1339f, 13.1811f, 288, 191.9055f},
};

const LabelProduct* LabelProduct::by_id(std::string_view id) {
    for (const auto& p : PRODUCTS)
        if (p.id == id)
            return &p;
    return nullptr;
}

// Points, with the long side as the width. Each name must begin with the nine characters "Envelope
// ", since envelopes() cuts them off to accept the short form such as "DL".
struct EnvelopeSize {
    std::string_view name;
    float w, h;
};
constexpr EnvelopeSize ENVELOPES[] = {
    {"Envelope #10", 684, 297}, {"Envelope #9", 639, 279},     {"Envelope Monarch", 540, 279},
    {"Envelope DL", 623.6f, 311.8f}, {"Envelope C4", 918.4f, 649.1f}, {"Envelope C5", 649.1f, 459.2f},
    {"Envelope C6", 459.2f, 323.1f}, {"Envelope B5", 708.7f, 498.9f},
};


// Brings a given number into 1 to `most`: 0 becomes 1, and 50 with a limit of 40 becomes 40. An
// absent or unusable one gives nothing, so the product's own count is used.
std::optional<std::uint32_t> dimension_arg(const jsonkit::Value& args, std::string_view key, std::uint32_t most) {
    const auto n = count_arg(args, key);
    if (!n)
        return std::nullopt;
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*n, 1, most));
}

} // namespace

CmdResult envelopes(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto delivery, text_arg(args, "delivery"));
    SEVO_TRY(auto ret, text_arg(args, "return"));
    if (!delivery)
        delivery = s.mail_merge.records.empty() ? std::string("Recipient Name\nStreet Address\nCity, ST 00000")
                                                : address_block(s, s.mail_merge.current);
    float w = 0, h = 0;
    const auto fw = p::f32(args, "width"), fh = p::f32(args, "height");
    // A custom size needs both sides; with only one, the named size is used. Each side is held
    // between 2 and 22 inches and the longer becomes the width, so 300 by 600 gives an envelope
    // 600 wide and 300 high.
    if (fw && fh && std::isfinite(*fw) && std::isfinite(*fh)) {
        const float a = std::clamp(*fw, 144.0f, 1584.0f), b = std::clamp(*fh, 144.0f, 1584.0f);
        w = std::max(a, b);
        h = std::min(a, b);
    } else {
        const std::string size(tx::trim_white_space(p::str(args, "size").value_or("Envelope #10")));
        const EnvelopeSize* found = nullptr;
        for (const auto& e : ENVELOPES)
            if (same_ascii(size, e.name) || same_ascii(size, e.name.substr(9))) {
                found = &e;
                break;
            }
        if (!found)
            return core_base::err(CmdError::bad_params("unknown envelope size `" + size + "`"));
        w = found->w;
        h = found->h;
    }
    std::vector<Paragraph> paras;
    std::size_t n = 0;
    if (ret) {
        scribola_doc::CharProps small;
        small.size = 10.0f;
        for (const auto& line : split_lines(*ret, 20))
            paras.push_back(line_para(line, small));
        n = paras.size();
    }
    // Blank lines between the two addresses. Up to five return lines are filled up to eight, so
    // the delivery address starts on the ninth line: 3 lines get 5 blanks, none gets 8. From six
    // lines on the gap stays at 3.
    const std::size_t gap = 2 + std::max<std::size_t>(n >= 6 ? 1 : 6 - n, 1);
    for (std::size_t i = 0; i < gap; ++i)
        paras.push_back(line_para(""));
    for (const auto& line : split_lines(*delivery, 20)) {
        Paragraph p = line_para(line);
        p.props.indent_left = 0.42f * w;
        paras.push_back(std::move(p));
    }
    SectionProps sec;
    sec.page_w = w;
    sec.page_h = h;
    sec.margin_top = sec.margin_bottom = sec.margin_left = sec.margin_right = 22;
    sec.header = sec.footer = 36;
    sec.gutter = 0;
    sec.columns = scribola_doc::section::Columns{};
    sec.start = scribola_doc::section::SectionStart::NextPage;
    jsonkit::Object o;
    o.push("width", static_cast<double>(w));
    o.push("height", static_cast<double>(h));
    if (p::boolean(args, "add") == std::optional<bool>(true)) {
        // The envelope goes in front of the existing text, and the section on its last paragraph
        // gives it a page size of its own. It must be set before the loop moves the paragraphs
        // out. `paras` is never empty here, as the gap alone adds at least three.
        paras.back().section = sec;
        for (std::size_t i = 0; i < paras.size(); ++i)
            SEVO_CHECK(s.document.insert_block(scribola_doc::StoryRef::body(), {static_cast<std::uint32_t>(i)},
                                               Block(std::move(paras[i]))));
        s.selection = session::Selection::caret(s.document.start_of(scribola_doc::StoryRef::body()));
        o.push("added", static_cast<std::uint64_t>(paras.size()));
        return jsonkit::Value(std::move(o));
    }
    Document doc = Document::new_();
    doc.body.clear();
    for (auto& p : paras)
        doc.body.push_back(scribola_doc::para_block(std::move(p)));
    doc.last_section = sec;
    s.set_document(std::move(doc));
    s.file_path.reset();
    return jsonkit::Value(std::move(o));
}

CmdResult labels(Session& s, const jsonkit::Value& args) {
    const LabelProduct* product = &PRODUCTS[0];
    if (const auto id = p::str(args, "product")) {
        product = LabelProduct::by_id(*id);
        if (!product)
            return core_base::err(CmdError::bad_params("unknown label product `" + std::string(*id) + "`"));
    }
    // These change only how many labels the sheet has; label size, pitch and margins still come
    // from the product.
    const std::uint32_t rows = dimension_arg(args, "rows", 40).value_or(product->rows);
    const std::uint32_t cols = dimension_arg(args, "cols", 10).value_or(product->cols);
    const auto* single_v = args.is_object() ? args.get("single") : nullptr;
    // Any value other than null selects one label. Without an object naming `row` and `col`, that
    // is the first one.
    const bool single = single_v && !single_v->is_null();
    std::uint32_t srow = 1, scol = 1;
    if (single && single_v->is_object()) {
        auto whole = [&](std::string_view key) -> std::uint32_t {
            const auto* v = single_v->get(key);
            // Anything but a whole number from 1 up counts as 1. The cap comes before the cast to
            // 32 bits, so a huge number cannot wrap to a small one.
            return v && v->is_number() && v->get_number().is_u64() && v->get_number().u64() >= 1
                       ? static_cast<std::uint32_t>(std::min<std::uint64_t>(v->get_number().u64(), 1000))
                       : 1;
        };
        srow = whole("row");
        scol = whole("col");
    }
    // A position outside the grid moves to its edge: row 50 on a sheet of 10 rows is row 10.
    srow = std::min(srow, rows);
    scol = std::min(scol, cols);
    SEVO_TRY(auto text, text_arg(args, "text"));
    bool from_recipients = false;
    // Recipients are the default source when the list has records and no text was given. A single
    // label never uses them.
    if (!single)
        from_recipients = p::boolean(args, "fromRecipients").value_or(!s.mail_merge.records.empty() && !text);
    const std::string label_text = text.value_or("Name\nAddress\nCity, ST 00000");
    const bool a4 = product->paper == "A4";
    const float page_w = a4 ? 595.3f : 612.0f, page_h = a4 ? 841.9f : 792.0f;
    const float hg = std::max(product->h_pitch - product->width, 0.0f);
    const float vg = std::max(product->v_pitch - product->height, 0.0f);
    // Gaps become narrow columns and rows of the table, but only above half a point and with a
    // label on both sides. For letter-3x10 the widths are 189, 9, 189, 9, 189. The label_col and
    // label_row flags run parallel to the sizes and tell labels from gaps.
    const bool hgap = hg > 0.5f && cols > 1, vgap = vg > 0.5f && rows > 1;
    std::vector<float> widths;
    std::vector<bool> label_col;
    for (std::uint32_t c = 0; c < cols; ++c) {
        if (c > 0 && hgap)
            widths.push_back(hg), label_col.push_back(false);
        widths.push_back(product->width), label_col.push_back(true);
    }
    std::vector<float> heights;
    std::vector<bool> label_row;
    for (std::uint32_t r = 0; r < rows; ++r) {
        if (r > 0 && vgap)
            heights.push_back(vg), label_row.push_back(false);
        heights.push_back(product->height), label_row.push_back(true);
    }
    float total = 0;
    for (float x : widths)
        total += x;
    auto t = scribola_doc::Table::new_(static_cast<std::uint32_t>(heights.size()), static_cast<std::uint32_t>(widths.size()),
                                       total);
    t.grid = widths;
    t.props.style.reset();
    t.props.borders = scribola_doc::props::Borders{};
    t.props.fixed = true;
    // `k` numbers the labels across and then down, and is also the record each one shows. It
    // advances for blank labels too, so an empty address leaves its own label blank and does not
    // shift the later ones.
    std::size_t k = 0, filled = 0;
    std::uint32_t lrow = 0;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        auto& row = t.rows[r];
        row.props.height = heights[r];
        // An exact height keeps a long address from stretching its row and pushing the labels
        // below out of place.
        row.props.height_rule = scribola_doc::table::HeightRule::Exact;
        // lrow and lcol count labels, not table rows and columns, so srow and scol find the right
        // cell when there are gap columns between.
        if (label_row[r])
            ++lrow;
        std::uint32_t lcol = 0;
        for (std::size_t c = 0; c < row.cells.size() && c < widths.size(); ++c) {
            auto& cell = row.cells[c];
            cell.props.width = widths[c];
            if (!label_row[r] || !label_col[c])
                continue;
            ++lcol;
            cell.props.valign = scribola_doc::props::VAlign::Center;
            std::string content;
            if (single) {
                if (lrow == srow && lcol == scol)
                    content = label_text;
            } else if (from_recipients) {
                content = k < s.mail_merge.records.size() ? address_block(s, k) : std::string();
            } else {
                content = label_text;
            }
            ++k;
            if (content.empty())
                continue;
            ++filled;
            Blocks blocks;
            for (const auto& line : split_lines(content, std::numeric_limits<std::size_t>::max()))
                blocks.push_back(scribola_doc::para_block(line_para(line)));
            cell.blocks = std::move(blocks);
        }
    }
    SectionProps sec;
    sec.page_w = page_w;
    sec.page_h = page_h;
    sec.margin_top = product->top;
    sec.margin_bottom = 0;
    sec.margin_left = product->left;
    // What is left beside the last label: 612 - 13.5 - 2 * 198 - 189 = 13.5 for letter-3x10. More
    // columns than the page can hold would make it negative, hence the floor of 0.
    sec.margin_right =
        std::max(page_w - product->left - product->h_pitch * static_cast<float>(cols - 1) - product->width, 0.0f);
    sec.header = sec.footer = 0;
    Document doc = Document::new_();
    doc.body.clear();
    doc.body.push_back(scribola_doc::table_block(std::move(t)));
    doc.body.push_back(scribola_doc::para_block(Paragraph()));
    doc.last_section = sec;
    s.set_document(std::move(doc));
    s.file_path.reset();
    jsonkit::Object o;
    // `labels` is the number of places, `filled` the number that received text: 12 recipients with
    // addresses on a 3 by 10 sheet give 30 and 12.
    o.push("labels", static_cast<std::uint64_t>(single ? 1 : cols * rows));
    o.push("filled", static_cast<std::uint64_t>(filled));
    o.push("product", std::string(product->id));
    return jsonkit::Value(std::move(o));
}

} // namespace scribola_engine::cmd::mailings
