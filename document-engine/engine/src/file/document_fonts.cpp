// The fonts a document carries go into the process-wide font database, so
// that its text is laid out in them.
#include "file/document_fonts.hpp"

#include <memory>

#include "scribola_fonts/fontdb.hpp"

namespace scribola_engine::io::containers {

std::size_t add_document_fonts(const std::vector<std::pair<std::string, std::string>>& fonts) {
    namespace fontdb = scribola_fonts::fontdb;
    std::vector<fontdb::FaceEntry> entries;
    for (const auto& [family, bytes] : fonts) {
        // A damaged font is left out: the document opens without it.
        auto decoded = fontdb::user::decode_font_file(bytes);
        if (decoded.ok())
            entries.push_back({std::make_shared<const std::string>(std::move(decoded).value()), family});
    }
    if (entries.empty())
        return 0;
    auto& db = fontdb::init_system_db();
    const std::size_t added = db.insert_faces(std::move(entries));
    if (added > 0)
        db.fonts_changed();
    return added;
}

} // namespace scribola_engine::io::containers
