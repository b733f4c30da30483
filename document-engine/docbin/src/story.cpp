// The story builder: one CP range of the text into paragraphs with runs,
// fields, bookmarks, note references, inline pictures and drawn objects.
#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "internal.hpp"

namespace scribola_docbin {

namespace {

using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Run;
namespace text = core_base::text;

constexpr std::uint16_t ISPRM_SPRMS[][2] = {{77, 0x2A0C}, {85, 0x0835}, {86, 0x0836}, {87, 0x0837},
                                            {88, 0x0838}, {89, 0x0839}, {90, 0x083A}, {91, 0x083B},
                                            {92, 0x083C}, {94, 0x2A3E}, {98, 0x2A42}, {116, 0x0854},
                                            {117, 0x0855}};

// A piece of a field's result: a character with its properties, or an
// object (a field nested in the result) with the properties of its place.
struct FieldItem {
    char32_t c = 0;
    CharProps props;
    std::optional<InlineObject> object;
};

// One open field. Fields nest: a field opened in another's instruction
// belongs to that instruction (its characters, code and result, join the
// outer code); one opened in another's result is a field of its own, whose
// outcome joins the outer result where it stood.
struct FieldState {
    std::string code;
    std::vector<FieldItem> result;
    bool separated = false; // its result has begun
    bool in_code = false;   // opened inside an enclosing field's instruction
    // A table of contents keeps its result as live paragraphs between a
    // start and an end object.
    bool emitted = false;
    // Its result reached a paragraph end: what it held went into the
    // paragraph, what follows flows there too, and its end is dropped.
    bool flushed = false;
    std::uint32_t end = 0; // the position of its end character
    // The picture of its result: the object it became, or the size of one
    // whose bytes the file does not hold (a linked picture's).
    std::optional<std::size_t> picture;
    std::optional<std::pair<float, float>> picture_size;
};

// Fields open at once; begins beyond them are counted, and their
// separators and ends consumed, so that the others stay paired. A field
// nested in another's result is a field of its own, each open one holding
// its code and result, so a file that opens fields without end would
// otherwise grow them without bound.
constexpr std::size_t MOST_OPEN_FIELDS = 32;
// Result pieces one field collects; later ones are dropped. Each piece
// carries a formatting record of its own, so a hostile file holding tens of
// millions of characters inside one field would otherwise take gigabytes.
constexpr std::size_t MOST_FIELD_ITEMS = 100000;

class Builder {
public:
    Builder(const StoryContext& ctx, media::Pictures& pictures,
            const std::function<void(table::ParaOut&&)>* take = nullptr)
        : ctx_(ctx), pictures_(pictures), take_(take) {}

    void run(std::uint32_t first, std::uint32_t end);
    table::ParaOuts take() { return std::move(out_); }

private:
    void push(char32_t c, const CharProps& props);
    void push_object(InlineObject obj);
    void end_paragraph(std::uint32_t mark, bool cell_end);
    const CharProps& props_at(std::uint32_t cp, std::size_t piece, char32_t* c);
    // The id of the character style a run names by its index (none for the
    // default paragraph font or an index that names no character style).
    scribola_doc::OptText char_style(std::uint16_t istd);
    void char_props_at(char32_t c, std::uint32_t cp, std::size_t piece);
    void field_begin();
    void field_separator();
    void field_end(std::uint32_t cp);
    void flush_fields();
    // A piece of text or an object to where it belongs: the innermost field
    // collecting a result, else the paragraph.
    void put(char32_t c, const CharProps& props);
    void put_object(InlineObject obj, CharProps props);
    FieldState* result_field();
    FieldState* code_field();
    void inline_picture(std::uint32_t cp, std::size_t piece);
    bool included_picture(const FieldState& f, std::string_view code);
    // An ended paragraph to the taker, or kept.
    void emit(table::ParaOut&& out) {
        if (take_)
            (*take_)(std::move(out));
        else
            out_.push_back(std::move(out));
    }

    const StoryContext& ctx_;
    media::Pictures& pictures_;
    Paragraph para_;
    std::optional<CharProps> last_;
    std::vector<FieldState> fields_;
    std::size_t suppressed_fields_ = 0;
    table::ParaOuts out_;
    const std::function<void(table::ParaOut&&)>* take_ = nullptr;
    std::size_t next_bookmark_ = 0;
    // istd to style id, one shared text per style for all its paragraphs
    std::unordered_map<std::uint16_t, scribola_doc::OptText> style_ids_;
    // The last character properties worked out, by what they came from.
    struct PropsKey {
        const char* data = nullptr;
        std::size_t size = 0;
        std::uint16_t prm = 0;
        bool valid = false;
        std::size_t piece = 0;
        FcSpan span;  // the positions that read these same properties
    } key_;
    CharProps cached_;
    // Counts the changes of `cached_`, so that text placed with unchanged
    // properties joins the last run without comparing them.
    std::uint64_t cached_gen_ = 0;
    std::uint64_t last_gen_ = 0;
    bool last_cached_ = false;
    CharProps symbol_props_;
    // A paragraph's modifiers read from the Data stream (a wide table row's).
    std::string huge_papx_;
    bool symbol_ = false;
    bool own_mark_shown_ = false;
};

void Builder::push(char32_t c, const CharProps& props) {
    const std::size_t before = para_.text.size();
    text::utf8_append(para_.text, c);
    const std::size_t len = para_.text.size() - before;
    const bool cached = &props == &cached_;
    if (!para_.runs.empty() && last_ &&
        ((cached && last_cached_ && last_gen_ == cached_gen_) || *last_ == props)) {
        para_.runs.back().len += len;
        last_cached_ = cached;
        last_gen_ = cached_gen_;
        return;
    }
    para_.runs.push_back(Run{len, props});
    last_ = props;
    last_cached_ = cached;
    last_gen_ = cached_gen_;
}

void Builder::push_object(InlineObject obj) {
    push(0xFFFC, CharProps{});
    para_.objects.push_back(std::move(obj));
}

void Builder::end_paragraph(std::uint32_t mark, bool cell_end) {
    flush_fields();
    table::ParaOut out;
    const std::uint32_t fc = ctx_.pieces->fc_of(mark);
    if (auto papx = table::papx_at(*ctx_.papx, *ctx_.word_document, fc)) {
        const std::uint16_t istd = papx->first;
        const std::string_view grpprl = table::expand_huge_papx(papx->second, ctx_.data, huge_papx_);
        if (istd < ctx_.styles->size() && !(*ctx_.styles)[istd].name.empty()) {
            auto it = style_ids_.find(istd);
            if (it == style_ids_.end())
                it = style_ids_.emplace(istd, scribola_doc::OptText(stsh::canonical_name((*ctx_.styles)[istd].name))).first;
            para_.props.style = it->second;
        }
        table::read_row_sprms(grpprl, out);
        std::optional<std::uint8_t> level;
        std::int16_t ilfo = 0;
        fmt::for_each_sprm(grpprl, [&](const fmt::Sprm& s) {
            if (s.code == 0x260A)
                level = std::min<std::uint8_t>(bin::u8(s.operand, 0), 8);
            else if (s.code == 0x460B)
                ilfo = s.operand.size() >= 2 ? bin::i16(s.operand, 0) : 0;
            else if (s.sgc() == 1)
                fmt::apply_para_sprm(para_.props, s);
        });
        fmt::settle_drop_cap(para_.props);
        if ((ilfo >= 1 && ilfo <= 2046) || (ilfo >= -2046 && ilfo <= -1))
            para_.props.numbering =
                scribola_doc::props::NumRef{static_cast<std::uint32_t>(std::abs(int(ilfo))), level.value_or(0)};
    }
    para_.mark = char_props_from_grpprl(chpx_at(*ctx_.chpx, *ctx_.word_document, fc), *ctx_.fonts, CharProps{});
    // The text and runs grew a character at a time; a long document keeps
    // thousands of them, so their slack is given back here.
    para_.text.shrink_to_fit();
    para_.runs.shrink_to_fit();
    out.paragraph = std::move(para_);
    out.cell_end = cell_end;
    out.end_cp = bin::sat_add(mark, 1);
    emit(std::move(out));
    para_ = Paragraph();
    last_.reset();
}

const CharProps& Builder::props_at(std::uint32_t cp, std::size_t piece, char32_t* c) {
    const auto& pcd = ctx_.pieces->pieces[piece];
    const std::uint64_t pos = std::uint64_t(pcd.fc) + 2 * std::uint64_t(cp - ctx_.pieces->cps[piece]);
    const std::uint32_t fc = static_cast<std::uint32_t>(std::min<std::uint64_t>(pcd.compressed ? pos >> 1 : pos, UINT32_MAX));
    // Runs of text share their properties: within the span of the last
    // lookup, in the same piece, nothing is looked up again.
    const bool same_span = key_.valid && key_.piece == piece && fc >= key_.span.first && fc < key_.span.lim;
    FcSpan span;
    const std::string_view grpprl =
        same_span ? std::string_view(key_.data, key_.size) : chpx_at(*ctx_.chpx, *ctx_.word_document, fc, &span);
    const bool same_props =
        key_.valid && key_.data == grpprl.data() && key_.size == grpprl.size() && key_.prm == pcd.prm;
    if (!same_span && same_props) {
        key_.piece = piece;
        key_.span = span;
    }
    if (!same_props) {
        ++cached_gen_;
        const CharProps empty;
        cached_ = char_props_from_grpprl(grpprl, *ctx_.fonts, empty);
        const std::uint16_t prm = pcd.prm;
        if (prm & 1) {
            const std::size_t index = prm >> 1;
            if (index < ctx_.pieces->prcs.size())
                fmt::apply_char_sprms(cached_, ctx_.pieces->prcs[index], empty, *ctx_.fonts);
        } else if (const std::uint16_t isprm = (prm >> 1) & 0x7F; isprm != 0) {
            for (const auto& [i, sprm] : ISPRM_SPRMS)
                if (i == isprm) {
                    const char val = static_cast<char>(prm >> 8);
                    fmt::apply_char_sprm(cached_, fmt::Sprm{sprm, std::string_view(&val, 1)}, empty, *ctx_.fonts);
                }
        }
        symbol_ = false;
        fmt::for_each_sprm(grpprl, [&](const fmt::Sprm& s) {
            if (s.code == 0x6A09 && s.operand.size() >= 4)
                symbol_ = true;
            // The run's character style, by its index in the style sheet.
            else if (s.code == 0x4A30 && s.operand.size() >= 2)
                cached_.style = char_style(bin::u16(s.operand, 0));
        });
        key_ = {grpprl.data(), grpprl.size(), pcd.prm, true, piece, span};
    }
    if (symbol_ && *c == U'(') {
        // A symbol character stands in the text as "(", with its font and code beside it.
        CharProps* target = &cached_;
        CharProps& with_symbol = symbol_props_;
        fmt::for_each_sprm(grpprl, [&](const fmt::Sprm& s) {
            if (s.code != 0x6A09 || s.operand.size() < 4)
                return;
            with_symbol = cached_;
            const std::uint16_t ftc = bin::u16(s.operand, 0), xchar = bin::u16(s.operand, 2);
            if (ftc < ctx_.fonts->size())
                with_symbol.font = (*ctx_.fonts)[ftc];
            if (xchar < 0xD800 || xchar > 0xDFFF)
                *c = xchar;
            target = &with_symbol;
        });
        return *target;
    }
    return cached_;
}

scribola_doc::OptText Builder::char_style(std::uint16_t istd) {
    // 10 is the default paragraph font, which gives a run nothing.
    if (istd == 10 || istd >= ctx_.styles->size() || (*ctx_.styles)[istd].name.empty() ||
        (*ctx_.styles)[istd].stk != 2)
        return std::nullopt;
    auto it = style_ids_.find(istd);
    if (it == style_ids_.end())
        it = style_ids_.emplace(istd, scribola_doc::OptText(stsh::canonical_name((*ctx_.styles)[istd].name))).first;
    return it->second;
}

void Builder::char_props_at(char32_t c, std::uint32_t cp, std::size_t piece) {
    const CharProps& props = props_at(cp, piece, &c);
    if (FieldState* f = code_field()) {
        text::utf8_append(f->code, c);
        return;
    }
    put(c, props);
}

// The field whose instruction takes the next characters: the innermost
// field before its separator, or the one whose instruction holds it.
FieldState* Builder::code_field() {
    for (auto it = fields_.rbegin(); it != fields_.rend(); ++it)
        if (!it->in_code)
            return it->separated ? nullptr : &*it;
    return nullptr;
}

// The innermost field collecting a result (passing over tables of contents,
// whose results are live), or none when the piece goes to the paragraph.
FieldState* Builder::result_field() {
    for (auto it = fields_.rbegin(); it != fields_.rend(); ++it)
        if (!it->emitted)
            return it->flushed ? nullptr : &*it;
    return nullptr;
}

void Builder::put(char32_t c, const CharProps& props) {
    if (FieldState* f = result_field()) {
        if (f->result.size() < MOST_FIELD_ITEMS)
            f->result.push_back(FieldItem{c, props, std::nullopt});
        return;
    }
    push(c, props);
}

void Builder::put_object(InlineObject obj, CharProps props) {
    if (FieldState* f = result_field()) {
        if (f->result.size() < MOST_FIELD_ITEMS)
            f->result.push_back(FieldItem{0xFFFC, std::move(props), std::move(obj)});
        return;
    }
    push(0xFFFC, props);
    para_.objects.push_back(std::move(obj));
}

void Builder::field_begin() {
    if (fields_.size() >= MOST_OPEN_FIELDS) {
        ++suppressed_fields_;
        return;
    }
    FieldState f;
    f.in_code = !fields_.empty() && (fields_.back().in_code || !fields_.back().separated);
    fields_.push_back(std::move(f));
}

void Builder::field_separator() {
    if (suppressed_fields_ || fields_.empty())
        return;
    FieldState& f = fields_.back();
    if (f.in_code || f.separated)
        return;
    f.separated = true;
    if (f.flushed)
        return;
    const std::string_view code = text::trim_white_space(f.code);
    const std::string_view word = code.substr(0, std::min(code.find_first_of(" \t\n\r\\"), code.size()));
    if (text::ascii_iequal(word, "TOC")) {
        f.emitted = true;
        put_object(InlineObject(InlineObject::FieldStart{std::string(code)}), CharProps{});
    }
}

// At a paragraph end inside a field's result (or its instruction), the
// field cannot stay one object: from the outermost, each field still
// collecting puts an object of its instruction and what its result held so
// far into the paragraph, and its later result follows there.
void Builder::flush_fields() {
    for (auto& f : fields_) {
        if (f.in_code || f.emitted || f.flushed)
            continue;
        f.flushed = true;
        InlineObject::Field field;
        field.instr = std::string(text::trim_white_space(f.code));
        push_object(InlineObject(std::move(field)));
        for (auto& item : f.result) {
            if (item.object) {
                push(0xFFFC, item.props);
                para_.objects.push_back(std::move(*item.object));
            } else {
                push(item.c, item.props);
            }
        }
        f.result.clear();
        f.result.shrink_to_fit();
    }
}

std::vector<std::string> link_tokens(std::string_view s) {
    std::vector<std::string> out;
    auto sep = [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
    std::size_t i = 0;
    while (i < s.size()) {
        if (sep(s[i])) {
            ++i;
            continue;
        }
        std::string tok;
        if (s[i] == '"') {
            const std::size_t close = s.find('"', i + 1);
            tok = std::string(s.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
            i = close == std::string_view::npos ? s.size() : close + 1;
        } else if (s[i] == '\\') {
            std::size_t j = i + 1;
            while (j < s.size() && ((s[j] >= 'a' && s[j] <= 'z') || (s[j] >= 'A' && s[j] <= 'Z') || s[j] == '*'))
                ++j;
            out.push_back(std::string(s.substr(i, j - i)));
            i = j;
            continue;
        } else {
            std::size_t j = i;
            while (j < s.size() && !sep(s[j]))
                ++j;
            tok = std::string(s.substr(i, j - i));
            i = j;
        }
        // A plain token is marked so that it is never taken for a switch;
        // "%22" stands for a quotation mark. (Built by appending: g++ -O3
        // warns falsely about the overlap of an in-place replace.)
        std::string plain = "\x01";
        for (std::size_t k = 0; k < tok.size(); ++k) {
            if (tok.compare(k, 3, "%22") == 0) {
                plain.push_back('"');
                k += 2;
            } else {
                plain.push_back(tok[k]);
            }
        }
        out.push_back(std::move(plain));
    }
    return out;
}

// An INCLUDEPICTURE field whose picture the file does not hold (a linked
// one): an empty frame of the picture's size that keeps the link, where the
// picture would otherwise take no room. Whether the field was one.
bool Builder::included_picture(const FieldState& f, std::string_view code) {
    if (f.picture || !f.picture_size || code.size() < 14 ||
        !text::ascii_iequal(code.substr(0, 14), "INCLUDEPICTURE"))
        return false;
    std::string target;
    for (const auto& t : link_tokens(text::trim_white_space(code.substr(14))))
        if (t[0] == '\x01') {
            target = t.substr(1);
            break;
        }
    if (target.empty())
        return false;
    InlineObject::Image img;
    img.w = f.picture_size->first;
    img.h = f.picture_size->second;
    img.link = std::move(target);
    push_object(InlineObject(std::move(img)));
    return true;
}

void Builder::field_end(std::uint32_t cp) {
    if (suppressed_fields_) {
        --suppressed_fields_;
        return;
    }
    if (fields_.empty())
        return;
    FieldState f = std::move(fields_.back());
    fields_.pop_back();
    f.end = cp;
    // A field within an instruction already gave that instruction its text.
    if (f.in_code || f.flushed)
        return;
    if (f.emitted) {
        put_object(InlineObject(InlineObject::FieldEnd{}), CharProps{});
        return;
    }
    const std::string code(text::trim_white_space(f.code));
    if (included_picture(f, code))
        return;
    std::optional<std::string> target;
    if (code.size() >= 9 && text::ascii_iequal(std::string_view(code).substr(0, 9), "HYPERLINK") &&
        (code.size() == 9 || text::is_white_space(text::utf8_decode(code, 9).c))) {
        const auto tokens = link_tokens(text::trim_white_space(std::string_view(code).substr(9)));
        std::optional<std::string> address, location;
        for (std::size_t k = 0; k < tokens.size(); ++k) {
            const std::string& t = tokens[k];
            if (t[0] == '\\') {
                if (k + 1 < tokens.size() && tokens[k + 1][0] == '\x01') {
                    if (t == "\\l")
                        location = tokens[k + 1].substr(1);
                    ++k;
                }
                continue;
            }
            if (!address)
                address = t.substr(1);
        }
        const bool has_addr = address && !address->empty();
        const bool has_loc = location && !location->empty();
        if (has_addr && (!has_loc || address->find('#') != std::string::npos))
            target = *address;
        else if (has_addr && has_loc)
            target = *address + "#" + *location;
        else if (!address && has_loc)
            target = "#" + *location;
    }
    if (target) {
        for (auto& item : f.result) {
            item.props.link = *target;
            if (item.object)
                put_object(std::move(*item.object), std::move(item.props));
            else
                put(item.c, item.props);
        }
        return;
    }
    InlineObject::Field field;
    field.instr = code;
    field.locked = ctx_.locked_fields && std::binary_search(ctx_.locked_fields->begin(), ctx_.locked_fields->end(), f.end);
    // A field nested in the result shows there as its own result: its
    // instruction is never shown text.
    for (const auto& item : f.result) {
        if (!item.object)
            text::utf8_append(field.result, item.c);
        else if (const auto* inner = item.object->as<InlineObject::Field>())
            field.result += inner->result;
    }
    put_object(InlineObject(std::move(field)), CharProps{});
}

void Builder::inline_picture(std::uint32_t cp, std::size_t piece) {
    const auto& pcd = ctx_.pieces->pieces[piece];
    const std::uint64_t pos = std::uint64_t(pcd.fc) + 2 * std::uint64_t(cp - ctx_.pieces->cps[piece]);
    const auto fc = static_cast<std::uint32_t>(std::min<std::uint64_t>(pcd.compressed ? pos >> 1 : pos, UINT32_MAX));
    std::optional<std::uint32_t> location;
    fmt::for_each_sprm(chpx_at(*ctx_.chpx, *ctx_.word_document, fc), [&](const fmt::Sprm& s) {
        if (s.code == 0x6A03 && !location && s.operand.size() >= 4)
            location = bin::u32(s.operand, 0);
    });
    auto drop = [&] { media::drop_warning(pictures_, cp, true); };
    if (!location)
        return drop();
    auto place = [&](const media::Inline& pic) {
        InlineObject::Image img;
        img.media = pic.media;
        img.w = pic.w;
        img.h = pic.h;
        std::copy(pic.crop.begin(), pic.crop.end(), img.crop);
        push_object(InlineObject(std::move(img)));
        if (!fields_.empty() && fields_.back().separated)
            fields_.back().picture = para_.objects.size() - 1;
    };
    if (auto it = pictures_.inline_cache.find(*location); it != pictures_.inline_cache.end()) {
        if (it->second)
            return place(*it->second);
        return drop();
    }
    std::optional<media::Inline> result;
    const std::string_view data = ctx_.data;
    if (pictures_.cached() < media::CACHE_LIMIT && pictures_.remaining() > 0 && *location < data.size() &&
        data.size() - *location >= 36) {
        const std::string_view rec = data.substr(*location);
        const std::uint16_t cb_header_raw = bin::u16(rec, 4);
        const std::size_t cb_header = cb_header_raw >= 32 && cb_header_raw <= 256 ? cb_header_raw : 68;
        const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(rec.size(), bin::u32(rec, 0)));
        const std::uint16_t mm = bin::u16(rec, 6);
        const float goal_x = float(bin::i16(rec, 28)) / 20.0f, goal_y = float(bin::i16(rec, 30)) / 20.0f;
        auto scale = [](std::uint16_t m) {
            return m == 0 ? 1.0f : std::min(std::max(float(m) / 1000.0f, 0.01f), 100.0f);
        };
        const float sx = scale(bin::u16(rec, 32)), sy = scale(bin::u16(rec, 34));
        if (!fields_.empty() && fields_.back().separated && goal_x > 0 && goal_y > 0)
            fields_.back().picture_size = std::pair{std::min(goal_x * sx, 1584.0f), std::min(goal_y * sy, 1584.0f)};
        auto office_art = [&](std::size_t from) -> std::optional<media::Inline> {
            if (from >= end)
                return std::nullopt;
            auto got = officeart::inline_picture(rec.substr(from, end - from), data, pictures_.remaining());
            if (!got)
                return std::nullopt;
            auto name = media::register_picture(pictures_, std::move(got->first.bytes), got->first.format,
                                                got->first.not_drawable);
            if (!name)
                return std::nullopt;
            const auto& c = got->second.crop;
            media::Inline pic;
            pic.media = *name;
            pic.crop = c;
            pic.w = std::clamp(goal_x * std::max(1.0f - c[0] - c[2], 0.01f) * sx, 1.0f, 1584.0f);
            pic.h = std::clamp(goal_y * std::max(1.0f - c[1] - c[3], 0.01f) * sy, 1.0f, 1584.0f);
            return pic;
        };
        if (mm == 100) {
            result = office_art(cb_header);
        } else if (mm == 102) {
            if (cb_header < end)
                result = office_art(cb_header + 1 + std::size_t(bin::u8(rec, cb_header)));
        } else if (cb_header < end) {
            const std::string_view body = rec.substr(cb_header, end - cb_header);
            if (auto start = media::find_image_start(body)) {
                const std::string_view bytes = body.substr(*start);
                if (bytes.size() <= pictures_.remaining()) {
                    if (auto name = media::register_picture(pictures_, std::string(bytes),
                                                            media::image_kind(bytes), false)) {
                        media::Inline pic;
                        pic.media = *name;
                        pic.w = std::clamp(goal_x * sx, 1.0f, 1584.0f);
                        pic.h = std::clamp(goal_y * sy, 1.0f, 1584.0f);
                        result = pic;
                    }
                }
            }
        }
    }
    pictures_.inline_cache[*location] = result;
    if (result)
        return place(*result);
    drop();
}

void Builder::run(std::uint32_t first, std::uint32_t end) {
    const PieceTable& pt = *ctx_.pieces;
    end = std::min(end, pt.last_cp());
    const auto* bookmarks = ctx_.bookmarks;
    std::uint32_t cp = first;
    // The piece of the last character: text runs on within one piece, so it
    // is searched for only where a piece ends (the boundaries never fall).
    std::optional<std::size_t> current;
    while (cp < end) {
        if (bookmarks)
            while (next_bookmark_ < bookmarks->size() && (*bookmarks)[next_bookmark_].first <= cp) {
                const auto& [at, mark] = (*bookmarks)[next_bookmark_++];
                if (mark.start)
                    push_object(InlineObject(InlineObject::BookmarkStart{mark.name}));
                else
                    push_object(InlineObject(InlineObject::BookmarkEnd{mark.name}));
            }
        if (!current || cp < pt.cps[*current] || cp >= pt.cps[*current + 1])
            current = pt.piece_of(cp);
        const auto piece = current;
        if (!piece) {
            const auto next = std::upper_bound(pt.cps.begin(), pt.cps.end(), cp);
            if (next == pt.cps.end())
                break;
            cp = *next;
            continue;
        }
        const auto& pcd = pt.pieces[*piece];
        const std::uint32_t piece_start = pt.cps[*piece], piece_end = pt.cps[*piece + 1];
        const std::uint64_t index = cp - piece_start;
        const bin::Stream& wd = *ctx_.word_document;
        char32_t c = 0;
        std::uint32_t used = 1;
        if (pcd.compressed) {
            const std::uint64_t at = std::uint64_t(pcd.fc / 2) + index;
            if (at >= wd.size()) {
                cp = piece_end;
                continue;
            }
            const auto b = wd.u8(at);
            c = bin::cp1252(b);
        } else {
            const std::uint64_t at = std::uint64_t(pcd.fc) + 2 * index;
            if (!wd.fits(at, 2)) {
                cp = piece_end;
                continue;
            }
            const std::uint16_t u = wd.u16(at);
            c = u;
            if (u >= 0xD800 && u <= 0xDBFF) {
                const std::uint16_t low = cp + 1 < piece_end && wd.fits(at + 2, 2) ? wd.u16(at + 2) : 0;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00);
                    used = 2;
                } else {
                    c = 0xFFFD;
                }
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                c = 0xFFFD;
            }
        }
        if (*ctx_.budget == 0)
            break;
        --*ctx_.budget;
        switch (c) {
        case 0x01:
            inline_picture(cp, *piece);
            break;
        case 0x02:
            if (ctx_.notes) {
                const auto it = std::lower_bound(
                    ctx_.notes->begin(), ctx_.notes->end(), cp,
                    [](const auto& e, std::uint32_t v) { return std::get<0>(e) < v; });
                if (it != ctx_.notes->end() && std::get<0>(*it) == cp) {
                    push_object(InlineObject(InlineObject::NoteRef{std::get<1>(*it), std::get<2>(*it), {}}));
                    break;
                }
            }
            // A note's story shows its own number once, at its first mark.
            if (ctx_.own_note && !own_mark_shown_) {
                push_object(InlineObject(InlineObject::NoteRef{*ctx_.own_note, 0, {}}));
                own_mark_shown_ = true;
            }
            break;
        case 0x07:
            end_paragraph(cp, true);
            break;
        case 0x08:
            if (ctx_.shapes) {
                auto it = std::lower_bound(ctx_.shapes->begin(), ctx_.shapes->end(), cp,
                                           [](const auto& e, std::uint32_t v) { return e.first < v; });
                for (; it != ctx_.shapes->end() && it->first == cp; ++it)
                    push_object(it->second);
            }
            break;
        case 0x09:
        case 0x0E:
            char_props_at(c, cp, *piece);
            break;
        case 0x0B:
            char_props_at(0x0A, cp, *piece);
            break;
        case 0x0C:
            if (ctx_.section_ends &&
                std::binary_search(ctx_.section_ends->begin(), ctx_.section_ends->end(), bin::sat_add(cp, 1)))
                end_paragraph(cp, false);
            else
                char_props_at(0x0C, cp, *piece);
            break;
        case 0x0D:
            end_paragraph(cp, false);
            break;
        case 0x13:
            field_begin();
            break;
        case 0x14:
            field_separator();
            break;
        case 0x15:
            field_end(cp);
            break;
        case 0x1E:
            char_props_at(0x2011, cp, *piece);
            break;
        case 0x1F:
            char_props_at(0x00AD, cp, *piece);
            break;
        default:
            if (c >= 0x20)
                char_props_at(c, cp, *piece);
            break;
        }
        cp = bin::sat_add(cp, used);
        if (cp == UINT32_MAX)
            break;
    }
    if (!para_.text.empty()) {
        table::ParaOut out;
        out.paragraph = std::move(para_);
        out.end_cp = end;
        emit(std::move(out));
        para_ = Paragraph();
    }
}

} // namespace

table::ParaOuts read_story(const StoryContext& ctx, std::uint32_t first, std::uint32_t end,
                                       media::Pictures& pictures) {
    Builder b(ctx, pictures);
    b.run(first, end);
    return b.take();
}

void read_story_into(const StoryContext& ctx, std::uint32_t first, std::uint32_t end,
                     media::Pictures& pictures, const std::function<void(table::ParaOut&&)>& take) {
    Builder b(ctx, pictures, &take);
    b.run(first, end);
}

} // namespace scribola_docbin
