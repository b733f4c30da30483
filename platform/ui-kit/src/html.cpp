#include "kit/content.hpp"

#include "kit/theme.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "core_base/utf8.hpp"

namespace kit {

namespace {

// Entities may name anything; what is no character, or NUL, becomes U+FFFD.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    core_base::utf8::append(out, cp);
}

// Decodes one entity at s[i] == '&'; returns the bytes consumed (0: not an entity).
std::size_t entity(std::string_view s, std::size_t i, std::string& out) {
    std::size_t semi = s.find(';', i);
    if (semi == std::string_view::npos || semi - i > 10)
        return 0;
    std::string_view name = s.substr(i + 1, semi - i - 1);
    static const struct {
        const char* name;
        uint32_t cp;
    } named[] = {{"amp", '&'},  {"lt", '<'},    {"gt", '>'},
                 {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
    for (auto& n : named)
        if (name == n.name) {
            append_utf8(out, n.cp);
            return semi - i + 1;
        }
    if (name.size() > 1 && name[0] == '#') {
        bool hex = name[1] == 'x' || name[1] == 'X';
        std::string digits(name.substr(hex ? 2 : 1));
        if (digits.empty())
            return 0;
        for (char c : digits)
            if (!(hex ? std::isxdigit(static_cast<unsigned char>(c))
                      : std::isdigit(static_cast<unsigned char>(c))))
                return 0;
        append_utf8(out, uint32_t(std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10)));
        return semi - i + 1;
    }
    return 0;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The value of attribute `name` in a tag's text.
std::string attribute(std::string_view tag, std::string_view name) {
    std::string l = lower(tag);
    std::size_t p = 0;
    while ((p = l.find(name, p)) != std::string::npos) {
        std::size_t q = p + name.size();
        bool starts = p > 0 && std::isspace(static_cast<unsigned char>(l[p - 1]));
        while (q < l.size() && l[q] == ' ')
            ++q;
        if (starts && q < l.size() && l[q] == '=') {
            ++q;
            while (q < l.size() && l[q] == ' ')
                ++q;
            char quote = q < l.size() && (l[q] == '"' || l[q] == '\'') ? l[q] : 0;
            std::size_t start = quote ? q + 1 : q;
            std::size_t end = quote ? tag.find(quote, start) : tag.find_first_of(" >", start);
            if (end == std::string_view::npos)
                end = tag.size();
            std::string raw(tag.substr(start, end - start)), decoded;
            for (std::size_t i = 0; i < raw.size();) {
                std::size_t used = raw[i] == '&' ? entity(raw, i, decoded) : 0;
                if (used)
                    i += used;
                else
                    decoded += raw[i++];
            }
            return decoded;
        }
        p = q;
    }
    return {};
}

struct Builder {
    std::vector<HtmlBlock> blocks;
    HtmlBlock current;
    int bold = 0, italic = 0, underline = 0, code = 0;
    std::string href;
    bool space_pending = false;

    void text(std::string_view t) {
        for (std::size_t i = 0; i < t.size();) {
            char c = t[i];
            if (std::isspace(static_cast<unsigned char>(c))) {
                space_pending = true;
                ++i;
                continue;
            }
            std::string piece;
            std::size_t used = c == '&' ? entity(t, i, piece) : 0;
            if (used)
                i += used;
            else
                piece = std::string(1, c), ++i;
            add(piece);
        }
    }
    void add(std::string piece) {
        HtmlSpan style{{}, bold > 0, italic > 0, underline > 0, code > 0, href};
        if (space_pending && !current.spans.empty()) {
            // A space after a link stays outside it.
            auto& last = current.spans.back();
            if (last.href.empty() || last.href == href)
                last.text += ' ';
            else
                piece = " " + piece;
        }
        space_pending = false;
        if (!current.spans.empty()) {
            auto& last = current.spans.back();
            HtmlSpan probe = last;
            probe.text.clear();
            if (probe == style) {
                last.text += piece;
                return;
            }
        }
        style.text = std::move(piece);
        current.spans.push_back(std::move(style));
    }
    void end_block(HtmlBlock::Kind next = HtmlBlock::Kind::Paragraph) {
        if (!current.spans.empty())
            blocks.push_back(std::move(current));
        current = HtmlBlock{};
        current.kind = next;
        space_pending = false;
    }
};

} // namespace

std::vector<HtmlBlock> parse_html(std::string_view s) {
    Builder b;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '<') {
            std::size_t next = s.find('<', i);
            if (next == std::string_view::npos)
                next = s.size();
            b.text(s.substr(i, next - i));
            i = next;
            continue;
        }
        if (s.substr(i, 4) == "<!--") {
            std::size_t end = s.find("-->", i);
            i = end == std::string_view::npos ? s.size() : end + 3;
            continue;
        }
        std::size_t end = s.find('>', i);
        if (end == std::string_view::npos)
            break;
        std::string_view tag = s.substr(i + 1, end - i - 1);
        i = end + 1;
        bool closing = !tag.empty() && tag[0] == '/';
        std::string_view body = closing ? tag.substr(1) : tag;
        std::size_t name_end = body.find_first_of(" \t\n/");
        std::string name = lower(body.substr(0, name_end));
        if (!closing &&
            (name == "script" || name == "style" || name == "head" || name == "title")) {
            std::size_t close = lower(s.substr(i)).find("</" + name);
            i = close == std::string::npos ? s.size() : i + close;
            continue;
        }
        int d = closing ? -1 : 1;
        if (name == "b" || name == "strong")
            b.bold = std::max(0, b.bold + d);
        else if (name == "i" || name == "em")
            b.italic = std::max(0, b.italic + d);
        else if (name == "u")
            b.underline = std::max(0, b.underline + d);
        else if (name == "code" || name == "pre")
            b.code = std::max(0, b.code + d);
        else if (name == "a")
            b.href = closing ? std::string() : attribute(tag, "href");
        else if (name == "br") {
            b.end_block(b.current.kind == HtmlBlock::Kind::ListItem ? HtmlBlock::Kind::Paragraph
                                                                    : b.current.kind);
        } else if (name == "li") {
            b.end_block(closing ? HtmlBlock::Kind::Paragraph : HtmlBlock::Kind::ListItem);
        } else if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
            b.end_block(closing ? HtmlBlock::Kind::Paragraph : HtmlBlock::Kind::Heading);
        } else if (name == "p" || name == "div" || name == "ul" || name == "ol" || name == "tr" ||
                   name == "blockquote" || name == "table") {
            b.end_block();
        }
    }
    b.end_block();
    return b.blocks;
}

ui::AnyElement HtmlView::build(ui::Window&, ui::App& app) {
    const auto& c = colors(app);
    const Base& bs = base(app);
    auto view = ui::div()
                    .id(*id_)
                    .flex_col()
                    .gap(scaled(8))
                    .text_size(bs.font_size)
                    .text_color(col(c.foreground));
    int link_index = 0;
    for (std::size_t n = 0; n < blocks_.size(); ++n) {
        const HtmlBlock& block = blocks_[n];
        auto row = ui::div()
                       .id(ui::ElementId(id_->text() + "-block", int64_t(n)))
                       .flex_row()
                       .flex_wrap()
                       .items_end();
        if (block.kind == HtmlBlock::Kind::Heading)
            row.font_weight(700).text_size(bs.font_size * 1.25f);
        if (block.kind == HtmlBlock::Kind::ListItem)
            row.pl(scaled(16)).child(ui::text("• "));
        for (const HtmlSpan& span : block.spans) {
            // Words are laid out one by one so that lines wrap between them.
            std::size_t start = 0;
            std::vector<std::string> words;
            while (start < span.text.size()) {
                std::size_t space = span.text.find(' ', start);
                std::size_t end = space == std::string::npos ? span.text.size() : space + 1;
                words.push_back(span.text.substr(start, end - start));
                start = end;
            }
            auto styled = [&](ui::Div d) {
                d.whitespace_nowrap();
                if (span.bold)
                    d.font_weight(700);
                if (span.italic)
                    d.italic();
                if (span.code)
                    d.font_family(bs.mono_font_family).text_size(bs.mono_font_size);
                if (span.underline || !span.href.empty())
                    d.underline({span.href.empty() ? col(c.foreground) : col(c.link), 1, false});
                return d;
            };
            if (!span.href.empty()) {
                auto link = styled(ui::div())
                                .id(ui::ElementId(id_->text() + "-link", int64_t(link_index++)))
                                .flex_row()
                                .flex_wrap()
                                .text_color(col(c.link))
                                .cursor_pointer();
                for (auto& w : words)
                    link.child(ui::text(w));
                if (link_) {
                    auto handler = link_;
                    std::string href = span.href;
                    link.on_click([handler, href](const ui::ClickEvent&, ui::Window& w,
                                                  ui::App& a) { handler(href, w, a); });
                }
                row.child(std::move(link));
                continue;
            }
            for (auto& w : words)
                row.child(styled(ui::div()).child(ui::text(w)));
        }
        view.child(std::move(row));
    }
    return view;
}

std::string format_size(uint64_t bytes) {
    char buf[32];
    if (bytes < 1024) {
        std::snprintf(buf, sizeof buf, "%llu B", static_cast<unsigned long long>(bytes));
        return buf;
    }
    const char* units[] = {"kB", "MB", "GB", "TB"};
    double v = double(bytes) / 1024;
    int u = 0;
    while (v >= 1024 && u < 3)
        v /= 1024, ++u;
    if (v < 10)
        std::snprintf(buf, sizeof buf, "%.1f %s", v, units[u]);
    else
        std::snprintf(buf, sizeof buf, "%.0f %s", v, units[u]);
    std::string out = buf;
    for (auto& ch : out)
        if (ch == '.')
            ch = ','; // the Czech decimal comma
    return out;
}

ui::AnyElement AttachmentCard::build(ui::Window&, ui::App& app) {
    const auto& c = colors(app);
    auto card = ui::div()
                    .id(*id_)
                    .flex_row()
                    .items_center()
                    .gap(scaled(8))
                    .w(ui::px(scaled(220)))
                    .p(scaled(8))
                    .rounded(base(app).radius)
                    .border(1)
                    .border_color(col(c.border))
                    .bg(col(c.background))
                    .text_size(base(app).font_size)
                    .hover([h = col(c.list_hover)](ui::StyleEdit& s) { s.bg(h); })
                    .child(ui::div()
                               .flex_none()
                               .size(scaled(32))
                               .rounded(base(app).radius * 0.5f)
                               .bg(col(c.muted))
                               .flex()
                               .items_center()
                               .justify_center()
                               .text_color(col(c.muted_foreground))
                               .child(ui::svg().path("icons/" + icon_ + ".svg").size(scaled(18))))
                    .child(ui::div()
                               .flex_col()
                               .flex_1()
                               .min_w(ui::px(0))
                               .child(ui::div()
                                          .id(id_->text() + "-name")
                                          .truncate()
                                          .font_weight(600)
                                          .child(ui::text(name_)))
                               .child(ui::div()
                                          .id(id_->text() + "-size")
                                          .text_size(base(app).font_size - 2)
                                          .text_color(col(c.muted_foreground))
                                          .child(ui::text(format_size(size_)))));
    if (open_) {
        auto open = open_;
        card.cursor_pointer().on_click(
            [open](const ui::ClickEvent&, ui::Window& w, ui::App& a) { open(w, a); });
    }
    if (remove_) {
        auto remove = remove_;
        // Removing is not opening: the card's own click must not follow.
        card.child(Button(id_->text() + "-remove")
                       .icon("close")
                       .ghost()
                       .size(ButtonSize::XSmall)
                       .tooltip("Odebrat")
                       .on_click([remove](ui::Window& w, ui::App& a) {
                           w.stop_propagation();
                           remove(w, a);
                       }));
    }
    return card;
}

} // namespace kit
