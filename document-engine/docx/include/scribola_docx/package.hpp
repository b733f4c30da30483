#pragma once
// A Word package as a table of named parts, with its content types and
// relationships. Opening never creates a file: part names with "..", "\" or
// a leading "/" are only names in memory.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "scribola_doc/document.hpp"
#include "scribola_docx/error.hpp"

namespace scribola_docx::xml {
class ElementLog;
} // namespace scribola_docx::xml

namespace scribola_docx::package {

inline constexpr std::size_t MAX_ENTRIES = 20'000;
inline constexpr std::uint64_t MAX_PART = 268'435'456;
inline constexpr std::uint64_t MAX_TOTAL = 536'870'912;
inline constexpr std::size_t FIRST_CAPACITY = 16'777'216;

using Bytes = scribola_doc::Bytes;

// A part made in memory as elements (a converted main part), handed to the
// reader without text (its text is written only for whoever asks for it).
struct DeferredPart {
    std::shared_ptr<xml::ElementLog> elements{};
};

struct Package {
    std::map<std::string, Bytes> parts;
    // Parts held as elements, not yet as text.
    std::map<std::string, DeferredPart> deferred;

    static Package from_parts(std::map<std::string, std::vector<std::uint8_t>> parts);
};

DocxResult<Package> open_zip(std::string_view bytes);
// A deferred part, found as `find_block_ci` finds parts.
const DeferredPart* find_deferred_ci(const Package& pkg, std::string_view name);
// Writes every deferred part but `keep` into the parts as text.
void load_deferred(Package& pkg, const DeferredPart* keep);
} // namespace scribola_docx::package

namespace scribola_docx::package {

// The part's bytes, by exact name or else ignoring ASCII case; leading "/" ignored.
const std::vector<std::uint8_t>* find_part_ci(const Package& pkg, std::string_view name);
// The part's shared block, found the same way.
const Bytes* find_block_ci(const Package& pkg, std::string_view name);

struct ContentTypes {
    std::map<std::string, std::string> overrides; // part name, lower case, no leading "/"
    std::map<std::string, std::string> defaults;  // extension, lower case
};

ContentTypes read_content_types(const Package& pkg);
std::optional<std::string_view> content_type_of(const ContentTypes& ct, std::string_view name);

struct Rel {
    std::string id, type, target;
    bool external = false;
    bool operator==(const Rel&) const = default;
};

std::string rels_part_name(std::string_view source);
std::vector<Rel> read_rels(const Package& pkg, std::string_view source);
std::string write_rels(const std::vector<Rel>& rels);

struct KeptPart {
    std::string content_type;
    std::vector<Rel> rels;
};
std::map<std::string, KeptPart> parse_kept_parts(std::string_view bytes);

inline constexpr std::string_view RELS_NS = "http://schemas.openxmlformats.org/package/2006/relationships";

} // namespace scribola_docx::package

namespace scribola_docx::write {

// The relationships of one part the writer builds.
struct PartRels {
    std::vector<package::Rel> rels;
    std::map<std::tuple<std::string, std::string, bool>, std::string> index;
};

// The root declarations of the WordprocessingML parts the writer builds: every
// namespace of the main table, then "mc:Ignorable".
std::vector<std::pair<std::string, std::string>> root_namespaces();

} // namespace scribola_docx::write

namespace scribola_docx::package {
std::string add_relationship(write::PartRels& table, std::string_view type, std::string_view target,
                             bool external);
} // namespace scribola_docx::package
