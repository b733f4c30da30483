// The editable-region guard: a command that a protected document lets run
// only inside its editable regions is compared, after its handler, with the
// document as it was; the content outside the regions, the section layout,
// the styles, the settings and the old list definitions and comments must
// all be as they were.
#include <algorithm>
#include <map>
#include <unordered_set>

#include "scribola_engine/protect.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::protect {

namespace {

using scribola_doc::Blocks;
using scribola_doc::Document;
using scribola_doc::StoryRef;
using IO = scribola_doc::InlineObject;


constexpr std::size_t DUMP_DEPTH = 17;

// Calls `visit(path, paragraph)` for every paragraph of the list in document
// order, into table cells as deep as the model's own paragraph walk goes.
template <class F>
void walk_paras(const Blocks& list, std::vector<std::uint32_t>& path, std::size_t depth,
                F&& visit) {
    if (depth > scribola_doc::MAX_WALK_DEPTH)
        return;
    std::uint32_t b = 0;
    for (const auto& ref : list) {
        path.push_back(b++);
        if (const scribola_doc::Paragraph* p = ref->para()) {
            visit(static_cast<const std::vector<std::uint32_t>&>(path), *p);
        } else if (const scribola_doc::Table* t = ref->table()) {
            for (std::uint32_t r = 0; r < t->rows.size(); ++r)
                for (std::uint32_t c = 0; c < t->rows[r].cells.size(); ++c) {
                    path.push_back(r);
                    path.push_back(c);
                    walk_paras(t->rows[r].cells[c].blocks, path, depth + 1, visit);
                    path.resize(path.size() - 2);
                }
        }
        path.pop_back();
    }
}

template <class F> void walk_story(const Blocks& list, F&& visit) {
    std::vector<std::uint32_t> path;
    walk_paras(list, path, 0, visit);
}

// The walk of one story's paragraphs; its state runs on from paragraph to paragraph.
struct StoryWalk {
    const Document& d;
    StoryRef story;
    std::optional<std::string_view> editor;
    const std::vector<std::uint32_t>& editable_ids; // with an editor
    std::vector<Piece>& out;
    PathSet& touched;
    PathSet& bearing;

    std::vector<std::uint32_t> open_ids;   // with an editor
    std::vector<bool> control_stack;       // without one: contents editable
    std::map<std::pair<std::vector<std::uint32_t>, std::size_t>, bool> control_starts;
    std::map<std::pair<std::vector<std::uint32_t>, std::size_t>, bool> control_ends;

    bool outside() const {
        if (editor)
            return open_ids.empty();
        return control_stack.empty() || !control_stack.back();
    }

    bool editable_id(std::uint32_t id) const {
        return std::find(editable_ids.begin(), editable_ids.end(), id) != editable_ids.end();
    }

    // Handles a region marker; false for an ordinary object.
    bool marker(const std::vector<std::uint32_t>& path, std::size_t off, const IO* o) {
        if (editor) {
            if (!o)
                return false;
            if (auto* ps = o->as<IO::PermStart>(); ps && editable_id(ps->id)) {
                open_ids.push_back(ps->id);
                return true;
            }
            if (auto* pe = o->as<IO::PermEnd>(); pe && editable_id(pe->id)) {
                for (auto it = open_ids.rbegin(); it != open_ids.rend(); ++it)
                    if (*it == pe->id) {
                        open_ids.erase(std::next(it).base());
                        break;
                    }
                return true;
            }
            return false;
        }
        if (control_starts.empty())
            return false;
        auto key = std::make_pair(path, off);
        if (auto it = control_starts.find(key); it != control_starts.end()) {
            control_stack.push_back(it->second);
            return true;
        }
        if (control_ends.count(key)) {
            if (!control_stack.empty())
                control_stack.pop_back();
            return true;
        }
        return false;
    }

    void paragraph(const std::vector<std::uint32_t>& path, const scribola_doc::Paragraph& p) {
        const std::size_t before = out.size();
        const std::string& text = p.text;
        std::size_t next_object = 0;
        std::size_t run_start = 0;
        for (const auto& run : p.runs) {
            const std::size_t rs = std::min(run_start, text.size());
            const std::size_t re = std::min(run_start + run.len, text.size());
            run_start += run.len;
            std::size_t seg = rs;
            auto flush = [&](std::size_t to) {
                if (to > seg && outside())
                    out.push_back(Piece{Piece::Text{std::string_view(text).substr(seg, to - seg),
                                                    &run.props}});
            };
            // Without objects no placeholder is looked for: a stray one stays
            // part of its text, which compares the same.
            for (std::size_t i = rs; i < re && !p.objects.empty();) {
                const std::size_t j = text.find(scribola_doc::para::OBJ, i);
                if (j == std::string::npos || j + 3 > re)
                    break;
                const IO* o = next_object < p.objects.size() ? &p.objects[next_object] : nullptr;
                ++next_object;
                const bool was_outside = outside();
                if (was_outside)
                    flush(j);
                if (!marker(path, j, o) && was_outside)
                    out.push_back(Piece{Piece::Object{o}});
                seg = j + 3;
                i = j + 3;
            }
            flush(re);
        }
        if (outside())
            out.push_back(Piece{Piece::Para{&p.props, &p.mark}});
        insert_prefixes(bearing, path, 1, path.size());
        if (out.size() > before)
            insert_prefixes(touched, path, 1, path.size());
    }
};

bool must_keep(const std::vector<std::uint32_t>& path, const PathSet& touched,
               const PathSet& bearing) {
    return touched.count(path) || !bearing.count(path);
}

void table_pieces(const Blocks& blocks, std::vector<std::uint32_t>& path,
                     const PathSet& touched, const PathSet& bearing, std::vector<Piece>& pieces,
                     std::size_t depth) {
    if (depth >= DUMP_DEPTH) {
        if (!blocks.empty())
            pieces.push_back(Piece{Piece::Dump{&blocks}});
        return;
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const scribola_doc::Table* t = blocks[i]->table();
        if (!t)
            continue;
        path.push_back(static_cast<std::uint32_t>(i));
        if (must_keep(path, touched, bearing))
            pieces.push_back(Piece{Piece::Table{&t->props, &t->grid}});
        for (std::size_t r = 0; r < t->rows.size(); ++r) {
            const auto& row = t->rows[r];
            path.push_back(static_cast<std::uint32_t>(r));
            if (must_keep(path, touched, bearing))
                pieces.push_back(Piece{Piece::Row{&row.props}});
            for (std::size_t c = 0; c < row.cells.size(); ++c) {
                const auto& cell = row.cells[c];
                path.push_back(static_cast<std::uint32_t>(c));
                if (must_keep(path, touched, bearing))
                    pieces.push_back(Piece{Piece::Cell{&cell.props}});
                table_pieces(cell.blocks, path, touched, bearing, pieces, depth + 1);
                path.pop_back();
            }
            path.pop_back();
        }
        path.pop_back();
    }
}

// The old style sheet's styles are all there unchanged, and its defaults too;
// new styles may be added.
bool styles_kept(const scribola_doc::styles::StyleSheet& a,
                 const scribola_doc::styles::StyleSheet& b) {
    if (&a == &b)
        return true;
    if (!(a.default_chr == b.default_chr) || !(a.default_para == b.default_para) ||
        a.default_para_present != b.default_para_present || a.latent_styles != b.latent_styles)
        return false;
    for (const auto& st : a.styles) {
        const auto* now = b.get(st.id);
        if (!now || !(*now == st))
            return false;
    }
    return true;
}

// The records of the document outside its stories: the old entries stay,
// new pictures and revisions may be added.
bool records_kept(const Document& a, const Document& b) {
    if (!(*a.settings == *b.settings) || !(a.core == b.core) || !(a.sources == b.sources) ||
        !(a.custom_props == b.custom_props) ||
        !(a.footnote_separators == b.footnote_separators) ||
        !(a.endnote_separators == b.endnote_separators) || !(a.glossary == b.glossary) ||
        !(a.passthrough == b.passthrough))
        return false;
    for (const auto& [name, bytes] : a.media) {
        auto it = b.media.find(name);
        if (it == b.media.end() || !(*it->second == *bytes))
            return false;
    }
    const auto& ra = *a.revisions;
    const auto& rb = *b.revisions;
    if (rb.size() < ra.size() || !std::equal(ra.begin(), ra.end(), rb.begin()))
        return false;
    for (const auto& [id, part] : a.parts) {
        auto it = b.parts.find(id);
        if (it == b.parts.end())
            return false;
        const auto& q = it->second;
        if (part.kind != q.kind || part.vert != q.vert || part.anchor != q.anchor ||
            part.next != q.next || part.inset != q.inset || part.auto_fit != q.auto_fit ||
            part.auto_color != q.auto_color)
            return false;
    }
    return true;
}

} // namespace

std::vector<std::uint32_t> open_ids(const Document& d, std::string_view author) {
    // Every range has its start marker, which carries its group and editor.
    std::vector<std::uint32_t> ids;
    scribola_doc::PermRange probe;
    for (StoryRef s : d.all_stories())
        if (const Blocks* blocks = d.story(s))
            walk_story(*blocks,
                       [&](const std::vector<std::uint32_t>&, const scribola_doc::Paragraph& p) {
                           for (const auto& o : p.objects)
                               if (const auto* ps = o.as<IO::PermStart>()) {
                                   probe.group = ps->group;
                                   probe.editor = ps->editor;
                                   if (open_to(probe, author))
                                       ids.push_back(ps->id);
                               }
                       });
    return ids;
}

bool Piece::operator==(const Piece& o) const {
    if (v.index() != o.v.index())
        return false;
    return std::visit(
        [&](const auto& a) -> bool {
            using T = std::decay_t<decltype(a)>;
            const T& b = std::get<T>(o.v);
            // Pieces of a block both documents share point at the same record.
            if constexpr (std::is_same_v<T, Text>) {
                const bool same_text = (a.text.data() == b.text.data() &&
                                        a.text.size() == b.text.size()) ||
                                       a.text == b.text;
                return same_text && (a.props == b.props || *a.props == *b.props);
            } else if constexpr (std::is_same_v<T, Object>) {
                if (!a.object || !b.object || a.object == b.object)
                    return a.object == b.object;
                return *a.object == *b.object;
            } else if constexpr (std::is_same_v<T, Para>) {
                return (a.props == b.props || *a.props == *b.props) &&
                       (a.mark == b.mark || *a.mark == *b.mark);
            } else if constexpr (std::is_same_v<T, Table>) {
                return *a.props == *b.props && *a.grid == *b.grid;
            } else if constexpr (std::is_same_v<T, Row> || std::is_same_v<T, Cell>) {
                return *a.props == *b.props;
            } else {
                return *a.blocks == *b.blocks;
            }
        },
        v);
}

std::size_t PathHash::operator()(const std::vector<std::uint32_t>& p) const {
    std::size_t h = 1469598103934665603ull;
    for (std::uint32_t x : p)
        h = (h ^ x) * 1099511628211ull;
    return h;
}

void insert_prefixes(PathSet& set, std::span<const std::uint32_t> path, std::size_t from,
                     std::size_t to) {
    if (from >= to || from > path.size())
        return;
    // Most paragraphs of a table share their prefixes: look before copying.
    std::vector<std::uint32_t> prefix(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(from));
    for (std::size_t i = from; i < to && i <= path.size(); ++i) {
        if (i > from)
            prefix.push_back(path[i - 1]);
        if (!set.count(prefix))
            set.insert(prefix);
    }
}

std::vector<Piece> editable_only(const Document& d, std::optional<std::string_view> editor,
                                 const std::vector<std::uint32_t>& skip_parts) {
    std::vector<std::uint32_t> editable_ids;
    if (editor)
        editable_ids = open_ids(d, *editor);
    std::vector<Piece> pieces;
    for (StoryRef s : d.all_stories()) {
        if (!s.is_body &&
            std::find(skip_parts.begin(), skip_parts.end(), s.id) != skip_parts.end())
            continue;
        const Blocks* blocks = d.story(s);
        if (!blocks)
            continue;
        PathSet touched, bearing;
        StoryWalk walk{d, s, editor, editable_ids, pieces, touched, bearing, {}, {}, {}, {}};
        if (!editor) {
            for (const auto& r : d.control_ranges(s)) {
                walk.control_starts.emplace(std::make_pair(r.start.path.ix, r.start.off),
                                            r.control.editable());
                walk.control_ends.emplace(std::make_pair(r.end.path.ix, r.end.off), true);
            }
        }
        walk_story(*blocks, [&](const std::vector<std::uint32_t>& path,
                                const scribola_doc::Paragraph& p) { walk.paragraph(path, p); });
        std::vector<std::uint32_t> path;
        table_pieces(*blocks, path, touched, bearing, pieces, 0);
    }
    return pieces;
}

std::vector<const scribola_doc::SectionProps*> section_breaks(const Document& d) {
    std::vector<const scribola_doc::SectionProps*> out;
    walk_story(d.body, [&](const std::vector<std::uint32_t>&, const scribola_doc::Paragraph& p) {
        if (p.section)
            out.push_back(p.section.get());
    });
    return out;
}

bool numbering_kept(const Document& before, const Document& after) {
    const auto& a = *before.numbering;
    const auto& b = *after.numbering;
    if (&a == &b)
        return true;
    for (const auto& def : a.abstracts)
        if (std::find(b.abstracts.begin(), b.abstracts.end(), def) == b.abstracts.end())
            return false;
    for (const auto& num : a.nums)
        if (std::find(b.nums.begin(), b.nums.end(), num) == b.nums.end())
            return false;
    return true;
}

bool comments_kept(const Document& before, const Document& after) {
    const auto& b = *after.comments;
    for (const auto& [id, c] : *before.comments) {
        auto it = b.find(id);
        if (it == b.end() || it->second.resolved != c.resolved)
            return false;
    }
    return true;
}

bool regions_kept(const Session& s, const Document& before) {
    const Document& after = s.document;
    if (!(before.last_section == after.last_section))
        return false;
    const auto breaks_a = section_breaks(before);
    const auto breaks_b = section_breaks(after);
    if (breaks_a.size() != breaks_b.size())
        return false;
    for (std::size_t i = 0; i < breaks_a.size(); ++i)
        if (!(*breaks_a[i] == *breaks_b[i]))
            return false;
    if (!styles_kept(*before.styles, *after.styles) || !records_kept(before, after) ||
        !comments_kept(before, after) || !numbering_kept(before, after))
        return false;
    // The texts of comments added by the command are stories of their own.
    std::vector<std::uint32_t> new_comments;
    for (const auto& [id, part] : after.parts)
        if (part.kind == scribola_doc::PartKind::Comment && !before.parts.count(id))
            new_comments.push_back(id);
    std::optional<std::string_view> editor;
    if (before.settings->protection != "forms")
        editor = s.author();
    return editable_only(before, editor) == editable_only(after, editor, new_comments);
}

} // namespace scribola_engine::cmd::protect
