#pragma once
// A file's whole content (empty when it cannot be read), for the benchmarks
// that read what the programs they run wrote.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
