#pragma once
// The stored JSON forms of the mail records: the bodies of the cache's rows
// and of a queued message. Writers put out every field in declaration order,
// compactly, null for an absent value; readers take one whole text (white
// space may follow), fill defaults, skip unknown keys, refuse a repeated key,
// also take the array form, and nest at most 128 levels. Reading failures are
// the JSON reader's texts with their position.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/files.hpp"
#include "core_mail/records.hpp"

namespace core_mail::mail {

void write(std::string& out, const Address& a);
void write(std::string& out, const Summary& s);
void write(std::string& out, const Attachment& a);
void write(std::string& out, const Message& m);
void write(std::string& out, const Draft& d);

std::string stored_form(const Address& a);
std::string stored_form(const Summary& s);
std::string stored_form(const Attachment& a);
std::string stored_form(const Message& m);
std::string stored_form(const Draft& d);

core_base::Result<Address, std::string> address_from_json(std::string_view json);
core_base::Result<Summary, std::string> summary_from_json(std::string_view json);
core_base::Result<Mailbox, std::string> mailbox_from_json(std::string_view json);
core_base::Result<Message, std::string> message_from_json(std::string_view json);
core_base::Result<Draft, std::string> draft_from_json(std::string_view json);

// "text/calendar" or "application/ics", ASCII case ignored, no parameters.
bool is_calendar(std::string_view kind);

// A name that is safe as a file name in a folder, and to show: characters
// that paths or shells treat specially become "_", the marks that turn the
// direction of text go, and so do outer white space, leading dots and dots
// at the end (a name "zprava.pdf." would read as a PDF while the system sees
// no extension); a name
// the file system would find too long is shortened; the fallback when nothing
// is left.
std::string file_name(std::string_view proposed, std::string_view fallback);
// A file's name wherever it is shown (its card, a question or a notice that
// names it, the name the save dialog proposes): the one spelling it is saved
// under, so that a name cannot read as another file in one place (a mark
// that turns its text around, an escape, a line break) while another shows
// it whole. The fallback for a file without a name, or with nothing left.
std::string shown_file_name(const std::optional<std::string>& name, std::string_view fallback);

// "stem (n).ext" beside the path: the name a saved file takes, n from 2,
// while the ones before are taken. A free name is had by creating the file
// exclusively under it, not by asking first: a file made between the
// question and the write would be overwritten.
std::filesystem::path numbered(const std::filesystem::path& path, std::uint64_t n);

// Folders in the order the sidebar shows them: by role (inbox, drafts, sent,
// trash, archive, junk, outbox, then the rest), then by lower-cased name.
void in_order(std::vector<Mailbox>& folders);
// Where the folder goes in a list in that order: after every folder it does
// not come before (as it would if it were added last and the list sorted).
std::size_t place_in_order(std::span<const Mailbox> folders, const Mailbox& folder);

} // namespace core_mail::mail

namespace core_mail::contacts {

// An address-book entry.
struct Contact {
    std::string id;
    std::string name;
    std::string email;
    std::string phone;
    std::string company;
    std::string note;
    bool operator==(const Contact&) const = default;
};

std::string stored_form(const Contact& c);
core_base::Result<Contact, std::string> contact_from_json(std::string_view json);

} // namespace core_mail::contacts

namespace core_mail::outbox {

// An inline picture of a queued message's HTML body.
struct Picture {
    std::string cid;
    std::string kind;
    std::string bytes; // base64, standard alphabet with padding
    bool operator==(const Picture&) const = default;
};

// A picture as the compose window hands it over: its raw bytes.
struct Inline {
    std::string cid;
    std::string kind;
    std::string bytes;
};

// A message waiting in the outbox.
struct Pending {
    std::string id;        // "outbox:" and a version-7 UUID
    std::string queued_at; // RFC 3339, UTC, "+00:00"
    mail::Draft draft;
    std::vector<files::Picked> files;
    std::vector<Picture> pictures;

    // Queued now: a new id, the time, the pictures in base64.
    static Pending make(mail::Draft draft, std::vector<files::Picked> files, const std::vector<Inline>& pictures);

    // The entry the Outbox folder lists, and the message the reading pane
    // opens; neither names the files or pictures as attachments.
    mail::Summary summary() const;
    mail::Message message() const;

    bool operator==(const Pending&) const = default;
};

// "2026-10-30T17:38:19.500+00:00": a fraction only when there is one,
// in 3, 6 or 9 digits.
std::string queued_time(std::chrono::system_clock::time_point at);

// Fails only for a picked file whose path is not UTF-8.
core_base::Result<std::string, std::string> stored_form(const Pending& p);
core_base::Result<Pending, std::string> read_pending(std::string_view json);

} // namespace core_mail::outbox
