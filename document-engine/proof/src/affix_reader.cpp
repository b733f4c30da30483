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

// Only these directives are refused. Two-character and aliased flags, input
// conversions, full stripping and the flags that bind a word to its affixes
// or to its case are read, because the Croatian and Indonesian dictionaries
// are written with them and would otherwise not load at all, leaving those
// languages without a spelling check.
constexpr std::array<std::string_view, 9> kRefused = {
    "AM",           "OCONV",        "IGNORE",        "PSEUDOROOT",     "CHECKSHARPS",
    "COMPOUNDMIN",  "COMPOUNDRULE", "LEMMA_PRESENT", "COMPLEXPREFIXES"};

// Directives whose flag is read and checked but means nothing here:
// compounds are not built, and substandard forms are checked like any other.
constexpr std::array<std::string_view, 6> kReadOnly = {
    "SUBSTANDARD", "COMPOUNDFLAG", "COMPOUNDBEGIN", "COMPOUNDMIDDLE", "COMPOUNDEND",
    "COMPOUNDPERMITFLAG"};

std::string line_error(size_t line, std::string_view message) {
    return "line " + std::to_string(line) + ": " + std::string(message);
}

// How the flags of a dictionary are written: one character each, or two
// characters (bytes) each; flag sets may also be given by number as aliases
// declared with AF.
struct FlagForm {
    bool long_flags = false;
    std::vector<std::u32string> aliases;
    bool alias_count_seen = false;

    // The flags of a flag text.
    std::u32string flags(std::string_view s) const {
        if (!aliases.empty() && uni::is_unsigned_number(s)) {
            size_t n = 0;
            for (char c : s) {
                n = n * 10 + static_cast<size_t>(c - '0');
                if (n > aliases.size())
                    return {};
            }
            return n == 0 ? std::u32string() : aliases[n - 1];
        }
        return plain(s);
    }
    // The flags of a flag text that names flags itself (no alias).
    std::u32string plain(std::string_view s) const {
        std::u32string out;
        if (long_flags) {
            // A trailing odd byte is no flag.
            for (size_t i = 0; i + 1 < s.size(); i += 2) {
                out.push_back(char32_t{static_cast<unsigned char>(s[i])} << 8 |
                              static_cast<unsigned char>(s[i + 1]));
            }
            return out;
        }
        // Without U+FE0F (variation selectors in flag fields).
        for (size_t i = 0; i < s.size();) {
            char32_t c = uni::next(s, i);
            if (c != 0xFE0F)
                out.push_back(c);
        }
        return out;
    }
    // The one flag of a rule or a directive, when the text is exactly one.
    std::optional<char32_t> one(std::string_view s) const {
        std::u32string f = plain(s);
        if (f.size() != 1 || (long_flags && s.size() != 2))
            return std::nullopt;
        return f[0];
    }
    std::string_view one_name() const { return long_flags ? "two characters" : "one character"; }
};

// One token of the word file: the word and its flags. A word with a slash
// (written "\/") is refused: the slash would read as a flag separator later.
std::optional<WordEntry> parse_word_token(std::string_view token, const FlagForm& form) {
    size_t slash = token.find('/');
    if (slash != std::string_view::npos && slash > 0 && token[slash - 1] == '\\')
        return std::nullopt;
    std::string_view word = token.substr(0, slash);
    if (word.empty() || word.size() > kMaxWordBytes || word.find('\n') != std::string_view::npos)
        return std::nullopt;
    WordEntry e;
    e.word.assign(word);
    if (slash != std::string_view::npos)
        e.flags = form.flags(token.substr(slash + 1));
    return e;
}

// A PFX or SFX line: the header of a rule block (cross product Y or N and a
// rule count) or one rule of the block.
core_base::Result<void, std::string>
read_rule_line(std::string_view dir, const std::vector<std::string_view>& t, size_t line_no,
               const FlagForm& form, std::map<std::pair<bool, char32_t>, bool>& cross,
               RuleEntries& rules) {
    std::string_view flag_token = t.size() > 1 ? t[1] : std::string_view();
    std::optional<char32_t> flag = form.one(flag_token);
    if (!flag) {
        return core_base::err(line_error(line_no, "flag `" + std::string(flag_token) +
                                                      "` is not " + std::string(form.one_name())));
    }
    std::u32string fc(1, *flag);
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
        e.continuation = form.flags(add.substr(slash + 1));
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
core_base::Result<RuleEntries, std::string>
read_affix_file(std::string_view affix_text, AffixDict& d, FlagForm& flag_form) {
    RuleEntries rules;
    std::map<std::pair<bool, char32_t>, bool> cross; // (is suffix, flag) -> header said "Y"
    bool map_count_seen = false;
    bool iconv_count_seen = false;
    FlagForm& form = flag_form;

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
            SEVO_CHECK(read_rule_line(dir, t, line_no, form, cross, rules));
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
            // Two-character flags: the Croatian dictionary writes its flags so.
            if (t.size() > 1 && t[1] == "long") {
                form.long_flags = true;
            } else if (t.size() > 1 && t[1] != "UTF-8" && t[1] != "utf-8" && t[1] != "UTF8" &&
                       t[1] != "DEFAULT" && t[1] != "default") {
                return core_base::err(line_error(
                    line_no, "FLAG " + std::string(t[1]) +
                                 " is not supported (one-character and two-character flags only)"));
            }
        } else if (dir == "AF") {
            // The first line may give the count; the rest are flag sets,
            // numbered from 1 in their order.
            if (!form.alias_count_seen && form.aliases.empty() && t.size() > 1 &&
                uni::is_unsigned_number(t[1])) {
                form.alias_count_seen = true;
            } else {
                form.aliases.push_back(t.size() > 1 ? form.plain(t[1]) : std::u32string());
            }
        } else if (dir == "ICONV") {
            if (!iconv_count_seen && t.size() > 1 && uni::is_unsigned_number(t[1])) {
                iconv_count_seen = true;
            } else if (t.size() >= 3) {
                d.iconv.emplace_back(std::string(t[1]), std::string(t[2]));
            }
        } else if (dir == "FULLSTRIP") {
            d.fullstrip = true;
        } else if (dir == "FORBIDDENWORD" || dir == "NOSUGGEST" || dir == "NEEDAFFIX" ||
                   dir == "CIRCUMFIX" || dir == "KEEPCASE" || dir == "ONLYINCOMPOUND" ||
                   std::find(kReadOnly.begin(), kReadOnly.end(), dir) != kReadOnly.end()) {
            std::optional<char32_t> flag = t.size() > 1 ? form.one(t[1]) : std::nullopt;
            if (!flag || uni::is_white_space(*flag)) {
                return core_base::err(line_error(
                    line_no, std::string(dir) + (form.long_flags ? " needs one two-character flag"
                                                                 : " needs one flag character")));
            }
            if (dir == "FORBIDDENWORD") {
                rules.forbidden_flag = flag;
            } else if (dir == "NOSUGGEST") {
                rules.nosuggest_flag = flag;
            } else if (dir == "NEEDAFFIX") {
                rules.needaffix_flag = flag;
            } else if (dir == "CIRCUMFIX") {
                rules.circumfix_flag = flag;
            } else if (dir == "KEEPCASE") {
                rules.keepcase_flag = flag;
            } else if (dir == "ONLYINCOMPOUND") {
                rules.onlyincompound_flag = flag;
            }
        }
        if (end == affix_text.size())
            break;
    }
    return rules;
}

// The word file: the first token of each line but a leading word count.
std::vector<WordEntry> read_word_file(std::string_view word_text, const FlagForm& form) {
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
        if (auto entry = parse_word_token(token, form))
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
    FlagForm form;
    SEVO_TRY(RuleEntries rules, read_affix_file(affix_text, d, form));
    std::vector<WordEntry> words = read_word_file(word_text, form);
    SEVO_CHECK(collect_flags(d, rules, words));
    SEVO_CHECK(store_stems(d, std::move(words)));
    note_flag_partners(d);
    SEVO_CHECK(compile_rules(d, std::move(rules)));
    index_conversions(d);
    mark_binding_rules(d);
    index_suffix_endings(d);
    measure_reaches(d);
    fill_stem_table(d);
    fill_beginnings_filter(d);
    return d;
}

} // namespace scribola_proof::affix
