// Catalogue records from the bytes of a font file, and from the same bytes
// read as an open file the way the folder scan reads it.
#include "scribola_fonts/fontdb.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto recs = scribola_fonts::fontdb::read_font_records(bytes);
    for (auto& r : recs) (void)scribola_fonts::fontdb::word_family_of(r.family, r.style);
    int fd = ::memfd_create("font", 0);
    if (fd >= 0) {
        if (::write(fd, data, size) == ssize_t(size)) {
            (void)scribola_fonts::fontdb::read_face_records(fd, 0);
        }
        ::close(fd);
    }
    return 0;
}
