/*
 * Turns a mention into the forms a document can hold it in, and back: a field with the instruction
 * MENTION "id", and a link made of LINK_PREFIX and the percent-encoded id. The writing and reading
 * halves must stay in step, so that a non-empty UTF-8 id put out by mention_instr or link_for
 * comes back unchanged from from_object or id_of_link. find_link gives a mention link together
 * with its text range, which lets a caller replace it and search again. What cannot be read gives
 * an empty optional.
 */
#include "richtext_model/mention.hpp"

#include "core_base/text.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "text_util.hpp"

namespace richtext_model::mention {

std::optional<Mention> Mention::from_object(const scribola_doc::para::InlineObject &obj) {
    const auto *field = obj.as<scribola_doc::para::InlineObject::Field>();
    if (!field)
        return std::nullopt;
    auto instr = core_base::text::trim_white_space(field->instr);
    if (instr.size() < 7 || instr.substr(0, 7) != "MENTION")
        return std::nullopt;
    auto rest = core_base::text::trim_white_space(instr.substr(7));
    // The length test keeps a lone quote from serving as both the opening and the closing one.
    if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"')
        return std::nullopt;
    auto quoted = rest.substr(1, rest.size() - 2);
    Mention m;
    m.id.reserve(quoted.size());
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        // A backslash gives way to the character after it, so a\"b is read as a"b. One at the very
        // end is dropped.
        if (quoted[i] == '\\') {
            if (++i < quoted.size())
                m.id += quoted[i];
            continue;
        }
        m.id += quoted[i];
    }
    std::string_view name = field->result;
    while (!name.empty() && name.front() == '@')
        name.remove_prefix(1);
    m.name = std::string(name);
    return m;
}

std::string mention_instr(std::string_view id) {
    std::string out = "MENTION \"";
    for (char c : id) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::string encode_id(std::string_view id) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(id.size());
    for (char ch : id) {
        // Without the cast a byte above 127 could be negative, and c >> 4 would index outside HEX.
        // The two bytes C3 A9 become %C3%A9.
        auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_' || c == '~';
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::optional<std::string> decode_id(std::string_view encoded) {
    std::string out;
    out.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            out += encoded[i];
            continue;
        }
        // Both digits must be there: "%4" at the end is refused, while "%41" gives "A".
        if (i + 2 >= encoded.size())
            return std::nullopt;
        int hi = core_base::text::hex_value(encoded[i + 1]);
        int lo = core_base::text::hex_value(encoded[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // Tested on the whole result, since the bytes of one character may be spread over several
    // escapes.
    if (!core_base::text::utf8_valid(out))
        return std::nullopt;
    return out;
}

bool is_mention_link(std::string_view link) {
    return link.size() >= LINK_PREFIX.size() && link.substr(0, LINK_PREFIX.size()) == LINK_PREFIX;
}

std::string link_for(std::string_view id) {
    std::string out(LINK_PREFIX);
    out += encode_id(id);
    return out;
}

std::optional<std::string> id_of_link(std::string_view link) {
    if (!is_mention_link(link))
        return std::nullopt;
    auto id = decode_id(link.substr(LINK_PREFIX.size()));
    if (!id || id->empty())
        return std::nullopt;
    return id;
}

std::optional<LinkTarget> find_link(const scribola_doc::Document &doc) {
    for (std::size_t b = 0; b < doc.body.size(); ++b) {
        const auto *p = doc.body[b]->para();
        if (!p)
            continue;
        std::size_t off = 0;
        for (std::size_t r = 0; r < p->runs.size(); ++r) {
            const auto &link = p->runs[r].props.link;
            std::size_t start = off;
            // Moved on before the tests below, so that skipped runs still count towards later
            // offsets.
            off += p->runs[r].len;
            if (!link || !is_mention_link(*link))
                continue;
            std::size_t end = off;
            // Formatting can split one link over several runs, which are taken together: runs of 3
            // and 2 bytes from offset 5 give the range 5 to 10.
            for (std::size_t k = r + 1; k < p->runs.size(); ++k) {
                if (p->runs[k].props.link != link)
                    break;
                end += p->runs[k].len;
            }
            auto id = decode_id(std::string_view(*link).substr(LINK_PREFIX.size()));
            if (!id || id->empty())
                break; // the rest of this paragraph stays as it is
            std::string_view text;
            if (p->is_boundary(start) && p->is_boundary(end) && end <= p->text.size())
                text = std::string_view(p->text).substr(start, end - start);
            while (!text.empty() && text.front() == '@')
                text.remove_prefix(1);
            // The range still covers any '@' taken off the name, so replacing it leaves no stray
            // sign behind.
            return LinkTarget{b, start, end, Mention{std::move(*id), std::string(text)}};
        }
    }
    return std::nullopt;
}

} // namespace richtext_model::mention
