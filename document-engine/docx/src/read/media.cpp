// Picture parts into the document's media, each once, under a short safe name.
#include "read/story.hpp"

namespace scribola_docx::read {

namespace {

// Turns a relationship id into the name of a picture in the document's media, storing the picture
// on first use. import_media resolves the id to a target, answers from ctx.media_names when that
// target was imported before, and otherwise finds its block in the package and stores it under a
// name that media_base_name cuts down to plain ASCII.
std::string media_base_name(std::string_view target) {
    std::size_t slash = target.rfind('/');
    std::string_view last = slash == std::string_view::npos ? target : target.substr(slash + 1);
    std::string out;
    for (char c : last)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_')
            out.push_back(c);
    // A name stripped down to its extension still needs a stem: ".png" becomes "image.png", and an
    // empty name becomes "image".
    if (out.empty() || out.front() == '.')
        out.insert(0, "image");
    return out;
}

} // namespace

std::optional<std::string> import_media(ReadCtx& ctx, const Rels& rels, std::string_view id) {
    const Rel* rel = nullptr;
    for (const auto& r : rels)
        if (r.id == id) {
            rel = &r;
            break;
        }
    if (!rel || rel->external)
        return std::nullopt;
    if (auto known = ctx.media_names.find(rel->target); known != ctx.media_names.end())
        return known->second;
    const scribola_doc::Bytes* block = ctx.parts ? package::find_block_ci(*ctx.parts, rel->target) : nullptr;
    if (!block)
        return std::nullopt;
    std::string name = media_base_name(rel->target);
    auto& media = ctx.doc.media;
    // Different targets can end in the same segment, and emplace would keep the old picture under
    // a taken name. With "a.png" present, the next becomes "a_2.png", then "a_3.png".
    if (media.count(name)) {
        std::size_t dot = name.rfind('.');
        std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
        std::string ext = dot == std::string::npos ? "" : name.substr(dot);
        for (std::uint64_t n = 2;; ++n) {
            std::string candidate = stem + "_" + std::to_string(n) + ext;
            if (!media.count(candidate)) {
                name = std::move(candidate);
                break;
            }
        }
    }
    // The package's shared block itself: the picture's bytes are not copied.
    media.emplace(name, *block);
    ctx.media_names.emplace(rel->target, name);
    return name;
}

} // namespace scribola_docx::read
