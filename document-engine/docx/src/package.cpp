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

std::string_view strip_slashes(std::string_view s) {
    while (!s.empty() && s.front() == '/')
        s.remove_prefix(1);
    return s;
}

std::string lower_key(std::string_view s) { return core_base::text::ascii_lower(strip_slashes(s)); }

} // namespace

Package Package::from_parts(std::map<std::string, std::vector<std::uint8_t>> parts) {
    Package p;
    for (auto& [name, bytes] : parts)
        p.parts.emplace(name, Bytes(std::move(bytes)));
    return p;
}

namespace {

bool xml_name(std::string_view name) {
    return name.size() >= 4 && core_base::text::ascii_iequal(name.substr(name.size() - 4), ".xml");
}

// The part's size limit once `used` bytes of other parts are read.
std::uint64_t part_cap(std::uint64_t used) { return std::min(used > MAX_TOTAL ? 0 : MAX_TOTAL - used, MAX_PART); }

DocxError past_limit(std::string_view name) {
    return DocxError::limit_exceeded("part " + shown(name) +
                                     " decompresses past the size limit");
}

} // namespace

DocxResult<Package> open_zip(std::string_view bytes) { return open_zip(bytes, UINT64_MAX); }

DocxResult<Package> open_zip(std::string_view bytes, std::uint64_t defer_from) {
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
        if (auto opened_entry = zip.open_entry(i); !opened_entry) {
            SEVO_WARN("scribola_docx::package", "docx: skipping unreadable zip entry " + std::to_string(i) +
                                                    ": " + opened_entry.error().message);
            continue;
        }
        if (directory)
            continue;
        std::string name(strip_slashes(e.name));
        if (e.size > MAX_PART)
            return core_base::err(DocxError::limit_exceeded(
                "part " + shown(name) + " declares " +
                std::to_string(e.size) + " bytes"));
        if (e.size >= defer_from && xml_name(name) && (e.method == 0 || e.method == 8) && !(e.flags & 1)) {
            pkg.parts.erase(name);
            pkg.deferred.insert_or_assign(std::move(name), DeferredPart{bytes, i, MAX_PART});
            continue;
        }
        pkg.deferred.erase(name);
        std::uint64_t cap = part_cap(used);
        auto read = zip.read(i, cap, FIRST_CAPACITY);
        if (!read) {
            SEVO_WARN("scribola_docx::package",
                      "docx: zip entry " + name + " unreadable: " + read.error().message);
            continue;
        }
        if (read->over)
            return core_base::err(past_limit(name));
        used += read->data.size();
        pkg.parts.insert_or_assign(std::move(name), Bytes(std::move(read->data)));
    }
    // A part left compressed is counted when it is inflated, after those
    // inflated here: counting it now would mean inflating it twice.
    pkg.used = used;
    for (auto& [name, part] : pkg.deferred)
        part.cap = part_cap(used);
    return pkg;
}

const DeferredPart* find_deferred_ci(const Package& pkg, std::string_view raw) {
    std::string_view name = strip_slashes(raw);
    if (auto it = pkg.deferred.find(std::string(name)); it != pkg.deferred.end())
        return &it->second;
    for (const auto& [k, v] : pkg.deferred)
        if (core_base::text::ascii_iequal(k, name))
            return &v;
    return nullptr;
}

DocxResult<void> load_deferred(Package& pkg, const DeferredPart* keep) {
    for (auto it = pkg.deferred.begin(); it != pkg.deferred.end();) {
        if (&it->second == keep) {
            ++it;
            continue;
        }
        const DeferredPart& part = it->second;
        if (part.elements) {
            std::string text = part.elements->text();
            pkg.parts.insert_or_assign(it->first, Bytes(std::vector<std::uint8_t>(text.begin(), text.end())));
            it = pkg.deferred.erase(it);
            continue;
        }
        if (part.pieces) {
            std::size_t total = 0;
            for (const auto& piece : *part.pieces)
                total += piece.size();
            std::vector<std::uint8_t> joined;
            joined.reserve(total);
            for (auto& piece : *part.pieces) {
                joined.insert(joined.end(), piece.begin(), piece.end());
                std::string().swap(piece);
            }
            pkg.parts.insert_or_assign(it->first, Bytes(std::move(joined)));
            it = pkg.deferred.erase(it);
            continue;
        }
        auto zip = core_zip::Reader::open(part.archive);
        auto read = zip ? zip->read(part.entry, part_cap(pkg.used), FIRST_CAPACITY)
                        : core_base::Result<core_zip::ReadOut, core_zip::Error>(core_base::err(zip.error()));
        if (!read) {
            SEVO_WARN("scribola_docx::package",
                      "docx: zip entry " + it->first + " unreadable: " + read.error().message);
        } else if (!read->over) {
            const std::uint64_t taken = read->data.size();
            pkg.used = pkg.used > UINT64_MAX - taken ? UINT64_MAX : pkg.used + taken;
            pkg.parts.insert_or_assign(it->first, Bytes(std::move(read->data)));
        } else {
            return core_base::err(past_limit(it->first));
        }
        it = pkg.deferred.erase(it);
    }
    for (auto& [name, part] : pkg.deferred)
        part.cap = part_cap(pkg.used);
    return core_base::ok;
}

namespace {

// Hands the entry over 64 KiB at a time; the archive reader checks its CRC-32
// at the end. The limit counts the bytes that come out, whatever size the
// directory declares.
class PartStream final : public xml::ByteSource {
public:
    PartStream(const DeferredPart& part, std::string_view name) : part_(part), name_(name) {}

    DocxResult<bool> next(std::string& out) override {
        if (done_)
            return false;
        if (!started_)
            SEVO_CHECK(start());
        constexpr std::size_t CHUNK = 64u << 10;
        auto got = stream_->read(out, CHUNK);
        if (!got)
            return core_base::err(unreadable());
        if (stream_->produced() > part_.cap)
            return core_base::err(past_limit(name_));
        if (*got > 0)
            return true;
        done_ = true;
        return false;
    }

private:
    core_base::Result<void, DocxError> start() {
        started_ = true;
        auto zip = core_zip::Reader::open(part_.archive);
        if (!zip)
            return core_base::err(unreadable());
        auto stream = zip->stream(part_.entry);
        if (!stream)
            return core_base::err(unreadable());
        stream_.emplace(std::move(*stream));
        return core_base::ok;
    }
    // An entry that cannot be read is left out, as when it is inflated whole,
    // with the fault the archive reader tells when it reads it whole; the
    // part is then missing.
    DocxError unreadable() const {
        std::string why = "the entry does not inflate";
        if (auto zip = core_zip::Reader::open(part_.archive)) {
            if (auto read = zip->read(part_.entry, part_.cap, FIRST_CAPACITY); !read)
                why = read.error().message;
        } else {
            why = zip.error().message;
        }
        SEVO_WARN("scribola_docx::package", "docx: zip entry " + name_ + " unreadable: " + why);
        return DocxError::missing_part(shown(name_));
    }

    DeferredPart part_;
    std::string name_;
    std::optional<core_zip::EntryStream> stream_;
    bool started_ = false, done_ = false;
};

} // namespace

namespace {

// A part held in pieces: each piece is handed over and let go.
class PieceStream final : public xml::ByteSource {
public:
    explicit PieceStream(std::shared_ptr<std::vector<std::string>> pieces) : pieces_(std::move(pieces)) {}

    DocxResult<bool> next(std::string& out) override {
        if (at_ < pieces_->size()) {
            std::string& piece = (*pieces_)[at_++];
            out.append(piece);
            std::string().swap(piece);
        }
        return at_ < pieces_->size();
    }

private:
    std::shared_ptr<std::vector<std::string>> pieces_;
    std::size_t at_ = 0;
};

// A part held as elements: their text is written block by block as it is asked for.
class LogStream final : public xml::ByteSource {
public:
    explicit LogStream(std::shared_ptr<xml::ElementLog> log) : log_(std::move(log)) {}
    DocxResult<bool> next(std::string& out) override { return log_->next_text(out); }

private:
    std::shared_ptr<xml::ElementLog> log_;
};

} // namespace

std::unique_ptr<xml::ByteSource> stream_part(const DeferredPart& part, std::string_view name) {
    if (part.elements)
        return std::make_unique<LogStream>(part.elements);
    if (part.pieces)
        return std::make_unique<PieceStream>(part.pieces);
    return std::make_unique<PartStream>(part, name);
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

const std::vector<std::uint8_t>* find_part_ci(const Package& pkg, std::string_view name) {
    const Bytes* b = find_block_ci(pkg, name);
    return b && *b ? b->get() : nullptr;
}

namespace {
std::string_view as_text(const std::vector<std::uint8_t>& v) {
    return {reinterpret_cast<const char*>(v.data()), v.size()};
}
} // namespace

ContentTypes read_content_types(const Package& pkg) {
    ContentTypes ct;
    const auto* part = find_part_ci(pkg, "[Content_Types].xml");
    if (!part)
        return ct;
    auto root = xml::parse(as_text(*part));
    if (!root) {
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
        auto& map = child->local() == "Override" ? ct.overrides : ct.defaults;
        map.emplace(lower_key(*key), std::string(*type));
    }
    return ct;
}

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
SplitName split_source(std::string_view source) {
    std::string_view rest = strip_slashes(source);
    auto slash = rest.rfind('/');
    if (slash == std::string_view::npos)
        return {{}, rest};
    return {rest.substr(0, slash), rest.substr(slash + 1)};
}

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
                  "docx: ignoring unreadable relationships " + name + ": " + root.error().text());
        return out;
    }
    for (const xml::El* child : root->elements()) {
        if (child->local() != "Relationship")
            continue;
        auto id = child->attr("Id");
        auto target = child->attr("Target");
        if (!id || !target)
            continue;
        auto mode = child->attr("TargetMode");
        bool external = mode && mode->size() == 8 && core_base::text::ascii_iequal(*mode, "external");
        Rel r;
        r.id = std::string(*id);
        r.type = std::string(child->attr("Type").value_or(""));
        r.target = external ? std::string(*target) : resolve_target(base, *target);
        r.external = external;
        out.push_back(std::move(r));
    }
    return out;
}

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
        if (r.external)
            xml::write_empty(out, "Relationship",
                             {{"Id", r.id}, {"Type", r.type}, {"Target", r.target}, {"TargetMode", "External"}});
        else
            xml::write_empty(out, "Relationship", {{"Id", r.id}, {"Type", r.type}, {"Target", r.target}});
    }
    xml::write_end(out, "Relationships");
    return out;
}

std::map<std::string, KeptPart> parse_kept_parts(std::string_view bytes) {
    std::map<std::string, KeptPart> out;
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
            f.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
            if (tab == std::string_view::npos)
                break;
            at = tab + 1;
        }
        if (f.size() == 3 && f[0] == "P") {
            if (out.size() < 4096 && !out.count(std::string(f[1])))
                out.emplace(std::string(f[1]), KeptPart{std::string(f[2]), {}});
        } else if (f.size() == 6 && f[0] == "R") {
            auto it = out.find(std::string(f[1]));
            if (it == out.end() || it->second.rels.size() >= 1024)
                continue;
            auto& rels = it->second.rels;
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
    out.emplace_back("mc:Ignorable", "w14 w15 wp14");
    return out;
}

} // namespace scribola_docx::write
