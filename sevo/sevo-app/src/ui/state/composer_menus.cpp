// What the space composer's menus send: a post for later and chosen files.
#include "sevo_app/ui/chat/composer.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/ui/state/composer_steps.hpp"

namespace sevo_app::ui {

namespace {

// The space composer's markup, the editor left empty; the emptying is the
// program's own change, not typing.
std::string take_space_composer(Sevo& sv, gui::App& app) {
    if (sv.composer_markup(ComposerSlot::Thread, app).empty())
        return {};
    sv.composing.expected_texts.emplace_back();
    return steps::take_markup(sv.composer(ComposerSlot::Thread), app);
}

} // namespace

void Sevo::post_later(std::int64_t space, std::int64_t at, const std::string& detail,
                      gui::Context<Sevo>& cx) {
    if (refuses_posts(space))
        return;
    const std::string body(core_clients::trim_space(take_space_composer(*this, cx.app)));
    if (body.empty()) {
        cx.notify();
        return;
    }
    std::string title(core_clients::trim_space(field_text(FieldId::Subject, cx.app)));
    set_field(FieldId::Subject, {}, cx.app);
    const net::Space* found = find_space(space);
    // A post sent later keeps its announcement look (a direct chat has none);
    // the composer and the announcement choice close as after sending now.
    const bool direct = found && net::space_kind(found->kind) == net::SpaceKind::Direct;
    // The promise goes again should the server not take the post.
    queue_saying(net::Request::StartThreadAt{space, body, std::move(title),
                                             !direct && nav.post_with_subject, at},
                 "Odešlu " + detail + ".");
    drop_sent_draft(ComposerSlot::Thread, space);
    nav.new_post_open = nav.post_with_subject = false;
    cx.notify();
}

void Sevo::post_files(std::int64_t space, std::vector<std::filesystem::path> files,
                      gui::Context<Sevo>& cx) {
    if (files.empty() || refuses_posts(space))
        return;
    queue(net::Request::StartThreadWithFiles{space, take_space_composer(*this, cx.app),
                                             std::move(files), false});
    drop_sent_draft(ComposerSlot::Thread, space);
    cx.notify();
}

} // namespace sevo_app::ui
