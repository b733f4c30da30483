// The comments section of side-format exports.
#include "scribola_formats/comments.hpp"

#include <algorithm>
#include <set>

#include "core_base/text.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/fragment.hpp"
#include "scribola_formats/html.hpp"
#include "scribola_formats/markdown.hpp"

namespace scribola_formats::comments {

namespace {

namespace sd = scribola_doc;
namespace text = core_base::text;

// Ranges open at the same moment. A comment that starts beyond this limit is still listed, but
// gathers no quote from that start.
constexpr std::size_t MAX_OPEN = 64;
constexpr std::size_t MAX_GATHERED = 200; // a buffer may grow past this by one character
// Counted in characters, not bytes, and measured after white space is collapsed.
constexpr std::size_t MAX_QUOTE = 200;
// Ends the climb to a thread's first comment when the parents form a loop.
constexpr std::size_t MAX_PARENT_MOVES = 64;
constexpr std::size_t MAX_REPLIES = 200;
constexpr std::size_t MAX_NOTES = 5000;
// U+FFFC in UTF-8, the character that holds an inline object's place in paragraph text.
constexpr std::string_view OBJECT = "\xEF\xBF\xBC";

// Words split at Unicode white space, joined by single blanks.
std::string collapse(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    bool pending = false;
    while (i < s.size()) {
        std::size_t len = 1;
        char32_t c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            // Decode one UTF-8 character (input is valid UTF-8).
            int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
            // Keeps the payload bits of the lead byte. For C3 A9 the mask is 0x1F, which leaves 3,
            // and the next byte brings it to 0xE9.
            c &= (0x3F >> extra);
            for (int k = 1; k <= extra && i + k < s.size(); ++k)
                c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            len = static_cast<std::size_t>(extra) + 1;
        }
        if (text::is_white_space(c)) {
            // A blank is written only once a later word arrives, so leading and trailing white
            // space leaves nothing behind.
            pending = !out.empty();
        } else {
            if (pending)
                out.push_back(' ');
            pending = false;
            out.append(s.substr(i, len));
        }
        i += len;
    }
    return out;
}

// State carried from paragraph to paragraph, so that a commented range can span several. order
// keeps ids by their first start mark, met keeps an id from entering it twice, and open holds the
// ranges that receive text at the moment.
struct Anchors {
    std::set<std::uint32_t> met;
    std::vector<std::uint32_t> order, open;
    std::map<std::uint32_t, std::string> buffers;
    std::map<std::uint32_t, std::size_t> counts; // characters gathered per buffer
};

// Adds one paragraph's text to the buffer of each open range, opening and closing ranges at the
// marks on the way. Paragraphs must come in document order, because the open list is what links
// one call to the next.
void gather(Anchors &a, const sd::Paragraph &p) {
    const std::string &t = p.text;
    for (std::size_t i = 0; i < t.size();) {
        std::size_t len = 1;
        auto b = static_cast<unsigned char>(t[i]);
        if (b >= 0xF0)
            len = 4;
        else if (b >= 0xE0)
            len = 3;
        else if (b >= 0xC0)
            len = 2;
        // Keeps a character cut short at the end of the text from reaching past it.
        len = std::min(len, t.size() - i);
        if (t.compare(i, len, OBJECT) == 0) {
            if (const auto *obj = p.object_at(i)) {
                if (const auto *s = obj->as<sd::InlineObject::CommentStart>()) {
                    if (a.met.insert(s->id).second)
                        a.order.push_back(s->id);
                    // A repeated start must not open the id twice, or each character would go into
                    // its buffer twice.
                    if (std::find(a.open.begin(), a.open.end(), s->id) == a.open.end() &&
                        a.open.size() < MAX_OPEN)
                        a.open.push_back(s->id);
                } else if (const auto *e = obj->as<sd::InlineObject::CommentEnd>()) {
                    a.open.erase(std::remove(a.open.begin(), a.open.end(), e->id), a.open.end());
                }
            }
        } else {
            for (auto id : a.open) {
                auto &n = a.counts[id];
                // Lets in 201 characters, one more than MAX_QUOTE, so that notes can tell a quote
                // that is too long from one that just fits.
                if (n <= MAX_GATHERED) {
                    a.buffers[id].append(t, i, len);
                    ++n;
                }
            }
        }
        i += len;
    }
    // A blank for the paragraph's end keeps its last word apart from the first word of the next.
    // collapse takes out the surplus later.
    for (auto id : a.open) {
        a.buffers[id].push_back(' ');
        ++a.counts[id];
    }
}

std::string author_of(const sd::CommentInfo &c) {
    auto a = text::trim_white_space(c.author);
    return a.empty() ? std::string("Author") : std::string(a);
}

std::string md_escape(std::string_view s) { return markdown::escape_inline(s); }

} // namespace

// Returns a stored part as a single line: collapse turns paragraph breaks into blanks, so the text
// fits within one list item. An id without a part gives an empty string.
std::string part_text(const std::map<std::uint32_t, sd::Part> &parts, std::uint32_t id) {
    auto it = parts.find(id);
    if (it == parts.end())
        return {};
    std::string out;
    sd::blocks_text(it->second.blocks, out, 0, sd::TextMode::All);
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return collapse(out);
}

// Builds one note for each thread. Comments anchored in the body come first, in the order of their
// start marks, followed by the rest in the order of the comment map. Replies hang under the
// thread's first comment and have no quote of their own.
std::vector<Note> notes(const sd::Document &doc) {
    const auto &comments = *doc.comments;
    std::vector<Note> out;
    if (comments.empty())
        return out;
    Anchors a;
    doc.visit_paras(sd::StoryRef::body(), [&a](const sd::Path &, const sd::Paragraph &p) {
        gather(a, p);
        return true;
    });
    // Comments with no start mark in the body would otherwise be lost; they are listed without a
    // quote.
    for (const auto &[id, _] : comments)
        if (!a.met.count(id))
            a.order.push_back(id);

    // Climbs from a reply to the comment that opened its thread, stopping at one whose parent is
    // absent, unknown or itself. If 1 and 2 name each other, 64 moves from 1 end at 1 again, so
    // both count as first comments.
    auto first_of = [&](std::uint32_t c) {
        for (std::size_t moves = 0; moves < MAX_PARENT_MOVES; ++moves) {
            const auto &info = comments.at(c);
            if (!info.parent || *info.parent == c || !comments.count(*info.parent))
                break;
            c = *info.parent;
        }
        return c;
    };
    std::map<std::uint32_t, std::vector<std::uint32_t>> replies;
    // Threads are flattened: if 3 answers 2 and 2 answers 1, both 2 and 3 are listed under 1.
    for (const auto &[id, _] : comments) {
        auto first = first_of(id);
        if (first != id) {
            auto &list = replies[first];
            if (list.size() < MAX_REPLIES)
                list.push_back(id);
        }
    }
    for (auto id : a.order) {
        auto it = comments.find(id);
        // A start mark may name an id that has no comment, and a reply may have its own anchor;
        // neither becomes a note.
        if (it == comments.end() || first_of(id) != id)
            continue;
        Note n;
        n.author = author_of(it->second);
        if (auto b = a.buffers.find(id); b != a.buffers.end()) {
            n.quote = collapse(b->second);
            // The limit and the cut both count characters, so no UTF-8 sequence is split. The
            // ellipsis comes on top of the 200.
            if (text::utf8_count(n.quote) > MAX_QUOTE) {
                n.quote = std::string(text::utf8_first(n.quote, MAX_QUOTE));
                n.quote += "\xE2\x80\xA6";
            }
        }
        n.text = part_text(doc.parts, it->second.part);
        for (auto r : replies[id])
            if (auto rc = comments.find(r); rc != comments.end())
                n.replies.emplace_back(author_of(rc->second), part_text(doc.parts, rc->second.part));
        out.push_back(std::move(n));
        if (out.size() >= MAX_NOTES)
            break;
    }
    return out;
}

// Returns the bytes unchanged for an extension without a comments section, for a document without
// notes and for HTML that isn't valid UTF-8. ext is compared exactly, so it must be lower case and
// without a dot.
std::string append(std::string_view ext, const sd::Document &doc, std::string bytes) {
    enum class Markup { Markdown, Html, Text };
    Markup markup;
    if (ext == "md" || ext == "markdown")
        markup = Markup::Markdown;
    else if (ext == "htm" || ext == "html" || ext == "xhtml")
        markup = Markup::Html;
    else if (ext == "txt" || ext == "text")
        markup = Markup::Text;
    else
        return bytes;
    const auto list = notes(doc);
    if (list.empty())
        return bytes;
    // The section is written in UTF-8, and adding it to a page in another encoding would mix two
    // in one file.
    if (markup == Markup::Html && !text::utf8_valid(bytes))
        return bytes;
    std::string s;
    std::size_t n = 0;
    for (const auto &note : list) {
        const std::string num = std::to_string(++n);
        switch (markup) {
        case Markup::Markdown:
            s += num + ". **" + md_escape(note.author) + "**";
            if (!note.quote.empty())
                s += " on \xE2\x80\x9C" + md_escape(note.quote) + "\xE2\x80\x9D";
            s += ": " + md_escape(note.text) + "\n";
            for (const auto &[who, what] : note.replies)
                s += "    - **" + md_escape(who) + "**: " + md_escape(what) + "\n";
            break;
        case Markup::Html:
            s += "<li id=\"comment-" + num + "\"><p><strong>" + html::esc(note.author) +
                 "</strong>";
            if (!note.quote.empty())
                s += " on <q>" + html::esc(note.quote) + "</q>";
            s += ": " + html::esc(note.text) + "</p>";
            if (!note.replies.empty()) {
                s += "<ul>";
                for (const auto &[who, what] : note.replies)
                    s += "<li><strong>" + html::esc(who) + "</strong>: " + html::esc(what) + "</li>";
                s += "</ul>";
            }
            s += "</li>\n";
            break;
        case Markup::Text:
            s += "\r\n[" + num + "] " + note.author;
            if (!note.quote.empty())
                s += " on \xE2\x80\x9C" + note.quote + "\xE2\x80\x9D";
            s += ": " + note.text + "\r\n";
            for (const auto &[who, what] : note.replies)
                s += "    " + who + ": " + what + "\r\n";
            break;
        }
    }
    switch (markup) {
    case Markup::Markdown:
        // The blank line makes the heading a block of its own even when the export doesn't end in
        // a newline.
        bytes += "\n\n## Comments\n\n" + s;
        break;
    case Markup::Text:
        bytes += "\r\n\r\nComments\r\n" + s;
        break;
    case Markup::Html: {
        const std::string section = "<section class=\"comments\">\n<h2>Comments</h2>\n<ol>\n" + s +
                                    "</ol>\n</section>\n";
        // The last closing tag is used, since the same characters may occur earlier in the page.
        // Without one the section goes at the very end.
        auto at = bytes.rfind("</body>");
        if (at == std::string::npos)
            bytes += section;
        else
            bytes.insert(at, section);
        break;
    }
    }
    return bytes;
}

} // namespace scribola_formats::comments
