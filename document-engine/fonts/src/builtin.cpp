// The thirteen font files built into the program.
#include "internal.hpp"

namespace scribola_fonts::fontdb::builtin {
// Each accessor declared here yields a view of one font, and builtin_font_files calls them all and
// returns the views as one list in a fixed order.
std::string_view sans_regular();
std::string_view sans_semibold();
std::string_view sans_bold();
std::string_view sans_italic();
std::string_view serif_regular();
std::string_view serif_italic();
std::string_view serif_semibold();
std::string_view serif_bold();
std::string_view serif_bold_italic();
std::string_view inter_regular();
std::string_view inter_medium();
std::string_view inter_semibold();
std::string_view mono_regular();
} // namespace scribola_fonts::fontdb::builtin

namespace scribola_fonts::fontdb {

std::vector<std::string_view> builtin_font_files() {
    using namespace builtin;
    // The vector is built anew on each call but holds views, so no font bytes are copied here. An
    // accessor declared above reaches callers of this function only once it is listed here too.
    return {sans_regular(),   sans_semibold(), sans_bold(),         sans_italic(),
            serif_regular(),  serif_italic(),  serif_semibold(),    serif_bold(),
            serif_bold_italic(), inter_regular(), inter_medium(), inter_semibold(),
            mono_regular()};
}

} // namespace scribola_fonts::fontdb
