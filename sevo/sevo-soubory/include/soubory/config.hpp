#pragma once
// The settings shared with the file-sync agent, "soubory.json" in
// place::dir(): which drives ("libraries") it keeps in sync with which local
// folders, and the agent's server, user and flags. The client reads them and
// changes only the libraries, always through update(), which rewrites the
// file under the writers' lock and keeps everything else in it as it was.
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"

namespace soubory::config {

struct Library {
    std::string key;  // the drive's identity: "me", a space id, "team-" and a team id
    std::string name; // as shown, stored as given
    std::filesystem::path path;
    friend bool operator==(const Library&, const Library&) = default;
};

struct Config {
    std::optional<std::string> server;
    std::optional<std::string> who;
    // Where new libraries get their folders; place::default_root() when absent.
    std::optional<std::filesystem::path> root;
    bool paused = false;
    bool signed_out = false;
    bool set_up = false;
    std::vector<Library> libraries; // in the order they were added

    friend bool operator==(const Config&, const Config&) = default;

    // The settings in place::dir() (creating that folder), or the defaults
    // when the file is missing or does not read as settings.
    static Config load();
    static Config load_from(const std::filesystem::path& file);

    // Appends a library under the root, in a folder named after `name` that
    // no other library uses; nothing happens when the key is already there.
    void add(std::string_view key, std::string_view name);
    // Removes every library with this key.
    void remove(std::string_view key);
};

// The settings from the text of the file: an object by keys (others
// skipped) or an array of the seven values in order; the error's text when
// it does not read.
core_base::Result<Config, std::string> parse(std::string_view text);

// The folder name for a library's display name: characters that cannot stand
// in a file name become spaces, white space and trailing full stops are
// trimmed, and what names no folder of its own gives "Soubory".
std::string folder_name(std::string_view name);

// The writer's state while it pretty-prints an object: the nesting level, in
// units of two blanks, and whether the object has a member yet.
struct Pretty {
    std::string out;
    int level = 0;
    bool has_member = false;
};

// Appends the member "libraries" to the object being written. Fails with
// "path contains invalid UTF-8 characters" for a path that is not UTF-8.
core_base::Result<void, std::string> write_libraries(Pretty& w, std::span<const Library> libs);

// The whole file as written: the settings' seven keys, and when `previous`
// (the text the settings were read from) is an object, its members in their
// places, those the client does not know with their values unchanged.
core_base::Result<std::string, std::string> to_text(const Config& c,
                                                    std::string_view previous = {});

// Changes the settings file in place::dir() under the writers' lock: loads
// it (a missing file gives the defaults; one that exists and does not read
// stops the change), applies `edit`, and replaces the file by renaming a
// finished, synced temporary file over it. The error is the text to show,
// "Nastavení synchronizace nejde uložit: {}" with the cause.
core_base::Result<void, std::string> update(const std::function<void(Config&)>& edit);
core_base::Result<void, std::string> update_at(const std::filesystem::path& file,
                                               const std::function<void(Config&)>& edit);

} // namespace soubory::config
