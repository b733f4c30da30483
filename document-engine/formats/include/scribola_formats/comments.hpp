#pragma once
// The closing "Comments" section of exported Markdown, HTML and plain text:
// the document's comment threads in reading order, each with its author, the
// text it is anchored to, its own text and its replies.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scribola_doc {
class Document;
struct Part;
} // namespace scribola_doc

namespace scribola_formats::comments {

struct Note {
    std::string author; // trimmed; "Author" when blank
    std::string quote;  // anchored body text, collapsed, at most 200 characters and "…"
    std::string text;
    std::vector<std::pair<std::string, std::string>> replies; // (author, text)
};

// The comment threads by their first anchor in the body; comments without
// an anchor follow in id order. Replies make no note of their own.
std::vector<Note> notes(const scribola_doc::Document &doc);
// The bytes with the section added in the markup the extension names ("md",
// "markdown", "htm", "html", "xhtml", "txt", "text"); unchanged for any
// other extension or a document without comments.
std::string append(std::string_view ext, const scribola_doc::Document &doc, std::string bytes);
// A story part's plain text with its white space collapsed.
std::string part_text(const std::map<std::uint32_t, scribola_doc::Part> &parts, std::uint32_t id);

} // namespace scribola_formats::comments
