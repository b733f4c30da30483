/*
 * Rewrites HTML in which list items are plain paragraphs with "mso-list:" styles or the
 * "msolistparagraph" class into nested ul and ol elements. The scan runs on a lower-cased copy and
 * cuts the same offsets out of the original, which works because ASCII lower-casing keeps the
 * length. Neighbouring list paragraphs are gathered as items, each with its content, list type,
 * indent and level. The group is written as one nested list when other content interrupts it or
 * the input ends. HTML with neither mark comes back unchanged.
 */
#include "richtext_model/wordlist.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "scribola_formats/html.hpp"
#include "text_util.hpp"

namespace richtext_model::wordlist {

namespace {

// Both strings are searched for in lower-cased text, so they must stay in lower case.
constexpr std::string_view IF_LISTS = "<![if !supportlists]>";
constexpr std::string_view ENDIF = "<![endif]>";

// True for one to four ASCII letters or digits followed by at least one dot or closing bracket:
// "12." and "iv)" pass. A bare "o" fails for lack of punctuation, so a bullet drawn with that
// letter is not taken for a number.
bool ordered_marker(std::string_view marker) {
    marker = core_base::text::trim_ascii(marker);
    std::size_t before = marker.size();
    while (!marker.empty() && (marker.back() == '.' || marker.back() == ')'))
        marker.remove_suffix(1);
    if (marker.size() == before || marker.empty() || marker.size() > 4)
        return false;
    return std::all_of(marker.begin(), marker.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// The style attribute's value from a lower-cased opening tag.
std::string_view style_of(std::string_view tag) {
    auto at = tag.find("style=");
    if (at == std::string_view::npos)
        return {};
    std::string_view rest = tag.substr(at + 6);
    if (rest.empty())
        return {};
    // The value ends at the same kind of quote that opened it, so a font name in the other kind
    // stays inside. A quote that is never closed gives an empty style.
    if (rest.front() == '"' || rest.front() == '\'') {
        auto close = rest.find(rest.front(), 1);
        if (close == std::string_view::npos)
            return {};
        return rest.substr(1, close - 1);
    }
    std::size_t end = 0;
    while (end < rest.size() && !detail::is_ascii_ws(rest[end]) && rest[end] != '>')
        ++end;
    return rest.substr(0, end);
}

// The left margin in points, with 36 when it is missing or unreadable. "0.5in" gives 36, "2cm"
// gives 56.7 and "48px" gives 36; a number with another unit, or none, is taken as points.
float indent_of(std::string_view style) {
    auto at = style.find("margin-left:");
    if (at == std::string_view::npos)
        return 36;
    std::string_view rest = style.substr(at + 12);
    std::size_t n = 0;
    while (n < rest.size() && ((rest[n] >= '0' && rest[n] <= '9') || rest[n] == '.'))
        ++n;
    const auto read = core_base::number::read(rest.substr(0, n));
    if (!read || !std::isfinite(*read))
        return 36;
    double v = *read;
    std::string_view unit = rest.substr(n, 2);
    if (unit == "in")
        v *= 72;
    else if (unit == "cm")
        v *= 28.35;
    else if (unit == "px")
        v *= 0.75;
    return static_cast<float>(v);
}

// Reads the digits after the first "level": "mso-list:l0 level2 lfo1" gives 2. Without digits the
// level is 1.
std::uint8_t level_of(std::string_view style) {
    auto at = style.find("level");
    if (at == std::string_view::npos)
        return 1;
    std::string_view rest = style.substr(at + 5);
    std::size_t n = 0;
    unsigned v = 0;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') {
        v = v * 10 + static_cast<unsigned>(rest[n] - '0');
        // Checked at each digit, so a long number can neither overflow the sum nor be cut down to
        // a byte.
        if (v > 255)
            return 1;
        ++n;
    }
    return n == 0 ? 1 : static_cast<std::uint8_t>(v);
}

std::size_t count(std::string_view hay, std::string_view needle) {
    std::size_t n = 0;
    for (auto at = hay.find(needle); at != std::string_view::npos;
         at = hay.find(needle, at + needle.size()))
        ++n;
    return n;
}

// Marker and content of a list paragraph's inner HTML (`lower` is its
// lower-cased copy).
std::pair<std::string, std::string> split_marker(std::string_view content,
                                                 std::string_view lower) {
    // First form: the marker stands between the two conditional tags. The opening tag is passed on
    // with it, since marker_text strips tags, and text before the marker stays in front of the
    // content.
    auto open = lower.find(IF_LISTS);
    auto endif = lower.find(ENDIF);
    if (open != std::string_view::npos && endif != std::string_view::npos) {
        if (endif < open) // a marker cannot end before it starts
            return {std::string(), std::string(content)};
        std::string rest(content.substr(0, open));
        rest += content.substr(endif + ENDIF.size());
        return {marker_text(content.substr(open, endif - open)), std::move(rest)};
    }
    // Second form, without the conditional tags: the marker is recognised by the 7 pt span that
    // pads it, and it ends where that span closes.
    auto small = lower.find("font:7.0pt");
    if (small != std::string_view::npos) {
        auto close = lower.find("</span>", small);
        if (close != std::string_view::npos) {
            std::size_t end = close + 7;
            std::string_view prefix = lower.substr(0, end);
            std::size_t opens = count(prefix, "<span"), closes = count(prefix, "</span>");
            // Spans opened before the padding may still be open. In "<span>1.<span
            // style='font:7.0pt'> </span></span>Text" two are opened and one closed at this point,
            // so one more closing tag is skipped and the content starts at "Text".
            for (std::size_t extra = opens > closes ? opens - closes : 0; extra > 0; --extra) {
                if (content.substr(end, 7) != "</span>")
                    break;
                end += 7;
            }
            return {marker_text(content.substr(0, close + 7)), std::string(content.substr(end))};
        }
    }
    return {std::string(), std::string(content)};
}

} // namespace

// Tags go first and entities are decoded after, so an escaped "<" in the text is not mistaken for
// a tag. "<span>1.&nbsp;</span>" gives "1.".
std::string marker_text(std::string_view html) {
    std::string stripped;
    for (std::size_t i = 0; i < html.size(); ++i) {
        if (html[i] == '<') {
            // A tag that never closes ends the text; what was gathered before it is kept.
            auto close = html.find('>', i);
            if (close == std::string_view::npos)
                break;
            i = close;
            continue;
        }
        if (html[i] == '>')
            continue;
        stripped += html[i];
    }
    std::string text = scribola_formats::html::unescape(stripped);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A no-break space is two bytes in UTF-8; one plain space replaces both, so the second
        // byte is stepped over.
        if (text.compare(i, 2, "\xC2\xA0") == 0) {
            out += ' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    return std::string(core_base::text::trim_white_space(out));
}

// Depth is an item's rank among the distinct indent and level pairs of the group, not the level
// itself: indents of 36, 72 and 36 at one level give depths 0, 1 and 0. Between items each list on
// the stack has one open li, which is why closing a list writes "</li>" first.
void write_lists(std::string &out, const std::vector<Item> &items) {
    if (items.empty())
        return;
    auto key = [](const Item &it) {
        // Whole tenths of a point make tiny differences in the indent compare equal. The clamp is
        // needed because converting a double outside the integer's range is undefined.
        double scaled = std::trunc(static_cast<double>(it.indent) * 10.0);
        scaled = std::clamp(scaled, -2147483648.0, 2147483647.0);
        return std::pair<std::int32_t, std::uint8_t>(static_cast<std::int32_t>(scaled), it.level);
    };
    std::vector<std::pair<std::int32_t, std::uint8_t>> keys;
    for (const auto &it : items)
        keys.push_back(key(it));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    std::vector<std::string_view> stack;
    for (const auto &it : items) {
        auto pos = std::lower_bound(keys.begin(), keys.end(), key(it)) - keys.begin();
        // The depth stops at 8, so any further ranks share the deepest list.
        std::size_t d = std::min<std::size_t>(static_cast<std::size_t>(pos), 8);
        std::string_view tag = it.ordered ? "ol" : "ul";
        while (stack.size() > d + 1) {
            out += "</li></";
            out += stack.back();
            out += '>';
            stack.pop_back();
        }
        // At the same depth, a list of the same type only closes its last item. A change between
        // ul and ol closes the whole list, and the loop below opens the new one.
        if (stack.size() == d + 1) {
            if (stack.back() == tag) {
                out += "</li>";
            } else {
                out += "</li></";
                out += stack.back();
                out += '>';
                stack.pop_back();
            }
        }
        while (stack.size() <= d) {
            // Levels jumped over become ul lists with an empty item, so that the inner list has a
            // parent li. A numbered item at depth 2 on an empty stack gives
            // "<ul><li><ul><li><ol><li>".
            bool skipped = stack.size() != d;
            std::string_view t = skipped ? "ul" : tag;
            out += '<';
            out += t;
            out += '>';
            stack.push_back(t);
            if (skipped)
                out += "<li>";
        }
        out += "<li>";
        out += it.content;
    }
    while (!stack.empty()) {
        out += "</li></";
        out += stack.back();
        out += '>';
        stack.pop_back();
    }
}

std::string rewrite(std::string_view html) {
    std::string lower = core_base::text::ascii_lower(html);
    if (lower.find("msolistparagraph") == std::string::npos &&
        lower.find("mso-list:") == std::string::npos)
        return std::string(html);
    std::string out;
    out.reserve(html.size());
    std::vector<Item> items;
    auto flush = [&] {
        write_lists(out, items);
        items.clear();
    };
    // Input before pos has been written or gathered; search is where the next "<p" is looked for.
    // They part only when a tag such as "<pre" is stepped over.
    std::size_t pos = 0;
    std::size_t search = 0;
    while (true) {
        auto p = lower.find("<p", search);
        if (p == std::string::npos)
            break;
        char after = p + 2 < lower.size() ? lower[p + 2] : '\0';
        if (after != '>' && after != ' ' && after != '\t' && after != '\n' && after != '\r') {
            // "<pre", "<param" and the like are not paragraphs: only the search
            // moves on, and the tag is copied later with the text around it.
            // Copying up to here at once would put the gathered lists between
            // "<p" and the rest of the tag.
            search = p + 2;
            continue;
        }
        // A paragraph without an end to its tag or without "</p>" stops the scan, and the copy
        // after the loop carries it over as it stands.
        auto tag_end = lower.find('>', p);
        if (tag_end == std::string::npos)
            break;
        auto close = lower.find("</p>", tag_end + 1);
        if (close == std::string::npos)
            break;
        std::string_view tag = std::string_view(lower).substr(p, tag_end + 1 - p);
        bool list = tag.find("msolistparagraph") != std::string_view::npos ||
                    tag.find("mso-list:") != std::string_view::npos;
        std::string_view between = html.substr(pos, p - pos);
        if (!list) {
            // The gathered items come earlier in the input, so they must be written before the
            // text that follows them.
            flush();
            out += between;
            out += html.substr(p, close + 4 - p);
            pos = search = close + 4;
            continue;
        }
        // White space between two list paragraphs is dropped and keeps them in one list. Anything
        // else ends the list and is copied after it.
        if (!core_base::text::trim_ascii(between).empty()) {
            flush();
            out += between;
        }
        std::string_view style = style_of(tag);
        std::string_view content = html.substr(tag_end + 1, close - tag_end - 1);
        std::string_view content_lower =
            std::string_view(lower).substr(tag_end + 1, close - tag_end - 1);
        auto [marker, rest] = split_marker(content, content_lower);
        Item item;
        item.content = std::move(rest);
        item.ordered = ordered_marker(marker);
        item.indent = indent_of(style);
        item.level = level_of(style);
        items.push_back(std::move(item));
        pos = search = close + 4;
    }
    flush();
    out += html.substr(pos);
    return out;
}

} // namespace richtext_model::wordlist
