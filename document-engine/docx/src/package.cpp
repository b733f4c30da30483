/*
 * Turns the bytes of a docx zip into a map of named parts, and reads and writes the tables that
 * describe those parts: content types and relationships. Names are held without leading slashes,
 * and look-ups try the exact name before ignoring case. Unreadable entries and tables are logged
 * and passed over, while going past a size or count limit fails the whole open. A relationship
 * target is resolved against the directory of its source part, so the result can be looked up as a
 * part name.
 */
#include "scribola_docx/package.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "core_zip/zip.hpp"
#include "scribola_docx/xml.hpp"
#include "text_util.hpp"

namespace scribola_docx::package {

namespace {

// Removes every leading slash, so "/word/a.xml" and "word/a.xml" name the same part.
std::string_view strip_slashes(std::string_view s) {
    while (!s.empty() && s.front() == '/')
        s.remove_prefix(1);
    return s;
}

// Both sides of the content type tables use this form: read_content_types stores keys through it
// and content_type_of looks them up through it.
std::string lower_key(std::string_view s) { return core_base::text::ascii_lower(strip_slashes(s)); }

} // namespace

// Names are stored as given. They must have no leading slash, because the look-ups strip slashes
// from the name asked for but not from the stored one.
Package Package::from_parts(std::map<std::string, std::vector<std::uint8_t>> parts) {
    Package p;
    for (auto& [name, bytes] : parts)
        p.parts.emplace(name, Bytes(std::move(bytes)));
    return p;
}

namespace {

// The part's size limit once `used` bytes of other parts are read.
std::uint64_t part_cap(std::uint64_t used) { return std::min(used > MAX_TOTAL ? 0 : MAX_TOTAL - used, MAX_PART); }

DocxError past_limit(std::string_view name) {
    return DocxError::limit_exceeded("part " + shown(name) +
                                     " decompresses past the size limit");
}

} // namespace

// Two kinds of trouble are kept apart: an entry that can't be opened or read is skipped with a
// warning, but one that goes past a limit ends the call with an error and no package.
DocxResult<Package> open_zip(std::string_view bytes) {
    auto opened = core_zip::Reader::open(bytes);
    if (!opened)
        return core_base::err(DocxError::invalid_zip(opened.error().message));
    const core_zip::Reader& zip = *opened;
    const auto& entries = zip.entries();
    if (entries.size() > MAX_ENTRIES)
        return core_base::err(DocxError::limit_exceeded(std::to_string(entries.size()) + " zip entries"));
    Package pkg;
    std::uint64_t used = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        const bool directory = !e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\');
        // Tested before directories are passed over, so a damaged directory entry is logged too.
        if (auto opened_entry = zip.open_entry(i); !opened_entry) {
            SEVO_WARN("scribola_docx::package", "docx: skipping unreadable zip entry " + std::to_string(i) +
                                                    ": " + opened_entry.error().message);
            continue;
        }
        if (directory)
            continue;
        std::string name(strip_slashes(e.name));
        // Refuses on the declared size before any decompression. The declaration may be wrong, so
        // the read below is capped as well.
        if (e.size > MAX_PART)
            return core_base::err(DocxError::limit_exceeded(
                "part " + shown(name) + " declares " +
                std::to_string(e.size) + " bytes"));
        // The cap shrinks as parts are read: with 10 bytes of the total left, this entry may give
        // at most 10, even if MAX_PART is larger.
        auto read = zip.read(i, part_cap(used), FIRST_CAPACITY);
        if (!read) {
            SEVO_WARN("scribola_docx::package",
                      "docx: zip entry " + shown(name) + " unreadable: " + read.error().message);
            continue;
        }
        if (read->over)
            return core_base::err(past_limit(name));
        // Counts the real size, and has to run before the data is moved away on the next line.
        // Entries replaced later by one of the same name stay counted.
        used += read->data.size();
        // When two entries have the same name, the later one wins.
        pkg.parts.insert_or_assign(std::move(name), Bytes(std::move(read->data)));
    }
    return pkg;
}

// An exact match is preferred; otherwise the first name that differs only in ASCII case is used.
// Null means no match. load_deferred erases entries, so a pointer to one it loads must not be used
// afterwards.
const DeferredPart* find_deferred_ci(const Package& pkg, std::string_view raw) {
    std::string_view name = strip_slashes(raw);
    if (auto it = pkg.deferred.find(std::string(name)); it != pkg.deferred.end())
        return &it->second;
    for (const auto& [k, v] : pkg.deferred)
        if (core_base::text::ascii_iequal(k, name))
            return &v;
    return nullptr;
}

// Turns deferred parts into ordinary byte parts, except the one at `keep`. That is compared by
// address, so it must point into pkg.deferred, as the result of find_deferred_ci does. With null,
// everything is loaded.
void load_deferred(Package& pkg, const DeferredPart* keep) {
    for (auto it = pkg.deferred.begin(); it != pkg.deferred.end();) {
        if (&it->second == keep) {
            ++it;
            continue;
        }
        // An entry without elements becomes an empty part instead of vanishing, and it replaces
        // any part already stored under that name.
        std::string text = it->second.elements ? it->second.elements->text() : std::string();
        pkg.parts.insert_or_assign(it->first, Bytes(std::vector<std::uint8_t>(text.begin(), text.end())));
        // erase returns the next position, so the loop must not advance the iterator itself.
        it = pkg.deferred.erase(it);
    }
}

const Bytes* find_block_ci(const Package& pkg, std::string_view raw) {
    std::string_view name = strip_slashes(raw);
    if (auto it = pkg.parts.find(std::string(name)); it != pkg.parts.end())
        return &it->second;
    for (const auto& [k, v] : pkg.parts)
        if (core_base::text::ascii_iequal(k, name))
            return &v;
    return nullptr;
}

// Null covers both a missing part and an entry that holds no bytes.
const std::vector<std::uint8_t>* find_part_ci(const Package& pkg, std::string_view name) {
    const Bytes* b = find_block_ci(pkg, name);
    return b && *b ? b->get() : nullptr;
}

namespace {
// A view without a copy, usable only while the vector lives unchanged.
std::string_view as_text(const std::vector<std::uint8_t>& v) {
    return {reinterpret_cast<const char*>(v.data()), v.size()};
}
} // namespace

// A missing or unreadable table gives empty maps, and content_type_of then answers nullopt for
// every name.
ContentTypes read_content_types(const Package& pkg) {
    ContentTypes ct;
    const auto* part = find_part_ci(pkg, "[Content_Types].xml");
    if (!part)
        return ct;
    auto root = xml::parse(as_text(*part));
    if (!root) {
        // The part's name comes from the file: escaped, as this layer's
        // warnings show every name (shown), so it cannot break the line.
        SEVO_WARN("scribola_docx::package",
                  "docx: ignoring unreadable [Content_Types].xml: " + root.error().text());
        return ct;
    }
    for (const xml::El* child : root->elements()) {
        auto key = child->attr("PartName");
        if (!key)
            key = child->attr("Extension");
        if (!key)
            continue;
        auto type = child->attr("ContentType");
        if (!type)
            continue;
        // The element's name picks the table, not the attribute that supplied the key. With
        // duplicate keys the first one stays, as emplace doesn't overwrite.
        auto& map = child->local() == "Override" ? ct.overrides : ct.defaults;
        map.emplace(lower_key(*key), std::string(*type));
    }
    return ct;
}

// An entry for the exact part comes before the one for its extension: "/word/Document.XML" is
// looked up as "word/document.xml", then as "xml". The view points into `ct` and must not outlive
// it.
std::optional<std::string_view> content_type_of(const ContentTypes& ct, std::string_view name) {
    std::string key = lower_key(name);
    if (auto it = ct.overrides.find(key); it != ct.overrides.end())
        return std::string_view(it->second);
    auto dot = key.rfind('.');
    if (dot == std::string::npos)
        return std::nullopt;
    if (auto it = ct.defaults.find(key.substr(dot + 1)); it != ct.defaults.end())
        return std::string_view(it->second);
    return std::nullopt;
}

// ---- relationships -------------------------------------------------------------

namespace {
struct SplitName {
    std::string_view dir, file;
};
// "/word/document.xml" gives "word" and "document.xml"; a name without a slash has an empty
// directory. Both views point into `source`.
SplitName split_source(std::string_view source) {
    std::string_view rest = strip_slashes(source);
    auto slash = rest.rfind('/');
    if (slash == std::string_view::npos)
        return {{}, rest};
    return {rest.substr(0, slash), rest.substr(slash + 1)};
}

// From "word", the target "../media/a.png#x" gives "media/a.png": the fragment is cut off and ".."
// removes "word". A target that starts with a slash ignores the base directory.
std::string resolve_target(std::string_view base_dir, std::string_view target) {
    std::string_view path = target.substr(0, target.find('#'));
    std::vector<std::string_view> segs;
    auto add = [&](std::string_view text) {
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t slash = text.find('/', start);
            if (slash == std::string_view::npos)
                slash = text.size();
            std::string_view seg = text.substr(start, slash - start);
            if (seg == "..") {
                // A ".." at the package root is dropped, so the result can't climb above it.
                if (!segs.empty())
                    segs.pop_back();
            } else if (!seg.empty() && seg != ".") {
                segs.push_back(seg);
            }
            start = slash + 1;
        }
    };
    // The source's directory is taken as the package names it: only the
    // target's "." and ".." segments move through it.
    if (!path.starts_with("/"))
        for (std::size_t start = 0; start <= base_dir.size();) {
            std::size_t slash = std::min(base_dir.find('/', start), base_dir.size());
            if (slash > start)
                segs.push_back(base_dir.substr(start, slash - start));
            start = slash + 1;
        }
    add(path);
    std::string out;
    for (auto s : segs) {
        if (!out.empty())
            out += '/';
        out += s;
    }
    return out;
}
} // namespace

// "word/document.xml" gives "word/_rels/document.xml.rels". An empty source stands for the package
// itself and gives "_rels/.rels".
std::string rels_part_name(std::string_view source) {
    auto [dir, file] = split_source(source);
    if (dir.empty())
        return "_rels/" + std::string(file) + ".rels";
    return std::string(dir) + "/_rels/" + std::string(file) + ".rels";
}

std::vector<Rel> read_rels(const Package& pkg, std::string_view source) {
    std::vector<Rel> out;
    std::string name = rels_part_name(source);
    std::string_view base = split_source(source).dir;
    const auto* part = find_part_ci(pkg, name);
    if (!part)
        return out;
    auto root = xml::parse(as_text(*part));
    if (!root) {
        SEVO_WARN("scribola_docx::package",
                  "docx: ignoring unreadable relationships " + shown(name) + ": " + root.error().text());
        return out;
    }
    for (const xml::El* child : root->elements()) {
        if (child->local() != "Relationship")
            continue;
        auto id = child->attr("Id");
        auto target = child->attr("Target");
        // Without an id or a target the entry can't be used and is skipped; a missing type is kept
        // as an empty string.
        if (!id || !target)
            continue;
        auto mode = child->attr("TargetMode");
        bool external = mode && mode->size() == 8 && core_base::text::ascii_iequal(*mode, "external");
        Rel r;
        r.id = std::string(*id);
        r.type = std::string(child->attr("Type").value_or(""));
        // An external target is not a part name, so it is kept exactly as written.
        r.target = external ? std::string(*target) : resolve_target(base, *target);
        r.external = external;
        out.push_back(std::move(r));
    }
    return out;
}

// The same type, target and mode share one id, so repeated calls don't grow the table. New ids
// come from the table's length: with two entries the next is rId3. Removing entries from
// table.rels would let an id come up twice.
std::string add_relationship(write::PartRels& table, std::string_view type, std::string_view target,
                             bool external) {
    auto key = std::make_tuple(std::string(type), std::string(target), external);
    if (auto it = table.index.find(key); it != table.index.end())
        return it->second;
    std::string id = "rId" + std::to_string(table.rels.size() + 1);
    table.rels.push_back({id, std::string(type), std::string(target), external});
    table.index.emplace(std::move(key), id);
    return id;
}

std::string write_rels(const std::vector<Rel>& rels) {
    std::string out(xml::XML_DECLARATION);
    xml::write_start(out, "Relationships", {{"xmlns", RELS_NS}});
    for (const auto& r : rels) {
        // TargetMode is written only for external targets, matching read_rels, which takes its
        // absence as internal.
        if (r.external)
            xml::write_empty(out, "Relationship",
                             {{"Id", r.id}, {"Type", r.type}, {"Target", r.target}, {"TargetMode", "External"}});
        else
            xml::write_empty(out, "Relationship", {{"Id", r.id}, {"Type", r.type}, {"Target", r.target}});
    }
    xml::write_end(out, "Relationships");
    return out;
}

// Reads tab-separated lines: "P" with a part name and one value, or "R" with a part name, id,
// type, target and mode. An R line counts only after the P line of its part. Lines with another
// tag or field count are ignored, and the first of any duplicates is kept.
std::map<std::string, KeptPart> parse_kept_parts(std::string_view bytes) {
    std::map<std::string, KeptPart> out;
    // The views below point into this converted copy, so it has to live until the loop ends.
    std::string text = core_base::text::utf8_lossy(bytes);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string_view line = std::string_view(text).substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        start = nl == std::string::npos ? text.size() : nl + 1;
        if (nl != std::string::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::vector<std::string_view> f;
        std::size_t at = 0;
        while (true) {
            std::size_t tab = line.find('\t', at);
            // Empty fields are kept, so the counts tested below are exact: a P line that ends in a
            // tab still has three fields, the last one empty.
            f.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
            if (tab == std::string_view::npos)
                break;
            at = tab + 1;
        }
        if (f.size() == 3 && f[0] == "P") {
            // Parts past 4096 are dropped, and their R lines then find no owner and are dropped
            // too.
            if (out.size() < 4096 && !out.count(std::string(f[1])))
                out.emplace(std::string(f[1]), KeptPart{std::string(f[2]), {}});
        } else if (f.size() == 6 && f[0] == "R") {
            auto it = out.find(std::string(f[1]));
            if (it == out.end() || it->second.rels.size() >= 1024)
                continue;
            auto& rels = it->second.rels;
            // Ids must be unique within a part, or a reference to one would be ambiguous.
            if (std::any_of(rels.begin(), rels.end(), [&](const Rel& r) { return r.id == f[2]; }))
                continue;
            rels.push_back({std::string(f[2]), std::string(f[3]), std::string(f[4]), f[5] == "E"});
        }
    }
    return out;
}

} // namespace scribola_docx::package

namespace scribola_docx::write {

std::vector<std::pair<std::string, std::string>> root_namespaces() {
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(30);
    for (const auto& n : xml::namespaces())
        out.emplace_back("xmlns:" + std::string(n.prefix), std::string(n.uri));
    // Each prefix listed here has to be declared on the same element, so w14, w15 and wp14 must
    // stay in xml::namespaces().
    out.emplace_back("mc:Ignorable", "w14 w15 wp14");
    return out;
}

} // namespace scribola_docx::write
