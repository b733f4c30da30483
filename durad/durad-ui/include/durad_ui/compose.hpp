#pragma once
// Sending from the compose window: at once through the account's
// connection when it has one and an identity to send as, else queued in the
// cache's outbox for the account's session to send once it connects.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core_mail/backend.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/mail.hpp"
#include "core_mail/people.hpp"
#include "durad_ui/actions.hpp"
#include "durad_ui/runtime.hpp"

namespace durad_ui::account {
class Account;
}

namespace durad_ui::compose {

// What a compose window is opened for.
enum class Kind : std::uint8_t { New = 0, Reply = 1, ReplyAll = 2, Forward = 3 };

// The compose window's keys (context "DuradCompose"): Alt+S and Ctrl+Enter
// send, Ctrl+K checks the names.
void bind_keys(gui::App& app);

// Opens a compose window from the account, answering or forwarding the
// message when one is given, addressed to `to` when given. The compose
// window itself is not drawn yet: nothing opens so far.
void open(const gui::Entity<account::Account>& account, Kind kind, std::optional<core_mail::mail::Message> message,
          std::optional<std::string> to, gui::App& app);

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
