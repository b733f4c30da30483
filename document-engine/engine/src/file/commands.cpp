// The file commands: new, open, save and save as, the password, rename,
// close, print, the user name, and the exports with their options. The
// handlers touch the disk only through the open and save roads and the file
// utilities; where the user must choose (a file dialog, the print dialog,
// closing the window) they queue a request for the host and answer at once.
#include "file/handlers.hpp"
#include "headers/handlers.hpp"

#include <cmath>

#include "core_base/text.hpp"
#include "file/containers.hpp"
#include "scribola_docx/error.hpp"
#include "scribola_engine/json/results.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/paste.hpp"
#include "scribola_engine/recovery.hpp"
#include "scribola_engine/sample.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_render/render.hpp"

namespace scribola_engine::cmd::file {

namespace {

using scribola_doc::Document;

// Counted in decoded characters by char_count, not in bytes, so a password of 255 two-byte letters
// (510 bytes) still passes.
constexpr std::size_t PASSWORD_LIMIT = 255;

// The host gets {"open": name}, for example {"open": "saveAs"}. Queuing it changes nothing in the
// document, and the command that queues it still returns its own answer at once.
jsonkit::Value ui_request(std::string_view name) {
    return jsonkit::Value(jsonkit::Object{{"open", std::string(name)}});
}

jsonkit::Value flag_result(std::string_view key, bool value) {
    return jsonkit::Value(jsonkit::Object{{std::string(key), value}});
}

// A region set in the preferences wins over the system's; open hands the result to the readers for
// both byte and path input.
session::Region open_region(const Session& s) {
    return s.prefs.region ? session::Region::from_tag(*s.prefs.region) : s.system_region;
}

// Used for a new document and also in place of an empty file, so both start in the session's
// default language. Without such a language the blank document keeps its own.
Document fresh_document(const Session& s) {
    Document d = s.blank_document();
    if (s.default_language)
        d.styles.mut().default_chr.lang = *s.default_language;
    return d;
}

// The extension of the path's file name when it has one in the middle of
// the name (".profile" and "name." have none), ASCII lower-cased.
std::optional<std::string> file_extension(std::string_view path) {
    // Cutting at the last slash first keeps a dot in a folder name out of the search:
    // "/a.b/report" has no extension, while "/a/Report.Tar.GZ" gives "gz".
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "..")
        return std::nullopt;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return std::nullopt;
    // Only a name that is valid UTF-8 as a whole yields an extension, so callers can put the
    // result into messages and new names as text.
    if (!core_base::text::utf8_valid(name))
        return std::nullopt;
    return core_base::text::ascii_lower(name.substr(dot + 1));
}

// Whether the text after a new name's last "." is the document's extension,
// A-Z read as a-z. A name that is the extension alone keeps it, as renaming
// a document does, rather than taking the extension twice.
bool has_doc_extension(std::string_view doc_ext, std::string_view ext) {
    // The sizes are compared first, so extensions of unequal length are told apart without making
    // the two lower-cased copies.
    return ext.size() == doc_ext.size() &&
           core_base::text::ascii_lower(ext) == core_base::text::ascii_lower(doc_ext);
}

// Shared by save and encrypt so that both refuse an overlong password with the same text, built
// from PASSWORD_LIMIT.
CmdError too_long_password() {
    return CmdError::bad_params(
        scribola_docx::DocxError::encryption("passwords are at most " + std::to_string(PASSWORD_LIMIT) +
                                             " characters")
            .text());
}


// The zoom the document recorded becomes the session's.
void take_stored_zoom(Session& s) {
    // A document with no recorded zoom returns early and leaves the session's view as it is,
    // multi_page included.
    const auto& zoom = s.document.settings->zoom;
    if (!zoom)
        return;
    // The percentage is held to 10..500 before it becomes a factor: 150 gives 1.5, 5 gives 0.1 and
    // 900 gives 5.0.
    s.view.zoom = std::clamp<double>(zoom->percent, 10, 500) / 100.0;
    const std::string fit = zoom->fit.value_or("");
    // A fit value outside these three becomes the empty string, which means a plain percentage. Of
    // the three, "textWidth" is kept as a fit but does not make the zoom follow the window.
    s.view.fit = fit == "onePage" || fit == "pageWidth" || fit == "textWidth" ? fit : "";
    s.view.multi_page = false;
    s.zoom_follows_window = s.view.fit == "onePage" || s.view.fit == "pageWidth";
}

// Saving to one of these extensions makes the target the document's own file. Other targets, such
// as txt or pdf, are treated as copies unless the document already lives at that path. The
// argument must be lower case, as file_extension returns it.
bool names_own_file(std::string_view ext) {
    for (std::string_view e : {"docx", "docm", "dotx", "dotm", "json", "odt", "rtf", "xml"})
        if (ext == e)
            return true;
    return false;
}

} // namespace

// Counts decoded UTF-8 characters, so "é" in two bytes counts once. Where the decoder reports
// length 0 the loop still steps one byte and counts it, since otherwise it would never end on
// malformed input.
std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) {
        const auto d = core_base::text::utf8_decode(s, i);
        i += d.length == 0 ? 1 : d.length;
    }
    return n;
}

io::ExportOptions export_options(const Session& s, const jsonkit::Value& args) {
    io::ExportOptions o;
    // An explicit `markup` argument beats the session's setting, which print_markup changes.
    // Comments need both markup and the tracking option, so asking for no markup drops them too.
    o.markup = p::boolean(args, "markup").value_or(s.print_markup);
    o.markup_comments = o.markup && s.track_options.comments;
    // True only for the exact text "wordml2003"; an absent or different format gives false. Save
    // decides again when no format was given.
    o.wordml2003 = p::str(args, "format") == std::optional<std::string_view>("wordml2003");
    o.numerals = static_cast<std::uint8_t>(s.view.numeral);
    return o;
}

core_base::Result<std::string, CmdError> normalize_author(std::string_view name) {
    // Trimming comes before the control characters are dropped, and the 255 limit is applied in
    // that same call, so outer white space does not use up the limit.
    const std::string kept = io::without_control_characters(paste::trim_unicode(name), 255);
    // Only the end is trimmed again: white space that a dropped control
    // character stood before stays at the start.
    const std::string_view t = paste::trim_unicode(kept);
    // Tested after the cleaning, so a name made only of white space and control characters is
    // refused as well.
    if (t.empty())
        return core_base::err(CmdError::bad_params("`name` must not be blank"));
    // The length runs from the start of kept to the end of t, which cuts the tail but not the
    // head. For a control character followed by " Ann", kept is " Ann", t is "Ann" at offset 1,
    // and the length is 1 + 3 = 4, giving " Ann".
    return std::string(kept.data(), std::size_t(t.data() + t.size() - kept.data()));
}

CmdResult new_document(Session& s, const jsonkit::Value& args) {
    // An absent or unknown template name is no error; it falls through to the blank document.
    const auto t = p::str(args, "template");
    if (t == std::optional<std::string_view>("sample"))
        s.set_document(sample::sample_document());
    else if (t == std::optional<std::string_view>("letter"))
        s.set_document(sample::letter());
    else if (t == std::optional<std::string_view>("resume"))
        s.set_document(sample::resume());
    else if (t == std::optional<std::string_view>("report"))
        s.set_document(sample::report());
    else
        s.set_document(fresh_document(s));
    // With no path left, the next save without a `path` queues the save-as request instead of
    // writing over the file of the document before.
    s.file_path.reset();
    return sel_result(s);
}

CmdResult open(Session& s, const jsonkit::Value& args) {
    auto path_arg = p::str(args, "path");
    // Without a path nothing is opened: the host is asked to show its dialog and is expected to
    // come back with a path.
    if (!path_arg) {
        s.push_ui_request(ui_request("openFile"));
        return sel_result(s);
    }
    const std::string path(*path_arg);
    // The answer names the file: a name that is not text fails before
    // anything is opened, rather than answering with another file's name.
    auto path_value = json::path_to_value(path);
    if (!path_value.ok())
        return core_base::err(CmdError::failed(std::move(path_value).error()));
    // The road borrows the password from the arguments; the session's own
    // copy is a Password from the start, so no other copy is made.
    const std::optional<std::string_view> password = p::str(args, "password");
    io::Password password_copy(password.value_or(std::string_view()));
    const session::Region region = open_region(s);
    io::Opened opened;
    // When the caller sends the bytes itself, the path only names the file and the disk is not
    // read. Otherwise the file at the path is opened.
    if (auto data = p::str(args, "data")) {
        // The length is checked before anything is decoded: Base64 of the
        // largest document, with a line break every 76 characters, is under 3 GiB.
        const std::string too_large = path + ": file is larger than 2 GB";
        // The 64-bit constant matters: 3 * 2^30 does not fit a signed 32-bit integer.
        if (data->size() > 3 * (std::uint64_t{1} << 30))
            return core_base::err(CmdError::failed(too_large));
        auto bytes = insert::base64_decode(*data);
        if (!bytes)
            return core_base::err(CmdError::bad_params("bad base64"));
        if (bytes->size() > io::DOCUMENT_CAP)
            return core_base::err(CmdError::failed(too_large));
        // Zero bytes hold no format to recognise, so an empty file opens as a fresh document, just
        // as an empty file on disk does below.
        if (bytes->empty()) {
            opened.document = fresh_document(s);
        } else {
            auto r = io::open_bytes_in(
                path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                password, region);
            if (!r.ok())
                return core_base::err(CmdError::failed(std::move(r).error()));
            opened = std::move(r).value();
        }
    } else if (io::is_empty_file(path)) {
        opened.document = fresh_document(s);
    } else {
        auto r = io::open_path_in(path, password, region);
        if (!r.ok())
            return core_base::err(CmdError::failed(std::move(r).error()));
        opened = std::move(r).value();
    }
    // Plain text and Markdown carry no language of their own, so these get the session's default.
    // This goes by the extension, before the document is handed to the session.
    if (auto ext = file_extension(path);
        ext && s.default_language &&
        (*ext == "txt" || *ext == "text" || *ext == "md" || *ext == "markdown"))
        opened.document.styles.mut().default_chr.lang = *s.default_language;
    // The session changes only from here on. Each failure above returns earlier, so a wrong
    // password or a damaged file leaves the current document in place.
    s.set_document(std::move(opened.document));
    take_stored_zoom(s);
    s.file_path = path;
    // The password is stored only if the file really was encrypted; one given for a plain file is
    // not taken over here.
    if (opened.encrypted && password)
        s.password = std::move(password_copy);
    jsonkit::Object o;
    o.push("path", std::move(path_value).value());
    o.push("paragraphs", static_cast<std::uint64_t>(s.document.paragraph_count()));
    o.push("words",
           static_cast<std::uint64_t>(s.document.story_word_count(scribola_doc::StoryRef::body())));
    o.push("encrypted", opened.encrypted);
    return jsonkit::Value(std::move(o));
}

CmdResult save(Session& s, const jsonkit::Value& args) {
    std::optional<std::string> target;
    // An explicit path wins over the session's own; with neither, the host is asked for one and
    // the answer says nothing was saved.
    if (auto path = p::str(args, "path"))
        target = std::string(*path);
    else if (s.file_path)
        target = *s.file_path;
    if (!target) {
        s.push_ui_request(ui_request("saveAs"));
        return flag_result("saved", false);
    }
    const std::string ext = io::lower_extension(*target);
    // A null password counts as absent and keeps the session's, while an empty string is an error.
    // Removing a password is left to encrypt.
    if (const jsonkit::Value* pw = args.is_object() ? args.get("password") : nullptr;
        pw && !pw->is_null()) {
        const std::string* text = pw->as_string();
        if (!text || text->empty())
            return core_base::err(CmdError::bad_params(
                "`password` must be a non-empty string (file.encrypt removes a password)"));
        if (!scribola_docx::flavor_from_ext(ext))
            return core_base::err(CmdError::bad_params(
                "only Word documents (.docx, .docm, .dotx, .dotm) can be saved with a password"));
        if (char_count(*text) > PASSWORD_LIMIT)
            return core_base::err(too_long_password());
        // The recovery copy is released before the new password is set, the same order as in
        // encrypt, so a failure here leaves the old password in force.
        SEVO_CHECK(s.release_recovery_copy());
        s.password = io::Password(*text);
    }
    io::ExportOptions options = export_options(s, args);
    const jsonkit::Value* format = args.is_object() ? args.get("format") : nullptr;
    if (!format || format->is_null()) {
        options.wordml2003 = false;
        // With no format named, an existing .xml target keeps its kind: its first 64 KiB are
        // sniffed, and Word 2003 XML is written back as such. A target that is new or cannot be
        // read gets the flat package.
        if (ext == "xml") {
            auto head = io::read_file_head(*target, 65536);
            options.wordml2003 =
                head.ok() && io::containers::sniff_xml(std::string_view(
                                 reinterpret_cast<const char*>(head.value().data()),
                                 head.value().size())) == io::containers::XmlKind::WordXml2003;
        }
    } else {
        const std::string* f = format->as_string();
        // A format that is not a string is refused here too. "flatopc" needs no further step,
        // since export_options has already left wordml2003 false for it.
        if (!f || (*f != "wordml2003" && *f != "flatopc") || ext != "xml")
            return core_base::err(CmdError::bad_params(
                "`format` is \"wordml2003\" or \"flatopc\", and only for an .xml file"));
    }
    // The stamps go into the live document; a failed save puts them back.
    const auto zoom = s.document.settings->zoom;
    const auto core = s.document.core;
    s.stamp_save();
    std::optional<std::string_view> password;
    if (s.password)
        password = s.password->value();
    // Headers and footers made in this session and left empty stay out of the file.
    std::optional<scribola_doc::Document> trimmed;
    if (const auto empty = insert::empty_created_parts(s); !empty.empty()) {
        // The parts are removed from a copy, so the live document keeps its empty headers and
        // footers and the user can go on editing them.
        trimmed = s.document;
        insert::remove_header_parts(*trimmed, empty);
    }
    auto saved = io::save_path_with(*target, trimmed ? *trimmed : s.document, password, options);
    if (!saved.ok()) {
        // The settings are opened for writing only if the stamp really changed the zoom; an
        // unchanged zoom leaves them untouched.
        if (s.document.settings->zoom != zoom)
            s.document.settings.mut().zoom = zoom;
        s.document.core = core;
        return core_base::err(CmdError::failed(std::move(saved).error()));
    }
    // Having a session password is not enough: only the Word package flavours are reported as
    // encrypted, so saving to .rtf answers false.
    const bool encrypted = s.password.has_value() && scribola_docx::flavor_from_ext(ext).has_value();
    const auto own_ext = file_extension(*target);
    // Decides between saving the document and writing a copy. A .docx document saved to notes.txt
    // keeps its path and stays modified, while one opened from notes.txt and saved there again
    // counts as saved.
    if ((s.file_path && io::same_path(*s.file_path, *target)) || (own_ext && names_own_file(*own_ext))) {
        s.file_path = *target;
        s.modified = false;
        s.relayout();
        // Saved where it lives, the document's recovery copy could only offer
        // back an older state.
        recovery::host::discard_own_copy(s);
    }
    jsonkit::Object o;
    o.push("saved", true);
    o.push("path", core_base::text::utf8_lossy(*target));
    o.push("encrypted", encrypted);
    return jsonkit::Value(std::move(o));
}

CmdResult save_as(Session& s, const jsonkit::Value& args) {
    // Unlike save, this does not fall back on the session's path, so a document that already has a
    // file still gets the dialog.
    if (!p::str(args, "path")) {
        s.push_ui_request(ui_request("saveAs"));
        return flag_result("saved", false);
    }
    return save(s, args);
}

CmdResult encrypt(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* pw = args.get("password");
    if (!pw || !(pw->is_null() || pw->is_string()))
        return core_base::err(
            CmdError::bad_params("`password` must be a string, or null to remove the password"));
    const std::string* text = pw->as_string();
    // Null and the empty string both remove the password. The document is marked modified only if
    // there was one, because the file on disk then still differs from the session.
    if (!text || text->empty()) {
        if (s.password) {
            s.password.reset();
            s.modified = true;
        }
        return flag_result("encrypted", s.password.has_value());
    }
    if (char_count(*text) > PASSWORD_LIMIT)
        return core_base::err(too_long_password());
    // Setting the same password again is a no-op: it neither marks the document modified nor
    // releases the recovery copy.
    if (s.password && s.password->value() == *text)
        return flag_result("encrypted", true);
    io::Password fresh(*text);
    SEVO_CHECK(s.release_recovery_copy());
    s.password = std::move(fresh);
    s.modified = true;
    return flag_result("encrypted", true);
}

CmdResult rename(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(std::string_view given, p::req_str(args, "name"));
    const std::string name(paste::trim_unicode(given));
    const CmdError invalid = CmdError::bad_params(
        "Enter a valid document name (up to 200 characters, without path separators).");
    // The length is counted in characters after trimming. A trailing dot is refused, so "report."
    // fails while "v1.2" passes.
    if (name.empty() || char_count(name) > 200 || name.back() == '.')
        return core_base::err(invalid);
    for (std::size_t i = 0; i < name.size();) {
        const auto d = core_base::text::utf8_decode(name, i);
        i += d.length == 0 ? 1 : d.length;
        // Refuses the control ranges 0x00-0x1F and 0x7F-0x9F. The punctuation test below is
        // limited to ASCII because the cast to char would otherwise fold larger code points onto
        // unrelated characters.
        if (d.c < 0x20 || (d.c >= 0x7F && d.c <= 0x9F))
            return core_base::err(invalid);
        if (d.c < 0x80 && std::string_view("\"*/:<>?\\|").find(static_cast<char>(d.c)) !=
                              std::string_view::npos)
            return core_base::err(invalid);
    }
    // A document without a file only takes the name into the session; nothing on disk is touched.
    if (!s.file_path) {
        s.document_name = name;
        s.relayout();
    } else {
        // A reference into s.file_path, so its text changes once the new path is assigned below.
        // Whatever needs the old path has to come before that.
        const std::string& current = *s.file_path;
        const auto ext = file_extension(current);
        std::string file_name = name;
        if (ext) {
            // The old extension is added unless the name already ends in it. For "old.docx",
            // "v1.2" becomes "v1.2.docx" because "2" is not the extension, and "Report.DOCX" stays
            // as typed.
            const std::size_t dot = name.rfind('.');
            const bool has_it = dot != std::string::npos &&
                                has_doc_extension(*ext, std::string_view(name).substr(dot + 1));
            if (!has_it)
                file_name = name + "." + *ext;
        }
        const std::size_t slash = current.rfind('/');
        // The folder part is kept with its slash, so the rename never leaves the folder:
        // "/a/old.docx" renamed to "new" gives "/a/new.docx".
        const std::string renamed =
            (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + file_name;
        // The answer names the file: a folder whose name is not text fails
        // the rename before the file is moved.
        if (auto named = json::path_to_value(renamed); !named.ok())
            return core_base::err(CmdError::failed(std::move(named).error()));
        // If both paths name the same file there is nothing to move, and the session keeps its
        // path. The session's path changes only after the move has succeeded.
        if (!io::same_path(renamed, current)) {
            if (auto r = io::rename_file(current, renamed); !r.ok())
                return core_base::err(CmdError::failed(std::move(r).error()));
            s.file_path = renamed;
            s.relayout();
        }
    }
    jsonkit::Object o;
    o.push("name", name);
    auto path = json::path_to_value(s.file_path);
    if (!path.ok())
        return core_base::err(CmdError::failed(std::move(path).error()));
    o.push("path", std::move(path).value());
    return jsonkit::Value(std::move(o));
}

CmdResult close(Session& s, const jsonkit::Value&) {
    // Nothing is closed here and unsaved changes are not looked at; that is left to the host. The
    // key is "close", not the "open" of ui_request.
    s.push_ui_request(jsonkit::Value(jsonkit::Object{{"close", true}}));
    return sel_result(s);
}

CmdResult print(Session& s, const jsonkit::Value&) {
    s.push_ui_request(ui_request("print"));
    return sel_result(s);
}

CmdResult set_author(Session& s, const jsonkit::Value& args) {
    // Checked before the arguments are read, so a protected document answers with this error even
    // when `name` is missing.
    if (s.document.settings->protection)
        return core_base::err(CmdError::unavailable(
            "file.setAuthor", "stop protection before changing the user name"));
    SEVO_TRY(std::string_view given, p::req_str(args, "name"));
    SEVO_TRY(std::string name, normalize_author(given));
    s.prefs.author = name;
    jsonkit::Value out = sel_result(s);
    out.get_object().push("name", std::move(name));
    return out;
}

CmdResult export_pdf(Session& s, const jsonkit::Value& args) {
    auto path = p::str(args, "path");
    if (!path) {
        s.push_ui_request(ui_request("exportPdf"));
        return flag_result("exported", false);
    }
    std::string target(*path);
    // The ending is compared without regard to case and added if absent: "a.PDF" stays,
    // "notes.docx" becomes "notes.docx.pdf". The answer carries the final path.
    if (!(target.size() >= 4 && core_base::text::ascii_lower(target.substr(target.size() - 4)) == ".pdf"))
        target += ".pdf";
    const io::ExportOptions options = export_options(s, args);
    // The live document is exported without the save stamps, and neither file_path nor modified
    // changes, so an export does not count as a save.
    if (auto r = io::save_path_with(target, s.document, std::nullopt, options); !r.ok())
        return core_base::err(CmdError::failed(std::move(r).error()));
    jsonkit::Object o;
    o.push("path", core_base::text::utf8_lossy(target));
    o.push("markup", options.markup);
    return jsonkit::Value(std::move(o));
}

CmdResult export_png(Session& s, const jsonkit::Value& args) {
    auto path = p::str(args, "path");
    if (!path) {
        s.push_ui_request(ui_request("exportPng"));
        return flag_result("exported", false);
    }
    std::uint64_t page = 1;
    if (const jsonkit::Value* v = args.get("page"); v && v->as_number()) {
        const jsonkit::Number& n = *v->as_number();
        // Whole numbers are taken exactly. Fractions are cut, so 2.7 means page 2, and a negative
        // number leaves page 1.
        if (n.is_u64())
            page = n.u64();
        else if (const double d = n.f64(); std::isfinite(d) && d > 0)
            page = d >= 1e18 ? UINT64_MAX : static_cast<std::uint64_t>(d);
    }
    // Lifts 0, whether given as such or cut from 0.5, to the first page, so that page - 1 cannot
    // wrap around.
    page = std::max<std::uint64_t>(page, 1);
    float scale = 2.0f;
    if (const jsonkit::Value* v = args.get("scale"); v && v->as_number()) {
        const auto f = static_cast<float>(v->as_number()->f64());
        if (std::isfinite(f))
            scale = f;
    }
    // A scale that is missing or not finite stays at 2.0 and the rest is held to 0.1..8.0, which
    // bounds the size of the bitmap.
    scale = std::clamp(scale, 0.1f, 8.0f);
    // The layout is made for the chosen markup and must stay in scope until the page is rendered,
    // as pages points into it.
    auto laid = s.export_layout_with(export_options(s, args).markup);
    const auto* pages = session::pages_of(*laid);
    if (!pages || page > pages->pages.size())
        return core_base::err(CmdError::bad_params("no page " + std::to_string(page)));
    const std::string target(*path);
    // Unlike export_pdf, a path without the ending is refused, not completed.
    if (!(target.size() >= 4 && core_base::text::ascii_lower(target.substr(target.size() - 4)) == ".png"))
        return core_base::err(CmdError::bad_params("path must end in .png"));
    const auto rendered = scribola_render::render_page(s.document, pages->pages[page - 1], {}, scale);
    const auto png = rendered.to_png();
    // An encoder that gives nothing would otherwise leave an empty .png behind.
    if (png.empty())
        return core_base::err(CmdError::failed(target + ": the page could not be encoded"));
    if (auto w = io::write_file(target, std::string_view(reinterpret_cast<const char*>(png.data()),
                                                         png.size()));
        !w.ok())
        return core_base::err(CmdError::failed(std::move(w).error()));
    jsonkit::Object o;
    o.push("path", core_base::text::utf8_lossy(target));
    o.push("width", static_cast<std::uint64_t>(rendered.width));
    o.push("height", static_cast<std::uint64_t>(rendered.height));
    o.push("bytes", static_cast<std::uint64_t>(png.size()));
    return jsonkit::Value(std::move(o));
}

CmdResult print_markup(Session& s, const jsonkit::Value& args) {
    auto v = p::boolean(args, "value");
    // Without a `value` the setting is flipped. It is the default that export_options uses when a
    // command names no `markup`.
    s.print_markup = v ? *v : !s.print_markup;
    return flag_result("value", s.print_markup);
}

} // namespace scribola_engine::cmd::file
