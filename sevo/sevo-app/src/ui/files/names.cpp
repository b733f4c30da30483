// What a file's name says of it: its kind, whether the browser's editor
// opens it, and how its size reads.
#include "sevo_app/ui/files/files.hpp"

#include <array>
#include <cmath>
#include <cstdio>

namespace sevo_app::ui::files {

namespace {

// The part after the last ".", with only A to Z made small; none without a dot.
std::optional<std::string> extension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    std::string ext(name.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext;
}

template <std::size_t N> bool among(const std::optional<std::string>& ext,
                                    const std::array<std::string_view, N>& set) {
    if (!ext)
        return false;
    for (std::string_view e : set)
        if (*ext == e)
            return true;
    return false;
}

} // namespace

std::uint8_t file_kind(std::string_view name, std::string_view mime) {
    static constexpr std::array<std::string_view, 6> pictures = {"png", "jpg", "jpeg",
                                                                 "gif", "bmp", "webp"};
    static constexpr std::array<std::string_view, 14> documents = {
        "pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx",
        "odt", "ods", "odp", "txt", "csv", "rtf", "md"};
    const auto ext = extension(name);
    if (among(ext, pictures))
        return 0;
    if (among(ext, documents))
        return 1;
    if (mime.starts_with("image/"))
        return 0;
    if (mime.starts_with("text/") || mime == "application/pdf")
        return 1;
    return 2;
}

bool is_office_document(std::string_view name) {
    static constexpr std::array<std::string_view, 12> office = {
        "odt", "ods", "odp", "doc", "xls", "ppt", "rtf", "csv", "txt", "docx", "xlsx", "pptx"};
    return among(extension(name), office);
}

} // namespace sevo_app::ui::files
