#pragma once
// Sending from the compose window: at once through the account's
// connection when it has one and an identity to send as, else queued in the
// cache's outbox for the account's session to send once it connects.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core_mail/backend.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/mail.hpp"
#include "core_mail/people.hpp"
#include "durad_ui/runtime.hpp"

namespace durad_ui::compose {

struct Delivery {
    std::optional<core_mail::mail::Backend> connection;
    std::optional<core_mail::mail::Identity> identity;
    core_mail::outbox::Pending message;
    std::vector<core_mail::mail::Mailbox> mailboxes;
    core_mail::cache::Cache cache;
    std::string account;
};

runtime::Join<void> deliver(runtime::Runtime& rt, Delivery delivery);

// The name check: each typed name looked up (the directory, then cached
// mail) and resolved, one after the other, in field order. Never fails.
runtime::Join<std::vector<core_mail::people::Resolved>>
resolve_names(runtime::Runtime& rt, std::vector<std::string> names,
              std::shared_ptr<const core_mail::people::Directory> directory, core_mail::cache::Cache cache,
              std::string account);

} // namespace durad_ui::compose
