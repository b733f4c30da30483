// The find engine: the session's find state, the searchable text of a story
// (paragraph marks as U+000D, section breaks as U+001D, tracked deletions left
// out and never crossed), matches mapped back to positions, and the find and
// replace commands on top of it.
#include <algorithm>

#include <re2/re2.h>

#include "edit/find_pattern.hpp"
#include "edit/handlers.hpp"
#include "scribola_engine/controls.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::edit {

using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;

namespace {

struct FindSegment {
    std::size_t text_off = 0;
    std::size_t para = 0; // index into the story's paragraph paths
    std::size_t para_off = 0;
    std::size_t len = 0;
    bool mark = false;
};

struct FindSpanText {
    std::string text;
    std::vector<FindSegment> segments;
    std::vector<std::size_t> cuts;
};

bool consecutive_siblings(const Path& a, const Path& b) {
    if (a.size() != b.size() || a.empty())
        return false;
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return b.last() == a.last() + 1;
}

void build_span(const scribola_doc::Document& d, StoryRef story, const std::vector<Path>& paths,
                std::size_t first, std::size_t last, FindSpanText& out) {
    out.text.clear();
    out.segments.clear();
    out.cuts.clear();
    for (std::size_t i = first; i <= last; ++i) {
        const Paragraph* p = d.para_at(Pos{story, paths[i], 0});
        if (!p) {
            out.cuts.push_back(out.text.size());
            continue;
        }
        std::size_t at = 0;
        bool skipped = false;
        for (const auto& run : p->runs) {
            const std::size_t start = at;
            at += run.len;
            if (run.len == 0)
                continue;
            if (run.props.del) {
                skipped = true;
                continue;
            }
            if (skipped)
                out.cuts.push_back(out.text.size());
            skipped = false;
            const std::size_t len = std::min(run.len, p->text.size() - std::min(start, p->text.size()));
            if (len == 0)
                continue;
            if (!out.segments.empty() && !out.segments.back().mark && out.segments.back().para == i &&
                out.segments.back().para_off + out.segments.back().len == start &&
                out.segments.back().text_off + out.segments.back().len == out.text.size()) {
                out.segments.back().len += len;
            } else {
                out.segments.push_back(FindSegment{out.text.size(), i, start, len, false});
            }
            out.text.append(p->text, start, len);
        }
        if (i < last) {
            if (skipped)
                out.cuts.push_back(out.text.size());
            const bool section_end = story.is_body && paths[i].size() == 1 && p->section;
            out.segments.push_back(FindSegment{out.text.size(), i, p->text.size(), 1, true});
            out.text += section_end ? '\x1D' : '\r';
        }
    }
    out.cuts.push_back(out.text.size());
}

std::optional<Pos> found_pos(const FindSpanText& st, StoryRef story, const std::vector<Path>& paths,
                             std::size_t off, bool is_end) {
    for (const FindSegment& sg : st.segments) {
        const std::size_t seg_end = sg.text_off + sg.len;
        if (is_end ? seg_end >= off : seg_end > off) {
            if (off < sg.text_off)
                return std::nullopt;
            if (sg.mark && is_end && off == seg_end) {
                Path next = paths[sg.para].with_last(paths[sg.para].last() + 1);
                return Pos{story, std::move(next), 0};
            }
            return Pos{story, paths[sg.para], sg.para_off + (off - sg.text_off)};
        }
    }
    return std::nullopt;
}

find_pattern::FindOptions& find_opts(Session& s) { return s.find_options; }

} // namespace

void read_find_options(Session& s, const jsonkit::Value& args) {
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

core_base::Result<std::vector<Found>, CmdError> find_all(Session& s, StoryRef story, bool replacements) {
    std::vector<Found> out;
    if (s.find_text.empty())
        return out;
    auto compiled = find_pattern::compile(s.find_text, s.find_options);
    if (!compiled)
        return core_base::err(CmdError::bad_params(compiled.error()));
    RE2::Options ro;
    ro.set_encoding(RE2::Options::EncodingUTF8);
    ro.set_case_sensitive(!compiled.value().case_insensitive);
    ro.set_log_errors(false);
    // Eight megabytes of program: far above any Find what text of 1024
    // characters without counts, and still a bound on what one pattern costs.
    ro.set_max_mem(8 << 20);
    const RE2 re(compiled.value().pattern, ro);
    if (!re.ok())
        return core_base::err(CmdError::bad_params("bad pattern: " + re.error()));
    std::vector<find_pattern::Piece> pieces;
    if (replacements) {
        const auto& names = re.NamedCapturingGroups();
        pieces = find_pattern::resolve_names(
            find_pattern::parse_replace(s.replace_with, s.find_options),
            [&](std::string_view name) -> std::optional<std::uint32_t> {
                auto it = names.find(std::string(name));
                if (it == names.end())
                    return std::nullopt;
                return static_cast<std::uint32_t>(it->second);
            });
    }
    const int groups = re.NumberOfCapturingGroups();
    std::vector<re2::StringPiece> caps(static_cast<std::size_t>(groups) + 1);

    const std::vector<Path> paths = s.document.para_paths(story);
    const bool spans = compiled.value().spans_paragraphs;
    FindSpanText st;
    std::size_t i = 0;
    while (i < paths.size() && out.size() < MAX_MATCHES) {
        std::size_t j = i;
        if (spans)
            while (j + 1 < paths.size() && consecutive_siblings(paths[j], paths[j + 1]))
                ++j;
        build_span(s.document, story, paths, i, j, st);
        const re2::StringPiece text(st.text);
        std::size_t from = 0;
        for (std::size_t cut : st.cuts) {
            if (cut <= from) {
                from = std::max(from, cut);
                continue;
            }
            std::size_t at = from;
            while (at <= cut && out.size() < MAX_MATCHES) {
                if (!re.Match(text, at, cut, RE2::UNANCHORED, caps.data(), groups + 1))
                    break;
                const std::size_t ms = static_cast<std::size_t>(caps[0].data() - st.text.data());
                const std::size_t me = ms + caps[0].size();
                if (me == ms) {
                    // An empty match is not reported; the next search starts one character on.
                    at = ms + 1;
                    while (at < cut && core_base::text::utf8_continuation(st.text[at]))
                        ++at;
                    continue;
                }
                auto a = found_pos(st, story, paths, ms, false);
                auto b = found_pos(st, story, paths, me, true);
                if (a && b) {
                    Found f{*a, *b, std::nullopt};
                    if (replacements)
                        f.replacement = find_pattern::expand(
                            pieces, caps[0],
                            [&](std::uint32_t g) -> std::optional<std::string_view> {
                                if (g >= caps.size() || caps[g].data() == nullptr)
                                    return std::nullopt;
                                return std::string_view(caps[g].data(), caps[g].size());
                            },
                            s.clipboard_text);
                    out.push_back(std::move(f));
                }
                at = me;
            }
            from = cut;
        }
        i = j + 1;
    }
    return out;
}

core_base::Result<std::vector<std::pair<Pos, Pos>>, CmdError> match_ranges(Session& s, StoryRef story) {
    SEVO_TRY(auto found, find_all(s, story, false));
    std::vector<std::pair<Pos, Pos>> out;
    out.reserve(found.size());
    for (auto& f : found)
        out.emplace_back(std::move(f.start), std::move(f.end));
    return out;
}

// ---- commands ----

namespace handlers {

namespace {

jsonkit::Value find_match_list(const std::vector<std::pair<Pos, Pos>>& results) {
    jsonkit::Array arr;
    for (std::size_t i = 0; i < results.size() && i < 200; ++i)
        arr.push_back(jsonkit::Value(jsonkit::Object{{"start", pos_json(results[i].first)},
                                                     {"end", pos_json(results[i].second)}}));
    return arr;
}

void select_match(Session& s, const std::pair<Pos, Pos>& m) {
    s.selection = session::Selection{m.first, m.second};
}

CmdResult step_match(Session& s, int dir) {
    SEVO_TRY(auto results, match_ranges(s, s.selection.focus.story));
    s.find_results = results;
    if (results.empty())
        return core_base::err(CmdError::failed("no matches"));
    const auto [start, end] = s.selection.ordered();
    std::size_t idx = 0;
    if (dir > 0) {
        idx = 0;
        for (std::size_t i = 0; i < results.size(); ++i)
            if (results[i].first >= end) {
                idx = i;
                break;
            }
    } else {
        idx = results.size() - 1;
        for (std::size_t i = results.size(); i-- > 0;)
            if (results[i].second <= start) {
                idx = i;
                break;
            }
    }
    s.find_current = idx;
    select_match(s, results[idx]);
    return jsonkit::Value(jsonkit::Object{{"index", idx}, {"count", results.size()}});
}

core_base::Result<void, CmdError> find_text_required(const Session& s, const jsonkit::Value& args) {
    if (!p::str(args, "text") && s.find_text.empty())
        return core_base::err(CmdError::bad_params("`text` (string) is required"));
    return {};
}

} // namespace

CmdResult find(Session& s, const jsonkit::Value& args) {
    read_find_options(s, args);
    if (p::str(args, "text")) {
        SEVO_TRY(auto results, match_ranges(s, s.selection.focus.story));
        s.find_results = results;
        s.find_current = 0;
        for (std::size_t i = 0; i < results.size(); ++i)
            if (results[i].first >= s.selection.focus) {
                s.find_current = i;
                break;
            }
        if (!results.empty())
            select_match(s, results[s.find_current]);
        return jsonkit::Value(
            jsonkit::Object{{"count", results.size()}, {"matches", find_match_list(results)}});
    }
    s.view.nav_pane = true;
    s.push_ui_request(jsonkit::Value(jsonkit::Object{{"focus", "navSearch"}}));
    return jsonkit::Value(jsonkit::Object{{"count", s.find_results.size()}});
}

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
    const StoryRef story = in == "main" ? StoryRef::body() : start.story;
    SEVO_TRY(auto results, match_ranges(s, story));
    if (in == "selection")
        std::erase_if(results, [&, from = start, to = end](const auto& m) { return m.first < from || m.second > to; });
    if (auto h = p::boolean(args, "highlight")) {
        s.find_highlight = *h;
        s.highlight_cache.reset();
    }
    s.find_results = results;
    s.find_current = 0;
    return jsonkit::Value(jsonkit::Object{{"count", results.size()},
                                          {"matches", find_match_list(results)},
                                          {"highlight", s.find_highlight}});
}

CmdResult find_next(Session& s, const jsonkit::Value& args) {
    read_find_options(s, args);
    return step_match(s, +1);
}

CmdResult find_previous(Session& s, const jsonkit::Value& args) {
    read_find_options(s, args);
    return step_match(s, -1);
}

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

bool delete_locked_control(const scribola_doc::ContentControl& c) {
    using scribola_doc::control::ControlLock;
    return c.lock == ControlLock::SdtLocked || c.lock == ControlLock::SdtContentLocked;
}

Pos past_marker(Pos p) {
    p.off += 3;
    return p;
}

} // namespace

CmdResult replace_all(Session& s, const jsonkit::Value& args) {
    SEVO_CHECK(find_text_required(s, args));
    read_find_options(s, args);
    const StoryRef story = s.selection.focus.story;
    SEVO_TRY(auto found, find_all(s, story, true));
    if (!found.empty()) {
        const auto controls = s.document.control_ranges(story);
        for (const Found& f : found)
            for (const auto& c : controls) {
                const Pos& S = c.start;
                const Pos& E = c.end;
                if (f.start <= S && f.end >= past_marker(E)) {
                    if (delete_locked_control(c.control))
                        return core_base::err(
                            controls::locked(s, "This content control can't be deleted."));
                } else if (f.start < E && f.end > past_marker(S) && !c.control.editable()) {
                    return core_base::err(controls::locked(
                        s, "The contents of this content control can't be edited."));
                }
            }
    }
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const std::string repl = it->replacement.value_or("");
        if (s.track_changes()) {
            s.selection = session::Selection{it->start, it->end};
            SEVO_TRY(auto typed, cmd::insert_text(s, repl, false));
            (void)typed;
            continue;
        }
        scribola_doc::CharProps props;
        if (const Paragraph* p = s.document.para_at(it->start)) {
            props = p->mark;
            std::size_t at = 0;
            for (const auto& run : p->runs) {
                if (at + run.len > it->start.off) {
                    props = run.props;
                    break;
                }
                at += run.len;
            }
        }
        if (props.rare->sym_font)
            props.rare.mut().sym_font.reset();
        SEVO_TRY(Pos at, s.document.delete_range(it->start, it->end));
        std::size_t from = 0;
        bool first = true;
        while (from <= repl.size()) {
            std::size_t cut = repl.size();
            std::size_t cut_len = 0;
            for (std::size_t k = from; k < repl.size(); ++k) {
                if (repl[k] == '\r') {
                    cut = k;
                    cut_len = 1;
                    break;
                }
                if (repl.compare(k, 3, "\u2029") == 0) {
                    cut = k;
                    cut_len = 3;
                    break;
                }
            }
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
    }
    if (!found.empty())
        s.clamp_selection();
    s.last_error = "All done. We made " + std::to_string(found.size()) + " replacements.";
    return jsonkit::Value(jsonkit::Object{{"replaced", found.size()}});
}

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
