// Font commands: a user's own font files into the process-wide font
// database, their list and their removal; picking a file and loading the
// system's fonts are the host's, asked for with a UI request.
#include "fonts/handlers.hpp"

#include "core_base/text.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "shared/host_files.hpp"

namespace scribola_engine::cmd::font {

namespace {

namespace fontdb = scribola_fonts::fontdb;

// The Base64 length of the largest font file, and a little more.
constexpr std::size_t MAX_BASE64 = 69905071;

// Queues {"open": request} for the host and answers {"pending": true} straight away. Nothing is
// installed or loaded by the time the command returns, so a caller must not read the answer as a
// finished job.
jsonkit::Value pending(Session& s, const char* request) {
    jsonkit::Object ask;
    ask.push("open", request);
    s.push_ui_request(jsonkit::Value(std::move(ask)));
    jsonkit::Object o;
    o.push("pending", true);
    return jsonkit::Value(std::move(o));
}

// An empty list becomes an empty array, not null.
jsonkit::Value strings(const std::vector<std::string>& items) {
    jsonkit::Array a;
    for (const auto& i : items)
        a.push_back(jsonkit::Value(i));
    return jsonkit::Value(std::move(a));
}

// The separator goes in only once there is output, so {"A", "B"} gives "A, B" and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& i : items)
        out += (out.empty() ? "" : ", ") + i;
    return out;
}

} // namespace

jsonkit::Value font_to_value(const fontdb::UserFont& font) {
    jsonkit::Object o;
    o.push("file", font.file);
    o.push("families", strings(font.families()));
    // Each family and style pair stays a separate entry, so a family with two styles appears twice
    // here.
    jsonkit::Array faces;
    for (const auto& [family, style] : font.faces) {
        jsonkit::Object f;
        f.push("family", family);
        f.push("style", style);
        faces.push_back(jsonkit::Value(std::move(f)));
    }
    o.push("faces", jsonkit::Value(std::move(faces)));
    // The "path" key is there in both cases, with null for a font that has no path. A path need
    // not be valid UTF-8, hence the lossy conversion before it goes into JSON.
    if (font.path)
        o.push("path", core_base::text::utf8_lossy(font.path->string()));
    else
        o.push("path", jsonkit::Value());
    return jsonkit::Value(std::move(o));
}

jsonkit::Value fonts_to_values(const std::vector<fontdb::UserFont>& fonts) {
    jsonkit::Array a;
    for (const auto& f : fonts)
        a.push_back(font_to_value(f));
    return jsonkit::Value(std::move(a));
}

// The source is chosen in a fixed order: a "url" is refused even when other arguments are present,
// "data" wins over "path", and with none of them the host is asked to pick a file. Both real
// sources fill name and bytes and meet at the install step.
CmdResult add(Session& s, const jsonkit::Value& args) {
    if (p::str(args, "url"))
        return core_base::err(CmdError::failed(
            "adding a font from a link isn't available yet: download the font file and add it "
            "with {\"path\"} or {\"data\"}"));
    std::string name, bytes;
    if (auto data = p::str(args, "data")) {
        // The encoded length is tested before decoding, so an oversized argument costs no decoded
        // copy. Four characters carry three bytes: 69905071 characters hold about 52428803 bytes.
        if (data->size() > MAX_BASE64)
            return core_base::err(CmdError::failed(
                "the font file is larger than " +
                std::to_string(fontdb::user::max_file_bytes / 1048576) + " MB"));
        auto decoded = insert::base64_decode(*data);
        if (!decoded)
            return core_base::err(CmdError::bad_params("bad base64 data"));
        bytes.assign(decoded->begin(), decoded->end());
        // Inline data brings no file name, so "font" stands in when the caller gives none.
        name = std::string(p::str(args, "name").value_or("font"));
    } else if (auto path = p::str(args, "path")) {
        // A font file on the disk: only where the session lets commands read
        // the user's files.
        SEVO_CHECK(host_files::path_allowed(s));
        auto read = io::read_file_capped(std::string(*path), fontdb::user::max_file_bytes, "font file");
        if (!read.ok())
            return core_base::err(CmdError::failed(std::move(read).error()));
        bytes.assign(read.value().begin(), read.value().end());
        name = std::string(*path);
    } else {
        return pending(s, "addFont");
    }
    // A failed install returns before the relayout and the message, so neither changes.
    auto installed = fontdb::init_system_db().install_font(name, bytes);
    if (!installed.ok())
        return core_base::err(CmdError::failed(installed.error().text()));
    // The layout is redone only after the database holds the font, because text may now be set in
    // it.
    s.relayout();
    const auto& font = installed.value().font;
    const auto& note = installed.value().note;
    // last_error also carries messages of success, such as "Added A, B (note)", so a filled value
    // does not by itself mean that the command failed.
    s.last_error = "Added " + joined(font.families()) + (note ? " (" + *note + ")" : "");
    jsonkit::Value out = font_to_value(font);
    // font_to_value builds an object, so as_object() can be dereferenced here. The "warning" key
    // exists only when the install left a note.
    if (note)
        out.as_object()->push("warning", *note);
    return out;
}

CmdResult list(Session&, const jsonkit::Value& args) {
    auto& db = fontdb::init_system_db();
    jsonkit::Object o;
    o.push("fonts", fonts_to_values(db.user_fonts()));
    if (auto dir = db.user_font_dir())
        o.push("folder", core_base::text::utf8_lossy(dir->string()));
    else
        o.push("folder", jsonkit::Value());
    // The database's family names are sent only when "all" is true; a missing "all" counts as
    // false.
    if (p::boolean(args, "all").value_or(false))
        o.push("families", strings(db.families()));
    return jsonkit::Value(std::move(o));
}

CmdResult remove(Session& s, const jsonkit::Value& args) {
    // The view points into args, which outlives the call. A missing family and one made of blanks
    // both end up empty and are refused below.
    const std::string_view family =
        core_base::text::trim_white_space(p::str(args, "family").value_or(""));
    if (family.empty())
        return core_base::err(CmdError::bad_params("family is required"));
    // The result is the list of fonts taken out, which is why "removed" is an array. As in add, a
    // failure returns before the relayout.
    auto gone = fontdb::init_system_db().remove_user_font(family);
    if (!gone.ok())
        return core_base::err(CmdError::failed(gone.error().text()));
    s.relayout();
    s.last_error = "Removed " + std::string(family);
    jsonkit::Object o;
    o.push("removed", fonts_to_values(gone.value()));
    return jsonkit::Value(std::move(o));
}

// The arguments are ignored, and the database is unchanged when this returns.
CmdResult load_system(Session& s, const jsonkit::Value&) { return pending(s, "loadSystemFonts"); }

} // namespace scribola_engine::cmd::font
