#pragma once
// Small helpers shared by the side-format tests.
#include <cstdint>
#include <string>
#include <vector>

#include "scribola_formats/html.hpp"
#include "scribola_formats/model.hpp"

namespace ffx {

using namespace scribola_formats;

// A PNG header that names its pixel size; enough for the size readers.
inline std::vector<std::uint8_t> png_header(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                   'I',  'H', 'D', 'R'};
    for (std::uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<std::uint8_t>(v >> s));
    for (int i = 0; i < 9; ++i)
        b.push_back(0);
    return b;
}

inline std::string data_png(std::uint32_t w, std::uint32_t h) {
    auto b = png_header(w, h);
    return "data:image/png;base64," +
           model::base64_encode(std::string(b.begin(), b.end()));
}

// The paragraphs of a body (tables skipped).
inline std::vector<const model::Para *> paras(const model::FDoc &d) {
    std::vector<const model::Para *> out;
    for (const auto &b : d.blocks)
        if (auto *p = b.para())
            out.push_back(p);
    return out;
}

inline std::vector<std::string> texts(const model::FDoc &d) {
    std::vector<std::string> out;
    for (auto *p : paras(d))
        out.push_back(p->text());
    return out;
}

inline const model::Text *run(const model::Para &p, std::size_t i) {
    return i < p.inlines.size() ? std::get_if<model::Text>(&p.inlines[i]) : nullptr;
}

} // namespace ffx
