#pragma once
// Message bodies as HTML the mail window can show and quote: plain text
// turned into paragraphs, and message HTML cleaned against fixed allow-lists,
// pictures from the network held back unless the user allowed them.
#include <atomic>
#include <map>
#include <string>
#include <string_view>

#include "core_mail/records.hpp"

namespace core_mail::html {

// What is said where a body is shown only in its start.
inline constexpr std::string_view kStartOnly = "Text zprávy je příliš dlouhý; zobrazen je jen jeho začátek.";

// Cleaned HTML, and whether a picture from the network was taken out of it.
struct Cleaned {
    std::string html;
    bool blocked = false;
    bool operator==(const Cleaned&) const = default;
};

// A plain-text body as paragraphs (a blank line between them), line breaks,
// escaped characters and clickable web addresses.
std::string text_to_html(std::string_view text);

// Any HTML from a message, parsed as browsers do and written back with only
// the allowed elements and attributes; script and style go with their text.
Cleaned clean(std::string_view html, bool allow_remote);

// What the reading pane shows for a message: its HTML, else its text as
// HTML, cleaned, with "cid:" pictures pointed at the addresses the pane gives
// (content id as written in the HTML to the address to show). A body longer
// than the pane lays out (64 KiB of text, 1 MiB of HTML) is shown in its
// start, under `kStartOnly`.
Cleaned shown(const mail::Message& message, bool allow_remote,
              const std::map<std::string, std::string>& inline_pictures);

// Whether one declaration of a style attribute may stay: none that loads an
// address, runs an expression or places the element.
bool safe_declaration(std::string_view declaration);

// The judgement on one attribute the allow-lists kept: its value as it came,
// a new value, or no attribute.
struct Verdict {
    enum Kind { Keep, Use, Remove } kind = Keep;
    std::string value;
    bool operator==(const Verdict&) const = default;
};

// Judges picture sources and styles; sets `blocked` (never clears it) when
// it takes out a picture from the network.
struct AttributeFilter {
    bool allow_remote = false;
    std::atomic<bool>* blocked = nullptr;
    Verdict operator()(std::string_view element, std::string_view attribute,
                       std::string_view value) const;
};

} // namespace core_mail::html
