// The template and organizer commands: the template a document names, its
// styles brought over, two documents' styles side by side, chosen styles
// copied from another file, and custom styles renamed. A template is any
// document the open road reads other than plain text; its path is the user's
// own text, resolved against the document's folder.
#include "styles/templates.hpp"

#include <algorithm>

#include "core_base/text.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/paste.hpp"
#include "scribola_engine/session.hpp"
#include "shared/host_files.hpp"

namespace scribola_engine::cmd::templates {

namespace {

namespace text = core_base::text;
using scribola_doc::Document;

// Turns a user's path into a local one, opens the document behind it and brings styles from it
// into the session's document. Commands that need another file go through load_style_source, which
// resolves the path with local_path and then opens either the bytes sent along or the file on
// disk. Loading comes before any change to the styles, and mark_changed follows a change that
// succeeded. The attached template and its link flag live in the document's settings, and
// template_state reports them after each change.
constexpr std::size_t PATH_BYTES = 32768;
constexpr std::size_t ENTRIES_AT_MOST = 10000;
constexpr std::size_t NAME_CHARS = 253;

std::string ticked(std::string_view t) {
    std::string out = "`";
    out.append(t);
    out += '`';
    return out;
}

// Called by update_styles, copy_from and rename once the sheet has been changed.
void mark_changed(Session& s) {
    s.styles_changed = true;
    s.modified = true;
}

std::string percent_decoded(std::string_view t) {
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Both hex digits must lie inside the text. `%20` gives 2 * 16 + 0 = 32, a space; a `%`
        // without two hex digits after it is copied as it stands.
        if (t[i] == '%' && i + 2 < t.size()) {
            const int hi = text::hex_value(t[i + 1]), lo = text::hex_value(t[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += t[i];
    }
    // Decoded bytes need not form valid UTF-8, so the result is made valid before it is used as
    // text.
    return text::utf8_lossy(out);
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string type_name(scribola_doc::styles::StyleKind k) {
    using K = scribola_doc::styles::StyleKind;
    switch (k) {
    case K::Paragraph: return "paragraph";
    case K::Character: return "character";
    case K::Table: return "table";
    case K::Numbering: return "numbering";
    }
    return "paragraph";
}

// The path as given and its file's bytes, when the arguments carry them.
core_base::Result<Document, CmdError> load_from_args(const Session& s, std::string_view path,
                                                    const jsonkit::Value& args) {
    return load_style_source(s, path, p::str(args, "data"));
}

} // namespace

// Gives nothing for text that doesn't name a local file: a URL with another scheme, a file URL
// with another host, or a network path. A relative path is joined to the document's folder.
// Whether the file exists is not looked at here.
std::optional<std::string> local_path(std::string_view given,
                                      const std::optional<std::string>& document_path) {
    std::string t(paste::trim_unicode(given));
    if (t.size() >= 5 && text::ascii_iequal(std::string_view(t).substr(0, 5), "file:")) {
        t = percent_decoded(std::string_view(t).substr(5));
        if (t.empty())
            return std::nullopt;
        if (t.starts_with("//")) {
            const std::string_view after = std::string_view(t).substr(2);
            if (after.empty())
                return std::nullopt;
            if (after.starts_with('/'))
                t = std::string(after);
            else if (after.size() >= 10 && text::ascii_iequal(after.substr(0, 10), "localhost/"))
                t = std::string(after.substr(9));
            else
                return std::nullopt;
        }
        if (t.size() >= 3 && t[0] == '/' && is_ascii_letter(t[1]) && t[2] == ':')
            t.erase(0, 1);
    } else if (t.find("://") != std::string::npos) {
        return std::nullopt;
    }
    // Tested after the file URL has been unwrapped and decoded, so a network path written as a URL
    // or with escapes is judged in its final form.
    if (io::is_network_path(t))
        return std::nullopt;
    if (t.starts_with('/') || (t.size() >= 2 && is_ascii_letter(t[0]) && t[1] == ':'))
        return t;
    if (document_path) {
        const std::size_t cut = document_path->rfind('/');
        // `/docs/a.docx` is cut at 5 and gives `/docs/` plus the path. For `/a.docx` the cut is 0,
        // so the root slash itself is kept and no second one is added.
        if (cut != std::string::npos)
            return document_path->substr(0, cut == 0 ? 1 : cut) + (cut == 0 ? "" : "/") + t;
    }
    return t;
}

core_base::Result<Document, CmdError> load_style_source(const Session& s, std::string_view path,
                                                        std::optional<std::string_view> data) {
    const std::optional<std::string>& document_path = s.file_path;
    // The limit counts bytes of the text as given, before it is resolved.
    if (path.size() > PATH_BYTES)
        return core_base::err(CmdError::bad_params("`path` is too long"));
    const auto resolved = local_path(path, document_path);
    if (!resolved)
        return core_base::err(CmdError::failed(ticked(path) + " is not a local file"));
    const std::size_t slash = resolved->rfind('/');
    const std::string_view name =
        std::string_view(*resolved).substr(slash == std::string::npos ? 0 : slash + 1);
    const std::size_t dot = name.rfind('.');
    // A name with no dot, or with its only dot in front, has no extension and is refused below
    // like plain text.
    const std::string ext =
        dot == std::string_view::npos || dot == 0 ? "" : text::ascii_lower(name.substr(dot + 1));
    if (ext.empty() || ext == "txt" || ext == "text")
        return core_base::err(CmdError::bad_params(
            ticked(path) + " is not a document or template with styles"));
    // A placeholder error, replaced in both branches below.
    io::FileResult<Document> opened = core_base::err(std::string());
    if (data) {
        // Measured before it is decoded: Base64 of the largest document is under 3 GiB.
        if (data->size() > 3 * (std::uint64_t{1} << 30))
            return core_base::err(CmdError::failed(*resolved + ": file is larger than 2 GB"));
        auto bytes = insert::base64_decode(*data);
        if (!bytes)
            return core_base::err(CmdError::bad_params("bad base64"));
        // With bytes supplied, the disk is not read; the resolved path goes along with them.
        opened = io::open_bytes(
            *resolved, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } else {
        // The file itself is read only where the session lets commands read
        // the user's files.
        SEVO_CHECK(host_files::path_allowed(s));
        opened = io::open_path(*resolved);
    }
    if (!opened.ok())
        return core_base::err(CmdError::failed(std::move(opened).error()));
    return std::move(opened).value();
}

jsonkit::Value style_list(const Document& d) {
    std::vector<std::pair<std::string, const scribola_doc::Style*>> keyed;
    // The lowercased names are made once as sort keys instead of in each comparison. The pointers
    // refer to the document's own styles, which stay in place until the list is built.
    for (const auto& s : d.styles->styles)
        keyed.emplace_back(io::unicode_lower(s.name), &s);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    jsonkit::Array out;
    for (const auto& [key, s] : keyed)
        out.push_back(jsonkit::Value(jsonkit::Object{{"id", s->id},
                                                     {"name", s->name},
                                                     {"type", type_name(s->kind)},
                                                     {"builtIn", s->builtin}}));
    return jsonkit::Value(std::move(out));
}

jsonkit::Value template_state(const scribola_doc::Settings& settings) {
    jsonkit::Object o;
    o.push("template", settings.attached_template ? jsonkit::Value(*settings.attached_template)
                                                  : jsonkit::Value());
    o.push("linkStyles", settings.link_styles);
    return jsonkit::Value(std::move(o));
}

CmdResult templates(Session& s, const jsonkit::Value&) {
    return template_state(*s.document.settings);
}

CmdResult attach_template(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(std::string_view given, p::req_str(args, "path"));
    const std::string_view path = paste::trim_unicode(given);
    if (path.empty())
        return core_base::err(CmdError::bad_params("`path` is empty"));
    if (path.size() > PATH_BYTES)
        return core_base::err(CmdError::bad_params("`path` is too long"));
    auto& settings = s.document.settings.mut();
    // The trimmed text is stored as the user gave it, not resolved, so a relative path is worked
    // out against the document's folder each time it is loaded.
    settings.attached_template = std::string(path);
    // Without a `linkStyles` argument the flag keeps its value.
    if (auto link = p::boolean(args, "linkStyles"))
        settings.link_styles = *link;
    jsonkit::Value state = template_state(*s.document.settings);
    // Styles are brought over only when `update` is given as true. The path and any bytes are
    // handed on to update_styles, and its result is added to the state as `updated`.
    if (p::boolean(args, "update") == std::optional<bool>(true)) {
        jsonkit::Object update{{"path", std::string(path)}};
        if (auto data = p::str(args, "data"))
            update.push("data", std::string(*data));
        SEVO_TRY(jsonkit::Value updated, update_styles(s, jsonkit::Value(std::move(update))));
        state.get_object().push("updated", std::move(updated));
    }
    return state;
}

CmdResult detach_template(Session& s, const jsonkit::Value&) {
    auto& settings = s.document.settings.mut();
    settings.attached_template.reset();
    // The link flag is cleared with the template, as there is nothing left to link to. Styles
    // brought over earlier stay in the document.
    settings.link_styles = false;
    return template_state(*s.document.settings);
}

CmdResult link_styles(Session& s, const jsonkit::Value& args) {
    auto& settings = s.document.settings.mut();
    // Without a `value` the flag is flipped.
    settings.link_styles = p::boolean(args, "value").value_or(!settings.link_styles);
    return template_state(*s.document.settings);
}

CmdResult update_styles(Session& s, const jsonkit::Value& args) {
    std::string path;
    // A given path wins over the attached template and doesn't replace it in the settings.
    if (auto given = p::str(args, "path"))
        path = std::string(*given);
    else if (s.document.settings->attached_template)
        path = *s.document.settings->attached_template;
    else
        return core_base::err(CmdError::bad_params("no template is attached; give `path`"));
    // If the template can't be loaded, the command ends here with the document's styles untouched.
    SEVO_TRY(Document templ, load_from_args(s, path, args));
    jsonkit::Value result = apply_template_styles(s.document, templ);
    mark_changed(s);
    return result;
}

// Only reads: it lists the document's styles and, if a path is given, the other file's beside
// them.
CmdResult organizer(Session& s, const jsonkit::Value& args) {
    jsonkit::Object o;
    o.push("document", style_list(s.document));
    if (auto path = p::str(args, "path")) {
        SEVO_TRY(Document file, load_from_args(s, *path, args));
        o.push("file", jsonkit::Value(jsonkit::Object{{"path", std::string(*path)},
                                                      {"styles", style_list(file)}}));
    }
    return jsonkit::Value(std::move(o));
}

CmdResult copy_from(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(std::string_view path, p::req_str(args, "path"));
    std::vector<std::string> entries;
    const jsonkit::Value* styles = args.is_object() ? args.get("styles") : nullptr;
    if (styles && styles->is_string()) {
        entries.push_back(styles->get_string());
    } else if (styles && styles->is_array()) {
        // Items that aren't strings are skipped, and names after the first 10000 are ignored.
        for (const jsonkit::Value& item : styles->get_array())
            if (item.is_string() && entries.size() < ENTRIES_AT_MOST)
                entries.push_back(item.get_string());
    } else {
        return core_base::err(CmdError::bad_params("`styles` (list of style names) is required"));
    }
    if (entries.empty())
        return core_base::err(CmdError::bad_params("`styles` is empty"));
    SEVO_TRY(Document file, load_from_args(s, path, args));
    std::vector<std::string> ids;
    ids.reserve(entries.size());
    // Each entry is resolved to an id before anything is copied, so one unknown name ends the
    // command with no style changed.
    for (const std::string& entry : entries) {
        const scribola_doc::Style* found = nullptr;
        // An exact id is looked for first and wins over a name. `Heading1` can match an id, while
        // `HEADING 1` finds a style named `Heading 1` through the second search, which ignores
        // ASCII case and stops at the first match.
        for (const auto& st : file.styles->styles)
            if (st.id == entry) {
                found = &st;
                break;
            }
        for (std::size_t i = 0; !found && i < file.styles->styles.size(); ++i)
            if (text::ascii_iequal(file.styles->styles[i].name, entry))
                found = &file.styles->styles[i];
        if (!found)
            return core_base::err(
                CmdError::bad_params(ticked(path) + " has no style " + ticked(entry)));
        ids.push_back(found->id);
    }
    jsonkit::Value result = copy_styles(s.document, file, ids);
    mark_changed(s);
    return result;
}

CmdResult rename(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(std::string_view which, p::req_str(args, "style"));
    SEVO_TRY(std::string_view given, p::req_str(args, "name"));
    const std::string_view name = paste::trim_unicode(given);
    // The length is counted in characters after trimming, not in bytes, so accented letters don't
    // use up the limit faster. A name of spaces alone counts as 0 and is refused.
    const std::size_t chars = text::utf8_count(name);
    if (chars < 1 || chars > NAME_CHARS)
        return core_base::err(CmdError::bad_params("a style name has 1 to " +
                                                   std::to_string(NAME_CHARS) + " characters"));
    const scribola_doc::Style* style = s.document.styles->find(which);
    if (!style)
        return core_base::err(CmdError::bad_params("no style " + ticked(which)));
    if (style->builtin)
        return core_base::err(
            CmdError::failed(ticked(style->name) + " is a built-in style and can't be renamed"));
    // The style itself is left out of the search, so a change of case alone, such as `note` to
    // `Note`, is allowed. Only ASCII letters are compared without regard to case.
    for (const auto& other : s.document.styles->styles)
        if (other.id != style->id && text::ascii_iequal(other.name, name))
            return core_base::err(
                CmdError::failed("a style named " + ticked(name) + " already exists"));
    // The id is copied before the sheet is opened for writing, so nothing depends on the earlier
    // pointer after that. The id itself doesn't change, and paragraphs refer to styles by id, so
    // they keep their style under its new name.
    const std::string id = style->id;
    s.document.styles.mut().get_mut(id)->name = std::string(name);
    mark_changed(s);
    return jsonkit::Value(jsonkit::Object{{"id", id}, {"name", std::string(name)}});
}

} // namespace scribola_engine::cmd::templates
