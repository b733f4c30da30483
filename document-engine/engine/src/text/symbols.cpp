// The symbol commands of Insert › Symbols and the character codes typed on
// the numeric keypad: a code with a leading zero reads through the ANSI code
// page, one without through the OEM code page, one from 256 up is the
// character itself.
#include <string>

#include "core_base/text.hpp"
#include "scribola_doc/encoding.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"
#include "text/symbol_handlers.hpp"
#include "text/handlers.hpp"

namespace scribola_engine::cmd::symbols {

namespace {

// Inserts as if typed, so it replaces a selection and follows change tracking. The insert outcome
// is dropped because the reply is built from the session's selection.
CmdResult type_char(Session& s, std::string_view ch) {
    SEVO_TRY(auto typed, cmd::insert_text(s, ch, true));
    (void)typed;
    return sel_result(s);
}

// The IBM PC graphic characters of 0x01 to 0x1F, alike in every OEM code page.
constexpr char16_t OEM_LOW[31] = {0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8,
                                  0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA,
                                  0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191,
                                  0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};


// A missing or non-numeric value gives nothing, which lets type_code fall back to its default
// page.
std::optional<std::uint64_t> code_page_arg(const jsonkit::Value& args, std::string_view key) {
    const jsonkit::Value* v = args.get(key);
    if (!v || !v->is_number())
        return std::nullopt;
    return p::u64(args, key);
}

std::string quoted(std::string_view code) {
    std::string out = "\"";
    // Read as unsigned so that bytes of multi-byte characters are not negative, which would send
    // them into the control-character branch.
    for (unsigned char c : code) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            static constexpr char HEX[] = "0123456789abcdef";
            out += "\\u00";
            out += HEX[c >> 4];
            out += HEX[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

} // namespace

char32_t oem_code_char(std::uint16_t oem, std::uint8_t b) {
    // Byte 0 must stay out of this branch, as b - 1 would index outside the table.
    if (b >= 1 && b <= 0x1F)
        return OEM_LOW[b - 1];
    if (b == 0x7F)
        return 0x2302;
    // A code page without a DOS table of its own reads the upper half as 437.
    switch (oem) {
    case 437:
    case 737:
    case 850:
    case 852:
    case 857:
    case 866:
        break;
    default:
        oem = 437;
    }
    return scribola_doc::encoding::code_page_byte(oem, b);
}

// Up to 255, a leading zero picks the ANSI page: "0233" with 1252 gives U+00E9, while "13" without
// one gives U+266A from OEM_LOW. Above 255 the zero makes no difference: "0300" and "300" are both
// U+012C.
std::optional<char32_t> alt_code_char(std::string_view code, std::uint16_t ansi, std::uint16_t oem) {
    if (code.empty() || code.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::string_view digits = code;
    while (!digits.empty() && digits.front() == '0')
        digits.remove_prefix(1);
    // All zeros leaves nothing to convert. Seven digits are enough for 0x10FFFF (1114111) and
    // cannot overflow the 32-bit sum.
    if (digits.empty() || digits.size() > 7)
        return std::nullopt;
    std::uint32_t v = 0;
    for (char c : digits)
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
    char32_t c = 0;
    if (v <= 255) {
        c = code.front() == '0' ? scribola_doc::encoding::windows_byte(ansi, static_cast<std::uint8_t>(v))
                                : oem_code_char(oem, static_cast<std::uint8_t>(v));
        // Refuses control characters, which the ANSI route can produce: "0013" fails here although
        // "13" is a symbol.
        if (c < 0x20)
            return std::nullopt;
    } else {
        // Surrogates and values past the Unicode range are not characters and have no valid UTF-8
        // form.
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
            return std::nullopt;
        c = v;
    }
    if ((c >= 0x7F && c <= 0x9F) || c == 0xFFFC || c == 0xFFFD)
        return std::nullopt;
    return c;
}

namespace {

// Keeps control characters and the object replacement character U+FFFC out of conversions in both
// directions.
bool convertible(char32_t c) { return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && c != 0xFFFC; }

// Reads one to six hex digits, without a prefix, as a character. Six digits stay within 24 bits,
// so the range test below sees the true value: "110000" is refused, not wrapped.
std::optional<char32_t> hex_code(std::string_view t) {
    if (t.empty() || t.size() > 6)
        return std::nullopt;
    std::uint32_t v = 0;
    for (char c : t) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF) || !convertible(v))
        return std::nullopt;
    return v;
}

// Writes the code in upper-case hex, padded to four digits: U+00E9 gives "00E9" and U+1F600 gives
// "1F600".
std::string code_of(char32_t c) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint32_t v = c; v; v >>= 4)
        out.insert(out.begin(), HEX[v & 15]);
    while (out.size() < 4)
        out.insert(out.begin(), '0');
    return out;
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

namespace handlers {

// Turns a character code into its character, or a character into its code, at the selection or
// just before the caret. Either branch only works out from, to and replacement; the edit itself
// happens once, at the end.
CmdResult toggle_unicode(Session& s, const jsonkit::Value&) {
    const auto [start, end] = s.selection.ordered();
    if (!(start.story == end.story) || start.path != end.path)
        return core_base::err(CmdError::failed("select a character code in one paragraph"));
    const scribola_doc::Paragraph* p = s.document.para_at(start);
    if (!p)
        return core_base::err(CmdError::failed("no paragraph at the caret"));
    const std::string& text = p->text;
    using core_base::text::utf8_boundary;
    const CmdError boundary = CmdError::failed("the caret isn't on a character boundary");
    std::size_t from = 0, to = 0;
    std::string replacement;
    if (start.off != end.off) {
        if (end.off < start.off || !utf8_boundary(text, start.off) || !utf8_boundary(text, end.off))
            return core_base::err(boundary);
        std::string_view t = std::string_view(text).substr(start.off, end.off - start.off);
        std::string_view rest = t;
        if (t.size() > 1 && (t.substr(0, 2) == "U+" || t.substr(0, 2) == "u+"))
            rest = t.substr(2);
        // A valid code wins over a single character. A selected "a" would be U+000A, which
        // hex_code refuses, so it is taken as a character and becomes "0061".
        if (auto c = hex_code(rest)) {
            replacement = core_base::text::utf8_encode(*c);
        } else {
            // Decodes the whole selection, prefix included, and requires it to be exactly one
            // character.
            const auto d = core_base::text::utf8_decode(t, 0);
            if (d.length != t.size() || !convertible(d.c))
                return core_base::err(
                    CmdError::failed("select a character code (like 00E9) or one character"));
            replacement = code_of(d.c);
        }
        from = start.off;
        to = end.off;
    } else {
        const std::size_t at = start.off;
        if (!utf8_boundary(text, at))
            return core_base::err(boundary);
        std::size_t run = 0;
        // Hex digits are ASCII, so stepping back byte by byte cannot land inside a multi-byte
        // character.
        while (run < 6 && run < at && is_hex(text[at - run - 1]))
            ++run;
        bool found = false;
        // Tries the longest code first and drops digits from the left until one is valid. "FFFFFF"
        // is out of range, so "FFFFF" is converted and the first F stays.
        for (std::size_t len = run; len >= 1 && !found; --len) {
            if (auto c = hex_code(std::string_view(text).substr(at - len, len))) {
                from = at - len;
                // Takes a "U+" prefix along: with the caret after "U+20AC", from moves from 2 to 0
                // and no prefix is left behind.
                if (from >= 2 && (text.compare(from - 2, 2, "U+") == 0 || text.compare(from - 2, 2, "u+") == 0))
                    from -= 2;
                to = at;
                replacement = core_base::text::utf8_encode(*c);
                found = true;
            }
        }
        if (!found) {
            if (at == 0)
                return core_base::err(CmdError::failed("no character or code before the caret"));
            // With no usable code, the character before the caret is turned into its code;
            // utf8_back finds where it starts.
            const std::size_t prev = core_base::text::utf8_back(text, at);
            const auto d = core_base::text::utf8_decode(text, prev);
            if (!convertible(d.c))
                return core_base::err(CmdError::failed("no character or code before the caret"));
            from = prev;
            to = at;
            replacement = code_of(d.c);
        }
    }
    scribola_doc::Pos a = start, b = start;
    a.off = from;
    b.off = to;
    // Selecting the old text makes insert_text replace it, with its usual checks and change
    // tracking.
    s.selection = session::Selection{a, b};
    // Formatting pending at the old caret is dropped before insert_text asks for the typing
    // properties.
    s.pending_typing_props.reset();
    SEVO_TRY(auto typed, cmd::insert_text(s, replacement, true));
    (void)typed;
    return sel_result(s);
}

CmdResult nbsp(Session& s, const jsonkit::Value&) { return type_char(s, "\u00A0"); }
CmdResult nb_hyphen(Session& s, const jsonkit::Value&) { return type_char(s, "\u2011"); }
CmdResult optional_hyphen(Session& s, const jsonkit::Value&) { return type_char(s, "\u00AD"); }
CmdResult em_dash(Session& s, const jsonkit::Value&) { return type_char(s, "\u2014"); }
CmdResult copyright(Session& s, const jsonkit::Value&) { return type_char(s, "\u00A9"); }
CmdResult registered(Session& s, const jsonkit::Value&) { return type_char(s, "\u00AE"); }
CmdResult trademark(Session& s, const jsonkit::Value&) { return type_char(s, "\u2122"); }
CmdResult ellipsis(Session& s, const jsonkit::Value&) { return type_char(s, "\u2026"); }

CmdResult type_code(Session& s, const jsonkit::Value& args) {
    auto code = p::str(args, "code");
    if (!args.is_object() || !code)
        return core_base::err(CmdError::bad_params("`code` (string) is required"));
    const std::uint64_t ansi = code_page_arg(args, "ansi").value_or(1252);
    // Both pages are checked at full width before the casts to 16 bits below; otherwise 65973
    // would wrap to 437 and pass.
    if (!(ansi == 874 || (ansi >= 1250 && ansi <= 1258)))
        return core_base::err(CmdError::bad_params(
            "ansi must be one of [874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258]"));
    const std::uint64_t oem = code_page_arg(args, "oem").value_or(437);
    // Stricter than oem_code_char, which quietly reads an unknown page as 437; here the caller
    // gets an error.
    if (!(oem == 437 || oem == 737 || oem == 850 || oem == 852 || oem == 857 || oem == 866))
        return core_base::err(
            CmdError::bad_params("oem must be one of [437, 737, 850, 852, 857, 866]"));
    auto c = alt_code_char(*code, static_cast<std::uint16_t>(ansi), static_cast<std::uint16_t>(oem));
    if (!c)
        return core_base::err(CmdError::bad_params(quoted(*code) + " isn't a character code"));
    const std::string ch = core_base::text::utf8_encode(*c);
    // Goes through the text_insert handler instead of type_char, so the reply is that of ordinary
    // typing, with the resulting character added as "char".
    SEVO_TRY(jsonkit::Value result,
             cmd::handlers::text_insert(s, jsonkit::Value(jsonkit::Object{{"text", ch}})));
    if (jsonkit::Object* o = result.as_object())
        o->set("char", ch);
    return result;
}

} // namespace handlers

} // namespace scribola_engine::cmd::symbols
