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

} // namespace durad_ui::compose
