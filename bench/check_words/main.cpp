// A whole-process spelling check for the benchmarks: reads a text file of
// words separated by white space and prints each word that the language's
// dictionary rejects, one a line, as a command-line spelling checker does.
// usage: sevo-check-words LANGUAGE-TAG FILE
#include <cstdio>
#include <string>
#include <string_view>

#include "scribola_proof/hunspell.hpp"
#include "scribola_proof/lang.hpp"
#include "scribola_proof/proof.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LANGUAGE-TAG FILE\n", argv[0]);
        return 2;
    }
    scribola_proof::ProofLang lang = scribola_proof::lang::from_tag(std::string_view(argv[1]));
    auto text = scribola_proof::hunspell::read_limited(argv[2]);
    if (!text) {
        std::fprintf(stderr, "%s\n", text.error().c_str());
        return 1;
    }
    std::string_view rest = *text;
    std::string out;
    const scribola_proof::ProofOptions options;
    auto is_space = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
    while (!rest.empty()) {
        size_t b = 0;
        while (b < rest.size() && is_space(rest[b]))
            ++b;
        size_t e = b;
        while (e < rest.size() && !is_space(rest[e]))
            ++e;
        std::string_view word = rest.substr(b, e - b);
        rest.remove_prefix(e);
        if (!word.empty() && !scribola_proof::is_correct_in_with(word, lang, options)) {
            out.append(word);
            out += '\n';
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
