// The character set of HTML bytes: a mark, a declaration near the start, or
// the plain-text decoder's judgement.
#include "core_base/text.hpp"
#include "scribola_formats/html.hpp"
#include "scribola_formats/txt.hpp"

namespace scribola_formats::html {

namespace {

// The label after "charset" (or, without one, "encoding") in the prefix:
// "=" after optional blanks, then quotes skipped, up to a blank, quote,
// "/", ";" or ">".
std::string declared_label(std::string_view bytes) {
    namespace text = core_base::text;
    const std::string prefix = text::ascii_lower(text::utf8_lossy(bytes.substr(0, 2048)));
    std::size_t at = prefix.find("charset");
    std::size_t word = 7;
    if (at == std::string::npos) {
        at = prefix.find("encoding");
        word = 8;
    }
    if (at == std::string::npos)
        return {};
    std::string_view rest = std::string_view(prefix).substr(at + word);
    auto skip = [&](auto pred) {
        while (!rest.empty() && pred(rest.front()))
            rest.remove_prefix(1);
    };
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    skip(blank);
    if (rest.empty() || rest.front() != '=')
        return {};
    rest.remove_prefix(1);
    skip([&](char c) { return blank(c) || c == '"' || c == '\''; });
    std::size_t end = 0;
    while (end < rest.size() && !blank(rest[end]) && rest[end] != '"' && rest[end] != '\'' &&
           rest[end] != '/' && rest[end] != ';' && rest[end] != '>')
        ++end;
    return std::string(text::trim_white_space(rest.substr(0, end)));
}

} // namespace

std::string decode(std::string_view bytes) {
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF" ||
        bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return txt::decode(bytes);
    if (auto label = declared_label(bytes); !label.empty())
        if (auto t = txt::decode_as(bytes, label))
            return std::move(*t);
    if (core_base::text::utf8_valid(bytes))
        return std::string(bytes);
    return txt::decode(bytes);
}

} // namespace scribola_formats::html
