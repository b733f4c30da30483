#pragma once
// The hunspell program's output kept in the test data folder, so that a test
// run need not ask it again: asking it for suggestions takes minutes of
// processor time per language, and its output depends only on the program,
// the dictionary and the words. A record holds the output of one run under
// a key, the SHA-256 of the program's version text (`hunspell -v`), the
// dictionary's .aff and .dic bytes, the arguments and the words given; it is
// used only when that key matches, else the program is asked as before.
// SCRIBOLA_PEER_RECORD=1 asks the program every time and writes the records.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core_base/release.hpp"
#include "support.hpp"

namespace scribola_proof::peer_words {

inline const std::filesystem::path& record_folder() {
    static const std::filesystem::path folder =
        std::filesystem::path(SCRIBOLA_PROOF_TEST_DATA) / "hunspell";
    return folder;
}

inline bool writing_records() {
    const char* v = std::getenv("SCRIBOLA_PEER_RECORD");
    return v && *v && std::string_view(v) != "0";
}

// The whole content of a gzip file, or nothing when it cannot be read.
inline std::optional<std::string> read_gzip(const std::filesystem::path& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        return std::nullopt;
    std::string out;
    char buffer[1 << 16];
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    bool closed = gzclose(f) == Z_OK;
    if (n != 0 || !closed)
        return std::nullopt;
    return out;
}

inline bool write_gzip(const std::filesystem::path& path, std::string_view bytes) {
    gzFile f = gzopen(path.c_str(), "wb9");
    if (!f)
        return false;
    bool ok = gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size())) ==
              static_cast<int>(bytes.size());
    return gzclose(f) == Z_OK && ok;
}

// What `hunspell -v` prints: the program's version, part of every key.
inline const std::string& hunspell_version() {
    static const std::string text = [] {
        TempDir dir("hunspell-version");
        auto out = dir.path() / "version.txt";
        // In the C locale: the version text is translated, and the records'
        // keys were made of the English one.
        std::string cmd = "LC_ALL=C hunspell -v > '" + out.string() + "' 2>/dev/null";
        return std::system(cmd.c_str()) == 0 ? read_file(out) : std::string();
    }();
    return text;
}

inline std::string hunspell_key(const std::string& dict, std::string_view args,
                                std::string_view input) {
    core_base::release::Sha256 h;
    // Each part with its length, so that no two sets of parts run together alike.
    auto part = [&h](std::string_view bytes) {
        h.update(std::to_string(bytes.size()) + ":");
        h.update(bytes);
    };
    const std::string base = "/usr/share/hunspell/" + dict;
    part(hunspell_version());
    part(read_file(base + ".aff"));
    part(read_file(base + ".dic"));
    part(args);
    part(input);
    return h.hex_digest();
}

// hunspell's standard output for `input` with the dictionary `dict` and the
// arguments `args`, from the record `name` when its key matches; nothing when
// the program failed. Each input is worked once in a process, however often
// a test repeats. The records are in `folder`.
inline std::optional<std::string>
hunspell_output(const std::string& name, const std::string& dict, const std::string& args,
                const std::string& input,
                const std::filesystem::path& folder = record_folder()) {
    static std::map<std::string, std::string> done;
    const std::string key = hunspell_key(dict, args, input);
    if (auto it = done.find(key); it != done.end())
        return it->second;
    const std::filesystem::path record = folder / (name + ".gz");
    if (!writing_records()) {
        if (std::optional<std::string> kept = read_gzip(record)) {
            if (kept->starts_with(key + "\n")) {
                std::printf("%s: hunspell's output from %s\n", name.c_str(), record.c_str());
                return done[key] = kept->substr(key.size() + 1);
            }
        }
    }
    TempDir dir("hunspell-peer");
    auto in = dir.file("input.txt", input);
    auto out = dir.path() / "output.txt";
    // As the records were made, in the C locale.
    std::string cmd = "LC_ALL=C hunspell -d /usr/share/hunspell/" + dict + " " + args + " < '" +
                      in.string() + "' > '" + out.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) {
        std::printf("%s: hunspell failed: %s\n", name.c_str(), cmd.c_str());
        return std::nullopt;
    }
    std::string text = read_file(out);
    if (writing_records()) {
        std::filesystem::create_directories(folder);
        bool written = write_gzip(record, key + "\n" + text);
        std::printf("%s: asked hunspell, %s %s\n", name.c_str(),
                    written ? "wrote" : "could not write", record.c_str());
    } else {
        std::printf("%s: asked hunspell, as no record matches its version, the dictionary and "
                    "the words (SCRIBOLA_PEER_RECORD=1 writes one)\n",
                    name.c_str());
    }
    return done[key] = text;
}

} // namespace scribola_proof::peer_words
