// Paragraphs: their text, runs and inline objects, and the edits that split,
// join and restyle them.
#include "scribola_doc/para.hpp"

#include "core_base/text.hpp"
#include <algorithm>
#include <cmath>

namespace scribola_doc::para {

// Keeps a paragraph's text, runs and inline objects in step through its edits. An object stands in
// the text as the three-byte marker OBJ, and the marker's rank among the markers is the object's
// index in objects. Runs hold only byte lengths, so their positions come from adding them up in
// order. Edits check their offsets against character boundaries, change text, objects and runs
// together, then tidy the runs where needed and call touch(). REV supplies the numbers that new
// paragraphs start with.
std::atomic<std::uint64_t> REV{1};

std::uint64_t next_rev() {
    // fetch_add returns the value before the addition, so the first caller gets 1 and threads
    // calling at once get different numbers.
    return REV.fetch_add(1, std::memory_order_seq_cst);
}

namespace {

bool obj_at(std::string_view text, std::size_t at) {
    // The length test comes first because compare() throws when at lies past the end.
    return at + 3 <= text.size() && text.compare(at, 3, OBJ) == 0;
}

// Plain text must not bring in markers: one without an entry in objects would shift the index of
// each object after it.
std::string without_obj(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (obj_at(text, i)) {
            i += 3;
            continue;
        }
        out.push_back(text[i++]);
    }
    return out;
}

} // namespace

Paragraph::Paragraph() : rev(next_rev()) {}

Paragraph Paragraph::with_text(std::string_view text, props::CharProps props) {
    Paragraph p;
    p.text = text.find(OBJ) == std::string_view::npos ? std::string(text) : without_obj(text);
    // Empty text gets no run, since runs are not left empty; the properties then live on in the
    // mark alone. The run takes its copy before the mark takes props by move.
    if (!p.text.empty())
        p.runs.push_back(Run{p.text.size(), props});
    p.mark = std::move(props);
    return p;
}

Paragraph Paragraph::styled(Paragraph p, std::string_view style) {
    p.props.style = std::string(style);
    return p;
}

// The end of the text counts as a boundary, so appending is allowed, while offsets past it do not.
bool Paragraph::is_boundary(std::size_t at) const {
    if (at > text.size())
        return false;
    return at == text.size() || !core_base::text::utf8_continuation(text[at]);
}

bool Paragraph::has_control_marker() const {
    for (auto& o : objects)
        if (o.is<InlineObject::ControlStart>() || o.is<InlineObject::ControlEnd>())
            return true;
    return false;
}

// Counts the markers that start before at, which is also the index in objects of the first object
// at or after it. With one byte, a marker and one byte, offset 1 gives 0 and offset 4 gives 1.
std::size_t Paragraph::objects_before(std::size_t at) const {
    std::size_t k = 0;
    for (std::size_t i = text.find(OBJ); i != std::string::npos && i < at;
         i = text.find(OBJ, i + 3))
        ++k;
    return k;
}

// Works on run lengths only, with at counted as before the insertion. Runs of 5 and 3 with 4 bytes
// placed at 2 become 2, 4, 3, 3. At a seam the new run goes between its neighbours, and past the
// last run it goes to the end. Merging equal neighbours is left to normalize().
void Paragraph::place_run(std::size_t at, std::size_t len, const props::CharProps& p) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::size_t end = start + runs[i].len;
        if (at > start && at < end) {
            // The tail is made before the run is shortened and before the inserts, which may move
            // the runs in memory.
            Run tail{end - at, runs[i].props};
            runs[i].len = at - start;
            runs.insert(runs.begin() + i + 1, Run{len, p});
            runs.insert(runs.begin() + i + 2, std::move(tail));
            return;
        }
        if (start >= at) {
            runs.insert(runs.begin() + i, Run{len, p});
            return;
        }
        start = end;
    }
    runs.push_back(Run{len, p});
}

// Returns the number of bytes that went in, which is less than the size of t when markers were
// taken out of it. The caller needs that number to move its caret.
DocResult<std::size_t> Paragraph::insert_text(std::size_t at, std::string_view t,
                                              const props::CharProps& p) {
    if (!is_boundary(at))
        return core_base::err(DocError::not_char_boundary(at));
    // Declared outside the block because t goes on to view it.
    std::string cleaned;
    if (t.find(OBJ) != std::string_view::npos) {
        cleaned = without_obj(t);
        t = cleaned;
    }
    // Text that was empty, or held nothing but markers, leaves the paragraph as it was, without
    // touch().
    if (t.empty())
        return std::size_t{0};
    // Typing in the properties of the run it lands in (or ends) lengthens that
    // run; anything else is placed and the runs made tidy again.
    Run* same = run_taking(at, p);
    // Grown by an eighth, not doubled: an undo step keeps the paragraph as it
    // was, spare capacity and all, so typing into a long paragraph should not
    // leave it holding twice its text.
    if (text.size() + t.size() > text.capacity()) {
        // For one byte typed into a full text of 800, room for 901 is reserved: 800, the new byte
        // and an eighth, 100. Below 128 bytes the spare room is 16.
        std::string grown;
        grown.reserve(text.size() + t.size() + std::max<std::size_t>(16, text.size() / 8));
        grown.append(text, 0, at).append(t).append(text, at);
        text = std::move(grown);
    } else {
        text.insert(at, t);
    }
    // The run was looked up before the text grew, because run_taking() compares the runs' total
    // with the text length. The pointer still holds here, as only the text has changed since.
    if (same)
        same->len += t.size();
    else {
        place_run(at, t.size(), p);
        normalize();
    }
    touch();
    return t.size();
}

Run* Paragraph::run_taking(std::size_t at, const props::CharProps& p) {
    // Only over runs that are already tidy (tiling the text, none empty, none
    // ending inside a character, no two alike side by side), where placing
    // the text and tidying would give the same runs.
    std::size_t start = 0;
    // The loop goes on after a match, since an untidy run further along also rules out the short
    // way.
    Run* found = nullptr;
    const Run* prev = nullptr;
    for (auto& r : runs) {
        const std::size_t end = start + r.len;
        if (r.len == 0 || end > text.size() ||
            (end < text.size() && core_base::text::utf8_continuation(text[end])) ||
            (prev && prev->props == r.props))
            return nullptr;
        // A seam belongs to the run that ends there: with runs of 3 and 4, offset 3 picks the
        // first and offset 4 the second. Offset 0 has no run before it and picks the first.
        if (!found && (at == 0 ? start == 0 : at > start && at <= end))
            found = &r;
        prev = &r;
        start = end;
    }
    return found && start == text.size() && found->props == p ? found : nullptr;
}

// The ends may come in either order. Both are checked before the empty range is let through, so a
// bad offset is reported even when there is nothing to delete.
DocStatus Paragraph::delete_(std::size_t a, std::size_t b) {
    std::size_t lo = std::min(a, b), hi = std::max(a, b);
    if (!is_boundary(lo))
        return core_base::err(DocError::not_char_boundary(lo));
    if (!is_boundary(hi))
        return core_base::err(DocError::not_char_boundary(hi));
    if (a == b)
        return core_base::ok;
    // When the whole text goes, its runs go too, so the first run's properties move to the mark,
    // where props_at() and normalize() look when there are no runs. The mark's own ins, del and
    // fmt_change stay, as they belong to the mark and not to the deleted text.
    if (lo == 0 && hi == text.size() && !runs.empty()) {
        props::CharProps m = runs.front().props;
        m.ins = mark.ins;
        m.del = mark.del;
        if (!(m.rare->fmt_change == mark.rare->fmt_change))
            m.rare.mut().fmt_change = mark.rare->fmt_change;
        mark = std::move(m);
    }
    // Counted before the text is cut, because the markers in it are what tells which objects fall
    // in the range.
    std::size_t k1 = objects_before(lo), k2 = objects_before(hi);
    if (k1 < k2 && k1 < objects.size())
        objects.erase(objects.begin() + k1, objects.begin() + std::min(k2, objects.size()));
    text.erase(lo, hi - lo);
    std::size_t start = 0;
    // Each run loses its overlap with the range, measured in the old offsets; end is taken before
    // the length changes. Deleting 2 to 6 from runs of 4 and 4 leaves 2 and 2. Runs left at 0 are
    // dropped by normalize().
    for (auto& r : runs) {
        std::size_t end = start + r.len;
        std::size_t s = std::max(start, lo), e = std::min(end, hi);
        if (s < e)
            r.len -= e - s;
        start = end;
    }
    normalize();
    touch();
    return core_base::ok;
}

DocStatus Paragraph::delete_except(std::size_t a, std::size_t b,
                                   const std::vector<std::size_t>& keep) {
    std::size_t lo = std::min(a, b), hi = std::max(a, b);
    std::vector<std::size_t> ks;
    // Offsets in keep that lie outside the range or do not point at a marker are passed over.
    for (std::size_t k : keep)
        if (lo <= k && k + 3 <= hi && is_boundary(k) && obj_at(text, k))
            ks.push_back(k);
    if (ks.empty())
        return delete_(a, b);
    // Sorted and without repeats, the kept markers cut the range into gaps that run forward and do
    // not overlap. Deleting 0 to 10 while keeping the marker at 4 gives the gaps 0 to 4 and 7 to
    // 10.
    std::sort(ks.begin(), ks.end());
    ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
    std::vector<std::pair<std::size_t, std::size_t>> gaps;
    std::size_t from = lo;
    for (std::size_t k : ks) {
        gaps.emplace_back(from, k);
        from = k + 3;
    }
    gaps.emplace_back(from, hi);
    // Back to front, so that a deletion does not shift the gaps still to come.
    for (auto it = gaps.rbegin(); it != gaps.rend(); ++it) {
        if (it->first == it->second)
            continue;
        SEVO_CHECK(delete_(it->first, it->second));
    }
    return core_base::ok;
}

// This paragraph keeps what lies before at, and the returned one takes the rest.
DocResult<Paragraph> Paragraph::split_off(std::size_t at) {
    if (!is_boundary(at))
        return core_base::err(DocError::not_char_boundary(at));
    // Must be counted while the text still holds the markers of both halves.
    std::size_t k = objects_before(at);
    Paragraph second;
    second.text = text.substr(at);
    text.resize(at);
    if (k < objects.size()) {
        second.objects.assign(std::make_move_iterator(objects.begin() + k),
                              std::make_move_iterator(objects.end()));
        objects.erase(objects.begin() + k, objects.end());
    }
    std::vector<Run> first_runs;
    std::size_t start = 0;
    for (auto& r : runs) {
        std::size_t end = start + r.len;
        if (end <= at) {
            first_runs.push_back(std::move(r));
        } else if (start >= at) {
            second.runs.push_back(std::move(r));
        } else {
            // The run across the cut is shared out: the first half copies its properties, then the
            // second takes them by move. The order of these two lines matters.
            first_runs.push_back(Run{at - start, r.props});
            second.runs.push_back(Run{end - at, std::move(r.props)});
        }
        start = end;
    }
    runs = std::move(first_runs);
    second.props = props;
    // A split at the very start moves all the text, and the mark is copied with it. Otherwise the
    // new mark takes the properties in force just before the cut; runs already holds only the
    // first half here. Its link and the Hyperlink style are taken off, so that text typed at the
    // new paragraph does not carry on the link.
    if (at == 0 && !second.text.empty()) {
        second.mark = mark;
    } else {
        second.mark = props_at(at);
        second.mark.link.reset();
        if (second.mark.style && *second.mark.style == "Hyperlink")
            second.mark.style.reset();
    }
    // The section goes with the second half, so it stays on the later of the two paragraphs and is
    // not held twice.
    second.section = std::move(section);
    section.reset();
    // A half left without runs but with text, or with runs alike side by side, is put right here.
    second.normalize();
    normalize();
    second.touch();
    touch();
    return second;
}

// Takes over the text, runs and objects in order, so the other's markers still match their
// objects. This paragraph's own props and mark stay and the other's are dropped; the section is
// replaced only if the other has one.
void Paragraph::append(Paragraph other) {
    text += other.text;
    for (auto& r : other.runs)
        runs.push_back(std::move(r));
    for (auto& o : other.objects)
        objects.push_back(std::move(o));
    if (other.section)
        section = std::move(other.section);
    normalize();
    touch();
}

DocStatus Paragraph::format(std::size_t a, std::size_t b, const CharChange& change) {
    std::size_t lo = std::min(a, b), hi = std::max(a, b);
    if (!is_boundary(lo))
        return core_base::err(DocError::not_char_boundary(lo));
    if (!is_boundary(hi))
        return core_base::err(DocError::not_char_boundary(hi));
    if (a == b)
        return core_base::ok;
    std::vector<Run> out;
    // The range has two ends, so it can cut at most two runs and add two pieces.
    out.reserve(runs.size() + 2);
    std::size_t start = 0;
    for (auto& r : runs) {
        std::size_t end = start + r.len;
        // Clamping the range to the run gives up to three pieces: before, inside and after. For
        // runs of 5 and 5 and the range 3 to 7 they are 3, 2, 2, 3, and change is called once for
        // each inner piece, on a copy. If both end up alike, normalize() joins them to 3, 4, 3.
        std::size_t g = std::clamp(lo, start, end), h = std::clamp(hi, start, end);
        if (g > start)
            out.push_back(Run{g - start, r.props});
        if (h > g) {
            props::CharProps c = r.props;
            change(c);
            out.push_back(Run{h - g, std::move(c)});
        }
        if (end > h)
            out.push_back(Run{end - h, r.props});
        start = end;
    }
    runs = std::move(out);
    normalize();
    touch();
    return core_base::ok;
}

// Makes the runs tile the text again: none empty, none ending inside a character, none reaching
// past the end and no two alike side by side. The edits lean on this to clean up after them.
void Paragraph::normalize() {
    // In place: runs only ever merge into the one before, so the list
    // written never passes the one read, and a paragraph of many runs is
    // not held twice.
    std::size_t kept = 0, reached = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::size_t end = std::min(reached + runs[i].len, text.size());
        // A run that ends inside a character takes the whole of it, and the next run has less
        // left. With a two-byte character and one more byte, runs of 1 and 2 become 2 and 1.
        while (end < text.size() && core_base::text::utf8_continuation(text[end]))
            ++end;
        if (end <= reached)
            continue;
        const std::size_t diff = end - reached;
        if (kept > 0 && runs[kept - 1].props == runs[i].props) {
            runs[kept - 1].len += diff;
        } else {
            // Skipped when the run is already in its place, which avoids moving it onto itself.
            if (kept != i)
                runs[kept] = std::move(runs[i]);
            runs[kept++].len = diff;
        }
        reached = end;
    }
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(kept), runs.end());
    // Text that the runs do not reach goes to the last run, or to a new run in the mark's
    // properties if there is none. Empty text ends with no runs.
    if (reached < text.size()) {
        if (!runs.empty())
            runs.back().len += text.size() - reached;
        else
            runs.push_back(Run{text.size(), mark});
    }
}

// Gives the properties of the run holding the byte before at, as for typing there: with runs of 3
// and 4, offset 3 gives the first. The start takes the first run, and offsets past the runs take
// the mark. The reference points into this paragraph, so copy it before changing runs or mark.
const props::CharProps& Paragraph::props_at(std::size_t at) const {
    if (at == 0)
        return runs.empty() ? mark : runs.front().props;
    std::size_t start = 0;
    for (auto& r : runs) {
        std::size_t end = start + r.len;
        if (start < at && end >= at)
            return r.props;
        start = end;
    }
    return mark;
}

DocStatus Paragraph::insert_object(std::size_t at, InlineObject obj, const props::CharProps& p) {
    if (!is_boundary(at))
        return core_base::err(DocError::not_char_boundary(at));
    // The index is taken before the marker goes in. The new object comes before one that already
    // stands at the same offset, just as its marker does.
    std::size_t k = objects_before(at);
    text.insert(at, OBJ);
    objects.insert(objects.begin() + std::min(k, objects.size()), std::move(obj));
    place_run(at, 3, p);
    normalize();
    touch();
    return core_base::ok;
}

// Null when no marker starts at the offset or objects has no entry for it. The pointer goes into
// the objects vector and does not outlast a change to it.
const InlineObject* Paragraph::object_at(std::size_t at) const {
    if (!is_boundary(at) || !obj_at(text, at))
        return nullptr;
    std::size_t k = objects_before(at);
    return k < objects.size() ? &objects[k] : nullptr;
}

InlineObject* Paragraph::object_at_mut(std::size_t at) {
    return const_cast<InlineObject*>(std::as_const(*this).object_at(at));
}

// Offsets come in text order, so entry i belongs to objects[i].
std::vector<std::size_t> Paragraph::object_offsets() const {
    std::vector<std::size_t> out;
    for (std::size_t i = text.find(OBJ); i != std::string::npos; i = text.find(OBJ, i + 3))
        out.push_back(i);
    return out;
}

// ---- inline objects ----

Spin Float::spin() const {
    float angle = 0;
    if (std::isfinite(rot)) {
        // fmod keeps the sign, hence the whole turn added to negative results: 450 becomes 90 and
        // -90 becomes 270. An angle that is not finite stays 0.
        angle = std::fmod(rot, 360.0f);
        if (angle < 0)
            angle += 360.0f;
        // A tiny negative turn rounds up to a whole one.
        if (angle >= 360.0f || angle == 0)
            angle = 0; // and -0 becomes 0
    }
    return Spin{angle, flip_h, flip_v};
}

bool InlineObject::Group::operator==(const Group& o) const {
    return w == o.w && h == o.h && float_ == o.float_ && ch_w == o.ch_w && ch_h == o.ch_h &&
           children == o.children && canvas == o.canvas;
}

std::string_view InlineObject::type_name() const {
    // Looked up by the variant's index, so the names must stand in the order of its alternatives,
    // and a new alternative needs its name at the same place.
    static const std::string_view names[] = {
        "image",         "graphic",     "shape",        "group",         "field",
        "fieldStart",    "fieldEnd",    "controlStart", "controlEnd",    "noteRef",
        "bookmarkStart", "bookmarkEnd", "commentStart", "commentEnd",    "permStart",
        "permEnd",       "equation",    "ruby",         "positionalTab", "opaque"};
    return names[v.index()];
}

// Looks at the shape itself or at a group's direct children; a group within the group is not
// entered.
std::vector<std::uint32_t> InlineObject::text_boxes() const {
    std::vector<std::uint32_t> out;
    if (auto s = as<Shape>()) {
        if (s->story)
            out.push_back(*s->story);
    } else if (auto g = as<Group>()) {
        for (auto& c : g->children)
            if (auto cs = c.obj.as<Shape>(); cs && cs->story)
                out.push_back(*cs->story);
    }
    return out;
}

// Unlike text_boxes(), this also gives slots that are empty, so a caller can fill them. The
// pointers go into this object and its children.
std::vector<std::optional<std::uint32_t>*> InlineObject::text_box_slots() {
    std::vector<std::optional<std::uint32_t>*> out;
    if (auto s = as<Shape>()) {
        out.push_back(&s->story);
    } else if (auto g = as<Group>()) {
        for (auto& c : g->children)
            if (auto cs = c.obj.as<Shape>())
                out.push_back(&cs->story);
    }
    return out;
}

std::vector<InlineObject::Rect> InlineObject::group_rects(float x, float y, float w,
                                                          float h) const {
    std::vector<Rect> out;
    auto g = as<Group>();
    if (!g)
        return out;
    auto fin = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    w = fin(w);
    h = fin(h);
    // Scales from the group's inner units to its drawn size; an inner size that is zero, negative
    // or not finite gives 1 in place of a division. A group drawn 200 wide with ch_w 100 has sx 2,
    // so a child at 10 and 30 wide lands at x + 20 and is 60 wide.
    float sx = std::isfinite(g->ch_w) && g->ch_w > 0 ? w / g->ch_w : 1;
    float sy = std::isfinite(g->ch_h) && g->ch_h > 0 ? h / g->ch_h : 1;
    std::size_t n = std::min<std::size_t>(g->children.size(), 1000);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& c = g->children[i];
        float cw = 0, ch = 0;
        if (auto im = c.obj.as<Image>())
            cw = im->w, ch = im->h;
        else if (auto gr = c.obj.as<Graphic>())
            cw = gr->w, ch = gr->h;
        else if (auto sh = c.obj.as<Shape>())
            cw = sh->w, ch = sh->h;
        else if (auto sub = c.obj.as<Group>()) // the layout draws a group's members only through this list
            cw = sub->w, ch = sub->h;
        else
            continue;
        // Only sizes are limited; a child may lie outside the group's box. The pointer to the
        // child is good while the group's children stay unchanged.
        out.push_back(Rect{x + sx * fin(c.x), y + sy * fin(c.y),
                           std::clamp(fin(sx * cw), 0.0f, 4000.0f),
                           std::clamp(fin(sy * ch), 0.0f, 4000.0f), &c.obj});
    }
    return out;
}

bool InlineObject::set_alt_text(std::string_view t) {
    // Keep the first 10,000 characters.
    std::size_t chars = 0, i = 0;
    // One step takes a first byte and its continuation bytes, so the cut does not fall inside a
    // character.
    while (i < t.size() && chars < 10000) {
        ++i;
        while (i < t.size() && core_base::text::utf8_continuation(t[i]))
            ++i;
        ++chars;
    }
    std::string text(t.substr(0, i));
    // Images and graphics hold the text in their own alt, shapes and groups in the placement
    // record; is_decorative() reads the placement record for all four.
    if (auto im = as<Image>())
        im->alt = text;
    else if (auto gr = as<Graphic>())
        gr->alt = text;
    else if (auto sh = as<Shape>())
        sh->float_.alt.text = text;
    else if (auto g = as<Group>())
        g->float_.alt.text = text;
    else
        return false;
    return true;
}

bool InlineObject::is_decorative() const {
    if (auto im = as<Image>())
        return im->float_.alt.decorative;
    if (auto gr = as<Graphic>())
        return gr->float_.alt.decorative;
    if (auto sh = as<Shape>())
        return sh->float_.alt.decorative;
    if (auto g = as<Group>())
        return g->float_.alt.decorative;
    return false;
}

InlineObject InlineObject::note_separator(bool continuation) {
    Opaque o;
    o.format = "docx";
    o.xml = std::string("<w:r><") + (continuation ? "w:continuationSeparator" : "w:separator") +
            "/></w:r>";
    return o;
}

std::optional<PTabAlign> ptab_align_from_ooxml(std::string_view n) {
    if (n == "left")
        return PTabAlign::Left;
    if (n == "center")
        return PTabAlign::Center;
    if (n == "right")
        return PTabAlign::Right;
    return std::nullopt;
}

std::optional<PTabBase> ptab_base_from_ooxml(std::string_view n) {
    if (n == "margin")
        return PTabBase::Margin;
    if (n == "indent")
        return PTabBase::Indent;
    return std::nullopt;
}

std::optional<RubyAlign> ruby_align_from_ooxml(std::string_view n) {
    // The position in this list becomes the enum value, so the order must match RubyAlign. Names
    // match exactly, case included.
    static const std::string_view names[] = {
        "center", "distributeLetter", "distributeSpace", "left", "right", "rightVertical"};
    for (int i = 0; i < 6; ++i)
        if (names[i] == n)
            return static_cast<RubyAlign>(i);
    return std::nullopt;
}

// Out of line, so that the files using these records do not each compile them.
Paragraph::Paragraph(const Paragraph&) = default;
Paragraph::Paragraph(Paragraph&&) noexcept = default;
Paragraph& Paragraph::operator=(const Paragraph&) = default;
Paragraph& Paragraph::operator=(Paragraph&&) noexcept = default;
Paragraph::~Paragraph() = default;
// Leaves out rev, so paragraphs with the same content are equal whatever their revision numbers.
bool Paragraph::operator==(const Paragraph& o) const {
    return text == o.text && runs == o.runs && props == o.props && mark == o.mark &&
           objects == o.objects && section == o.section;
}

InlineObject::InlineObject(const InlineObject&) = default;
InlineObject::InlineObject(InlineObject&&) noexcept = default;
InlineObject& InlineObject::operator=(const InlineObject&) = default;
InlineObject& InlineObject::operator=(InlineObject&&) noexcept = default;
InlineObject::~InlineObject() = default;
bool InlineObject::operator==(const InlineObject&) const = default;

Float::Float() = default;
Float::Float(const Float&) = default;
Float::Float(Float&&) noexcept = default;
Float& Float::operator=(const Float&) = default;
Float& Float::operator=(Float&&) noexcept = default;
Float::~Float() = default;
bool Float::operator==(const Float&) const = default;

} // namespace scribola_doc::para
