#pragma once
// About a thousand lines of ordinary C++ for the highlighting benches: the
// highlighter's test fixture, repeated, after an optional first line.
#include <fstream>
#include <sstream>
#include <string>

namespace cpp_sample {

inline std::string lines(std::size_t count, std::string text = {}) {
    std::ifstream in(SEVO_SOURCE_DIR "/platform/highlight/tests/fixtures/sample.cpp");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string one = ss.str();
    std::size_t n = text.empty() ? 0 : 1;
    while (n < count)
        for (std::size_t at = 0; at < one.size() && n < count; ++n) {
            const std::size_t nl = one.find('\n', at);
            const std::size_t end = nl == std::string::npos ? one.size() : nl + 1;
            text.append(one, at, end - at);
            at = end;
        }
    return text;
}

} // namespace cpp_sample
