// The personal templates that File › New lists: the .dotx and .dotm files of
// one folder (no category) and of its direct subfolders (the subfolder's name
// is the category). The listing is bounded everywhere, since the folder may
// be anything the user picked, and nothing inside it fails the listing.
#include "file/user_templates.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <tuple>

#include "core_base/text.hpp"
#include "scribola_engine/file_access.hpp"
#include "scribola_engine/paste.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::user_templates {

namespace {

namespace text = core_base::text;

// Answers the template listing in stages: list settles which folder is meant, list_templates
// checks and scans it, and the result leaves as JSON. scan_folder handles one folder at a time, so
// list_templates calls it for the top folder and again for the subfolders it keeps. Only after the
// findings are cut to size are packages opened for their titles, labels settled and the final
// order made. Reaching a count limit sets the truncated flag and is not an error.
constexpr std::size_t ENTRIES_PER_FOLDER = 10000;
constexpr std::size_t SUBFOLDERS = 64;
constexpr std::size_t TEMPLATES = 500;
// 64ULL << 20 is 67,108,864 bytes and 64ULL << 10 is 65,536; package_title takes them as its
// limits for the whole package and for the properties part.
constexpr std::uint64_t LARGEST_FILE = 64ULL << 20;
constexpr std::uint64_t LARGEST_PROPERTIES = 64ULL << 10;
constexpr std::size_t TITLE_CHARS = 200;
constexpr std::size_t DIR_BYTES = 32768;

std::string_view last_step(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The package's title as shown: control characters as spaces, at most 200
// characters, trimmed; none when that leaves nothing.
std::optional<std::string> shown_title(const std::string& path) {
    const auto title = io::package_title(path, LARGEST_FILE, LARGEST_PROPERTIES);
    if (!title)
        return std::nullopt;
    std::string out;
    std::size_t chars = 0;
    // Replaced characters count towards the limit too, so it bounds the work as well as the
    // result.
    for (std::size_t i = 0; i < title->size() && chars < TITLE_CHARS; ++chars) {
        const auto d = text::utf8_decode(*title, i);
        // A decode length of 0 is taken as one byte; otherwise the loop would stay on the same
        // index.
        const std::size_t n = d.length == 0 ? 1 : d.length;
        if (io::is_control_character(d.c))
            out += ' ';
        else
            out.append(*title, i, n);
        i += n;
    }
    // Trimming follows the replacement, so control characters at either end go away with the white
    // space.
    std::string trimmed(paste::trim_unicode(out));
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

// The file name without its template endings and the white space they leave
// at the end; the whole name when nothing would be left.
std::string label_of(std::string_view name) {
    std::string_view rest = name;
    // Repeats for stacked endings: "Plan.dotx.dotm" becomes "Plan.dotx", then "Plan". Both endings
    // are five bytes long, and is_template_name refuses names of five bytes or fewer, so something
    // is always left here.
    while (is_template_name(rest))
        rest.remove_suffix(5);
    // Steps back a whole character at a time, since white space outside ASCII takes several bytes.
    // "Plan .dotx" ends as "Plan"; "  .dotx" ends empty and falls back to the full name.
    while (!rest.empty()) {
        const std::size_t start = text::utf8_back(rest, rest.size());
        if (!text::is_white_space(text::utf8_decode(rest, start).c))
            break;
        rest = rest.substr(0, start);
    }
    return std::string(rest.empty() ? name : rest);
}

struct Found {
    std::string category;
    io::DirEntry entry;
    // Lowered once here so that the sort needn't do it in every comparison. The initializer reads
    // category, which must stay declared before it.
    std::string category_key = io::unicode_lower(category);
};

} // namespace

bool is_template_name(std::string_view name) {
    if (name.size() <= 5)
        return false;
    const std::string end = text::ascii_lower(name.substr(name.size() - 5));
    return end == ".dotx" || end == ".dotm";
}

FolderScan scan_folder(const std::string& folder) {
    FolderScan out;
    auto listing = io::list_dir(folder, ENTRIES_PER_FOLDER);
    // A folder that can't be listed looks the same as an empty one, with more left false; a caller
    // that needs the difference has to test the folder first.
    if (!listing.ok())
        return out;
    for (io::DirEntry& e : listing.value().entries) {
        // Leaves out hidden entries and the "~$" owner files that Word puts beside an open
        // document, which carry the document's ending.
        if (e.name.starts_with('.') || e.name.starts_with("~$"))
            continue;
        if (e.is_dir)
            out.subfolders.push_back(e.path);
        else if (is_template_name(e.name))
            out.templates.push_back(std::move(e));
    }
    out.more = listing.value().more;
    return out;
}

core_base::Result<void, CmdError> check_dir(std::string_view dir) {
    const std::string_view trimmed = paste::trim_unicode(dir);
    if (trimmed.empty())
        return core_base::err(CmdError::bad_params("`dir` is empty"));
    // Length and control characters are tested before the message further down that quotes the
    // path back.
    if (trimmed.size() > DIR_BYTES || io::has_control_character(trimmed))
        return core_base::err(CmdError::bad_params("`dir` isn't a folder path"));
    // Must precede the full-path test, which "//server/share" would pass because it starts with a
    // slash.
    if (io::is_network_path(trimmed))
        return core_base::err(
            CmdError::bad_params("templates aren't listed from a network folder"));
    if (!trimmed.starts_with('/'))
        return core_base::err(
            CmdError::bad_params("`dir`: " + std::string(trimmed) + " isn't a full path"));
    return {};
}

core_base::Result<std::pair<std::vector<PersonalTemplate>, bool>, CmdError>
list_templates(std::string_view dir) {
    SEVO_CHECK(check_dir(dir));
    const std::string folder(paste::trim_unicode(dir));
    if (auto allowed = file_access::check_read(folder); !allowed.ok())
        return core_base::err(CmdError::failed(std::move(allowed).error()));
    struct stat st {};
    // Tested here because scan_folder would turn a missing folder into an empty list.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return core_base::err(CmdError::failed("no folder at " + folder));

    FolderScan top = scan_folder(folder);
    bool truncated = top.more;
    std::vector<Found> found;
    for (io::DirEntry& e : top.templates)
        found.push_back({"", std::move(e)});
    // Sorted before the cut, so which 64 subfolders stay depends on their paths and not on the
    // order the directory returns them.
    std::sort(top.subfolders.begin(), top.subfolders.end(),
              [](const std::string& a, const std::string& b) { return io::path_less(a, b); });
    if (top.subfolders.size() > SUBFOLDERS) {
        top.subfolders.resize(SUBFOLDERS);
        truncated = true;
    }
    for (const std::string& sub : top.subfolders) {
        const std::string_view category = last_step(sub);
        if (category.empty() || category == "." || category == "..")
            continue;
        // An unreadable subfolder is skipped without setting truncated, unlike the top folder,
        // whose refusal is an error.
        if (!file_access::check_read(sub).ok())
            continue;
        FolderScan inner = scan_folder(sub);
        truncated = truncated || inner.more;
        for (io::DirEntry& e : inner.templates)
            found.push_back({std::string(category), std::move(e)});
    }
    // The empty key of the top folder sorts first, so its templates are the last to be lost in the
    // cut below.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.category_key != b.category_key)
            return a.category_key < b.category_key;
        return io::path_less(a.entry.path, b.entry.path);
    });
    // The cut comes before the titles are read, which keeps the number of packages opened to 500.
    if (found.size() > TEMPLATES) {
        found.resize(TEMPLATES);
        truncated = true;
    }

    std::vector<PersonalTemplate> out;
    out.reserve(found.size());
    for (Found& f : found) {
        PersonalTemplate t;
        // Title and label are taken before path is moved out of the entry.
        t.title = shown_title(f.entry.path);
        if (f.entry.modified)
            t.modified = iso_from_unix_secs(*f.entry.modified);
        t.label = label_of(f.entry.name);
        t.path = std::move(f.entry.path);
        t.category = std::move(f.category);
        out.push_back(std::move(t));
    }
    // Templates of one category that would show the same label show their file names.
    std::vector<std::string> lowered(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        lowered[i] = io::unicode_lower(out[i].label);
    // Compares every pair, at most 124,750 for 500 templates. "Letter.dotx" and "letter.dotm" in
    // one category both lower to "letter", so both are marked and show their file names; in
    // different categories they keep their labels.
    std::vector<bool> shared(out.size(), false);
    for (std::size_t i = 0; i < out.size(); ++i)
        for (std::size_t j = i + 1; j < out.size(); ++j)
            if (out[i].category == out[j].category && lowered[i] == lowered[j])
                shared[i] = shared[j] = true;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (shared[i])
            out[i].label = std::string(last_step(out[i].path));

    // The sort key is built after the labels are final, so a template shown by file name is
    // ordered by that name. false sorts before true, which puts the top folder's templates first;
    // the path settles equal labels.
    struct Key {
        bool in_category;
        std::string category, label;
    };
    std::vector<std::pair<Key, PersonalTemplate>> keyed;
    keyed.reserve(out.size());
    for (PersonalTemplate& t : out)
        keyed.push_back({Key{!t.category.empty(), io::unicode_lower(t.category),
                             io::unicode_lower(t.label)},
                         std::move(t)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.in_category, a.first.category, a.first.label, a.second.path) <
               std::tie(b.first.in_category, b.first.category, b.first.label, b.second.path);
    });
    out.clear();
    for (auto& [key, t] : keyed)
        out.push_back(std::move(t));
    return std::pair{std::move(out), truncated};
}

CmdResult list(Session& s, const jsonkit::Value& args) {
    std::string dir;
    // A string wins, even an empty one, which check_dir then refuses. A missing or null `dir`
    // falls back to the saved preference, then to the session's own folder; a value of another
    // type is an error and never falls back.
    const jsonkit::Value* given = args.is_object() ? args.get("dir") : nullptr;
    if (given && given->is_string())
        dir = given->get_string();
    else if (given && !given->is_null())
        return core_base::err(CmdError::bad_params("`dir` must be a folder path"));
    else if (s.prefs.user_templates_folder)
        dir = *s.prefs.user_templates_folder;
    else if (s.own_templates_dir)
        dir = *s.own_templates_dir;
    else
        return core_base::err(CmdError::bad_params("give `dir`: no user templates folder is saved"));
    SEVO_TRY(auto listed, list_templates(dir));
    jsonkit::Array templates;
    for (PersonalTemplate& t : listed.first) {
        jsonkit::Object o;
        o.push("label", std::move(t.label));
        // A missing title or date is sent as null, so every object has the same five keys.
        o.push("title", t.title ? jsonkit::Value(std::move(*t.title)) : jsonkit::Value());
        o.push("path", std::move(t.path));
        o.push("category", std::move(t.category));
        o.push("modified", t.modified ? jsonkit::Value(std::move(*t.modified)) : jsonkit::Value());
        templates.push_back(jsonkit::Value(std::move(o)));
    }
    jsonkit::Object o;
    // The folder goes back as it was given or saved, not trimmed; it is moved only now because
    // list_templates needed it.
    o.push("dir", std::move(dir));
    o.push("templates", jsonkit::Value(std::move(templates)));
    o.push("truncated", listed.second);
    return jsonkit::Value(std::move(o));
}

} // namespace scribola_engine::cmd::user_templates
