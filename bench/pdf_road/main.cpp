// A document's whole road for the benchmarks that race the office suite's
// conversion: opens the file with `file.open` and saves it as PDF with
// `file.saveAs`, which lays it out. A program of its own that links only the
// engine, so its peak resident size is the engine's road and not the code
// and libraries of every other benchmark.
// usage: sevo-pdf-road IN OUT.pdf
#include <cstdio>
#include <string>
#include <utility>

#include "scribola_engine/session.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN OUT.pdf\n", argv[0]);
        return 2;
    }
    scribola_engine::session::Session s(scribola_doc::Document::from_text(""));
    auto path = [](const char* p) { return jsonkit::Value(jsonkit::Object{{"path", std::string(p)}}); };
    // A road that fails says where and why, so that a measurement of it is
    // never read from a run that stopped early.
    for (const auto& [id, file] : {std::pair{"file.open", argv[1]}, std::pair{"file.saveAs", argv[2]}}) {
        const auto r = s.run(id, path(file));
        if (!r.ok()) {
            std::fprintf(stderr, "%s %s: %s\n", id, file, r.error().detail.c_str());
            return 1;
        }
    }
    return 0;
}
