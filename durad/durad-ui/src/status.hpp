#pragma once
// The texts of the mail window's status bar.
#include <optional>
#include <string>

#include "durad_ui/window.hpp"

namespace durad_ui::window {

struct StatusTexts {
    // The shown folder's counts; the unread one only when there is unread mail.
    std::optional<std::string> total, unread;
    std::string sync; // may be empty
    std::string link;
};

StatusTexts status_texts(const MailWindow& window, gui::App& app);

} // namespace durad_ui::window
