#pragma once
// An I/O error that carries a finished explanation for the user: it keeps the
// kind (error code) of the error it explains, so callers that test the kind
// keep working, and its text is the message unchanged.
#include <string>
#include <string_view>
#include <system_error>

namespace scribola_engine::io::safe_save {

struct Guided {
    std::string message;
    const std::string& text() const { return message; }
};

class GuidedError : public std::system_error {
public:
    GuidedError(std::error_code code, Guided g) : std::system_error(code), guided_(std::move(g)) {}
    const char* what() const noexcept override { return guided_.message.c_str(); }
    const Guided& guided() const { return guided_; }

private:
    Guided guided_;
};

// The temporary file was refused while the document file exists, untouched.
inline constexpr std::string_view TEMP_REFUSED =
    "This folder doesn't let Scribola create the temporary file a safe save needs, so the "
    "existing file was left unchanged.";
// The folder refuses any new file.
inline constexpr std::string_view FOLDER_REFUSED = "Scribola can't create files in this folder.";

// "{error}. {explanation} Use Save As to save the document in another folder, or
// allow Scribola to use this folder in System Settings › Privacy & Security ›
// Files and Folders, then save again."
GuidedError guided(const std::system_error& error, std::string_view explanation);

} // namespace scribola_engine::io::safe_save
