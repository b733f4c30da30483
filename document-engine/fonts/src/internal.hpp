#pragma once
// Helpers shared by the font library's sources.
#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/sfnt.hpp"

#include <sys/stat.h>

namespace scribola_fonts::fontdb {

std::vector<FaceRecord> catalog_face(const sfnt::Face& face, uint32_t index);
bool face_is_east_asian(const sfnt::Face& face);
// The thirteen built-in font files, in the order their faces are loaded.
std::vector<std::string_view> builtin_font_files();

// What a folder or font file looked like when the catalogue was made.
struct CatalogueStamp {
    std::string path;
    bool present = false;
    int64_t size = 0;
    int64_t seconds = 0, nanoseconds = 0; // the modification time
    bool operator==(const CatalogueStamp&) const = default;
};
struct CatalogueStamps {
    std::vector<CatalogueStamp> dirs, files;
};
// The stamp of a path, from its status when the caller has it.
CatalogueStamp stamp_of(const std::filesystem::path& path, const struct stat* known);
// The kept catalogue of these folders, when every folder and file it was
// made from is as it was.
std::optional<std::vector<CatalogEntry>> load_catalogue(const std::filesystem::path& file,
                                                        const std::vector<std::filesystem::path>& roots);
// Keeps a scan's catalogue, unless something it read changed only just now.
void save_catalogue(const std::filesystem::path& file, const std::vector<std::filesystem::path>& roots,
                    const CatalogueStamps& stamps, const std::vector<CatalogEntry>& entries);

} // namespace scribola_fonts::fontdb
