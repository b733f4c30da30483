#include "durad_ui/compose.hpp"

#include "core_mail/outbox.hpp"

namespace durad_ui::compose {

runtime::Join<void> deliver(runtime::Runtime& rt, Delivery d) {
    return rt.spawn([d = std::move(d)]() mutable -> core_base::Result<void, core_mail::Error> {
        if (d.connection && d.identity) {
            auto sent = core_mail::outbox::send(*d.connection, *d.identity, d.mailboxes, d.message);
            if (!sent)
                return core_base::err(std::move(sent.error()));
            return {};
        }
        return core_mail::outbox::queue(d.cache, d.account, d.message);
    });
}

runtime::Join<std::vector<core_mail::people::Resolved>>
resolve_names(runtime::Runtime& rt, std::vector<std::string> names,
              std::shared_ptr<const core_mail::people::Directory> directory, core_mail::cache::Cache cache,
              std::string account) {
    return rt.spawn([names = std::move(names), directory = std::move(directory), cache = std::move(cache),
                     account = std::move(account)]() -> core_base::Result<std::vector<core_mail::people::Resolved>, std::string> {
        std::vector<core_mail::people::Resolved> out;
        out.reserve(names.size());
        for (const std::string& name : names)
            out.push_back(core_mail::people::resolve(name, core_mail::people::find(directory, cache, account, name)));
        return out;
    });
}

} // namespace durad_ui::compose

namespace durad_ui::compose {

void open(const gui::Entity<account::Account>&, Kind, std::optional<core_mail::mail::Message>, std::optional<std::string>,
          gui::App&) {
    // The compose window is not drawn yet; its entries stay disabled.
}

} // namespace durad_ui::compose
