#pragma once
// Helpers shared by the proofing tests: temporary folders, files and the
// dictionaries built from small texts.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace scribola_proof {

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        static std::atomic<int> counter{0};
        path = std::filesystem::temp_directory_path() /
               ("proof-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace scribola_proof

#include "scribola_proof/affix.hpp"

namespace scribola_proof {

// A dictionary from small affix and word texts (an empty one when they do not build).
inline AffixDict dict_from(const std::string& aff, const std::string& dic) {
    auto built = AffixDict::from_hunspell(aff, dic, {});
    if (!built)
        return AffixDict();
    AffixDict d = std::move(built.value());
    return d;
}

} // namespace scribola_proof
