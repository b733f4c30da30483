/*
 * Decides whether a Turkish word is spelled correctly, from the affix file and word list of an
 * installed Hunspell dictionary. load parses the two texts into a TrDict, and dictionary and
 * reload_dictionary both work on the one slot that load fills. is_correct_with trims the word,
 * lets through what it does not judge, then tries the user's words, the dictionary, the part
 * before an apostrophe and the parts around hyphens. When no dictionary can be loaded the TrDict
 * stays empty, and then it accepts whatever it is given.
 */
#include "scribola_proof/tr.hpp"

#include <fstream>
#include <sstream>

#include "scribola_proof/hunspell.hpp"
#include "scribola_proof/log.hpp"
#include "scribola_proof/proof.hpp"
#include "slots.hpp"
#include "uni.hpp"
#include "core_base/system_error.hpp"

namespace scribola_proof::tr {

namespace {

// Parses a numeric affix flag from 0 to 65535, with an optional plus sign; anything else gives
// nullopt, so callers drop flags written as letters.
std::optional<uint16_t> flag_number(std::string_view s) {
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    // The value decides, not the digits: leading zeros are allowed.
    uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + static_cast<uint32_t>(c - '0');
        // Checked after each digit, so v is at most 65535 before the next multiplication and
        // cannot overflow 32 bits.
        if (v > 65535)
            return std::nullopt;
    }
    return static_cast<uint16_t>(v);
}

// Reads a file whole as UTF-8 text; the error text describes what went wrong.
core_base::Result<std::string, std::string> read_utf8(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return core_base::err(core_base::system_error_text(errno));
    std::ostringstream buf;
    buf << in.rdbuf();
    std::string text = buf.str();
    if (!uni::valid(text))
        return core_base::err(std::string("stream did not contain valid UTF-8"));
    return text;
}

Slot<TrDict>& slot() {
    static Slot<TrDict> s;
    return s;
}

TrDict load() {
    auto found = hunspell::find({"tr_TR", "tr-TR", "tr"});
    if (!found) {
        // A missing dictionary is a normal state, not a failure, so an error kept from an earlier
        // load is cleared here too.
        hunspell::clear_load_error("tr_TR");
        log::write(log::Level::Info, "scribola_proof::tr",
                   "Turkish spelling: no Hunspell tr_TR dictionary installed");
        return TrDict();
    }
    auto affix = read_utf8(found->first);
    auto words = read_utf8(found->second);
    if (!affix || !words) {
        std::string message = !affix ? affix.error() : words.error();
        hunspell::record_load_error("tr_TR",
                                    hunspell::LoadError{"tr_TR", found->second.string(), message});
        return TrDict();
    }
    TrDict d = TrDict::from_hunspell(*affix, *words);
    hunspell::clear_load_error("tr_TR");
    return d;
}

// Cuts the word down to what lies between its first and last letter, digit or apostrophe, then
// takes off the outer apostrophes as well. Inner ones stay, because is_correct_with splits at
// them: "'Ankara'da'" becomes "Ankara'da".
std::string trim_word(std::string_view word) {
    auto keep = [](char32_t c) {
        return uni::is_letter(c) || uni::is_digit(c) || c == '\'' || c == 0x2019;
    };
    auto [b, e] = uni::trim_range(word, 0, word.size(), [&](char32_t c) { return !keep(c); });
    std::string_view w = word.substr(b, e - b);
    auto apostrophe_at_start = [&] { return w.starts_with("'") || w.starts_with("\u2019"); };
    auto apostrophe_at_end = [&] { return w.ends_with("'") || w.ends_with("\u2019"); };
    // The curly apostrophe U+2019 takes three bytes in UTF-8, the straight one takes one.
    while (!w.empty() && apostrophe_at_start())
        w.remove_prefix(w[0] == '\'' ? 1 : 3);
    while (!w.empty() && apostrophe_at_end())
        w.remove_suffix(w.back() == '\'' ? 1 : 3);
    return std::string(w);
}

} // namespace

TrDict TrDict::from_hunspell(std::string_view affix_text, std::string_view word_text) {
    TrDict d;
    uni::for_each_line(affix_text, [&](std::string_view line) {
        std::vector<std::string_view> f = uni::fields(line);
        if (f.size() < 4 || f[0] != "SFX")
            return;
        auto flag = flag_number(f[1]);
        if (!flag)
            return;
        // A header such as "SFX 12 Y 45" also has four fields, so it is told from a rule without a
        // condition by its Y or N and its count.
        if (f.size() == 4 && (f[2] == "Y" || f[2] == "N") && uni::is_unsigned_number(f[3]))
            return;
        TrSuffixRule r;
        // A lone 0 in the affix file stands for nothing to strip or nothing to add.
        r.strip = f[2] == "0" ? std::string() : std::string(f[2]);
        r.add = f[3] == "0" ? std::string() : std::string(f[3]);
        r.condition = f.size() >= 5 ? std::string(f[4]) : std::string(".");
        // Counted in characters, not bytes, because contains steps back through a word by
        // characters and stops at this bound.
        d.max_add_chars = std::max(d.max_add_chars, uni::length(r.add));
        d.rules[*flag].push_back(std::move(r));
    });
    // Index from an ending to the rules that add it. It is built once the rule lists are complete
    // and holds positions instead of pointers, so it stays right when the TrDict is moved.
    // Positions are 16 bits wide, hence the bound of 65536.
    for (const auto& [flag, list] : d.rules) {
        for (size_t i = 0; i < list.size() && i < 65536; ++i) {
            d.by_add[list[i].add].emplace_back(flag, static_cast<uint16_t>(i));
        }
    }
    bool first = true;
    uni::for_each_line(word_text, [&](std::string_view raw) {
        bool was_first = first;
        first = false;
        std::string_view line = uni::trim_white_view(raw);
        // Only the first line may be the entry count; a number further down is taken as a stem.
        if (was_first && uni::is_unsigned_number(line))
            return;
        if (line.empty())
            return;
        size_t slash = line.find('/');
        std::string stem(line.substr(0, slash));
        std::vector<uint16_t> flags;
        if (slash != std::string_view::npos) {
            std::string_view rest = line.substr(slash + 1);
            size_t start = 0;
            // Splits "12,7" into 12 and 7. Empty or non-numeric pieces are skipped, and start
            // passes rest.size() after the last piece, which ends the loop.
            while (start <= rest.size()) {
                size_t comma = rest.find(',', start);
                if (comma == std::string_view::npos)
                    comma = rest.size();
                if (auto n = flag_number(rest.substr(start, comma - start)))
                    flags.push_back(*n);
                start = comma + 1;
            }
        }
        // A stem listed twice keeps the flags of its last line.
        d.stems[std::move(stem)] = std::move(flags);
    });
    return d;
}

// Looks the word up as a stem, then undoes one suffix: for each ending some rule adds, it cuts the
// ending off, puts the stripped text back and asks whether that stem carries the rule's flag. With
// a rule that strips "p" and adds "bı", "kitabı" is cut to "kita", becomes "kitap" and passes if
// "kitap" has the flag. The comparison is case-sensitive, so callers try lower case themselves.
bool TrDict::contains(std::string_view word) const {
    if (word.empty() || stems.empty())
        return false;
    if (stems.count(std::string(word)))
        return true;
    size_t n = uni::length(word);
    size_t m = std::min(n, max_add_chars);
    size_t cut = word.size();
    std::string candidate;
    // Starts with the empty ending, for rules that add nothing. As m is at most n, cut never moves
    // before the start of the word.
    for (size_t j = 0; j <= m; ++j) {
        if (j > 0)
            uni::prev(word, cut);
        auto it = by_add.find(std::string(word.substr(cut)));
        if (it == by_add.end())
            continue;
        for (auto [flag, index] : it->second) {
            auto r = rules.find(flag);
            if (r == rules.end() || index >= r->second.size())
                continue;
            candidate.assign(word.substr(0, cut));
            candidate += r->second[index].strip;
            auto s = stems.find(candidate);
            if (s != stems.end() &&
                std::find(s->second.begin(), s->second.end(), flag) != s->second.end()) {
                return true;
            }
        }
    }
    return false;
}

TrHandle dictionary() {
    return slot().get(load);
}
void reload_dictionary() {
    slot().reset();
}

bool is_correct_with(const TrDict& dict, std::string_view word) {
    if (dict.empty())
        return true;
    std::string w = trim_word(word);
    std::u32string cs = uni::chars(w);
    if (cs.size() <= 1)
        return true;
    bool letter = false;
    for (char32_t c : cs) {
        // A digit anywhere accepts the word, as in "A4" or "15'te".
        if (c >= '0' && c <= '9')
            return true;
        letter = letter || uni::is_letter(c);
    }
    if (!letter)
        return true;
    // The user's words are tried under both lower-case forms, as they differ for capital I:
    // "ISPARTA" gives "ısparta" in Turkish and "isparta" in the general mapping.
    std::string tr_lower = suggest::turkish_to_lower(w);
    if (is_user_word(tr_lower) || is_user_word(uni::to_lower(w)))
        return true;
    // The written form goes first, so that stems listed with a capital, such as names, are found.
    if (dict.contains(w) || dict.contains(tr_lower))
        return true;
    // npos is the largest size_t, so min picks the earlier apostrophe, or npos when there is
    // neither. For "Ankara'da" only "Ankara" is looked up; the ending after the apostrophe is not
    // checked.
    size_t apostrophe = std::min(w.find('\''), w.find("\u2019"));
    if (apostrophe != std::string::npos) {
        std::string head = w.substr(0, apostrophe);
        if (dict.contains(head) || dict.contains(suggest::turkish_to_lower(head)))
            return true;
    }
    if (w.find('-') != std::string::npos) {
        // Every non-empty part must pass on its own.
        size_t start = 0;
        while (start <= w.size()) {
            size_t h = w.find('-', start);
            if (h == std::string::npos)
                h = w.size();
            std::string part = w.substr(start, h - start);
            // A part holds no hyphen, so the recursion goes one level deep. It applies the whole
            // check again, which lets one-letter parts and parts with digits pass.
            if (!part.empty() && !is_correct_with(dict, part))
                return false;
            start = h + 1;
        }
        return true;
    }
    return false;
}

std::string suggest::turkish_to_lower(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t s = i;
        char32_t c = uni::next(text, i);
        if (c == 'I') {
            out += "ı";
        } else if (c == 0x130) {
            out += "i";
        } else {
            out += uni::to_lower(text.substr(s, i - s));
        }
    }
    return out;
}

} // namespace scribola_proof::tr
