// Reading a dictionary: the directives of the affix file and the lines of
// the word file, handed to the steps that build the index.
#include "scribola_proof/affix.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "affix_internal.hpp"
#include "uni.hpp"

namespace scribola_proof::affix {

using namespace internal;

namespace {

constexpr std::array<std::string_view, 22> kRefused = {"AF",
                                                       "AM",
                                                       "ICONV",
                                                       "OCONV",
                                                       "IGNORE",
                                                       "KEEPCASE",
                                                       "CIRCUMFIX",
                                                       "FULLSTRIP",
                                                       "NEEDAFFIX",
                                                       "PSEUDOROOT",
                                                       "CHECKSHARPS",
                                                       "COMPOUNDEND",
                                                       "COMPOUNDMIN",
                                                       "SUBSTANDARD",
                                                       "COMPOUNDFLAG",
                                                       "COMPOUNDRULE",
                                                       "COMPOUNDBEGIN",
                                                       "LEMMA_PRESENT",
                                                       "COMPOUNDMIDDLE",
                                                       "ONLYINCOMPOUND",
                                                       "COMPLEXPREFIXES",
                                                       "COMPOUNDPERMITFLAG"};

std::string line_error(size_t line, std::string_view message) {
    return "line " + std::to_string(line) + ": " + std::string(message);
}

// The characters of a flag text, without U+FE0F (variation selectors in flag fields).
std::u32string flag_chars(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        char32_t c = uni::next(s, i);
        if (c != 0xFE0F)
            out.push_back(c);
    }
    return out;
}

// One token of the word file: the word and its flags. A word with a slash
// (written "\/") is refused: the slash would read as a flag separator later.
std::optional<WordEntry> parse_word_token(std::string_view token) {
    size_t slash = token.find('/');
    if (slash != std::string_view::npos && slash > 0 && token[slash - 1] == '\\')
        return std::nullopt;
    std::string_view word = token.substr(0, slash);
    if (word.empty() || word.size() > kMaxWordBytes || word.find('\n') != std::string_view::npos)
        return std::nullopt;
    WordEntry e;
    e.word.assign(word);
    if (slash != std::string_view::npos) {
        std::string_view flags = token.substr(slash + 1);
        for (size_t i = 0; i < flags.size();) {
            char32_t c = uni::next(flags, i);
            if (c != 0xFE0F)
                e.flags.push_back(c);
        }
    }
    return e;
}

// A PFX or SFX line: the header of a rule block (cross product Y or N and a
// rule count) or one rule of the block.
core_base::Result<void, std::string>
read_rule_line(std::string_view dir, const std::vector<std::string_view>& t, size_t line_no,
               std::map<std::pair<bool, char32_t>, bool>& cross, RuleEntries& rules) {
    std::string_view flag_token = t.size() > 1 ? t[1] : std::string_view();
    std::u32string fc = flag_chars(flag_token);
    if (fc.size() != 1) {
        return core_base::err(
            line_error(line_no, "flag `" + std::string(flag_token) + "` is not one character"));
    }
    if (t.size() < 4)
        return core_base::err(line_error(line_no, "short affix rule"));
    bool suffix = dir == "SFX";
    if ((t[2] == "Y" || t[2] == "N") && uni::is_unsigned_number(t[3])) {
        cross[{suffix, fc[0]}] = t[2] == "Y";
        return core_base::ok;
    }
    AffixEntry e;
    e.flag = fc[0];
    e.strip = t[2] == "0" ? std::string() : std::string(t[2]);
    std::string_view add = t[3];
    size_t slash = add.find('/');
    if (slash != std::string_view::npos) {
        e.continuation = std::string(add.substr(slash + 1));
        add = add.substr(0, slash);
    }
    e.add = add == "0" ? std::string() : std::string(add);
    e.condition = t.size() >= 5 ? std::string(t[4]) : std::string(".");
    auto parsed = parse_condition(e.condition);
    if (!parsed)
        return core_base::err(line_error(line_no, parsed.error()));
    auto it = cross.find({suffix, fc[0]});
    e.cross_product = it != cross.end() && it->second;
    (suffix ? rules.suffixes : rules.prefixes).push_back(std::move(e));
    return core_base::ok;
}

// The affix file: its rules and special flags, and into the dictionary what
// the suggestions use (TRY, KEY, MAP, REP).
core_base::Result<RuleEntries, std::string> read_affix_file(std::string_view affix_text,
                                                            AffixDict& d) {
    RuleEntries rules;
    std::map<std::pair<bool, char32_t>, bool> cross; // (is suffix, flag) -> header said "Y"
    bool map_count_seen = false;

    size_t line_no = 0;
    size_t start = 0;
    while (start <= affix_text.size()) {
        size_t end = affix_text.find('\n', start);
        if (end == std::string_view::npos)
            end = affix_text.size();
        std::string_view line = affix_text.substr(start, end - start);
        start = end + 1;
        ++line_no;
        std::vector<std::string_view> t = uni::fields(line);
        if (t.empty() || t[0][0] == '#') {
            if (end == affix_text.size())
                break;
            continue;
        }
        std::string_view dir = t[0];
        if (std::find(kRefused.begin(), kRefused.end(), dir) != kRefused.end()) {
            return core_base::err(line_error(line_no, std::string(dir) + " is not supported"));
        }
        if (dir == "PFX" || dir == "SFX") {
            SEVO_CHECK(read_rule_line(dir, t, line_no, cross, rules));
        } else if (dir == "TRY") {
            d.try_chars.clear();
            if (t.size() > 1) {
                std::u32string taken;
                for (char32_t c : uni::chars(t[1])) {
                    if (taken.size() >= 128)
                        break;
                    if (taken.find(c) == std::u32string::npos)
                        taken.push_back(c);
                }
                d.try_chars = uni::to_utf8(taken);
            }
        } else if (dir == "KEY") {
            d.key = t.size() > 1 ? std::string(t[1]) : std::string();
        } else if (dir == "MAP") {
            if (!map_count_seen && t.size() > 1 && uni::is_unsigned_number(t[1])) {
                map_count_seen = true;
            } else if (t.size() < 2) {
                d.map.emplace_back();
            } else if (t[1].find('(') == std::string_view::npos) {
                d.map.push_back(uni::chars(t[1]));
            }
        } else if (dir == "REP") {
            if (t.size() >= 3)
                d.rep.emplace_back(std::string(t[1]), std::string(t[2]));
        } else if (dir == "FLAG") {
            if (t.size() > 1 && t[1] != "UTF-8" && t[1] != "utf-8" && t[1] != "UTF8" &&
                t[1] != "DEFAULT" && t[1] != "default") {
                return core_base::err(
                    line_error(line_no, "FLAG " + std::string(t[1]) +
                                            " is not supported (one-character flags only)"));
            }
        } else if (dir == "FORBIDDENWORD" || dir == "NOSUGGEST") {
            std::u32string fc = t.size() > 1 ? flag_chars(t[1]) : std::u32string();
            if (fc.size() != 1 || uni::is_white_space(fc[0])) {
                return core_base::err(
                    line_error(line_no, std::string(dir) + " needs one flag character"));
            }
            (dir == "FORBIDDENWORD" ? rules.forbidden_flag : rules.nosuggest_flag) = fc[0];
        }
        if (end == affix_text.size())
            break;
    }
    return rules;
}

// The word file: the first token of each line but a leading word count.
std::vector<WordEntry> read_word_file(std::string_view word_text) {
    std::vector<WordEntry> entries;
    size_t pos = 0;
    while (pos < word_text.size()) {
        size_t end = word_text.find('\n', pos);
        if (end == std::string_view::npos)
            end = word_text.size();
        std::string_view line = word_text.substr(pos, end - pos);
        bool first_line = pos == 0;
        pos = end + 1;
        // Only the first token counts; morphological fields follow it.
        size_t b = 0;
        while (b < line.size()) {
            size_t j = b;
            if (!uni::is_white_space(uni::next(line, j)))
                break;
            b = j;
        }
        size_t e = b;
        while (e < line.size()) {
            size_t j = e;
            if (uni::is_white_space(uni::next(line, j)))
                break;
            e = j;
        }
        std::string_view token = line.substr(b, e - b);
        if (token.empty())
            continue;
        if (first_line && uni::is_unsigned_number(token))
            continue; // the word count
        if (auto entry = parse_word_token(token))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

} // namespace

core_base::Result<std::vector<Cond>, std::string> parse_condition(std::string_view text) {
    std::vector<Cond> out;
    if (text.empty() || text == ".")
        return out;
    std::u32string cs = uni::chars(text);
    for (size_t i = 0; i < cs.size(); ++i) {
        char32_t c = cs[i];
        if (c == '.') {
            out.push_back(Cond{});
        } else if (c == '[') {
            Cond set;
            set.kind = Cond::Kind::Set;
            size_t j = i + 1;
            if (j < cs.size() && cs[j] == '^') {
                set.negated = true;
                ++j;
            }
            while (j < cs.size() && cs[j] != ']')
                set.members.push_back(cs[j++]);
            if (j >= cs.size())
                return core_base::err("unclosed `[` in condition `" + std::string(text) + "`");
            out.push_back(std::move(set));
            i = j;
        } else if (c == ']') {
            return core_base::err("stray `]` in condition `" + std::string(text) + "`");
        } else {
            Cond ch;
            ch.kind = Cond::Kind::Char;
            ch.ch = c;
            out.push_back(ch);
        }
    }
    return out;
}

// Reads both files, then builds the index over what they hold.
core_base::Result<AffixDict, std::string>
AffixDict::from_hunspell(std::string_view affix_text, std::string_view word_text,
                         std::vector<std::string> sources) {
    AffixDict d;
    d.sources = std::move(sources);
    SEVO_TRY(RuleEntries rules, read_affix_file(affix_text, d));
    std::vector<WordEntry> words = read_word_file(word_text);
    SEVO_CHECK(collect_flags(d, rules, words));
    SEVO_CHECK(store_stems(d, std::move(words)));
    note_flag_partners(d);
    SEVO_CHECK(compile_rules(d, std::move(rules)));
    index_suffix_endings(d);
    measure_reaches(d);
    fill_stem_table(d);
    fill_beginnings_filter(d);
    return d;
}

} // namespace scribola_proof::affix
