// Replays inputs through a fuzz target without libFuzzer, so that the targets
// build with the default compiler and their corpora run as plain tests: every
// file named on the command line, and every file below every folder named
// (in name order), is read whole and handed to LLVMFuzzerTestOneInput once,
// and the empty input first. A target that finds a fault aborts, so the run
// ends with the name of the input it was on.
#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The input in a heap block of exactly its size, so that a read past its end
// is a read past the block for the address checker too.
void replay_bytes(const std::string& bytes) {
    const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    (void)LLVMFuzzerTestOneInput(copy.get(), bytes.size());
}

bool replay_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "replay: %s cannot be read\n", file.c_str());
        return false;
    }
    std::fprintf(stderr, "replay: %s\n", file.c_str());
    replay_bytes(bytes);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The readers meet the inputs under the locale the users run the program
    // under (the tests' environment names the Czech one), as the program's
    // start sets it.
    std::setlocale(LC_ALL, "");
    replay_bytes({});
    std::size_t count = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const fs::path given = argv[i];
        std::error_code ec;
        if (!fs::is_directory(given, ec)) {
            ok = replay_file(given) && ok;
            ++count;
            continue;
        }
        std::vector<fs::path> files;
        for (auto it = fs::recursive_directory_iterator(given, ec); !ec && it != fs::end(it); it.increment(ec))
            if (it->is_regular_file(ec))
                files.push_back(it->path());
        if (ec) {
            std::fprintf(stderr, "replay: %s cannot be listed: %s\n", given.c_str(), ec.message().c_str());
            ok = false;
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            ok = replay_file(f) && ok;
            ++count;
        }
    }
    std::fprintf(stderr, "replay: %zu inputs and the empty one\n", count);
    return ok ? 0 : 1;
}
