#include "richtext_model/markup.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core_base/text.hpp"
#include "core_views/markup.hpp"
#include "richtext_model/export.hpp"
#include "richtext_model/mention.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/link.hpp"
#include "scribola_formats/model.hpp"
#include "reader_section.hpp"

namespace richtext_model::markup {

namespace {

namespace fm = scribola_formats::model;

constexpr std::string_view FENCE = "```";
// The blocks a long text is converted by at a time (see write). The
// big-draft benchmark (a 4.2 MB draft opened and left) rises the peak by
// 54 MB so, and by 101 MB with the whole body converted at once.
constexpr std::size_t kStretch = 1024;
constexpr std::uint8_t F_BOLD = 1, F_ITALIC = 2, F_STRIKE = 4, F_CODE = 8;

// A stretch of one inline's text whose characters are all alike: all
// whitespace outside a mention (which takes its look from its neighbours) or
// none of it.
struct Run {
    std::string_view bytes;
    const std::string *link = nullptr;
    const std::string *mention = nullptr; // decoded id
    std::size_t source = 0;
    std::uint8_t flags = 0;
};

bool same_link(const std::string *a, const std::string *b) {
    return a == b || (a && b && *a == *b);
}

bool same_group(const Run &a, const Run &b) {
    if (a.flags != b.flags || !same_link(a.link, b.link))
        return false;
    if (!a.mention || !b.mention)
        return !a.mention && !b.mention;
    return a.source == b.source && *a.mention == *b.mention;
}

// Writes runs of text as marked groups: neighbouring runs of one look share
// one group's marks. The text goes straight to the output, so a paragraph
// costs no more than what it writes.
class GroupWriter {
  public:
    explicit GroupWriter(std::string &out) : out_(out) {}

    void put(const Run &r) {
        if (r.bytes.empty())
            return;
        if (!open_ || !same_group(group_, r)) {
            close();
            group_ = r;
            open_ = true;
            if (r.mention) {
                out_ += '[';
            } else {
                for (const auto &[flag, mark] : MARKS)
                    if (r.flags & flag)
                        out_ += mark;
                if (r.link)
                    out_ += '[';
            }
        }
        if (!group_.mention) {
            out_ += r.bytes;
            return;
        }
        // A mention's brackets would end its label early.
        for (char c : r.bytes)
            if (c != '[' && c != ']')
                out_ += c;
    }

    void close() {
        if (!open_)
            return;
        open_ = false;
        if (group_.mention) {
            out_ += "](mention:";
            out_ += mention::encode_id(*group_.mention);
            out_ += ')';
            return;
        }
        if (group_.link) {
            out_ += "](";
            out_ += *group_.link;
            out_ += ')';
        }
        for (std::size_t m = std::size(MARKS); m-- > 0;)
            if (group_.flags & MARKS[m].first)
                out_ += MARKS[m].second;
    }

  private:
    static constexpr std::pair<std::uint8_t, char> MARKS[] = {
        {F_BOLD, '*'}, {F_ITALIC, '_'}, {F_STRIKE, '~'}, {F_CODE, '`'}};
    std::string &out_;
    Run group_;
    bool open_ = false;
};

// Whitespace takes what its nearest marked neighbours on both sides share
// (the marks both have, and their link when it is one): "*a* *b*" is written
// "*a b*". A stretch of whitespace waits for the text after it.
class WhiteLook {
  public:
    explicit WhiteLook(GroupWriter &w) : w_(w) {}

    // `text` of one inline, whose characters all take `look`.
    void put(std::string_view text, const Run &look) {
        std::size_t i = 0, from = 0;
        bool white = false;
        while (i < text.size()) {
            auto d = core_base::text::utf8_decode(text, i);
            const std::size_t len = d.length ? d.length : 1;
            const bool w = !look.mention && core_base::text::is_white_space(d.c);
            if (w != white && i > from)
                piece(text.substr(from, i - from), white, look);
            if (w != white)
                from = i;
            white = w;
            i += len;
        }
        if (i > from)
            piece(text.substr(from, i - from), white, look);
    }

    // The whitespace at the end has nothing marked after it.
    void finish() {
        settle(nullptr);
        w_.close();
    }

  private:
    void piece(std::string_view bytes, bool white, const Run &look) {
        if (white) {
            pending_.push_back(bytes);
            return;
        }
        Run r = look;
        r.bytes = bytes;
        settle(&r);
        w_.put(r);
        before_ = r;
        have_before_ = true;
    }

    void settle(const Run *after) {
        if (pending_.empty())
            return;
        Run white;
        if (have_before_ && after) {
            white.flags = before_.flags & after->flags;
            if (before_.link && after->link && *before_.link == *after->link)
                white.link = before_.link;
        }
        for (std::string_view bytes : pending_) {
            white.bytes = bytes;
            w_.put(white);
        }
        pending_.clear();
    }

    GroupWriter &w_;
    std::vector<std::string_view> pending_;
    Run before_;
    bool have_before_ = false;
};

std::string content(const fm::Para &p) {
    bool heading = p.kind == fm::ParaKind::Heading || p.kind == fm::ParaKind::Title;
    // Ids and links outlive the runs that point at them.
    std::vector<std::string> ids;
    ids.reserve(p.inlines.size());
    std::string out;
    GroupWriter writer(out);
    WhiteLook runs(writer);
    for (std::size_t k = 0; k < p.inlines.size(); ++k) {
        const auto &item = p.inlines[k];
        Run look;
        look.source = k;
        if (const auto *t = std::get_if<fm::Text>(&item)) {
            if (t->fmt.link && mention::is_mention_link(*t->fmt.link)) {
                if (auto id = mention::id_of_link(*t->fmt.link)) {
                    ids.push_back(std::move(*id));
                    look.mention = &ids.back();
                }
                runs.put(t->text, look);
                continue;
            }
            if (t->fmt.link && scribola_doc::link::is_safe_href(*t->fmt.link) &&
                *t->fmt.link != t->text)
                look.link = &*t->fmt.link;
            if (t->fmt.bold || heading)
                look.flags |= F_BOLD;
            if (t->fmt.italic)
                look.flags |= F_ITALIC;
            if (t->fmt.strike)
                look.flags |= F_STRIKE;
            if (t->fmt.code)
                look.flags |= F_CODE;
            runs.put(t->text, look);
        } else if (const auto *e = std::get_if<fm::Equation>(&item)) {
            runs.put(e->linear, look);
        } else if (const auto *r = std::get_if<fm::Ruby>(&item)) {
            runs.put(r->base, look);
        }
    }
    runs.finish();
    return out;
}

bool is_code_block(const fm::Para &p) {
    return p.kind == fm::ParaKind::Code && !p.list;
}

// ---- reading ------------------------------------------------------------------

void push_spans(fm::Para &p, const std::vector<core_views::markup::Span> &spans,
                const Resolver &resolver) {
    using core_views::markup::Look;
    for (const auto &s : spans) {
        fm::Fmt fmt;
        switch (s.look) {
        case Look::Plain:
            break;
        case Look::Bold:
            fmt.bold = true;
            break;
        case Look::Italic:
            fmt.italic = true;
            break;
        case Look::BoldItalic:
            fmt.bold = fmt.italic = true;
            break;
        case Look::Strike:
            fmt.strike = true;
            break;
        case Look::Code:
            fmt.code = true;
            break;
        case Look::Mention: {
            std::optional<std::string> id;
            if (s.link) {
                id = mention::decode_id(*s.link);
            } else if (resolver) {
                std::string_view name = s.text;
                while (!name.empty() && name.front() == '@')
                    name.remove_prefix(1);
                id = resolver(name);
            }
            if (id && !id->empty())
                fmt.link = mention::link_for(*id);
            break;
        }
        case Look::Link:
            fmt.link = s.link ? *s.link : s.text;
            break;
        default:
            p.push_text(":" + s.text + ":", fmt);
            continue;
        }
        p.push_text(s.text, fmt);
    }
}

std::uint32_t start_number(std::string_view marker) {
    while (!marker.empty() && marker.back() == '.')
        marker.remove_suffix(1);
    if (marker.empty() || marker.size() > 10)
        return 1;
    std::uint64_t v = 0;
    for (char c : marker) {
        if (c < '0' || c > '9')
            return 1;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v > UINT32_MAX ? 1 : static_cast<std::uint32_t>(v);
}

} // namespace

std::string write(const scribola_doc::Document &doc) {
    std::string out;
    bool first_line = true;
    auto line = [&](std::string_view s) {
        if (!first_line)
            out += '\n';
        first_line = false;
        out += s;
    };
    std::uint32_t n = 0;
    bool prev_numbered = false;
    bool in_code = false;
    auto write_para = [&](const fm::Para &p) {
        if (is_code_block(p)) {
            if (!in_code)
                line(FENCE);
            in_code = true;
            line(p.text());
            return;
        }
        if (in_code) {
            line(FENCE);
            in_code = false;
            n = 0;
            prev_numbered = false;
        }
        std::string text;
        if (p.kind == fm::ParaKind::Quote)
            text += "> ";
        if (p.list && p.list->ordered) {
            if (prev_numbered && n != 0)
                n = n == UINT32_MAX ? n : n + 1;
            else
                n = p.list->start == 0 ? 1 : p.list->start;
            prev_numbered = true;
            text += std::to_string(n) + ". ";
        } else {
            prev_numbered = false;
            if (p.list)
                text += "\xE2\x80\xA2 ";
            else
                n = 0;
        }
        text += content(p);
        line(text);
    };
    // The body goes through the side-format form a stretch of blocks at a
    // time: a long text (a pasted log of tens of thousands of lines) would
    // otherwise be held a second time whole, in a form larger than the
    // document itself. The stretches share the document's blocks, styles
    // and numbering, so each paragraph reads as it would in the whole.
    const std::size_t total = doc.body.size();
    scribola_doc::Document part = doc;
    std::size_t at = 0;
    do {
        if (total > kStretch)
            part.body = doc.body.slice(at, std::min(total, at + kStretch));
        const auto fdoc = export_doc(part);
        for (const fm::Para *p : para_list(fdoc.blocks))
            write_para(*p);
        at += kStretch;
    } while (at < total);
    if (in_code)
        line(FENCE);
    return out;
}

scribola_doc::Document read(std::string_view text, const Resolver &resolver) {
    using namespace core_views::markup;
    std::vector<Block> read_blocks = blocks(text);
    // The blocks become the document a stretch at a time, for the reason
    // write gives. The document starts as the conversion makes it for no
    // blocks, with the code style it makes where the text has code (one code
    // paragraph asks for it, then goes); each stretch is converted into it.
    // A stretch ends only after a paragraph outside a list: a list's items
    // are numbered as one list only within one conversion.
    fm::FDoc seed;
    if (std::any_of(read_blocks.begin(), read_blocks.end(),
                    [](const Block &b) { return std::holds_alternative<Block::Code>(b.kind); })) {
        fm::Para code;
        code.kind = fm::ParaKind::Code;
        seed.blocks.emplace_back(std::move(code));
    }
    scribola_doc::Document doc = fm::to_doc_in(std::move(seed), detail::reader_section());
    doc.body.clear();
    fm::FDoc fdoc;
    fdoc.blocks.reserve(std::min(read_blocks.size(), kStretch));
    bool prev_item = false;
    auto flush = [&] {
        for (const auto &b : fm::part_blocks(doc, fdoc.blocks))
            doc.body.push_back(b);
        fdoc.blocks.clear();
    };
    auto push = [&](fm::Para p, bool in_list) {
        fdoc.blocks.emplace_back(std::move(p));
        if (!in_list && fdoc.blocks.size() >= kStretch)
            flush();
    };
    for (auto &block : read_blocks) {
        bool item = false;
        if (const auto *b = std::get_if<Block::Paragraph>(&block.kind)) {
            fm::Para p;
            push_spans(p, b->spans, resolver);
            push(std::move(p), false);
        } else if (const auto *q = std::get_if<Block::Quote>(&block.kind)) {
            fm::Para p;
            p.kind = fm::ParaKind::Quote;
            push_spans(p, q->spans, resolver);
            push(std::move(p), false);
        } else if (const auto *it = std::get_if<Block::Item>(&block.kind)) {
            fm::Para p;
            fm::ListInfo list;
            list.ordered = it->ordered;
            list.start = it->ordered && !prev_item ? start_number(it->marker) : 1;
            p.list = list;
            push_spans(p, it->spans, resolver);
            push(std::move(p), true);
            item = true;
        } else if (const auto *c = std::get_if<Block::Code>(&block.kind)) {
            std::string_view rest = c->text;
            while (true) {
                auto nl = rest.find('\n');
                fm::Para p;
                p.kind = fm::ParaKind::Code;
                p.push_text(rest.substr(0, nl), fm::Fmt{});
                push(std::move(p), false);
                if (nl == std::string_view::npos)
                    break;
                rest.remove_prefix(nl + 1);
            }
        } else {
            push(fm::Para{}, false);
        }
        prev_item = item;
        // What the block held is in the paragraphs now.
        block = Block{};
    }
    if (doc.body.empty() && fdoc.blocks.empty())
        fdoc.blocks.emplace_back(fm::Para{});
    if (!fdoc.blocks.empty())
        flush();
    return doc;
}

} // namespace richtext_model::markup
