#pragma once
// Finding, reading and decoding installed Hunspell dictionaries, the user's
// dictionaries folder and the record of dictionaries that failed to load.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_proof/affix.hpp"

namespace scribola_proof::hunspell {

struct LoadError {
    std::string language;
    std::string path;
    std::string message;
    bool operator==(const LoadError&) const = default;
};

using Pair = std::pair<std::filesystem::path, std::filesystem::path>; // (.aff, .dic)

void set_dictionary_dir(std::optional<std::filesystem::path> folder);
std::vector<std::filesystem::path> search_dirs(const std::vector<std::string>& extension_names);
std::optional<Pair> find(const std::vector<std::string>& tags);
std::optional<Pair> find_in(const std::filesystem::path& folder,
                            const std::vector<std::string>& tags);
// A dictionary from its files: both read, decoded and parsed.
core_base::Result<AffixDict, std::string> load(const std::filesystem::path& affix_path,
                                               const std::filesystem::path& word_path);
core_base::Result<std::pair<std::string, std::string>, std::string>
decode(std::string_view affix_bytes, std::string_view word_bytes);
core_base::Result<std::string, std::string> read_limited(const std::filesystem::path& path);
void clear_load_error(std::string_view language);
// Records the outcome of a load under the language and hands it back.
core_base::Result<AffixDict, std::string>
note_load_result(std::string_view language, const std::filesystem::path& word_path,
                 core_base::Result<AffixDict, std::string> result);
// Replaces the language's records by one failure record (or none).
void record_load_error(std::string_view language, std::optional<LoadError> error);
std::vector<LoadError> load_errors();

inline constexpr uintmax_t kMaxFileBytes = 67'108'864;

} // namespace scribola_proof::hunspell
