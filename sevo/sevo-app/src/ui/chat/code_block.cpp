/*
 * Draws a code block of a message: a label, the coloured text and, for long code, a row that folds
 * and unfolds it. The language the user wrote, or failing that the content, picks a syntax; the
 * resulting spans are cached by language and code and turned into coloured runs over the part
 * shown. Until the syntaxes are loaded the code is drawn plain. The cache and the set of unfolded
 * blocks are shared by the whole process, each behind its own lock, and a fold is known by a hash
 * of the code, not by its message.
 */
#include "sevo_app/ui/chat/code_block.hpp"

#include "sevo_app/select/selectable.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/chat/syntaxes.hpp"

#include "core_kit/face.hpp"
#include "core_kit/kit_theme.hpp"
#include "core_kit/theme.hpp"

#include <core_base/bytes.hpp>
#include <core_base/text.hpp>
#include <core_clients/utf8.hpp>

#include <array>
#include <cstring>
#include <mutex>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace sevo_app::ui {

namespace {

std::uint64_t rotl(std::uint64_t x, int b) {
    // b must lie between 1 and 63, as a shift by 64 is undefined; the rounds below pass 13 to 32.
    return (x << b) | (x >> (64 - b));
}

// SipHash-1-3 of `bytes` under the key (k0, k1).
std::uint64_t sip13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
    std::uint64_t v0 = 0x736f6d6570736575ULL ^ k0, v1 = 0x646f72616e646f6dULL ^ k1,
                  v2 = 0x6c7967656e657261ULL ^ k0, v3 = 0x7465646279746573ULL ^ k1;
    auto round = [&] {
        v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
        v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
        v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
        v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
    };
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    // Whole words of eight bytes are read little-endian, with one round for each: the 1 in the
    // name.
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t m = core_base::bytes::le64(bytes, i);
        v3 ^= m;
        round();
        v0 ^= m;
    }
    // The last word holds the length modulo 256 in its top byte and the 0 to 7 leftover bytes
    // below it. For 10 bytes the loop above takes 8, and this word is 10 << 56 with byte 8 lowest
    // and byte 9 above it. It is mixed in even when no bytes are left over.
    std::uint64_t last = std::uint64_t(n & 0xFF) << 56;
    for (std::size_t b = 0; i + b < n; ++b)
        last |= std::uint64_t(static_cast<unsigned char>(bytes[i + b])) << (8 * b);
    v3 ^= last;
    round();
    v0 ^= last;
    // The finish: three rounds, the 3 in the name.
    v2 ^= 0xFF;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

// The maps' hashing, keyed afresh in every process so that no message can
// aim at one bucket.
struct Seeded {
    std::uint64_t k0, k1;
    static const Seeded& get() {
        // Drawn once, on first use, and fixed from then on: a map would lose its entries if the
        // keys changed under it. A static's initialisation is thread-safe.
        static const Seeded seeds = [] {
            std::random_device rd;
            // One draw gives 32 bits, so two are joined into a word.
            auto word = [&] { return (std::uint64_t(rd()) << 32) | rd(); };
            return Seeded{word(), word()};
        }();
        return seeds;
    }
};

struct PairHash {
    std::size_t operator()(const std::pair<std::string, std::string>& k) const {
        const Seeded& s = Seeded::get();
        // The multiplication binds tighter than the xor. The swapped keys and the factor make the
        // two halves unequal, so (a, b) and (b, a) do not collide by symmetry.
        return std::size_t(sip13(s.k0, s.k1, k.first) * 31 ^ sip13(s.k1, s.k0, k.second));
    }
};

struct KeyHash {
    std::size_t operator()(std::uint64_t key) const {
        const Seeded& s = Seeded::get();
        char bytes[8];
        std::memcpy(bytes, &key, 8);
        return std::size_t(sip13(s.k0, s.k1, std::string_view(bytes, 8)));
    }
};

using Cache = std::unordered_map<std::pair<std::string, std::string>,
                                 std::shared_ptr<const Highlighted>, PairHash>;
constexpr std::size_t kCacheLimit = 512;

// The lock guards the map; cached_highlight and code_cache_size both take it before touching the
// map.
struct CacheCell {
    std::mutex lock;
    Cache map;
};
CacheCell& cache() {
    static CacheCell cell;
    return cell;
}

// Holds the opened blocks, so a block whose key is absent is folded, which is how long code first
// appears. A key leaves again only through toggle_fold.
struct UnfoldedCell {
    std::mutex lock;
    std::unordered_set<std::uint64_t, KeyHash> keys;
};
UnfoldedCell& unfolded() {
    static UnfoldedCell cell;
    return cell;
}

// Skips Unicode white space, not just ASCII, and stops at a byte that does not decode. The result
// is a view into s and lives no longer than it.
std::string_view code_trim_start(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto d = core_base::text::utf8_decode(s, i);
        if (!d.valid || !core_base::text::is_white_space(d.c))
            break;
        i += d.length;
    }
    return s.substr(i);
}

bool code_has(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

// The contrast value is used as given; the other is passed through the style helper.
gui::Hsla code_colour(std::uint32_t colour, std::uint32_t contrast) {
    return core_kit::RAIL[3] != 0 ? gui::rgb(contrast) : style::c(colour);
}

} // namespace

// Brings what was written after the fence to one short token: " C++ " is trimmed, put in lower
// case and then mapped to "cpp". A word that is not an alias comes back in lower case, and an
// empty one stays empty, which choose_syntax reads as no language given.
std::string code_token(std::string_view language) {
    std::string token = core_kit::lower_case(core_clients::trim_space(language));
    static const std::pair<const char*, const char*> kAliases[] = {
        {"ps", "ps1"},        {"pwsh", "ps1"},      {"powershell", "ps1"}, {"zsh", "sh"},
        {"bash", "sh"},       {"shell", "sh"},      {"c#", "cs"},          {"csharp", "cs"},
        {"javascript", "js"}, {"typescript", "ts"}, {"python", "py"},      {"c++", "cpp"},
        {"cxx", "cpp"},       {"yml", "yaml"},
    };
    for (auto [written, short_name] : kAliases)
        if (token == written)
            return short_name;
    return token;
}

// The tests run in order and the first match wins, so moving one changes the answer for code that
// fits several. The starts tests skip leading white space, while the contains tests search the
// whole text. An empty result means no guess.
std::string guessed_token(std::string_view code) {
    const std::string_view head = code_trim_start(code);
    auto starts = [&](std::string_view p) { return head.starts_with(p); };
    auto contains = [&](std::string_view p) { return code_has(code, p); };
    if (starts("#include") || contains("\n#include") || contains("std::"))
        return "cpp";
    if (contains("fn main()") || (contains("let mut ") && contains(";")) ||
        (contains("impl ") && contains("fn ")))
        return "rs";
    if (contains("Get-") || contains("Set-") || contains("$PSVersionTable") ||
        contains("Write-Host") || (contains("param(") && contains("$")) || contains("-ErrorAction"))
        return "ps1";
    if ((starts("{") || starts("[")) && contains("\":"))
        return "json";
    // The check for a semicolon keeps a JavaScript import line that ends in one from passing as
    // Python.
    if ((contains("def ") && contains(":\n")) || (starts("import ") && !contains(";")))
        return "py";
    {
        // SQL keywords are matched in either case, so "select a from b" is found too; this
        // upper-case copy serves the SQL test alone.
        const std::string upper = core_kit::upper_case(code);
        const std::string_view upper_head = code_trim_start(upper);
        if (((upper_head.starts_with("SELECT ") || upper_head.starts_with("INSERT ") ||
              upper_head.starts_with("UPDATE ")) &&
             code_has(upper, " FROM ")) ||
            upper_head.starts_with("CREATE TABLE"))
            return "sql";
    }
    if (starts("<!DOCTYPE") || starts("<html"))
        return "html";
    if (starts("#!/bin/") || contains("\nfi\n") || contains("echo $"))
        return "sh";
    return {};
}

const highlight::Syntax* choose_syntax(const highlight::SyntaxSet& set, std::string_view language,
                                       std::string_view code) {
    const std::string token = code_token(language);
    if (!token.empty()) {
        if (const auto* found = set.find_by_token(token))
            return found;
        // A word the user wrote is not second-guessed by the content.
        return set.find_by_name(core_clients::trim_space(language));
    }
    // Reached only without a written language: the first line is tried before the looser guess
    // from the content.
    if (const auto* found = set.find_by_first_line(code))
        return found;
    const std::string guess = guessed_token(code);
    return guess.empty() ? nullptr : set.find_by_token(guess);
}

std::shared_ptr<const Highlighted> highlight_code(const highlight::SyntaxSet& set,
                                                  std::string_view language, std::string_view code) {
    // Null means that no syntax fits and the code is to be drawn plain.
    const highlight::Syntax* syntax = choose_syntax(set, language, code);
    if (!syntax)
        return nullptr;
    auto out = std::make_shared<Highlighted>();
    out->syntax = syntax->name();
    out->spans = highlight::highlight_text(*syntax, code, scope_kinds());
    return out;
}

std::shared_ptr<const Highlighted> cached_highlight(const std::string& language,
                                                    const std::string& code) {
    // Nothing is stored here, so a later draw tries again once the syntaxes are in.
    if (!syntaxes_loaded()) {
        preload_syntaxes();
        return nullptr;
    }
    CacheCell& cell = cache();
    auto key = std::pair{language, code};
    {
        std::lock_guard hold(cell.lock);
        if (auto it = cell.map.find(key); it != cell.map.end())
            return it->second;
    }
    // Not under the lock: a second insertion of the same pair replaces the
    // first. Folded code is coloured whole, so that opening it takes no
    // second pass (a thousand lines take about 12 ms).
    auto made = highlight_code(syntax_set(), language, code);
    std::lock_guard hold(cell.lock);
    // The check comes before the insertion, so the map can reach 513 entries; the next insertion
    // empties it and starts again at 1. Results already handed out survive, being shared pointers.
    if (cell.map.size() > kCacheLimit)
        cell.map.clear();
    // A null result is stored too, so code with no syntax is not examined again at each draw.
    cell.map.insert_or_assign(std::move(key), made);
    return made;
}

std::size_t code_cache_size() {
    std::lock_guard hold(cache().lock);
    return cache().map.size();
}

// Counts lines as they are seen: a final newline opens no further line. "a\nb\n" and "a\nb" both
// give 2, and empty code gives 0.
std::size_t code_lines(std::string_view code) {
    std::size_t n = 0, at = 0;
    while (at < code.size()) {
        std::size_t end = code.find('\n', at);
        ++n;
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return n;
}

std::string_view first_lines(std::string_view code, std::size_t lines) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < lines && end < code.size(); ++i) {
        std::size_t nl = code.find('\n', end);
        end = nl == std::string_view::npos ? code.size() : nl + 1;
    }
    std::string_view shown = code.substr(0, end);
    // Blank lines at the cut go as well: the first 2 lines of "a\n\nb" come back as "a". What
    // remains is still a prefix of code, so offsets into it stay valid.
    while (shown.ends_with('\n'))
        shown.remove_suffix(1);
    return shown;
}

// Depends on the text alone, so two messages with the same code fold and unfold together.
std::uint64_t fold_key(std::string_view code) {
    std::string bytes;
    bytes.reserve(code.size() + 1);
    bytes.append(code);
    bytes.push_back(char(0xFF));
    return sip13(0, 0, bytes);
}

bool code_unfolded(std::uint64_t key) {
    UnfoldedCell& cell = unfolded();
    std::lock_guard hold(cell.lock);
    return cell.keys.contains(key);
}

void toggle_fold(std::uint64_t key) {
    UnfoldedCell& cell = unfolded();
    std::lock_guard hold(cell.lock);
    // erase returns how many keys it removed; 0 means the block was folded, and its key is then
    // added.
    if (!cell.keys.erase(key))
        cell.keys.insert(key);
}

std::string fold_label(std::size_t lines, bool open) {
    if (open)
        return "Zobrazit méně";
    // Unsigned, so lines must not be below kFoldedLines here. Four hidden lines give "(4 řádky)"
    // and five "(5 řádků)", as Czech changes the noun from five on.
    const std::size_t k = lines - kFoldedLines;
    return "Zobrazit více (" + std::to_string(k) + " " + (k < 5 ? "řádky" : "řádků") + ")";
}

// Cuts [0, length) into runs that touch and do not overlap; text between the spans gets a run
// without a kind. The spans are expected in order of their start. For length 10 and spans 2-5 and
// 4-12 the runs are 0-2 plain, 2-5 and 5-10: the second span loses its overlap and its tail.
std::vector<CodeRun> code_runs(std::size_t length, const std::vector<highlight::Span>& spans) {
    std::vector<CodeRun> runs;
    std::size_t at = 0;
    for (const highlight::Span& s : spans) {
        const std::size_t start = std::max(std::min(s.start, length), at);
        const std::size_t end = std::min(s.end, length);
        if (start > at)
            runs.push_back({at, start, std::nullopt});
        if (end > start) {
            runs.push_back({start, end, s.kind});
            at = end;
        } else {
            // Nothing of the span is left, but the gap before it has been written, so the position
            // moves on lest that gap be written twice.
            at = start;
        }
    }
    if (at < length)
        runs.push_back({at, length, std::nullopt});
    return runs;
}

std::uint32_t token_colour(std::uint8_t kind) {
    const std::uint8_t palette = core_kit::RAIL[2];
    // The palette number counts from 1, so palette 1 reads entry 0, and 0 falls through to the
    // colours below.
    if (palette >= 1 && palette <= core_kit::PALETTES.size() && kind < 5)
        return core_kit::PALETTES[palette - 1].code[kind];
    static constexpr std::array<std::uint32_t, 5> kLight = {0x5F7434, 0x845F16, 0x616061, 0xA44B35,
                                                            0x1D1C1D};
    // A kind beyond the table gets the same ink as its last entry.
    std::uint32_t colour = kind < 5 ? kLight[kind] : 0x1D1C1D;
    // Keywords and strings apart where the theme would draw them alike.
    if (kind == 0 && core_kit::theme_colour(0x5F7434) == core_kit::theme_colour(0x845F16))
        colour = 0x74D13C;
    // On the call stage's dark surface the tokens take the stage's mapping,
    // not the page theme's, whose inks are made for a light page and would
    // not read there; its red and ochre are the stage's own lighter ones, as
    // the stage's mapping leaves those two as they are (the red reads at
    // 2.4:1 on the stage).
    if (core_kit::RAIL[0] != 0) {
        if (core_kit::RAIL[3] == 0 && core_kit::RAIL[2] == 0 && (colour == 0xA44B35 || colour == 0x845F16))
            return colour == 0xA44B35 ? 0xF2B1A0 : 0xDCAC4E;
        return core_kit::rail_theme_colour(colour);
    }
    return core_kit::theme_colour(colour);
}

gui::AnyElement code_block(const std::string& language, const std::string& code,
                            const std::string& block_id, gui::WeakEntity<Sevo> main) {
    using style::s;
    const std::size_t lines = code_lines(code);
    const bool foldable = lines > kFoldableAbove;
    // Hashing is spared for short code; the 0 is not looked up, as both uses of the key depend on
    // foldable.
    const std::uint64_t key = foldable ? fold_key(code) : 0;
    const bool open = foldable && code_unfolded(key);
    const std::string shown(foldable && !open ? first_lines(code, kFoldedLines)
                                              : std::string_view(code));

    auto result = cached_highlight(language, code);
    // The syntax's own name replaces what the user wrote, and labels a block whose language was
    // guessed. Without a result the written word stands.
    const std::string label = result ? result->syntax : language;

    std::vector<select::Span> spans;
    // The spans were made for the whole code, but the shown text is a prefix of it, so the offsets
    // hold and code_runs clips them to the shown length.
    if (result)
        for (const CodeRun& r : code_runs(shown.size(), result->spans)) {
            // A run without a kind keeps the text colour of the block.
            if (!r.kind)
                continue;
            gui::TextStyleRefinement look;
            look.color = gui::rgb(token_colour(*r.kind));
            spans.push_back({.start = r.start, .end = r.end, .highlight = look});
        }

    // The minimum width of 0 lets the frame shrink below its longest line, which then scrolls
    // sideways inside it instead of widening the message.
    gui::Div frame = gui::div()
                          .flex_col()
                          .my(s(4))
                          .min_w(gui::px(0))
                          .max_w(gui::relative(1))
                          .p(s(10))
                          .rounded(s(8))
                          .bg(code_colour(0xF4F4F3, 0x121212))
                          .border(1)
                          .border_color(code_colour(0xE6E6E4, 0xB4B4B4));
    if (!label.empty())
        frame.child(gui::div()
                        .pb(s(4))
                        .text_size(s(12))
                        .text_color(code_colour(0x616061, 0xD8D8D8))
                        .child(gui::AnyElement(label)));
    frame.child(
        gui::div()
            .id("code")
            .font_family(select::CODE_FAMILY)
            .text_size(s(14))
            .whitespace_nowrap()
            .overflow_x_scroll()
            .child(gui::AnyElement(select::Selectable(block_id, shown, std::move(spans)))));
    if (foldable) {
        Item toggle = style::check_row("code-fold-" + std::to_string(key));
        toggle.shell.overrides().pad_top = s(6);
        toggle.shell.overrides().text_size = s(12);
        toggle.shell.overrides().font_weight = 500;
        toggle.text_colour = code_colour(0x5F7434, 0xFFFF00);
        toggle.pointing();
        std::move(toggle)
            .child(gui::AnyElement(fold_label(lines, open)))
            .on_click([main, key](gui::Window&, gui::App& app) {
                (void)main.update(app, [key](Sevo&, gui::Context<Sevo>& cx) {
                    // The fold state lives outside the entity, so the change has to be announced
                    // for the block to be drawn again with it.
                    toggle_fold(key);
                    cx.notify();
                });
            });
        frame.child(gui::AnyElement(std::move(toggle)));
    }
    return gui::AnyElement(gui::div().flex().flex_row().w_full().child(std::move(frame)));
}

} // namespace sevo_app::ui
