#include "richtext/rows.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <functional>

#include "core_base/text.hpp"

namespace richtext::rows {

namespace {

namespace ct = core_base::text;

bool white_at(std::string_view s, std::size_t i) {
    return i < s.size() && ct::is_white_space(ct::utf8_decode(s, i).c);
}

// Whether the text ends with a white-space character.
bool ends_white(std::string_view s) {
    if (s.empty())
        return false;
    const std::size_t i = core_base::text::utf8_back(s, s.size());
    return white_at(s, i);
}

// The length of the text without its trailing white space.
std::size_t trimmed_len(std::string_view s) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < s.size();) {
        auto d = ct::utf8_decode(s, i);
        i += d.length;
        if (!ct::is_white_space(d.c))
            end = i;
    }
    return end;
}

bool greater(float a, float b) {
    return std::strong_order(a, b) > 0;
}

// A paragraph's text shaped past this many bytes in one go costs the shaper
// tens of bytes a character at once: a long stretch is shaped a piece of
// about this size at a time (cut where a word starts), and its pieces are let
// go as row building moves on. A stretch up to this size is one piece, shaped
// whole as ever.
constexpr std::size_t kPieceBytes = 16 * 1024;
// The text of rows shaped through the text system's caches, where shaping
// the paragraph for the view finds them: past it a paragraph's rows are
// only measured, since the view shows a few of them and the caches would
// hold the shaping of all of them for as long as the frame.
constexpr std::size_t kKeptRowBytes = 64 * 1024;
// Measured lines that share their shaped items: past it they start afresh,
// so that a long paragraph away from the view holds no more than this many
// lines' items at a time.
constexpr std::size_t kSharedLines = 256;
// The shaped pieces of a long stretch held at a time.
constexpr std::size_t kLivePieces = 2;

// A character that joins the one before it (a combining mark, a joiner, a
// variation selector, a skin tone), so that a stretch is not cut before it.
bool joins_previous(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200D ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0000 && c <= 0xE01EF);
}

// What row building shapes with: the text system and how. A measured
// paragraph's lines share their items (its stretches and its rows' pieces of
// them), a bounded number of lines at a time.
class Shaper {
  public:
    Shaper(gui::TextSystem &system, Shaping how) : ts_(system), shaping_(how) {}

    std::shared_ptr<const gui::ShapedLine> operator()(std::string_view text, float size,
                                                      const std::vector<gui::TextRun> &runs) {
        if (shaping_ == Shaping::Kept && kept_bytes_ < kKeptRowBytes) {
            kept_bytes_ += text.size();
            return ts_.shape_line(text, size, runs);
        }
        if (!shared_ || shared_lines_ >= kSharedLines) {
            shared_.reset();
            shared_.emplace();
            shared_lines_ = 0;
        }
        ++shared_lines_;
        return ts_.measure_line(text, size, runs, &*shared_);
    }

    // A piece of a long stretch, only measured and shared with nothing.
    std::shared_ptr<const gui::ShapedLine> piece(std::string_view text, float size,
                                                 const std::vector<gui::TextRun> &runs) {
        return ts_.measure_line(text, size, runs);
    }

  private:
    gui::TextSystem &ts_;
    Shaping shaping_;
    std::size_t kept_bytes_ = 0;
    std::optional<gui::ShapedItems> shared_;
    std::size_t shared_lines_ = 0;
};

bool indices_ascend(const gui::ShapedLine &line) {
    return std::is_sorted(line.glyphs.begin(), line.glyphs.end(),
                          [](const auto &a, const auto &b) { return a.index < b.index; });
}

// x_for on a line whose glyph indices never go down (left-to-right text):
// the first glyph at or after i is found by halving, so measuring every word
// of a long segment does not walk the segment once per word.
float x_for_ascending(const gui::ShapedLine &line, std::size_t i) {
    auto it = std::lower_bound(line.glyphs.begin(), line.glyphs.end(), i,
                               [](const auto &g, std::size_t v) { return g.index < v; });
    return it == line.glyphs.end() ? line.width : it->position.x;
}

// A stretch of the shown text shaped at one font size, as one line or, when
// long, as pieces laid end to end: a piece is shaped when first measured and
// let go when others have been shaped since, and its width and place are
// kept.
struct Seg {
    struct Piece {
        std::size_t start = 0, end = 0;
        double x = 0;      // of its start, from the stretch's start
        float width = 0;
        bool placed = false; // x and width known
        bool ascending = true;
        std::shared_ptr<const gui::ShapedLine> line;
    };
    std::size_t start = 0, end = 0;
    float size = 16;
    std::vector<Piece> pieces;
    std::vector<std::size_t> live{}; // the pieces with their lines, oldest first

    // The x of shown offset o in [start, end], from the stretch's start.
    double x(std::size_t o, std::string_view shown, const std::vector<SizedRun> &runs,
             Shaper &shape) {
        const std::size_t k = piece_of(o);
        const Piece &p = shaped(k, shown, runs, shape);
        const float in = p.ascending ? x_for_ascending(*p.line, o - p.start)
                                     : x_for(*p.line, o - p.start);
        return p.x + double(in);
    }

    // The offset from the stretch's start nearest to x (see closest_index).
    std::size_t closest(double x, std::string_view shown, const std::vector<SizedRun> &runs,
                        Shaper &shape) {
        std::size_t k = 0;
        while (k + 1 < pieces.size() && x >= placed(k + 1, shown, runs, shape).x)
            ++k;
        const Piece &p = shaped(k, shown, runs, shape);
        const std::size_t in = closest_index(*p.line, float(x - p.x));
        return p.start - start + std::min(in, p.end - p.start);
    }

  private:
    std::size_t piece_of(std::size_t o) const {
        auto it = std::upper_bound(pieces.begin(), pieces.end(), o,
                                   [](std::size_t v, const Piece &p) { return v < p.end; });
        return it == pieces.end() ? pieces.size() - 1 : std::size_t(it - pieces.begin());
    }

    // Piece k with its place known: the pieces before it are measured first.
    const Piece &placed(std::size_t k, std::string_view shown, const std::vector<SizedRun> &runs,
                        Shaper &shape) {
        if (!pieces[k].placed)
            (void)shaped(k, shown, runs, shape);
        return pieces[k];
    }

    const Piece &shaped(std::size_t k, std::string_view shown, const std::vector<SizedRun> &runs,
                        Shaper &shape) {
        if (k > 0 && !pieces[k - 1].placed)
            (void)placed(k - 1, shown, runs, shape);
        Piece &p = pieces[k];
        if (p.line)
            return p;
        const std::string_view text = shown.substr(p.start, p.end - p.start);
        const auto in = runs_in(runs, p.start, p.end);
        p.line = pieces.size() == 1 ? shape(text, size, in) : shape.piece(text, size, in);
        p.ascending = indices_ascend(*p.line);
        p.width = p.line->width;
        p.x = k == 0 ? 0 : pieces[k - 1].x + double(pieces[k - 1].width);
        p.placed = true;
        live.push_back(k);
        while (live.size() > kLivePieces) {
            pieces[live.front()].line.reset();
            live.erase(live.begin());
        }
        return p;
    }
};

struct Word {
    std::size_t start = 0, end = 0; // end includes the trailing white space
    std::size_t seg = 0;            // index of the segment holding the word
    std::size_t trim_end = 0;       // end without the trailing white space
};
struct PictureItem {
    std::size_t picture = 0; // index into the paragraph's pictures
    std::size_t offset = 0;  // of its U+FFFC (3 bytes)
    float w = 0, h = 0;
};
struct Break {
    std::size_t offset = 0; // of its "\n"
};
// One unit of line breaking.
using Item = std::variant<Word, PictureItem, Break>;

struct Placement {
    std::size_t item = 0;
    float x = 0;
    std::size_t start = 0, end = 0;
};
struct Line {
    std::vector<Placement> places;
    std::size_t start = 0, end = 0;
};

// A text fragment being gathered while a row's placements are walked.
struct PendingFrag {
    std::size_t seg = 0;
    float x = 0;
    std::size_t start = 0, end = 0;
};

// Closes the pending text fragment: shapes its text at its segment's size and
// appends it with half the leading of that size above and below.
void flush_row(std::optional<PendingFrag> &pending, std::string_view shown,
               const std::vector<SizedRun> &runs, const std::vector<Seg> &segs,
               const LineRule &rule, std::vector<Frag> &frags, Shaper &shape) {
    if (!pending)
        return;
    PendingFrag p = *pending;
    pending.reset();
    float size = segs[p.seg].size;
    auto line = shape(shown.substr(p.start, p.end - p.start), size, runs_in(runs, p.start, p.end));
    float h = std::max(0.f, (line_height(rule, size) - line->ascent - line->descent) / 2);
    frags.push_back(TextFrag{line, p.start, p.end, p.x, line->ascent + h, line->descent + h,
                             line->width, size});
}

// Closes the open segment (when it starts before `offset`): cuts it into
// pieces, appends it and its words. Its text is shaped as it is measured.
void flush_segment(std::optional<std::size_t> &open, std::size_t offset, std::string_view shown,
                   const std::vector<SizedRun> &runs, std::vector<Seg> &segs,
                   std::vector<Item> &items) {
    if (!open)
        return;
    std::size_t s = *open;
    open.reset();
    if (s >= offset)
        return;
    Seg sg;
    sg.start = s;
    sg.end = offset;
    sg.size = size_at(runs, s);
    std::size_t seg = segs.size();
    std::size_t word_start = s, white_start = 0, piece_start = s;
    bool in_white = false;
    for (std::size_t q = s; q < offset;) {
        auto d = ct::utf8_decode(shown, q);
        bool white = ct::is_white_space(d.c);
        const std::size_t taken = q - piece_start;
        // Cut where a word starts, or in a long run of one kind between two
        // characters that shape apart.
        if (taken >= kPieceBytes &&
            ((!white && in_white) || (taken >= 2 * kPieceBytes && !joins_previous(d.c)))) {
            sg.pieces.push_back(Seg::Piece{piece_start, q, 0, 0, false, true, nullptr});
            piece_start = q;
        }
        if (white && !in_white) {
            in_white = true;
            white_start = q;
        } else if (!white && in_white) {
            items.push_back(Word{word_start, q, seg, white_start});
            word_start = q;
            in_white = false;
        }
        q += std::max<std::size_t>(1, d.length);
    }
    sg.pieces.push_back(Seg::Piece{piece_start, offset, 0, 0, false, true, nullptr});
    items.push_back(Word{word_start, offset, seg, in_white ? white_start : offset});
    segs.push_back(std::move(sg));
}

struct Breaker {
    const RowInput &in;
    std::vector<Seg> &segs;
    const std::vector<Item> &items;
    Shaper &shape;
    // Takes each line once it is whole, and whether it is the last.
    std::function<void(const Line &, bool)> emit;
    std::vector<bool> joined{};
    Line line{};
    float sum = 0;

    float x(const Word &w, std::size_t o) { return float(segs[w.seg].x(o, in.shown, in.runs, shape)); }
    // The width of [a, b) of a word, measured in one go.
    float span(const Word &w, std::size_t a, std::size_t b) {
        Seg &s = segs[w.seg];
        return float(s.x(b, in.shown, in.runs, shape) - s.x(a, in.shown, in.runs, shape));
    }
    void new_line(std::size_t o) {
        emit(line, false);
        line = Line{{}, o, o};
        sum = 0;
    }
    void place(std::size_t i, std::size_t start, std::size_t end) {
        line.places.push_back({i, sum, start, end});
        line.end = end;
    }
    bool has_places() const { return !line.places.empty(); }

    // A chain of words cut apart only by a change of font size moves as one.
    void keep_chain(std::size_t i, const Word &w) {
        if (joined[i] || i + 1 >= items.size() || !joined[i + 1])
            return;
        std::size_t k = i + 1;
        while (k + 1 < items.size() && joined[k + 1])
            ++k;
        float chain = 0;
        for (std::size_t j = i; j < k; ++j) {
            const auto &m = std::get<Word>(items[j]);
            chain += span(m, m.start, m.end);
        }
        const auto &last = std::get<Word>(items[k]);
        chain += span(last, last.start, last.trim_end);
        if (greater(sum + chain, in.width) && !greater(chain, in.width) && has_places())
            new_line(w.start);
    }

    void word(std::size_t i, Word w) {
        keep_chain(i, w);
        for (;;) {
            float vis = span(w, w.start, std::max(w.trim_end, w.start));
            if (!joined[i] && greater(sum + vis, in.width) && has_places()) {
                new_line(w.start);
                continue;
            }
            if (greater(vis, in.width) && w.start < w.trim_end) {
                Seg &s = segs[w.seg];
                const double target = s.x(w.start, in.shown, in.runs, shape) + (in.width - sum);
                std::size_t cut =
                    std::min(s.start + s.closest(target, in.shown, in.runs, shape), in.shown.size());
                while (cut > w.start && cut < in.shown.size() &&
                       core_base::text::utf8_continuation(in.shown[cut]))
                    --cut;
                // Every row takes at least one whole character.
                if (cut <= w.start)
                    cut = w.start + std::max<std::size_t>(1, ct::utf8_decode(in.shown, w.start).length);
                // A cut at or past the visible end would leave the rest of the
                // word (its spaces, or nothing) as a blank row of its own: the
                // word stays whole on this row instead.
                if (cut >= w.trim_end)
                    break;
                place(i, w.start, cut);
                new_line(cut);
                w.start = cut;
                continue;
            }
            break;
        }
        place(i, w.start, w.end);
        sum += span(w, w.start, w.end);
    }

    void run() {
        joined.assign(items.size(), false);
        for (std::size_t i = 1; i < items.size(); ++i) {
            const auto *a = std::get_if<Word>(&items[i - 1]);
            const auto *b = std::get_if<Word>(&items[i]);
            joined[i] = a && b && a->end == b->start && a->trim_end == a->end;
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (const auto *w = std::get_if<Word>(&items[i])) {
                word(i, *w);
            } else if (const auto *p = std::get_if<PictureItem>(&items[i])) {
                if (greater(sum + p->w, in.width) && has_places())
                    new_line(p->offset);
                place(i, p->offset, p->offset + 3);
                sum += p->w;
            } else {
                std::size_t at = std::get<Break>(items[i]).offset;
                line.end = at;
                emit(line, false);
                line = Line{{}, at + 1, at + 1};
                sum = 0;
            }
        }
        emit(line, true);
    }
};

float frag_ascent(const Frag &f) {
    if (const auto *t = std::get_if<TextFrag>(&f))
        return t->ascent;
    return std::get<PictureFrag>(f).h;
}
float frag_descent(const Frag &f) {
    if (const auto *t = std::get_if<TextFrag>(&f))
        return t->descent;
    return 0;
}
float frag_x(const Frag &f) {
    return std::visit([](const auto &v) { return v.x; }, f);
}
float &frag_x_ref(Frag &f) {
    return std::visit([](auto &v) -> float & { return v.x; }, f);
}

// The width of a fragment's content: a text fragment stops before its
// trailing white space.
float content_width(const Frag &f) {
    if (const auto *t = std::get_if<TextFrag>(&f))
        return x_for(*t->line, trimmed_len(t->line->text));
    return std::get<PictureFrag>(f).w;
}

bool frag_ends_white(const Frag &f) {
    const auto *t = std::get_if<TextFrag>(&f);
    return t && ends_white(t->line->text);
}

Row assemble(const RowInput &in, const std::vector<Seg> &segs, const std::vector<Item> &items,
             const Line &line, bool last_line, float y, Shaper &shape) {
    float h_par = line_height(in.rule, in.size);
    float half = std::max(0.f, (h_par - in.ascent0 - in.descent0) / 2);
    bool justified = in.align == Align::Justify && !last_line &&
                     !(line.end < in.shown.size() && in.shown[line.end] == '\n');

    std::vector<Frag> frags;
    std::optional<PendingFrag> pending;
    for (const Placement &pl : line.places) {
        if (const auto *p = std::get_if<PictureItem>(&items[pl.item])) {
            flush_row(pending, in.shown, in.runs, segs, in.rule, frags, shape);
            // Made in its place: GCC's optimiser took a moved temporary
            // variant's text arm for uninitialised.
            frags.emplace_back(std::in_place_type<PictureFrag>,
                               PictureFrag{in.pictures[p->picture].name, p->w, p->h, pl.start, pl.end, pl.x});
            continue;
        }
        std::size_t seg = std::get<Word>(items[pl.item]).seg;
        // The character that ends where the word starts, however many bytes.
        bool space_before = pl.start > 0 && ends_white(in.shown.substr(0, pl.start));
        // Inside justified rows every space boundary starts a fragment, so the
        // extra room can go there.
        if (pending && pending->seg == seg && pending->end == pl.start &&
            !(justified && space_before)) {
            pending->end = pl.end;
            continue;
        }
        flush_row(pending, in.shown, in.runs, segs, in.rule, frags, shape);
        pending = PendingFrag{seg, pl.x, pl.start, pl.end};
    }
    flush_row(pending, in.shown, in.runs, segs, in.rule, frags, shape);

    Row row;
    float asc = in.ascent0 + half, desc = in.descent0 + half;
    bool has_picture = false;
    if (!frags.empty()) {
        asc = desc = 0;
        for (const Frag &f : frags) {
            asc = std::max(asc, frag_ascent(f));
            desc = std::max(desc, frag_descent(f));
            has_picture = has_picture || std::holds_alternative<PictureFrag>(f);
        }
    }
    float height = asc + desc;
    if (in.rule.mode == LineMode::Exact && !has_picture)
        height = in.rule.value;
    row.height = round_px(height);
    row.baseline = round_px(asc);

    float width = frags.empty() ? 0 : frag_x(frags.back()) + content_width(frags.back());
    bool spread = false;
    if (justified && frags.size() >= 2) {
        std::size_t n = 0;
        for (std::size_t k = 0; k + 1 < frags.size(); ++k)
            n += frag_ends_white(frags[k]) ? 1 : 0;
        if (n > 0 && width < in.width) {
            float extra = (in.width - width) / float(n), total = 0;
            for (std::size_t k = 1; k < frags.size(); ++k) {
                if (frag_ends_white(frags[k - 1]))
                    total += extra;
                frag_x_ref(frags[k]) += total;
            }
            row.x = 0;
            width = in.width;
            spread = true;
        }
    }
    if (!spread) {
        float f = in.align == Align::Center ? 0.5f : in.align == Align::Right ? 1.f : 0.f;
        row.x = round_px(std::max(in.width - width, 0.f) * f);
    }
    row.frags = std::move(frags);
    row.start = line.start;
    row.end = line.end;
    row.y = y;
    row.width = width;
    return row;
}

// Where hit testing falls back on in a fragment whose line is not there (rows of a paragraph
// away from the view, asked about before they are shaped): the nearer of its ends, the only
// character boundaries it knows. The editor shapes a paragraph before it asks; this only keeps
// a stale question from failing.
std::size_t unshaped_index(const TextFrag &t, float d) {
    return d * 2 < t.width ? 0 : t.end - t.start;
}

} // namespace

float round_px(float v) {
    return std::round(v);
}

float line_height(const LineRule &rule, float size) {
    switch (rule.mode) {
    case LineMode::Multiple:
        return round_px(size * 1.42f * rule.value);
    case LineMode::Exact:
        return round_px(rule.value);
    case LineMode::AtLeast:
        break;
    }
    return std::max(round_px(size * 1.42f), round_px(rule.value));
}

float x_for(const gui::ShapedLine &line, std::size_t i) {
    return line.x_for_index(i);
}

std::size_t closest_index(const gui::ShapedLine &line, float t) {
    std::size_t prev_index = 0;
    float prev_x = 0;
    for (const auto &g : line.glyphs) {
        float gx = g.position.x;
        if (gx >= t)
            return (gx - t) < (t - prev_x) ? g.index : prev_index;
        prev_index = g.index;
        prev_x = gx;
    }
    if (line.text.size() == 1)
        return t > line.width / 2 ? 1 : 0;
    return line.text.size();
}

float size_at(const std::vector<SizedRun> &runs, std::size_t offset) {
    std::size_t start = 0;
    for (const auto &r : runs) {
        if (offset >= start && offset < start + r.run.len)
            return r.size;
        start += r.run.len;
    }
    return runs.empty() ? 16.f : runs.back().size;
}

void push_run(std::vector<SizedRun> &runs, const gui::TextRun &run, float size) {
    if (run.len == 0)
        return;
    if (!runs.empty()) {
        SizedRun &last = runs.back();
        gui::TextRun probe = run;
        probe.len = last.run.len;
        if (last.size == size && last.run == probe) {
            last.run.len += run.len;
            return;
        }
    }
    runs.push_back({run, size});
}

std::vector<gui::TextRun> runs_in(const std::vector<SizedRun> &runs, std::size_t a,
                                 std::size_t b) {
    std::vector<gui::TextRun> out;
    std::size_t start = 0;
    for (const auto &r : runs) {
        std::size_t end = start + r.run.len;
        std::size_t lo = std::max(start, a), hi = std::min(end, b);
        if (lo < hi) {
            out.push_back(r.run);
            out.back().len = hi - lo;
        }
        start = end;
        if (start >= b)
            break;
    }
    return out;
}

std::vector<Row> build_rows(const RowInput &in, gui::TextSystem &ts) {
    Shaper shape(ts, in.shaping);
    std::vector<Seg> segs;
    std::vector<Item> items;
    std::optional<std::size_t> open;
    float open_size = 0;
    std::size_t pic = 0;
    // The run under p, followed as p grows.
    std::size_t run = 0, run_start = 0;
    auto size_here = [&](std::size_t p) {
        while (run < in.runs.size() && p >= run_start + in.runs[run].run.len)
            run_start += in.runs[run++].run.len;
        return run < in.runs.size() ? in.runs[run].size
                                    : in.runs.empty() ? 16.f : in.runs.back().size;
    };
    for (std::size_t p = 0; p < in.shown.size();) {
        while (pic < in.pictures.size() && in.pictures[pic].offset < p)
            ++pic;
        auto d = ct::utf8_decode(in.shown, p);
        std::size_t len = std::max<std::size_t>(1, d.length);
        if (pic < in.pictures.size() && in.pictures[pic].offset == p) {
            flush_segment(open, p, in.shown, in.runs, segs, items);
            const Picture &pc = in.pictures[pic];
            items.push_back(PictureItem{pic, pc.offset, pc.w, pc.h});
        } else if (d.c == '\n') {
            flush_segment(open, p, in.shown, in.runs, segs, items);
            items.push_back(Break{p});
        } else if (!open) {
            open = p;
            open_size = size_here(p);
        } else if (float here = size_here(p); here != open_size) {
            flush_segment(open, p, in.shown, in.runs, segs, items);
            open = p;
            open_size = here;
        }
        p += len;
    }
    flush_segment(open, in.shown.size(), in.shown, in.runs, segs, items);

    // Each line becomes its row as soon as it is whole, so that no more than
    // a row's placements wait at a time.
    std::vector<Row> rows;
    float y = 0;
    Breaker br{in, segs, items, shape, [&](const Line &line, bool last) {
                   rows.push_back(assemble(in, segs, items, line, last, y, shape));
                   if (!in.lines_kept)
                       for (Frag &f : rows.back().frags)
                           if (auto *t = std::get_if<TextFrag>(&f))
                               t->line.reset();
                   y += rows.back().height;
               }};
    br.run();
    rows.shrink_to_fit();
    return rows;
}

float frag_width(const Frag &f) {
    if (const auto *t = std::get_if<TextFrag>(&f))
        return t->width;
    return std::get<PictureFrag>(f).w;
}

std::pair<std::size_t, std::size_t> frag_range(const Frag &f) {
    return std::visit([](const auto &v) { return std::pair{v.start, v.end}; }, f);
}

std::size_t Row::index_at(bool is_last, float px) const {
    float xr = px - x;
    for (const Frag &f : frags) {
        float fx = frag_x(f);
        if (!(xr < fx + frag_width(f)))
            continue;
        if (const auto *p = std::get_if<PictureFrag>(&f))
            return xr - fx >= p->w / 2 ? p->end : p->start;
        const auto &t = std::get<TextFrag>(f);
        float d = std::max(xr - fx, 0.f);
        if (!t.line)
            return t.start + unshaped_index(t, d);
        return t.start + std::min(closest_index(*t.line, d), t.line->text.size());
    }
    if (is_last || frags.empty())
        return end;
    if (const auto *p = std::get_if<PictureFrag>(&frags.back()))
        return p->end;
    const auto &t = std::get<TextFrag>(frags.back());
    if (!t.line)
        return t.end;
    // Right of a wrapped row the caret goes before the space that ended it.
    return t.start + trimmed_len(t.line->text);
}

Row::Caret Row::caret_at(std::size_t s, float ascent0, float height0) const {
    if (frags.empty())
        return {x, baseline - ascent0, height0};
    const Frag *pick = nullptr;
    for (const Frag &f : frags) {
        auto [a, b] = frag_range(f);
        if (a <= s && s < b) {
            pick = &f;
            break;
        }
    }
    if (!pick)
        for (const Frag &f : frags)
            if (frag_range(f).second <= s)
                pick = &f;
    if (!pick)
        pick = &frags.front();
    if (const auto *p = std::get_if<PictureFrag>(pick))
        return {x + p->x + (s > p->start ? p->w : 0), baseline - p->h, p->h};
    const auto &t = std::get<TextFrag>(*pick);
    if (!t.line) {
        const float whole = float(std::max<std::size_t>(1, t.end - t.start));
        const float part = float(std::min(s > t.start ? s - t.start : 0, t.end - t.start));
        return {x + t.x + t.width * part / whole, baseline - t.ascent, t.ascent + t.descent};
    }
    std::size_t i = s > t.start ? std::min(s - t.start, t.line->text.size()) : 0;
    return {x + t.x + x_for(*t.line, i), baseline - t.line->ascent,
            t.line->ascent + t.line->descent};
}

bool lacks_text(const Row &row) {
    return std::any_of(row.frags.begin(), row.frags.end(), [](const Frag &f) {
        const auto *t = std::get_if<TextFrag>(&f);
        return t && !t->line;
    });
}

std::vector<Row> with_text(const std::vector<Row> &rows, std::string_view shown,
                           const std::vector<SizedRun> &runs, gui::TextSystem &ts,
                           std::size_t first, std::size_t last) {
    std::vector<Row> out = rows;
    for (std::size_t i = first; i < std::min(last, out.size()); ++i)
        for (Frag &f : out[i].frags)
            if (auto *t = std::get_if<TextFrag>(&f); t && !t->line)
                t->line = ts.shape_line(shown.substr(t->start, t->end - t->start), t->size,
                                        runs_in(runs, t->start, t->end));
    return out;
}

} // namespace richtext::rows
