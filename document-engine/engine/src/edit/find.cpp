// The find engine: the session's find state, the searchable text of a story
// (paragraph marks as U+000D, section breaks as U+001D, tracked deletions left
// out and never crossed), matches mapped back to positions, and the find and
// replace commands on top of it.
#include <algorithm>
#include <span>

#include "edit/expression.hpp"
#include "edit/find_pattern.hpp"
#include "edit/handlers.hpp"
#include "scribola_engine/controls.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"
#include "core_base/text.hpp"

namespace scribola_engine::cmd::edit {

using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;

namespace {

// The text searched: `view` is `text`, or the paragraph's own text where a
// span of one paragraph is searched whole (no copy made).
struct FindSpanText {
    // Holds the joined text of several paragraphs, or of one that could not be searched in place.
    // It stays empty when `view` points into the document, so offsets are taken from `view`, not
    // from this string.
    std::string text;
    std::string_view view;
    // Maps joined offsets back to paragraphs, in rising order of `start`. No segment is empty,
    // which lets segment_at search them by their ends.
    std::vector<Seg> segments;
    // Joined offsets where a searched piece ends, never falling; the last is the end of the text.
    // The same offset may stand twice, and scan passes over the empty piece between.
    std::vector<std::size_t> cuts;
};

// True when `b` is the very next block after `a` under the same parent: [2, 0, 1] and [2, 0, 2]
// are, [3] and [5] are not, since some other block lies between. Only such paragraphs may be
// joined, because joined_offset_pos reaches the next one by adding 1 to the last index.
bool consecutive_siblings(const Path& a, const Path& b) {
    if (a.size() != b.size() || a.empty())
        return false;
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return b.last() == a.last() + 1;
}

// The paragraph at a path, without the copy of the path a position would take.
const Paragraph* para_of(const scribola_doc::Document& d, StoryRef story, const Path& path) {
    const scribola_doc::Block* b = d.block(story, path);
    return b ? b->para() : nullptr;
}

// Fills `out` for the paragraphs `first` to `last`, both included. `out` is reused from span to
// span, so everything in it is reset first. The view it leaves points into the document or into
// `out.text` and holds only while neither changes.
void build_span(const scribola_doc::Document& d, StoryRef story, const std::vector<Path>& paths,
                std::size_t first, std::size_t last, FindSpanText& out) {
    out.text.clear();
    out.segments.clear();
    out.cuts.clear();
    if (first == last) {
        // A paragraph without tracked deletions whose runs cover its text is
        // searched in place: its text is what the joined text would hold.
        if (const Paragraph* p = para_of(d, story, paths[first])) {
            // Run lengths are added up because text outside the runs is left out of the joined
            // form: a paragraph of 5 bytes whose runs cover 3 has to take the slow path below.
            std::size_t covered = 0;
            bool deleted = false;
            for (const auto& run : p->runs) {
                covered += run.len;
                deleted = deleted || (run.len != 0 && run.props.del);
            }
            if (!deleted && covered == p->text.size()) {
                // An empty paragraph gets no segment, only the cut at 0, and scan then skips it as
                // an empty piece.
                if (!p->text.empty())
                    out.segments.push_back(Seg{0, first, 0, p->text.size(), false});
                out.cuts.push_back(p->text.size());
                out.view = p->text;
                return;
            }
        }
    }
    for (std::size_t i = first; i <= last; ++i) {
        const Paragraph* p = para_of(d, story, paths[i]);
        // A path that leads to no paragraph adds no text, but still cuts, so no match joins what
        // lies on either side of it.
        if (!p) {
            out.cuts.push_back(out.text.size());
            continue;
        }
        std::size_t at = 0;
        // Set while a tracked deletion lies between the last kept text and what comes next. Runs
        // "ab", deleted "cd", "ef" give the text "abef", the segments 0 to 2 (paragraph offset 0)
        // and 2 to 4 (paragraph offset 4), and the cuts 2 and 4, so a search for "be" finds
        // nothing.
        bool skipped = false;
        for (const auto& run : p->runs) {
            const std::size_t start = at;
            at += run.len;
            // Passed over before the deletion test, so an empty deleted run makes no cut and an
            // empty kept run does not clear `skipped`.
            if (run.len == 0)
                continue;
            if (run.props.del) {
                skipped = true;
                continue;
            }
            if (skipped)
                out.cuts.push_back(out.text.size());
            skipped = false;
            // A run may claim more than the text holds. The inner min keeps the subtraction from
            // wrapping when the run starts past the end: with 5 bytes of text, a run of 4 at
            // offset 3 gives 2, and one at offset 7 gives 0.
            const std::size_t len = std::min(run.len, p->text.size() - std::min(start, p->text.size()));
            if (len == 0)
                continue;
            // Runs that differ only in formatting share one segment when they follow on in both
            // the paragraph and the joined text: "ab" and "cd" become one of length 4. After a
            // deletion the paragraph offset has jumped, so a new segment starts.
            if (!out.segments.empty() && !out.segments.back().mark && out.segments.back().para == i &&
                out.segments.back().off + out.segments.back().len == start &&
                out.segments.back().start + out.segments.back().len == out.text.size()) {
                out.segments.back().len += len;
            } else {
                out.segments.push_back(Seg{out.text.size(), i, start, len, false});
            }
            out.text.append(p->text, start, len);
        }
        // Only a mark between two joined paragraphs enters the text; the last paragraph's mark is
        // left out. A deletion at the paragraph's end cuts before the mark, or a match could run
        // from the kept text over the deletion into the mark.
        if (i < last) {
            if (skipped)
                out.cuts.push_back(out.text.size());
            // Only a top-level body paragraph that carries a section ends in U+001D. The two
            // characters differ so that ^p and ^b in Find what match different breaks.
            const bool section_end = story.is_body && paths[i].size() == 1 && p->section;
            // The mark's segment starts at the paragraph's text size and is one byte long: a match
            // starting on it lies at the paragraph's end, and one ending after it lies at the
            // start of the next paragraph.
            out.segments.push_back(Seg{out.text.size(), i, p->text.size(), 1, true});
            out.text += section_end ? '\x1D' : '\r';
        }
    }
    // Closes the last piece, also when it ends in a deletion. The view is taken only now, since
    // growing the text may move its bytes.
    out.cuts.push_back(out.text.size());
    out.view = out.text;
}

find_pattern::FindOptions& find_opts(Session& s) { return s.find_options; }

} // namespace

namespace {

// The segment holding a joined offset: the first ending at it (end bias) or
// past it, provided it starts before it (end bias) or at it.
const Seg* segment_at(std::span<const Seg> segs, std::size_t off, bool end_bias) {
    // The ends rise from segment to segment, as the binary search needs. With segments 0 to 2 and
    // 2 to 4, offset 2 belongs to the second as the start of a match and to the first as its end.
    const auto it = std::partition_point(segs.begin(), segs.end(), [&](const Seg& sg) {
        const std::size_t end = sg.start + sg.len;
        return end_bias ? end < off : end <= off;
    });
    if (it == segs.end())
        return nullptr;
    // The segment found may still begin after the offset, and then the offset has no place. With
    // end bias, offset 0 has none, as no text comes before it.
    if (end_bias ? !(it->start < off) : !(it->start <= off))
        return nullptr;
    return &*it;
}

} // namespace

// Turns a joined offset into a document position. A match's start is asked for without end bias
// and its end with it, so neither takes in a neighbouring deletion: for "ab", deleted "cd", "ef",
// joined offset 2 is paragraph offset 4 as the start of "ef" but 2 as the end of "ab".
std::optional<Pos> joined_offset_pos(std::span<const Seg> segs, const std::vector<Path>& paths, StoryRef story,
                                     std::size_t off, bool end_bias) {
    const Seg* sg = segment_at(segs, off, end_bias);
    if (!sg || sg->para >= paths.size())
        return std::nullopt;
    Pos out;
    out.story = story;
    out.path = paths[sg->para];
    // Only an end can lie past a mark's start. It becomes offset 0 of the following sibling, which
    // exists because build_span writes marks only between the paragraphs scan joined.
    if (off > sg->start && sg->mark) {
        if (!out.path.ix.empty())
            ++out.path.ix.back();
        out.off = 0;
    } else {
        out.off = sg->off + (off - sg->start);
    }
    return out;
}

// Merges the arguments into the session's find state. What is not given keeps its former value, so
// a later find next or replace goes on with the same text and options.
void read_find_options(Session& s, const jsonkit::Value& args) {
    // Dropped before the arguments are looked at, so the cache goes even when they are no object
    // and nothing else changes.
    s.highlight_cache.reset();
    if (!args.is_object())
        return;
    if (auto t = p::str(args, "text"))
        s.find_text = std::string(*t);
    auto& o = find_opts(s);
    struct Key {
        std::string_view name;
        bool find_pattern::FindOptions::*member;
    };
    // Pairs each argument name with the option it sets; an option reaches the session from the
    // arguments only through a row here.
    static constexpr Key KEYS[] = {
        {"matchCase", &find_pattern::FindOptions::matchCase},
        {"wholeWord", &find_pattern::FindOptions::wholeWord},
        {"regex", &find_pattern::FindOptions::regex},
        {"wildcards", &find_pattern::FindOptions::wildcards},
        {"special", &find_pattern::FindOptions::special},
        {"matchPrefix", &find_pattern::FindOptions::matchPrefix},
        {"matchSuffix", &find_pattern::FindOptions::matchSuffix},
        {"ignorePunct", &find_pattern::FindOptions::ignorePunct},
        {"ignoreSpace", &find_pattern::FindOptions::ignoreSpace},
    };
    for (const Key& k : KEYS)
        if (auto b = p::boolean(args, k.name))
            o.*k.member = *b;
    if (auto w = p::str(args, "with"))
        s.replace_with = std::string(*w);
}

namespace {

// Every match of the find state in one story, in document order, handed to
// `found` with its replacement when `replacements` asks for them; at most
// MAX_MATCHES. Each joined text is built once and searched from match to
// match; a search asks the expression library for the groups only when a
// replacement reads them. `paths` receives the story's paragraph paths, which
// the segments `found` is given index.
template <class Started, class Found_>
core_base::Result<void, CmdError> scan(Session& s, StoryRef story, bool replacements, std::vector<Path>& paths,
                                       Started&& started, Found_&& found) {
    // No text to find is no error: the scan succeeds with no matches and leaves `paths` as the
    // caller gave it.
    if (s.find_text.empty()) {
        started();
        return {};
    }
    // The pattern is translated and built before `started` is called and before any paragraph is
    // read, so a bad pattern fails with no match handed out.
    auto compiled = find_pattern::compile(s.find_text, s.find_options);
    if (!compiled)
        return core_base::err(CmdError::bad_params(compiled.error()));
    auto built = find_pattern::Expression::build(compiled.value());
    if (!built)
        return core_base::err(CmdError::bad_params("bad pattern: " + built.error()));
    const find_pattern::Expression& re = *built.value();
    // The replacement is parsed once per scan. Names turn into group numbers here because only the
    // built expression knows them, and `expand` then looks groups up by number alone.
    std::vector<find_pattern::Piece> pieces;
    if (replacements)
        pieces = find_pattern::resolve_names(
            find_pattern::parse_replace(s.replace_with, s.find_options),
            [&](std::string_view name) { return re.group_number(name); });
    // Only replacements read the groups.
    const std::uint32_t groups = replacements ? re.groups() : 0;
    started();
    // Entry 0 is the whole match, so there is one entry even with no groups. The size also tells
    // Expression::match how many groups to fill in.
    std::vector<std::string_view> caps(static_cast<std::size_t>(groups) + 1);

    paths = s.document.para_paths(story);
    // Set when the pattern asks for a paragraph mark or section break. Without it each paragraph
    // is a span of its own, which lets build_span search it without a copy.
    const bool spans = compiled.value().spans_paragraphs;
    FindSpanText st;
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < paths.size() && count < MAX_MATCHES) {
        std::size_t j = i;
        // Stretches the span over the whole row of adjacent siblings. Paths [0], [1], [3] give the
        // spans 0 to 1 and 2 to 2, counted as indices into `paths`.
        if (spans)
            while (j + 1 < paths.size() && consecutive_siblings(paths[j], paths[j + 1]))
                ++j;
        build_span(s.document, story, paths, i, j, st);
        // Matches come in text order: the segments ending before one are
        // passed over for good.
        std::size_t seg_from = 0;
        std::size_t from = 0;
        for (std::size_t cut : st.cuts) {
            // An empty piece, from an empty paragraph or a repeated cut, holds no match worth
            // reporting.
            if (cut <= from) {
                from = std::max(from, cut);
                continue;
            }
            // Each piece is searched as a text of its own: a word assertion
            // at a cut sees no text across it.
            const std::string_view piece = st.view.substr(from, cut - from);
            std::size_t at = 0;
            // `at` may equal the piece's size, where a last search can find only an empty match,
            // but must not pass it, since PCRE2 refuses a start offset beyond the text.
            while (at <= piece.size() && count < MAX_MATCHES) {
                auto m = re.match(piece, at, caps);
                if (!m)
                    return core_base::err(CmdError::bad_params("bad pattern: " + m.error()));
                if (!m.value())
                    break;
                // The captures are views into `piece`, so the distance between the pointers is the
                // match's offset in it.
                std::size_t ms = static_cast<std::size_t>(caps[0].data() - piece.data());
                std::size_t me = ms + caps[0].size();
                if (me == ms) {
                    // An empty match is not reported; the next search starts one character on.
                    at = ms + 1;
                    // PCRE2 takes a start offset only at the beginning of a character. After an
                    // empty match at byte 3 before a two-byte letter, 4 lies inside the letter and
                    // the search goes on at 5.
                    while (at < piece.size() && core_base::text::utf8_continuation(piece[at]))
                        ++at;
                    continue;
                }
                // Taken while `me` still counts from the start of the piece; the next two lines
                // shift both ends to offsets in the joined text, which the segments use.
                at = me;
                ms += from;
                me += from;
                // `found` places the match's ends from the segments and
                // tells whether both have a place; the replacement is
                // expanded only then.
                const auto replacement = [&]() -> std::optional<std::string> {
                    if (!replacements)
                        return std::nullopt;
                    return find_pattern::expand(
                        pieces, caps[0],
                        [&](std::uint32_t g) -> std::optional<std::string_view> {
                            // A group that took no part has no data and gives nothing, unlike one
                            // that matched an empty string. A number beyond the pattern's groups
                            // gives nothing either.
                            if (g >= caps.size() || caps[g].data() == nullptr)
                                return std::nullopt;
                            return std::string_view(caps[g].data(), caps[g].size());
                        },
                        s.clipboard_text);
                };
                // Uses the same test as a start without end bias, so the first segment left is the
                // one holding `ms`. `seg_from` only moves forward, which keeps the walk linear
                // over the whole span. `para` indexes `paths`, so the shortened list still maps
                // correctly.
                while (seg_from < st.segments.size() &&
                       st.segments[seg_from].start + st.segments[seg_from].len <= ms)
                    ++seg_from;
                // Only matches `found` accepts count towards MAX_MATCHES.
                if (found(std::span<const Seg>(st.segments).subspan(seg_from), ms, me, replacement))
                    ++count;
            }
            from = cut;
        }
        i = j + 1;
    }
    return {};
}

} // namespace

// Lists the matches with their positions and, when asked, the expanded replacement of each. The
// callback reads `paths`, which scan fills before the first match. It must call `replacement`
// before it returns, as the captures behind it are overwritten by the next search.
core_base::Result<std::vector<Found>, CmdError> find_all(Session& s, StoryRef story, bool replacements) {
    std::vector<Found> out;
    std::vector<Path> paths;
    SEVO_CHECK(scan(s, story, replacements, paths, [] {},
                    [&](std::span<const Seg> segs, std::size_t ms, std::size_t me, const auto& replacement) {
                        auto start = joined_offset_pos(segs, paths, story, ms, false);
                        auto end = joined_offset_pos(segs, paths, story, me, true);
                        // Without both places a match cannot be selected or replaced, so it is
                        // left out of the list and the count.
                        if (!start || !end)
                            return false;
                        Found f;
                        f.start = std::move(*start);
                        f.end = std::move(*end);
                        f.replacement = replacement();
                        out.push_back(std::move(f));
                        return true;
                    }));
    return out;
}

// Collects into a list of its own and moves it over `out` only on success. The commands rely on
// this: they move the session's results in, and on an error put the same list back.
core_base::Result<void, CmdError> match_ranges_into(Session& s, StoryRef story, std::vector<FindMatch>& out) {
    std::vector<FindMatch> found;
    std::vector<Path> paths;
    SEVO_CHECK(scan(s, story, false, paths, [] {},
                    [&](std::span<const Seg> segs, std::size_t ms, std::size_t me, const auto&) {
                        auto start = joined_offset_pos(segs, paths, story, ms, false);
                        auto end = joined_offset_pos(segs, paths, story, me, true);
                        if (!start || !end)
                            return false;
                        found.push_back(FindMatch{std::move(*start), std::move(*end)});
                        return true;
                    }));
    out = std::move(found);
    return {};
}

core_base::Result<std::vector<FindMatch>, CmdError> match_ranges(Session& s, StoryRef story) {
    std::vector<FindMatch> out;
    SEVO_CHECK(match_ranges_into(s, story, out));
    return out;
}

// ---- commands ----

namespace handlers {

namespace {

// At most 200 matches are written out, while the commands report the full number as `count`: 5000
// matches give a count of 5000 and a list of 200.
jsonkit::Value find_match_list(const std::vector<FindMatch>& results) {
    jsonkit::Array arr;
    for (std::size_t i = 0; i < results.size() && i < 200; ++i)
        arr.push_back(jsonkit::Value(jsonkit::Object{{"start", pos_json(results[i].start)},
                                                     {"end", pos_json(results[i].end)}}));
    return arr;
}

// `i` must be a valid index, so callers rule out an empty list first.
void select_match(Session& s, const std::vector<FindMatch>& results, std::size_t i) {
    s.selection = session::Selection{results[i].start, results[i].end};
}

// Searches afresh on each step, since the text may have changed since the last one, in the story
// that holds the selection's focus. `dir` above 0 goes forward, anything else back.
CmdResult step_match(Session& s, int dir) {
    auto results = std::move(s.find_results);
    if (auto found = match_ranges_into(s, s.selection.focus.story, results); !found) {
        s.find_results = std::move(results);
        return core_base::err(std::move(found.error()));
    }
    s.find_results = std::move(results);
    const std::vector<FindMatch>& found = s.find_results;
    if (found.empty())
        return core_base::err(CmdError::failed("no matches"));
    const auto [start, end] = s.selection.ordered();
    std::size_t idx = 0;
    // Forward takes the first match starting at or after the selection's end, or wraps to the
    // first of all. With matches at 0 to 3 and 5 to 8 and the second selected, none starts at 8 or
    // later, so index 0 is taken.
    if (dir > 0) {
        idx = 0;
        for (std::size_t i = 0; i < found.size(); ++i)
            if (found[i].start >= end) {
                idx = i;
                break;
            }
    } else {
        // Backward is the mirror image: the last match ending at or before the selection's start,
        // or else the last of all.
        idx = found.size() - 1;
        for (std::size_t i = found.size(); i-- > 0;)
            if (found[i].end <= start) {
                idx = i;
                break;
            }
    }
    s.find_current = idx;
    select_match(s, found, idx);
    return jsonkit::Value(jsonkit::Object{{"index", idx}, {"count", found.size()}});
}

// Must run before read_find_options stores anything, so a refused command leaves the find state
// alone. Text kept from an earlier search is enough.
core_base::Result<void, CmdError> find_text_required(const Session& s, const jsonkit::Value& args) {
    if (!p::str(args, "text") && s.find_text.empty())
        return core_base::err(CmdError::bad_params("`text` (string) is required"));
    return {};
}

} // namespace

// With `text` it searches at once and selects a match; without it, it opens the navigation pane,
// asks for the focus there and answers with the count of the last search. Other options given are
// stored in both cases.
CmdResult find(Session& s, const jsonkit::Value& args) {
    read_find_options(s, args);
    if (p::str(args, "text")) {
        auto results = std::move(s.find_results);
        if (auto found = match_ranges_into(s, s.selection.focus.story, results); !found) {
            s.find_results = std::move(results);
            return core_base::err(std::move(found.error()));
        }
        // Picks the first match starting at or after the focus. If every match starts earlier,
        // index 0 stands, which wraps to the top.
        s.find_current = 0;
        for (std::size_t i = 0; i < results.size(); ++i)
            if (results[i].start >= s.selection.focus) {
                s.find_current = i;
                break;
            }
        if (!results.empty())
            select_match(s, results, s.find_current);
        // Built before the results are moved into the session, because it reads them.
        jsonkit::Value answer(jsonkit::Object{{"count", results.size()}, {"matches", find_match_list(results)}});
        s.find_results = std::move(results);
        return answer;
    }
    s.view.nav_pane = true;
    s.push_ui_request(jsonkit::Value(jsonkit::Object{{"focus", "navSearch"}}));
    return jsonkit::Value(jsonkit::Object{{"count", s.find_results.size()}});
}

// Lists matches without moving the selection, unlike `find`. Given neither `text` nor `highlight`,
// it only asks for the find dialog and stores nothing.
CmdResult advanced_find(Session& s, const jsonkit::Value& args) {
    if (!(p::str(args, "text") || (args.is_object() && args.get("highlight")))) {
        s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "find"}}));
        return jsonkit::Value(jsonkit::Object{{"count", s.find_results.size()}});
    }
    read_find_options(s, args);
    std::string in = "main";
    if (auto v = p::str(args, "in")) {
        if (*v != "main" && *v != "selection")
            return core_base::err(
                CmdError::bad_params("`in` is main or selection, not `" + std::string(*v) + "`"));
        in = std::string(*v);
    }
    if (in == "selection" && s.selection.collapsed())
        return core_base::err(CmdError::bad_params("`in: selection` needs a selection"));
    const auto [start, end] = s.selection.ordered();
    // `main` always searches the body, even with the cursor in another story; `selection` searches
    // the story the selection lies in.
    const StoryRef story = in == "main" ? StoryRef::body() : start.story;
    // The last search's list lends its room to this one; a pattern that
    // fails leaves it as it was.
    auto results = std::move(s.find_results);
    if (auto found = match_ranges_into(s, story, results); !found) {
        s.find_results = std::move(results);
        return core_base::err(std::move(found.error()));
    }
    // The whole story is searched and then filtered, so only matches lying fully inside stay: for
    // a selection from 4 to 10, one at 4 to 10 is kept and one at 3 to 6 goes.
    if (in == "selection")
        std::erase_if(results, [&, from = start, to = end](const FindMatch& m) {
            return m.start < from || m.end > to;
        });
    if (auto h = p::boolean(args, "highlight")) {
        s.find_highlight = *h;
        s.highlight_cache.reset();
    }
    jsonkit::Value answer(jsonkit::Object{{"count", results.size()},
                                          {"matches", find_match_list(results)},
                                          {"highlight", s.find_highlight}});
    s.find_results = std::move(results);
    s.find_current = 0;
    return answer;
}

CmdResult find_next(Session& s, const jsonkit::Value& args) {
    read_find_options(s, args);
    return step_match(s, +1);
}

CmdResult find_previous(Session& s, const jsonkit::Value& args) {
    read_find_options(s, args);
    return step_match(s, -1);
}

// Replaces only when the selection is exactly a match, then moves on to the next. With anything
// else selected, the first call just selects a match and the second one replaces it.
CmdResult replace(Session& s, const jsonkit::Value& args) {
    SEVO_CHECK(find_text_required(s, args));
    read_find_options(s, args);
    const StoryRef story = s.selection.focus.story;
    SEVO_TRY(auto found, find_all(s, story, true));
    const auto [start, end] = s.selection.ordered();
    for (const Found& f : found)
        if (f.start == start && f.end == end) {
            s.selection = session::Selection{f.start, f.end};
            SEVO_TRY(auto typed, cmd::insert_text(s, f.replacement.value_or(""), false));
            (void)typed;
            break;
        }
    (void)step_match(s, +1);
    SEVO_TRY(auto remaining, match_ranges(s, story));
    return jsonkit::Value(jsonkit::Object{{"remaining", remaining.size()}});
}

namespace {

// The properties a replacement takes: those of the first character it
// replaces, without a symbol font.
scribola_doc::CharProps replacement_props(const Paragraph* p, std::size_t off) {
    // Starts from the paragraph mark's properties, which stand when no run reaches past `off`, as
    // for a match that begins on the mark. With runs of 3 and 4 bytes, offset 3 takes the second
    // run.
    scribola_doc::CharProps props;
    if (p) {
        props = p->mark;
        std::size_t at = 0;
        for (const auto& run : p->runs) {
            if (at + run.len > off) {
                props = run.props;
                break;
            }
            at += run.len;
        }
    }
    if (props.rare->sym_font)
        props.rare.mut().sym_font.reset();
    return props;
}

// One match replaced through the document's own edits.
core_base::Result<void, CmdError> replace_one(Session& s, const Found& f, const std::string& repl) {
    // Read before the deletion, which takes away the very run they come from.
    const scribola_doc::CharProps props = replacement_props(s.document.para_at(f.start), f.start.off);
    SEVO_TRY(Pos at, s.document.delete_range(f.start, f.end));
    std::size_t from = 0;
    bool first = true;
    // Inserts the replacement piece by piece, splitting the paragraph at each U+000D or U+2029. An
    // empty replacement goes round once and inserts nothing.
    while (from <= repl.size()) {
        std::size_t cut = repl.size();
        std::size_t cut_len = 0;
        for (std::size_t k = from; k < repl.size(); ++k) {
            if (repl[k] == '\r') {
                cut = k;
                cut_len = 1;
                break;
            }
            // U+2029 is three bytes in UTF-8, hence the 3 here and in `cut_len`. Near the end
            // `compare` looks at fewer bytes and simply finds no match.
            if (repl.compare(k, 3, "\u2029") == 0) {
                cut = k;
                cut_len = 3;
                break;
            }
        }
        // The split comes before every piece but the first, so a break at the end still counts:
        // "a\r" inserts "a", then splits, then has nothing left to insert.
        if (!first) {
            SEVO_TRY(Pos next, s.document.split_paragraph(at));
            at = next;
        }
        first = false;
        if (cut > from) {
            SEVO_TRY(Pos after, s.document.insert_text(at, std::string_view(repl).substr(from, cut - from), props));
            at = after;
        }
        if (cut_len == 0)
            break;
        from = cut + cut_len;
    }
    return {};
}

} // namespace

CmdResult replace_all(Session& s, const jsonkit::Value& args) {
    SEVO_CHECK(find_text_required(s, args));
    read_find_options(s, args);
    const StoryRef story = s.selection.focus.story;
    SEVO_TRY(auto found, find_all(s, story, true));
    // Every hit is checked before any is replaced: one locked control leaves
    // the whole text as it was.
    for (const Found& f : found)
        SEVO_CHECK(controls::check_delete(s, f.start, f.end));
    // Goes from the last match to the first, so an edit never moves a position still to be used.
    // With matches at 0 to 2 and 5 to 7, replacing the later one first leaves 0 to 2 right,
    // whatever the replacement's length.
    std::size_t k = found.size();
    while (k > 0) {
        const Found& f = found[k - 1];
        const std::string repl = f.replacement.value_or("");
        // With tracking on, each replacement goes through the same command `replace` uses, over a
        // selection of the match; otherwise replace_one edits the document directly.
        if (s.track_changes()) {
            s.selection = session::Selection{f.start, f.end};
            SEVO_TRY(auto typed, cmd::insert_text(s, repl, false));
            (void)typed;
        } else {
            SEVO_CHECK(replace_one(s, f, repl));
        }
        --k;
    }
    // The edits may have removed the text the selection pointed into.
    if (!found.empty())
        s.clamp_selection();
    // The closing message travels in `last_error` although nothing failed, and is set for 0
    // replacements too.
    s.last_error = "All done. We made " + std::to_string(found.size()) + " replacements.";
    return jsonkit::Value(jsonkit::Object{{"replaced", found.size()}});
}

// Only asks the interface to open a tab, `replace` when none is named; the find state stays as it
// is.
CmdResult find_replace(Session& s, const jsonkit::Value& args) {
    std::string tab(p::str(args, "tab").value_or("replace"));
    if (tab != "find" && tab != "replace" && tab != "goto")
        return core_base::err(
            CmdError::bad_params("`tab` is find, replace or goto, not `" + tab + "`"));
    s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", tab}}));
    return jsonkit::Value(jsonkit::Object{{"open", tab}});
}

} // namespace handlers

} // namespace scribola_engine::cmd::edit
