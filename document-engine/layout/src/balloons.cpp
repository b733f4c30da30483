// Comment threads for the balloon column: anchors and replies.
#include "scribola_layout/balloons.hpp"

#include <unordered_set>

#include "scribola_doc/document.hpp"

namespace scribola_layout::balloons {

std::uint32_t thread_root(const scribola_doc::Document& doc, std::uint32_t id) {
    const auto& comments = *doc.comments;
    std::uint32_t cur = id;
    for (int step = 0; step < max_parent_steps; ++step) {
        auto it = comments.find(cur);
        if (it == comments.end() || !it->second.parent) break;
        const std::uint32_t parent = *it->second.parent;
        if (parent == cur || !comments.count(parent)) break;
        cur = parent;
    }
    return cur;
}

std::vector<BalloonAnchor> anchors(const scribola_doc::Document& doc) {
    std::vector<BalloonAnchor> out;
    const auto& comments = *doc.comments;
    if (comments.empty()) return out;
    std::unordered_set<std::uint32_t> anchored;
    const auto body = scribola_doc::StoryRef::body();
    for (const auto& path : doc.para_paths(body)) {
        const auto* block = doc.block(body, path);
        const auto* p = block ? block->para() : nullptr;
        if (!p || p->objects.empty()) continue;
        const std::string_view text = p->text;
        for (std::size_t at = text.find("\xEF\xBF\xBC"); at != std::string_view::npos;
             at = text.find("\xEF\xBF\xBC", at + 3)) {
            const auto* obj = p->object_at(at);
            const auto* mark = obj ? obj->as<scribola_doc::para::InlineObject::CommentStart>() : nullptr;
            if (!mark || !comments.count(mark->id)) continue;
            // Replies have no balloon of their own; a thread's first mark wins.
            if (thread_root(doc, mark->id) != mark->id || !anchored.insert(mark->id).second) continue;
            out.push_back({mark->id, scribola_doc::Pos{body, path, at}});
            if (out.size() >= max_anchors) return out;
        }
    }
    return out;
}

std::map<std::uint32_t, std::vector<std::uint32_t>> replies(const scribola_doc::Document& doc) {
    std::map<std::uint32_t, std::vector<std::uint32_t>> out;
    for (const auto& [id, info] : *doc.comments) {
        (void)info;
        const std::uint32_t root = thread_root(doc, id);
        if (root == id) continue;
        auto& list = out[root];
        if (list.size() < max_replies) list.push_back(id);
    }
    return out;
}

} // namespace scribola_layout::balloons
