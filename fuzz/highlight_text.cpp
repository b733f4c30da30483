// Code in messages comes from other people: any bytes in any of a few
// grammars must highlight without a crash, and the spans must lie inside the
// text, in order, without overlap. The first byte picks the grammar.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "highlight/highlight.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const highlight::SyntaxSet set = [] {
        auto b = highlight::SyntaxSetBuilder::builtin();
        (void)b.add(highlight::own_powershell_grammar());
        return std::move(b).build();
    }();
    static const std::vector<highlight::ClassRow<std::uint8_t>> table = [] {
        std::vector<highlight::ClassRow<std::uint8_t>> t;
        std::uint8_t k = 0;
        for (const char* s : {"comment", "string", "constant.numeric", "keyword", "entity.name"})
            t.push_back({*highlight::Scope::parse(s), k++});
        return t;
    }();
    if (size == 0)
        return 0;
    static const char* const tokens[] = {"cpp", "js", "py", "sh", "html", "md", "ps1", "rs", "json", "sql"};
    const highlight::Syntax* syntax = set.find_by_token(tokens[data[0] % std::size(tokens)]);
    if (!syntax)
        std::abort();
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t last = 0;
    for (const highlight::Span& s : highlight::highlight_text(*syntax, text, table)) {
        if (s.start < last || s.end <= s.start || s.end > text.size())
            std::abort();
        last = s.end;
    }
    return 0;
}
