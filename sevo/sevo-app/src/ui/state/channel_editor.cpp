// Opening the manage-channel dialog over the channel's freshest texts, and
// the people's photos a people list names.
#include "sevo_app/net/pictures.hpp"
#include "sevo_app/ui/manage/manage.hpp"
#include "sevo_app/ui/state/sevo.hpp"

namespace sevo_app::ui::manage {

const std::string* open_topic(const Sevo& s, std::int64_t space) {
    if (s.nav.thread && s.nav.thread->space == space)
        return &s.nav.thread->topic;
    const auto& shown = s.nav.space_conversation;
    if (shown && shown->space == space && shown->feed)
        return &shown->feed->topic;
    return nullptr;
}

} // namespace sevo_app::ui::manage

namespace sevo_app::ui {

// The panel keeps no state byte of the channel dialogs: nothing would read one.
void Sevo::open_channel_editor(std::int64_t space, gui::Context<Sevo>& cx) {
    const net::Space* rec = loaded.me ? find_space(space) : nullptr;
    std::string name = rec ? rec->name : std::string();
    std::string description = rec ? rec->topic : std::string();
    if (const std::string* open = manage::open_topic(*this, space))
        description = *open;
    set_field(FieldId::ChanName, std::move(name), cx.app);
    set_field(FieldId::ChanDesc, std::move(description), cx.app);
    queue(net::Request::LoadSpaceMembers{space});
    if (rec && rec->team)
        queue(net::Request::LoadTeamMembers{*rec->team});
    nav.overlay = Overlay{OverlayKind::ManageChannel, ChannelSubject{space}};
    cx.notify();
}

void Sevo::fetch_people_photos(std::int64_t domain) {
    auto it = loaded.people.find(domain);
    if (it == loaded.people.end())
        return;
    for (const auto& p : it->second)
        if (p.photo)
            request_picture(net::person_photo_url(session.server, p.id));
}

} // namespace sevo_app::ui
