// Parts kept from the opened file: their safe names, their copies with the
// parts they reach, their relationships rebuilt for the new names, the root
// relationships that led to them, and the macro project.
#include <set>

#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "scribola_docx/error.hpp"
#include "scribola_docx/helpers.hpp"
#include "write/ctx.hpp"

namespace scribola_docx::write {

namespace {

// Carries parts of the opened file into the new package. copy_kept_part walks from one part
// through its internal relationships, takes a free name for each from kept_part_name and appends
// the copies to ctx.story_parts with targets made relative again. The names map passed to it
// records which source became which copy, so it also marks what has been visited, while
// ctx.taken_names holds the claimed names in lower case. The root functions read tab-separated
// lists from the passthrough data and start such copies. write_vba_project works differently: it
// registers parts under their old names and skips those already in the assembly, so parts that
// should win must be registered before it runs.
std::vector<std::string_view> segments(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        auto slash = s.find('/', start);
        auto seg = s.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // Empty segments vanish, so "/word//media/" gives "word" and "media".
        if (!seg.empty())
            out.push_back(seg);
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return out;
}

// Every match of `what`, in any letter case, becomes "_". Built anew rather
// than replaced in place: one pass, whatever the number of matches.
void replace_ci(std::string& s, std::string_view what) {
    std::string out;
    out.reserve(s.size());
    const std::string_view in(s);
    for (std::size_t at = 0; at < in.size();) {
        if (!what.empty() && at + what.size() <= in.size() &&
            core_base::text::ascii_iequal(in.substr(at, what.size()), what)) {
            // The output is not searched again: with "%2f" as the pattern, "%%2f2f" becomes
            // "%_2f".
            out += '_';
            at += what.size();
        } else {
            out += in[at++];
        }
    }
    s = std::move(out);
}

// Control characters, NUL and bytes that are not UTF-8 would make the zip
// writer refuse the name and with it the whole save.
std::string clean_characters(std::string_view seg) {
    std::string out;
    for (std::size_t i = 0; i < seg.size();) {
        auto d = core_base::text::utf8_decode(seg, i);
        // A decode that reports no length still moves on by one byte, otherwise the loop would
        // never end.
        std::size_t len = d.length == 0 ? 1 : d.length;
        if (!d.valid || d.c < 0x20 || d.c == 0x7F || (d.c >= 0x80 && d.c <= 0x9F))
            out += '_';
        else
            out.append(seg, i, len);
        i += len;
    }
    return out;
}

// Splits a kept text into lines and each line into tab-separated fields. Empty fields stay, so
// "A\t\tb" has three and callers can rely on the field count. A blank line yields one empty field
// and counts towards the limit; a final newline adds no extra line. A missing or null entry gives
// an empty list.
std::vector<std::vector<std::string>> lines_of(const WriteCtx& ctx, std::string_view key, std::size_t limit) {
    std::vector<std::vector<std::string>> out;
    auto it = ctx.doc->passthrough.find(std::string(key));
    if (it == ctx.doc->passthrough.end() || !it->second)
        return out;
    std::string text = core_base::text::utf8_lossy(std::string(it->second->begin(), it->second->end()));
    std::size_t start = 0;
    while (start < text.size() && out.size() < limit) {
        auto nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        std::size_t f = 0;
        for (;;) {
            auto tab = line.find('\t', f);
            fields.push_back(line.substr(f, tab == std::string::npos ? std::string::npos : tab - f));
            if (tab == std::string::npos)
                break;
            f = tab + 1;
        }
        out.push_back(std::move(fields));
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    return out;
}

// Each record holds a kind, a relationship type and a part name; records with another field count
// or kind are skipped. The part is copied, or its earlier copy found, and a relationship to it
// goes into the table.
void add_roots(WriteCtx& ctx, std::string_view key, std::string_view kind, PartRels& table, bool custom) {
    constexpr std::string_view CUSTOM = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXml";
    constexpr std::string_view GLOSSARY =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/glossaryDocument";
    for (const auto& f : lines_of(ctx, key, 2048)) {
        if (f.size() != 3 || f[0] != kind)
            continue;
        if (custom && !util::names_match(f[1], CUSTOM))
            continue;
        // Once a glossary has been written, the kept one is left out so that the document does not
        // get a second.
        if (!custom && kind == "D" && ctx.glossary_written && util::names_match(f[1], GLOSSARY))
            continue;
        // The indexes of the new parts are needed only by callers that edit the copied bytes, so
        // they are dropped here.
        std::vector<std::size_t> queued;
        auto copy = embed::copy_kept_part(ctx, f[2], ctx.kept_names, queued);
        if (!copy)
            continue;
        package::add_relationship(table, f[1], relative_target(kind == "D" ? "word/document.xml" : "", *copy), false);
    }
}

} // namespace

// Strips the file name from the source, skips the folders both paths share, climbs out of the rest
// and descends to the target. From "word/document.xml", "word/media/a.png" becomes "media/a.png"
// and "customXml/item1.xml" becomes "../customXml/item1.xml". An empty source stands for the
// package root.
std::string relative_target(std::string_view from, std::string_view to) {
    auto f = segments(from);
    if (!f.empty())
        f.pop_back();
    auto t = segments(to);
    std::size_t shared = 0;
    while (shared < f.size() && shared < t.size() && f[shared] == t[shared])
        ++shared;
    std::string out;
    for (std::size_t i = shared; i < f.size(); ++i)
        out += out.empty() ? ".." : "/..";
    for (std::size_t i = shared; i < t.size(); ++i) {
        if (!out.empty())
            out += '/';
        out += t[i];
    }
    auto first = out.substr(0, out.find('/'));
    // A colon in the first segment would be read as a URI scheme, so "a:b.xml" is written
    // "./a:b.xml".
    if (first.find(':') != std::string::npos)
        out = "./" + out;
    return out;
}

namespace embed {

// Expects a name already in lower case. The header and footer test goes by prefix, so
// "word/header_old.xml" is refused as well as "word/header1.xml".
bool is_reserved_name(std::string_view n) {
    if (n.ends_with(".rels") || n.starts_with("_rels/"))
        return true;
    if (n.starts_with("docprops/") && !n.starts_with("docprops/thumbnail."))
        return true;
    return (n.starts_with("word/header") || n.starts_with("word/footer")) && n.ends_with(".xml");
}

// Cleans the source path segment by segment, then claims a name that no other part holds. The
// claim is part of the result: a second call for the same source returns a different name, so
// callers must store what they get.
std::string kept_part_name(WriteCtx& ctx, std::string_view source) {
    std::vector<std::string> kept;
    for (auto seg : segments(source)) {
        std::string s(seg);
        for (char& c : s)
            if (c == '\\')
                c = '_';
        // An escaped slash or backslash would turn into a separator once decoded, and change the
        // path.
        replace_ci(s, "%2f");
        replace_ci(s, "%5c");
        s = clean_characters(s);
        // Dot segments are dropped, not resolved: "word/../x.xml" becomes "word/x.xml".
        if (s.empty() || s == "." || s == "..")
            continue;
        // A part name's segment may not end in a dot, so "item.." becomes "item_".
        if (s.back() == '.') {
            while (!s.empty() && s.back() == '.')
                s.pop_back();
            s += '_';
        }
        kept.push_back(std::move(s));
    }
    std::string name;
    for (const auto& s : kept)
        name += (name.empty() ? "" : "/") + s;
    if (name.empty() || is_reserved_name(core_base::text::ascii_lower(name)))
        name = "word/embeddings/part.xml";
    // Part names that differ only in letter case are equivalent in a package, so the set is keyed
    // by the lower-case form.
    if (ctx.taken_names.insert(core_base::text::ascii_lower(name)).second)
        return name;
    std::string stem = name, ext;
    auto dot = name.rfind('.');
    auto slash = name.rfind('/');
    std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    // The dot must lie inside the last segment and not open it; a taken "word/.bin" has no
    // extension here and becomes "word/.bin_2".
    if (dot != std::string::npos && dot > base) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    // The counter stays with the name between calls, so a later clash goes on from the last number
    // tried. The first clash on "word/media/image1.png" tries "word/media/image1_2.png".
    auto& counter = ctx.name_counters[name];
    if (counter == 0)
        counter = 1;
    for (;;) {
        if (counter != UINT32_MAX)
            ++counter;
        std::string candidate = stem + "_" + std::to_string(counter) + ext;
        std::string lower = core_base::text::ascii_lower(candidate);
        if (!is_reserved_name(lower) && ctx.taken_names.insert(lower).second)
            return candidate;
        // Every number of this name is taken: a name of another kind ends a
        // search that would otherwise never end, itself checked against the
        // names taken, as two parts under one name would fail the save.
        if (counter == UINT32_MAX)
            for (std::size_t n = ctx.taken_names.size();; ++n) {
                std::string fallback = "word/embeddings/part_" + std::to_string(n) + ".bin";
                if (ctx.taken_names.insert(fallback).second)
                    return fallback;
            }
    }
}

// A part counts as kept when it has both an entry with its relationships and non-null bytes; one
// without the other cannot be copied.
bool has_kept_part(const WriteCtx& ctx, const std::string& name) {
    if (!ctx.kept_parts.count(name))
        return false;
    auto it = ctx.doc->passthrough.find(name);
    return it != ctx.doc->passthrough.end() && it->second;
}

// Keeps the original id, because the copied part's bytes still refer to it. The first relationship
// of an id wins. Two ids with the same type and target both stay in the list, while the index
// holds on to the first.
void add_kept_relationship(PartRels& table, std::string_view id, std::string_view type, std::string_view target,
                           bool external) {
    for (const auto& r : table.rels)
        if (r.id == id)
            return;
    table.rels.push_back({std::string(id), std::string(type), std::string(target), external});
    table.index.emplace(std::tuple{std::string(type), std::string(target), external}, std::string(id));
}

std::optional<std::string> copy_kept_part(WriteCtx& ctx, const std::string& name,
                                          std::map<std::string, std::string>& names, std::vector<std::size_t>& queued) {
    // A source that already has a copy in this map adds nothing to the queue.
    if (auto it = names.find(name); it != names.end())
        return it->second;
    if (!has_kept_part(ctx, name))
        return std::nullopt;
    // The name is recorded before the walk, so a part further down that points back here links to
    // this copy.
    names[name] = kept_part_name(ctx, name);
    std::vector<std::string> work{name};
    while (!work.empty()) {
        std::string part = std::move(work.back());
        work.pop_back();
        auto entry = ctx.kept_parts.find(part);
        auto bytes = ctx.doc->passthrough.find(part);
        if (entry == ctx.kept_parts.end() || bytes == ctx.doc->passthrough.end() || !bytes->second)
            continue;
        const std::string copy = names[part];
        PartRels table;
        for (const auto& r : entry->second.rels) {
            if (r.external) {
                add_kept_relationship(table, r.id, r.type, r.target, true);
                continue;
            }
            std::string target;
            // The map also breaks cycles: when A refers to B and B back to A, B finds A's name
            // here and A is not put on the work list again.
            if (auto m = names.find(r.target); m != names.end()) {
                target = m->second;
            } else if (has_kept_part(ctx, r.target)) {
                target = kept_part_name(ctx, r.target);
                names[r.target] = target;
                // The target's name is fixed now and its copy written later, so the relationship
                // can be made before the part exists.
                work.push_back(r.target);
            } else {
                // A target that was not kept has nothing to point to, so its relationship is
                // dropped.
                continue;
            }
            add_kept_relationship(table, r.id, r.type, relative_target(copy, target), false);
        }
        // Taken before the append, so it is the index of the new part, and it stays right as more
        // parts follow.
        queued.push_back(ctx.story_parts.size());
        const auto& b = *bytes->second;
        std::string type = entry->second.content_type.empty() ? "application/octet-stream" : entry->second.content_type;
        ctx.story_parts.push_back({copy, std::string(b.begin(), b.end()), std::move(type), std::move(table)});
    }
    return names[name];
}

void add_custom_xml_roots(WriteCtx& ctx, std::string_view kind, PartRels& table) {
    add_roots(ctx, "scribola:customXml.roots", kind, table, true);
}

void add_unmodelled_roots(WriteCtx& ctx, std::string_view kind, PartRels& table) {
    add_roots(ctx, "scribola:unmodelled.roots", kind, table, false);
}

} // namespace embed

// Does nothing without a non-empty project. Otherwise it registers the project's related parts
// first, gathering their relationships, and then the project itself with that table.
void write_vba_project(WriteCtx& ctx, Assembly& a, PartRels& main_rels, Flavor flavor) {
    const auto& pt = ctx.doc->passthrough;
    auto project = pt.find("word/vbaProject.bin");
    if (project == pt.end() || !project->second || project->second->empty())
        return;
    if (!holds_macros(flavor)) {
        SEVO_WARN("scribola_docx::write", "docx: " + std::string(flavor_name(flavor)) +
                                              " can't hold macros; the VBA project is left out");
        return;
    }
    PartRels rels;
    std::set<std::string> placed;
    // The fields are relationship type, part name and content type.
    for (const auto& f : lines_of(ctx, "scribola:vbaProject.related", 64)) {
        if (f.size() != 3)
            continue;
        const std::string& name = f[1];
        // Something must follow the five characters of "word/", as they are cut off below to make
        // the target relative to the project's folder.
        if (!name.starts_with("word/") || name.size() <= 5)
            continue;
        auto bytes = pt.find(name);
        if (bytes == pt.end() || !bytes->second)
            continue;
        std::string lower = core_base::text::ascii_lower(name);
        // A part listed twice gets a relationship for both records but is registered once.
        bool repeat = placed.count(lower) > 0;
        if (!repeat) {
            if (lower == "word/vbaproject.bin" || lower == "word/document.xml" || lower.ends_with(".rels"))
                continue;
            bool taken = false;
            // A part already in the assembly under this name, in any letter case, is left alone
            // and gets no relationship from here.
            for (const auto& [n, b] : a.parts)
                taken = taken || core_base::text::ascii_iequal(n, name);
            if (taken)
                continue;
        }
        std::string target = name.substr(5);
        if (target.substr(0, target.find('/')).find(':') != std::string::npos)
            target = "./" + target;
        package::add_relationship(rels, f[0], target, false);
        if (!repeat) {
            register_part(a, name, std::string(bytes->second->begin(), bytes->second->end()), f[2], {});
            placed.insert(lower);
        }
    }
    package::add_relationship(main_rels, "http://schemas.microsoft.com/office/2006/relationships/vbaProject",
                              "vbaProject.bin", false);
    register_part(a, "word/vbaProject.bin", std::string(project->second->begin(), project->second->end()),
                  "application/vnd.ms-office.vbaProject", std::move(rels));
}

} // namespace scribola_docx::write
