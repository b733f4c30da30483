// Readers of cards and realtime events, apart from the other parts (read.cpp)
// so that neither unit grows large.
#include "sevo_app/net/read.hpp"

#include "read_helpers.hpp"
#include "records_tables.hpp"

namespace sevo_app::net {

// Each reader here fixes one type for the text or content template, so the templates are
// instantiated in this unit beside the tables, and callers use a plain function.
Read<Screen> read_screen(jsonkit::Reader& r) {
    return text<Screen>(r);
}
// For a screen inside a payload already buffered as a tree; read_screen is for one still in the
// JSON text.
Read<Screen> read_screen_content(const jsonkit::Value& v) {
    return content<Screen>(v);
}
Read<Shown> read_shown(jsonkit::Reader& r) {
    return text<Shown>(r);
}
Read<core_views::node::Node> read_node(const jsonkit::Value& v) {
    return content<core_views::node::Node>(v);
}
Read<std::vector<Prose>> read_prose_list(const jsonkit::Value& v) {
    return content<std::vector<Prose>>(v);
}
// Gives a whole list despite the singular name, as do read_series and read_diff_line.
Read<std::vector<Run>> read_run(const jsonkit::Value& v) {
    return content<std::vector<Run>>(v);
}
Read<std::vector<core_views::node::Series>> read_series(const jsonkit::Value& v) {
    return content<std::vector<core_views::node::Series>>(v);
}
Read<std::vector<core_views::show::DiffLine>> read_diff_line(const jsonkit::Value& v) {
    return content<std::vector<core_views::show::DiffLine>>(v);
}
Read<std::optional<core_views::show::Tone>> read_optional_tone(jsonkit::Reader& r) {
    return text<std::optional<core_views::show::Tone>>(r);
}
// The map orders facts by key, so the order in which the server sent them is lost.
Read<std::map<std::string, core_views::show::Fact>> read_facts(jsonkit::Reader& r) {
    return text<std::map<std::string, core_views::show::Fact>>(r);
}

Read<Live> read_live(jsonkit::Reader& r) {
    return text<Live>(r);
}

} // namespace sevo_app::net
