// Kept object markup in the stories: an embedded object's or kept graphic's
// markup turned back into an element that fits the new package, its parts
// copied, its relationships made anew and their ids renumbered in it.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "scribola_docx/helpers.hpp"
#include "scribola_docx/math.hpp"
#include "scribola_docx/xml.hpp"
#include "write/ctx.hpp"
#include "write/drawing.hpp"

namespace scribola_docx::write::embed {

namespace {

// Turns the kept markup of an object back into an element for the new document. embedded_markup
// drives the work: it checks and parses the text, makes sure the parts behind the used ids exist,
// copies them, and maps old relationship ids to new ones. rewrite then puts the new ids into the
// tree, and place_kept_markup fits size, turn, flips and alternative text to the object's present
// state. The budgets and the shared name map live in ctx, so the order in which objects are
// written decides which ones still fit.
constexpr std::string_view LOG = "scribola_docx::write::embed";
// Collecting and rewriting ids both reach depth 256 and no further, so the two see the same
// elements.
constexpr std::size_t MAX_WALK = 256;

// A value is looked up once against the old ids, so replacements do not chain: with rId1 to rId2
// and rId2 to rId3, an rId1 ends as rId2.
void rewrite(xml::El& el, const std::map<std::string, std::string>& ids, std::size_t depth) {
    if (depth > MAX_WALK)
        return;
    for (auto& [k, v] : el.attrs)
        if (xml::is_relationship_attr(el.name, k))
            if (auto it = ids.find(v); it != ids.end())
                v = it->second;
    for (auto& c : el.children)
        if (auto* e = c.element())
            rewrite(*e, ids, depth + 1);
}

// Estimates what a separate copy of the targets and all they reach would add: 4096 per distinct
// part plus its bytes. Two parts of 1000 and 500 bytes cost 9692. The set of seen parts ends
// cycles, and the walk stops at 4096 parts.
std::uint64_t copy_cost(const WriteCtx& ctx, const std::vector<std::string>& targets) {
    std::set<std::string> seen;
    std::vector<std::string> work(targets.begin(), targets.end());
    std::uint64_t cost = 0;
    while (!work.empty() && seen.size() < 4096) {
        std::string part = std::move(work.back());
        work.pop_back();
        if (!seen.insert(part).second)
            continue;
        std::uint64_t size = 0;
        if (auto b = ctx.doc->passthrough.find(part); b != ctx.doc->passthrough.end() && b->second)
            size = b->second->size();
        // Unsigned addition wraps around, so a sum smaller than before means overflow and the cost
        // is pinned to the maximum, which works as too dear.
        cost = cost + 4096 + size < cost ? UINT64_MAX : cost + 4096 + size;
        if (auto entry = ctx.kept_parts.find(part); entry != ctx.kept_parts.end())
            for (const auto& r : entry->second.rels)
                if (!r.external)
                    work.push_back(r.target);
    }
    return cost;
}

// An empty value overwrites an attribute that exists, clearing old text, but does not add a new
// one.
void set_attr(xml::El& el, std::string_view name, const std::string& value) {
    for (auto& [k, v] : el.attrs)
        if (k == name) {
            v = value;
            return;
        }
    if (!value.empty())
        el.attrs.emplace_back(std::string(name), value);
}

// One point is 12700 EMU, so 72 gives "914400". NaN becomes 0 and the rest is held between 0 and
// 14400 points before the conversion to an integer.
std::string emu(float pt) {
    double v = std::isnan(pt) ? 0 : std::clamp<double>(pt, 0, 14400);
    return std::to_string(static_cast<long long>(std::round(v * 12700)));
}

// Changes the attributes that are present and adds none.
void set_extent_attrs(xml::El& el, float w, float h) {
    for (auto& [k, v] : el.attrs) {
        if (k == "cx")
            v = emu(w);
        else if (k == "cy")
            v = emu(h);
    }
}

} // namespace

// Returns the distinct ids in document order. The explicit stack takes the last element pushed
// first, which is why children are pushed in reverse.
std::vector<std::string> collect_rel_ids(const xml::El& el) {
    std::vector<std::string> ids;
    std::vector<std::pair<const xml::El*, std::size_t>> stack{{&el, 0}};
    while (!stack.empty()) {
        auto [e, depth] = stack.back();
        stack.pop_back();
        for (const auto& [k, v] : e->attrs)
            if (xml::is_relationship_attr(e->name, k) && std::find(ids.begin(), ids.end(), v) == ids.end())
                ids.push_back(v);
        if (depth >= MAX_WALK)
            continue;
        for (auto it = e->children.rbegin(); it != e->children.rend(); ++it)
            if (const auto* c = it->element())
                stack.emplace_back(c, depth + 1);
    }
    return ids;
}

// Non-finite values are set to 0 first, as clamping would let NaN through.
std::string fmt_pt(double v) {
    if (!std::isfinite(v))
        v = 0;
    return core_base::number::text(std::clamp(v, -14400.0, 14400.0), {core_base::number::Format::Form::Fixed, 2, true});
}

// Keeps the declarations it does not manage, in their order, and appends new ones for size,
// rotation and flip, plus the margins if the shape is absolutely positioned. The old values have
// to go first, or the style would state a property twice.
std::string vml_style(std::string_view old, const scribola_doc::para::Float& f, float w, float h) {
    std::vector<std::string> decls;
    bool absolute = false;
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        auto semi = old.find(';', start);
        parts.push_back(old.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
        if (semi == std::string_view::npos)
            break;
        start = semi + 1;
    }
    auto trim = [](std::string_view s) {
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
        return s;
    };
    // A separate pass, because "position:absolute" may come after the margins whose fate it
    // decides.
    for (auto p : parts) {
        auto d = trim(p);
        auto colon = d.find(':');
        if (colon != std::string_view::npos &&
            core_base::text::ascii_lower(trim(d.substr(0, colon))) == "position" &&
            core_base::text::ascii_lower(trim(d.substr(colon + 1))) == "absolute")
            absolute = true;
    }
    for (auto p : parts) {
        auto d = trim(p);
        if (d.empty())
            continue;
        std::string name = core_base::text::ascii_lower(trim(d.substr(0, d.find(':'))));
        if (name == "flip" || name == "width" || name == "height" || name == "rotation")
            continue;
        // The offsets of a shape that is not absolutely positioned are left as they were.
        if (absolute && (name == "top" || name == "left" || name == "margin-top" || name == "margin-left"))
            continue;
        decls.emplace_back(d);
    }
    if (absolute) {
        decls.push_back("margin-left:" + fmt_pt(f.x) + "pt");
        decls.push_back("margin-top:" + fmt_pt(f.y) + "pt");
    }
    auto size = [](float v) { return std::isnan(v) ? 0.0 : std::max(0.0, double(v)); };
    decls.push_back("width:" + fmt_pt(size(w)) + "pt");
    decls.push_back("height:" + fmt_pt(size(h)) + "pt");
    if (std::isfinite(f.rot)) {
        double r = std::fmod(double(f.rot), 360.0);
        // fmod keeps the sign of its input, so -90 becomes 270, and 450 becomes 90.
        if (r < 0)
            r += 360;
        if (r != 0)
            decls.push_back("rotation:" + fmt_pt(r));
    }
    if (f.flip_h || f.flip_v)
        decls.push_back(std::string("flip:") + (f.flip_h && f.flip_v ? "x y" : f.flip_h ? "x" : "y"));
    std::string out;
    for (const auto& d : decls)
        out += (out.empty() ? "" : ";") + d;
    return out;
}

namespace {

void xfrm_attrs(xml::El& el, const scribola_doc::para::Float& f) {
    // Old values are removed before the new ones are appended, as an attribute may not occur twice
    // in an element.
    std::erase_if(el.attrs, [](const auto& a) { return a.first == "flipH" || a.first == "flipV" || a.first == "rot"; });
    for (auto& a : write_xfrm(f.rot, f.flip_h, f.flip_v))
        el.attrs.push_back(std::move(a));
}

void effect_extent(xml::El& el, const scribola_doc::para::Float& f, float w, float h) {
    std::erase_if(el.attrs, [](const auto& a) {
        return a.first == "l" || a.first == "t" || a.first == "r" || a.first == "b";
    });
    // The room a turned object needs is the same on opposite sides, so dx serves left and right
    // and dy top and bottom; the effect's own margins are added per side.
    const auto [dx, dy] = f.spin_pad(w, h);
    const auto e = f.effect_extent(); // left, top, right, bottom
    el.attrs.emplace_back("l", pt_to_emu_text(dx + e[0]));
    el.attrs.emplace_back("t", pt_to_emu_text(dy + e[1]));
    el.attrs.emplace_back("r", pt_to_emu_text(dx + e[2]));
    el.attrs.emplace_back("b", pt_to_emu_text(dy + e[3]));
}

} // namespace

// Searches the tree for "w14:xfrm" and scales its offset and extent by the object's present size
// over the recorded one. From 100 to 200 points wide, a cx of 914400 becomes 1828800. The search
// does not go on below a "w14:xfrm" it has found.
void scale_kept_ink(xml::El& el, const scribola_doc::para::Float& f, float recorded_w, float recorded_h, float w,
                    float h, std::size_t depth) {
    if (depth > MAX_WALK)
        return;
    if (el.name != "w14:xfrm") {
        for (auto& c : el.children)
            if (auto* e = c.element())
                scale_kept_ink(*e, f, recorded_w, recorded_h, w, h, depth + 1);
        return;
    }
    xfrm_attrs(el, f);
    auto ratio = [](float object, float recorded) {
        // A recorded size of zero, below zero or not finite cannot be a divisor, so the ratio 1
        // leaves that axis unscaled.
        if (!std::isnormal(recorded) || recorded < 0 || !std::isfinite(object))
            return 1.0;
        return std::max(0.0, double(object)) / double(recorded);
    };
    double rx = ratio(w, recorded_w), ry = ratio(h, recorded_h);
    for (auto& c : el.children) {
        auto* e = c.element();
        if (!e || (e->name != "a:off" && e->name != "a:ext"))
            continue;
        // An offset may be negative but an extent may not. The bound 182880000 is 14400 points in
        // EMU.
        double low = e->name == "a:ext" ? 0 : -182880000.0;
        for (auto& [k, v] : e->attrs) {
            double r = k == "x" || k == "cx" ? rx : k == "y" || k == "cy" ? ry : 1;
            // Skipping a ratio of 1 leaves the text exactly as it was, unparsed and unrounded.
            if (r == 1)
                continue;
            auto n = xml::parse_number(v);
            if (!n)
                continue;
            v = std::to_string(static_cast<long long>(std::round(std::clamp(double(*n) * r, low, 182880000.0))));
        }
    }
}

// Walks the tree and updates the elements that hold placement, by name. Children are visited after
// their parent's changes, and the effectExtent step depends on that order.
void place_kept_markup(WriteCtx& ctx, xml::El& el, const Placement& at, std::size_t depth) {
    if (depth > MAX_WALK)
        return;
    if (el.name == "a:xfrm") {
        xfrm_attrs(el, at.float_);
        for (auto& c : el.children)
            if (auto* e = c.element(); e && e->name == "a:ext")
                set_extent_attrs(*e, at.w, at.h);
    } else if (el.name == "v:shape") {
        for (auto& [k, v] : el.attrs)
            if (k == "style") {
                v = vml_style(v, at.float_, at.w, at.h);
                break;
            }
        set_attr(el, "alt", at.alt);
    } else if (el.name == "wp:docPr") {
        // Every kept docPr takes a number, with an id to renumber or not.
        std::string id = new_drawing_id(ctx);
        for (auto& [k, v] : el.attrs)
            if (k == "id") {
                v = id;
                break;
            }
        set_attr(el, "descr", at.alt);
    } else if (el.name == "wp:extent") {
        set_extent_attrs(el, at.w, at.h);
    } else if (el.name == "wp:inline" || el.name == "wp:anchor") {
        // A turned object needs room around it even if the old markup had none. The new element
        // goes right after "wp:extent", where the schema's sequence expects it, and is still
        // empty; the child loop below reaches it and fills in the sides.
        if (at.float_.spin().angle != 0 && !el.child("wp:effectExtent"))
            for (std::size_t i = 0; i < el.children.size(); ++i)
                if (const auto* e = el.children[i].element(); e && e->name == "wp:extent") {
                    el.children.insert(el.children.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                       xml::Node(xml::El("wp:effectExtent")));
                    break;
                }
    } else if (el.name == "wp:effectExtent") {
        effect_extent(el, at.float_, at.w, at.h);
    }
    for (auto& c : el.children)
        if (auto* e = c.element())
            place_kept_markup(ctx, *e, at, depth + 1);
}

// Gives no element when the markup is over budget, malformed, not a single element, or uses an id
// whose part is gone. On success the relationships are already in rels and the copies in
// ctx.story_parts, so the caller has just the tree to insert.
std::optional<xml::El> embedded_markup(WriteCtx& ctx, const scribola_doc::graphic::Embedded& kept, PartRels& rels,
                                       const std::optional<Placement>& placement, const std::string* picture) {
    // The budget is shared by the document's objects. One that is too large takes nothing from it,
    // so a smaller one later may still fit.
    if (kept.xml.size() > ctx.kept_markup_budget) {
        SEVO_WARN(LOG, "docx: too much embedded-object markup; the rest is left out");
        return std::nullopt;
    }
    ctx.kept_markup_budget -= kept.xml.size();
    // Markup from a damaged file or the document's JSON form: it must stand on
    // its own inside the part before anything of it is written.
    if (auto ok = xml::check_kept_markup(kept.xml); !ok) {
        SEVO_WARN(LOG, "docx: an embedded object's markup is malformed (" + ok.error().text() + "); it is left out");
        return std::nullopt;
    }
    // The fragment is parsed inside a wrapper, so the object is the wrapper's single child
    // element.
    auto wrapped = xml::parse(math::wrap_fragment(kept.xml), {}, true);
    if (!wrapped)
        return std::nullopt;
    auto elements = wrapped->elements();
    if (elements.size() != 1) {
        SEVO_WARN(LOG, "docx: an embedded object's markup is not one element; it is left out");
        return std::nullopt;
    }
    xml::El tree = elements[0]->clone();
    auto used = collect_rel_ids(tree);
    // Checked before anything is copied. An external reference needs no part, whereas an internal
    // one must still be kept.
    for (const auto& id : used) {
        bool found = false;
        for (const auto& r : kept.refs)
            found = found || (r.id == id && (r.external || has_kept_part(ctx, r.target)));
        if (!found) {
            SEVO_WARN(LOG, "docx: an embedded object's parts are missing; it is left out");
            return std::nullopt;
        }
    }
    std::vector<std::string> targets;
    for (const auto& r : kept.refs)
        if (!r.external)
            targets.push_back(r.target);
    std::map<std::string, std::string> fresh;
    std::map<std::string, std::string>* names = &ctx.kept_names;
    bool shared = false;
    for (const auto& t : targets)
        shared = shared || ctx.kept_names.count(t);
    // The first object to use a part copies it under the shared map. A later object with the same
    // part gets copies of its own while the budget lasts, so that ids inside them can be rewritten
    // for it alone. Beyond the budget it shares the existing copies.
    if (shared) {
        std::uint64_t cost = copy_cost(ctx, targets);
        if (cost <= ctx.kept_parts_budget) {
            ctx.kept_parts_budget -= cost;
            names = &fresh;
        }
    }
    std::map<std::string, std::string> ids;
    std::vector<std::size_t> queued;
    // Maps the ids of the kept markup to those in the new table, which may differ because other
    // content adds relationships there too.
    for (const auto& r : kept.refs) {
        if (r.external) {
            ids[r.id] = package::add_relationship(rels, r.kind, r.target, true);
            continue;
        }
        // The object's picture is the document's own picture when the bytes
        // agree: it then refers to that media part, which every save names
        // alike. A copy would take a new name beside the media name the
        // picture holds, and so again at each save (image1_2.png, then
        // image1_2_2.png, ...).
        if (picture && r.kind.ends_with("/image")) {
            auto kept_bytes = ctx.doc->passthrough.find(r.target);
            auto media = ctx.doc->media.find(*picture);
            if (kept_bytes != ctx.doc->passthrough.end() && kept_bytes->second && media != ctx.doc->media.end() &&
                media->second && *kept_bytes->second == *media->second)
                if (auto id = use_media(ctx, rels, *picture)) {
                    ids[r.id] = *id;
                    continue;
                }
        }
        auto copy = copy_kept_part(ctx, r.target, *names, queued);
        if (!copy)
            continue;
        ids[r.id] = package::add_relationship(rels, r.kind, relative_target("word/document.xml", *copy), false);
    }
    // A second check, now on the results: a used id with no new relationship would leave the
    // element pointing at nothing or at another object's part.
    for (const auto& id : used)
        if (!ids.count(id)) {
            SEVO_WARN(LOG, "docx: an embedded object lost a part; it is left out");
            return std::nullopt;
        }
    // Diagram data names relationships of the main document inside its own text, where rewrite
    // does not reach. Just the parts copied for this object are edited, since shared ones already
    // carry ids from their first use.
    for (std::size_t at : queued) {
        auto& part = ctx.story_parts[at];
        if (part.content_type.find("diagramData") == std::string::npos)
            continue;
        std::string out;
        constexpr std::string_view KEY = "relId=\"";
        std::size_t i = 0;
        for (;;) {
            auto k = part.bytes.find(KEY, i);
            auto close = k == std::string::npos ? k : part.bytes.find('"', k + KEY.size());
            // With no further key, or one whose quote is never closed, the remaining bytes are
            // copied unchanged.
            if (close == std::string::npos) {
                out.append(part.bytes, i, std::string::npos);
                break;
            }
            std::string value = part.bytes.substr(k + KEY.size(), close - k - KEY.size());
            out.append(part.bytes, i, k + KEY.size() - i);
            auto it = ids.find(value);
            // With rId7 mapped to rId12, relId="rId7" becomes relId="rId12". A value with no
            // mapping stays as it is.
            out += it != ids.end() && core_base::text::utf8_valid(value) ? it->second : value;
            out += '"';
            i = close + 1;
        }
        part.bytes = std::move(out);
    }
    rewrite(tree, ids, 0);
    // Without a placement the element keeps the size, position and text it was stored with.
    if (placement)
        place_kept_markup(ctx, tree, *placement, 0);
    return tree;
}

} // namespace scribola_docx::write::embed
