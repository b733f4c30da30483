#pragma once
// The binary form of a loaded spelling dictionary, kept in the user's cache
// folder so that later starts map it instead of parsing and sorting the
// dictionary's files again. A cache file is checked against the sizes and
// modification times of the files it was made from and against the format
// of this build, and it is untrusted input: every file is checked whole
// (checksum, bounds and the invariants the lookups rely on) before use.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core_base/result.hpp"
#include "scribola_proof/affix.hpp"

namespace scribola_proof::dict_cache {

// What a binary form was made from: the two files by path, size and time.
struct SourceStamp {
    std::string affix_path;
    std::string word_path;
    uint64_t affix_size = 0;
    uint64_t word_size = 0;
    int64_t affix_mtime_ns = 0;
    int64_t word_mtime_ns = 0;
    bool operator==(const SourceStamp&) const = default;
};

// The stamp of a dictionary's files as they are now, or nothing when one
// cannot be read.
std::optional<SourceStamp> stamp_of(const std::filesystem::path& affix_path,
                                    const std::filesystem::path& word_path);

std::string to_binary(const AffixDict& dict, const SourceStamp& stamp);
// The dictionary of a binary form made from `expected`. Its large tables stay
// views into the bytes: `keep` must hold them alive and unchanged, and the
// dictionary and its copies hold `keep`. The bytes must be 16-byte aligned.
core_base::Result<AffixDict, std::string>
from_binary(std::string_view bytes, std::shared_ptr<const void> keep, const SourceStamp& expected);
// Puts the size and checksum of the body into the header, so that a changed
// body is taken up to the structural checks (for tests and fuzzing).
void seal(std::string& bytes);

// The cache folder: $XDG_CACHE_HOME/sevo/dictionaries (else under ~/.cache),
// or the folder set here; nothing when neither can be found or the cache is off.
std::optional<std::filesystem::path> folder();
// nullopt: the folder from the environment again; an empty path: no cache.
void set_folder(std::optional<std::filesystem::path> folder);
// The cache file of a dictionary in a cache folder.
std::filesystem::path file_for(const std::filesystem::path& folder, const SourceStamp& stamp);

// The dictionary in a cache file, mapped; an error when the file is missing,
// stale, damaged or of another format.
core_base::Result<AffixDict, std::string> open(const std::filesystem::path& file,
                                               const SourceStamp& stamp);
// Writes a binary form through a temporary file renamed over the old one,
// making the folders (0700) when missing; the file is the user's alone (0600).
core_base::Result<void, std::string> store(const std::filesystem::path& file,
                                           std::string_view bytes);

} // namespace scribola_proof::dict_cache
