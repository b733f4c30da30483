/*
 * Builds small dictionaries from Hunspell rule and word text written in the tests and compares
 * what comes out with literal expectations. The text passes through AffixDict::from_hunspell,
 * which yields either a dictionary or an error message; make serves texts that must parse,
 * build_error those whose message matters. The tests then query the result through its exact and
 * case-aware checks, its generated forms, its stem listing and the tables it exposes. Each test
 * builds its own dictionaries and shares no state, so their order does not matter.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_proof/affix.hpp"

namespace scribola_proof::affix {
namespace {

// A failed build is recorded with its message and an empty dictionary is returned, so the caller's
// later expectations fail one by one instead of reading a value that is not there.
AffixDict make(const std::string& aff, const std::string& dic) {
    auto d = AffixDict::from_hunspell(aff, dic, {"test"});
    EXPECT_TRUE(d) << d.error();
    return d ? std::move(d).value() : AffixDict();
}

// Success is turned into the text "<built>", so one string comparison covers both outcomes and a
// text that parses by mistake shows up as a readable mismatch.
std::string build_error(const std::string& aff, const std::string& dic = "") {
    auto d = AffixDict::from_hunspell(aff, dic, {});
    return d ? std::string("<built>") : d.error();
}

TEST(AffixReaderTest, RefusesUnsupportedDirectives) {
    struct Case {
        const char* aff;
        const char* want;
    } cases[] = {
        {"SET UTF-8\nFLAG num\n",
         "line 2: FLAG num is not supported (one-character and two-character flags only)"},
        {"AM 2\n", "line 1: AM is not supported"},
        {"# c\nCOMPOUNDRULE 1\n", "line 2: COMPOUNDRULE is not supported"},
        {"PSEUDOROOT K\n", "line 1: PSEUDOROOT is not supported"},
        {"OCONV 1\n", "line 1: OCONV is not supported"},
        {"FORBIDDENWORD\n", "line 1: FORBIDDENWORD needs one flag character"},
        {"NOSUGGEST ab\n", "line 1: NOSUGGEST needs one flag character"},
        {"COMPOUNDFLAG\n", "line 1: COMPOUNDFLAG needs one flag character"},
        {"FLAG long\nNEEDAFFIX A\n", "line 2: NEEDAFFIX needs one two-character flag"},
        {"SFX AB Y 1\n", "line 1: flag `AB` is not one character"},
        {"FLAG long\nSFX ABC Y 1\n", "line 2: flag `ABC` is not two characters"},
        {"PFX\n", "line 1: flag `` is not one character"},
        {"SFX A 0\n", "line 1: short affix rule"},
        {"SFX A 0 s [ab\n", "line 1: unclosed `[` in condition `[ab`"},
        {"SFX A 0 s a]\n", "line 1: stray `]` in condition `a]`"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(build_error(c.aff), c.want) << c.aff;
    }
    // These must parse. An unknown directive such as FOO is passed over, unlike the refused ones
    // above. In the second text the no-break space has to separate fields, or the flag would be
    // three characters long and be refused.
    for (const char* ok :
         {"FLAG UTF-8\nWORDCHARS abc\nLANG cs\nFOO bar\nSET UTF-8\n", "SFX A\u00a0Y 1\n",
          "FLAG long\nAF 1\nAF AaBb\nICONV 1\nICONV \u00e1 a\nFULLSTRIP\nNEEDAFFIX ZZ\n"
          "CIRCUMFIX ZY\nKEEPCASE ZX\nONLYINCOMPOUND ZW\nCOMPOUNDFLAG ZV\nSUBSTANDARD ZO\n"}) {
        EXPECT_EQ(build_error(ok), "<built>") << ok;
    }
}

TEST(AffixReaderTest, FlagLimits) {
    // Flags U+0100 to U+01FF, two bytes each.
    auto flag = [](int i) {
        int cp = 0x100 + i;
        // Encodes the code point as two UTF-8 bytes: i = 7 gives U+0107, so 0xC0 | 4 = 0xC4 and
        // 0x80 | 7 = 0x87.
        return std::string{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    };
    std::string dic;
    for (int i = 0; i < 256; ++i)
        dic += "w" + std::to_string(i) + "/" + flag(i) + "\n";
    // Using a flag a second time does not raise the count, so 256 distinct flags still fit. The
    // "!" below is the 257th. That total also shows that a first line which is not a number is
    // read as a word, since w0 brings one of the flags.
    EXPECT_EQ(build_error("", dic + "x/" + flag(7) + "\n"), "<built>");
    EXPECT_EQ(build_error("", dic + "x/!\n"), "257 distinct flags; at most 256 are supported");
}

// Covers what the reader does with unusual lines in the word file: a count, an escaped slash, a
// repeated word, an overlong word and a tab followed by extra data.
TEST(AffixReaderTest, WordFile) {
    // One letter more than the longest stem that is kept; dropping the first letter gives 120,
    // which is accepted.
    std::string long_word(121, 'a');
    AffixDict d = make("", "12345\n12345\nkm\\/h\nA/xy\nA/z\n" + long_word + "\n" +
                               long_word.substr(1) + "\nword\tpo:noun\n");
    EXPECT_TRUE(d.check_exact("12345", 0)); // only the first line is the count
    EXPECT_FALSE(d.check_exact("km/h", 0));
    EXPECT_FALSE(d.check_exact(long_word, 0));
    EXPECT_TRUE(d.check_exact(long_word.substr(1), 0));
    EXPECT_TRUE(d.check_exact("word", 0));
    // The three flags used take the lowest bits, so the merged mask is 1 + 2 + 4 = 7.
    auto a = d.lookup("A", 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, FlagMask{7}); // homonyms merge: x, y and z
    // The four are 12345, A, the 120-letter word and word. The two A lines count once, and the
    // escaped and overlong entries are not stored.
    EXPECT_EQ(d.stem_count(), 4u);
}

TEST(AffixReaderTest, ConditionsAndCrossProducts) {
    // The rule of S has no condition field, which means it applies to any base. The two rules of Y
    // exclude each other: city has a consonant before its y and gives cities, day has a vowel
    // there and gives days.
    std::string aff = "PFX U Y 1\nPFX U 0 un .\n"
                      "SFX S Y 1\nSFX S 0 s\n"
                      "SFX N N 1\nSFX N 0 ness .\n"
                      "SFX Y Y 2\nSFX Y y ies [^aeiou]y\nSFX Y 0 s [aeiou]y\n";
    AffixDict d = make(aff, "do/US\ncity/Y\nday/Y\ny/Y\n");
    // Taking off both "un" and "s" leaves do, which carries U and S, and both headers allow the
    // combination.
    EXPECT_TRUE(d.check_exact("undos", 0));
    EXPECT_TRUE(d.check_exact("undo", 0));
    EXPECT_TRUE(d.check_exact("dos", 0));
    EXPECT_TRUE(d.check_exact("cities", 0));
    EXPECT_TRUE(d.check_exact("days", 0));
    EXPECT_FALSE(d.check_exact("daies", 0));
    EXPECT_FALSE(d.check_exact("ies", 0)); // the base "y" is too short for the condition
    EXPECT_FALSE(d.suffixes[1].cross_product);     // the header of N said no

    // Both sides must agree to combine: here S still says Y, but the N in the header of U is
    // enough to refuse undos, while each affix alone keeps working.
    AffixDict no_cross = make("PFX U N 1\nPFX U 0 un .\nSFX S Y 1\nSFX S 0 s\n", "do/US\n");
    EXPECT_FALSE(no_cross.check_exact("undos", 0));
    EXPECT_TRUE(no_cross.check_exact("undo", 0));
    EXPECT_TRUE(no_cross.check_exact("dos", 0));

    // A rule that comes without a header line is usable but counts as not combining.
    AffixDict headless = make("SFX S 0 s .\nPFX U 0 un .\n", "do/US\n");
    EXPECT_FALSE(headless.suffixes[0].cross_product);
    EXPECT_FALSE(headless.check_exact("undos", 0));

    // Removing the prefix abc leaves nothing, and an empty base is not a stem.
    EXPECT_FALSE(make("PFX W Y 1\nPFX W 0 abc .\n", "x/W\n").check_exact("abc", 0));
}

// The forms come in the order of the rules in the file, whatever the order of
// their flags: the suggesters rank equal candidates by when they came.
TEST(AffixReaderTest, FormsFollowTheRuleOrderAcrossFlags) {
    AffixDict d = make("SFX Z Y 2\nSFX Z 0 z .\nSFX Z 0 zz/B .\nSFX A Y 1\nSFX A 0 a .\n"
                       "SFX B Y 1\nSFX B 0 b .\nPFX Q Y 1\nPFX Q 0 q .\nPFX P Y 1\nPFX P 0 p .\n",
                       "x/AZPQ\ny/A\n");
    // The order is the bare stem, then one suffix in file order (Z's two rules before A's), then
    // the second suffix that xzz allows through B. After these each prefix, Q before P, goes over
    // the stem and its single-suffix forms. The flags in the word file stand in another order,
    // AZPQ, which has no effect.
    EXPECT_EQ(d.forms("x"), (std::vector<std::string>{"x", "xz", "xzz", "xa", "xzzb", "qx", "qxz",
                                                      "qxzz", "qxa", "px", "pxz", "pxzz", "pxa"}));
    EXPECT_EQ(d.forms("y"), (std::vector<std::string>{"y", "ya"}));
}

// A suffix can carry flags of its own that allow a second suffix after it. X turns a into ab and
// hands on Y, which turns ab into abc. The stem itself has no Y, so ac is refused.
TEST(AffixReaderTest, TwofoldSuffixes) {
    AffixDict d = make("SFX X Y 1\nSFX X 0 b/Y .\nSFX Y Y 1\nSFX Y 0 c .\n", "a/X\n");
    EXPECT_EQ(d.forms("a"), (std::vector<std::string>{"a", "ab", "abc"}));
    EXPECT_TRUE(d.check_exact("abc", 0));
    EXPECT_FALSE(d.check_exact("ac", 0));
    // The flag after the slash and the flag of the rule it names must map to the same bit, or the
    // second suffix would never be found.
    EXPECT_EQ(d.suffixes[0].continuation_mask, d.suffixes[1].flag_mask);
}

// may_accept turns candidates away before the full check: it must never turn
// away a word the check accepts, whatever mix of prefix, strip, condition and
// second suffix builds it.
TEST(AffixReaderTest, QuickRejectKeepsEveryAcceptedWord) {
    // R replaces a leading "ea" by "rea", so reasers is ease with its e replaced by ers (easers)
    // and then R. X and D hand on further flags, which allows chains such as do, doers, doerss.
    AffixDict d = make("PFX U Y 1\nPFX U 0 un .\n"
                       "PFX R Y 1\nPFX R ea rea ea\n"
                       "SFX S Y 2\nSFX S 0 s [^y]\nSFX S y ies y\n"
                       "SFX X Y 2\nSFX X 0 ers/S [^e]\nSFX X e ers/S e\n"
                       "SFX D Y 1\nSFX D 0 d/XS e\n",
                       "do/USX\ntry/SU\nease/RXD\nti/S\ny/S\nvelocipede/SX\n");
    // The parts combine to 5 * 9 * 11 = 495 candidates, a mix of real forms and near misses.
    const char* heads[] = {"", "un", "re", "rea", "u"};
    const char* middles[] = {"do", "try", "tri",       "ease",      "eas",
                             "ti", "y",   "velociped", "velocipede"};
    const char* ends[] = {"", "s", "ies", "ers", "erss", "ed", "edd", "eds", "edders", "dd", "d"};
    size_t accepted = 0;
    for (const char* h : heads) {
        for (const char* m : middles) {
            for (const char* e : ends) {
                std::string w = std::string(h) + m + e;
                // Only one direction is required: may_accept may let through a word that the full
                // check refuses, so refused candidates are skipped.
                if (!d.check_exact(w, 0))
                    continue;
                ++accepted;
                EXPECT_TRUE(d.may_accept(w)) << w;
            }
        }
    }
    // Words built each way: prefix, strip, two suffixes, prefix with a suffix.
    for (const char* w : {"undo", "reasers", "tries", "doers", "untries", "velocipeders", "eased"})
        EXPECT_TRUE(d.check_exact(w, 0)) << w;
    // Guards against a loop that proves nothing because hardly any candidate was accepted.
    EXPECT_GE(accepted, 7u);
    // A may_accept that said yes to everything would pass the loop above, so these words must be
    // turned away. Some begin or end like real forms but have a letter in between that no rule or
    // stem provides.
    struct Rejected {
        const char* word;
    } rejected[] = {{"xdo"}, {"velocipxdo"}, {"unxdo"}, {"qqqqqqqqqqqqqqqqqqqqs"}, {""}};
    for (const Rejected& r : rejected)
        EXPECT_FALSE(d.may_accept(r.word)) << r.word;
}

TEST(AffixReaderTest, CaseAndForbiddenWords) {
    AffixDict d = make("FORBIDDENWORD !\nNOSUGGEST ?\n", "paris\nLondon\nbad/!\nrude/?\n");
    struct Case {
        const char* word;
        bool known;
    } cases[] = {{"paris", true},   {"Paris", true},  {"PARIS", true},
                 {"pARIS", false},  {"London", true}, {"LONDON", true},
                 {"london", false}, {"bad", false},   {"rude", true}};
    // The second argument of check is a mask of flags that make a stem count as unknown. Title
    // case and capitals are accepted for a lowercase stem, and LONDON for London, but a stem with
    // a capital does not match in lowercase.
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(d.check(c.word, d.forbidden), c.known) << c.word;
    }
    // Adding nosuggest to the mask gives the stricter answer, while 0 ignores both flags. The
    // caller thus decides whether bad and rude are words; forms takes no mask and gives nothing
    // for a forbidden stem.
    EXPECT_FALSE(d.check("rude", d.forbidden | d.nosuggest));
    EXPECT_TRUE(d.check("bad", 0));
    EXPECT_TRUE(d.forms("bad").empty());
}

TEST(AffixReaderTest, SuggestionData) {
    // Repeated TRY letters are dropped, keeping the first of each: abcab becomes abc. A MAP group
    // with a parenthesised sequence and a REP line without a replacement are left out. The stated
    // counts are no limit: the third MAP line is still read although the header says 2.
    AffixDict d = make(
        "TRY abcab\nKEY qwe|asd\nMAP 2\nMAP aá\nMAP (ch)c\nMAP eé\nREP 1\nREP f ph\nREP x\n", "");
    EXPECT_EQ(d.try_chars, "abc");
    EXPECT_EQ(d.key, "qwe|asd");
    EXPECT_EQ(d.map, (std::vector<std::u32string>{U"aá", U"eé"}));
    EXPECT_EQ(d.rep, (std::vector<std::pair<std::string, std::string>>{{"f", "ph"}}));
}

// Stems come out sorted, whatever their order in the word file, and an empty prefix lists them
// all. The iterator ends by returning an empty value.
TEST(AffixReaderTest, StemsWithPrefix) {
    AffixDict d = make("", "pes\npesek\nkocka\npa\n");
    auto collect = [&](std::string_view prefix) {
        std::vector<std::string> out;
        StemsWithPrefix it = d.stems_with_prefix(prefix);
        while (auto s = it.next())
            out.emplace_back(*s);
        return out;
    };
    EXPECT_EQ(collect(""), (std::vector<std::string>{"kocka", "pa", "pes", "pesek"}));
    EXPECT_EQ(collect("pe"), (std::vector<std::string>{"pes", "pesek"}));
    EXPECT_TRUE(collect("z").empty());

    // A default-constructed dictionary must answer every query without tables, as make returns one
    // when a build fails.
    AffixDict empty;
    EXPECT_FALSE(empty.check("a", 0));
    EXPECT_TRUE(empty.forms("a").empty());
    EXPECT_FALSE(empty.stems_with_prefix("").next());
}

// A single capital counts as Title, not Upper. In 1A the digit comes first, so the word is Upper.
// A word without letters, such as the empty one, is Lower.
TEST(AffixReaderTest, Casing) {
    struct Case {
        const char* word;
        Casing want;
    } cases[] = {{"", Casing::Lower},    {"abc", Casing::Lower},  {"Abc", Casing::Title},
                 {"A", Casing::Title},   {"1A", Casing::Upper},   {"ABC", Casing::Upper},
                 {"aBc", Casing::Mixed}, {"ŽLUŤ", Casing::Upper}, {"ÉcoLe", Casing::Mixed}};
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(casing(c.word), c.want) << c.word;
    }
    // Capitalizing can lengthen a word by a character, so callers cannot assume equal lengths.
    EXPECT_EQ(capitalize("ßa"), "SSa");
    EXPECT_EQ(capitalize(""), "");
}

// A lone "." or an empty text gives an empty list, meaning no condition. Inside a longer condition
// "." takes up a position of its own, and "[]" is kept as a set without members instead of being
// refused.
TEST(AffixReaderTest, ParseCondition) {
    EXPECT_TRUE(parse_condition(".")->empty());
    EXPECT_TRUE(parse_condition("")->empty());
    auto c = parse_condition("[^aeiou]y.[]");
    ASSERT_TRUE(c);
    ASSERT_EQ(c->size(), 4u);
    EXPECT_TRUE((*c)[0].negated);
    EXPECT_EQ((*c)[0].members, U"aeiou");
    EXPECT_EQ((*c)[1].kind, Cond::Kind::Char);
    EXPECT_EQ((*c)[2].kind, Cond::Kind::Any);
    EXPECT_TRUE((*c)[3].members.empty());
}

TEST(AffixReaderTest, TwoCharacterAndAliasedFlags) {
    // Aliases number flag sets from 1; a word may also name its flags.
    AffixDict d = make("FLAG long\nAF 2\nAF AaBb # 1\nAF Bb # 2\n"
                       "SFX Aa Y 1\nSFX Aa 0 s .\nSFX Bb Y 1\nSFX Bb 0 ed/Aa .\n"
                       "PFX Cc Y 1\nPFX Cc 0 re .\nSFX Dd Y 1\nSFX Dd 0 ing/2 .\n",
                       "4\nwalk/1\njump/2\nplay/AaCc\nsing/Dd\n");
    struct Case {
        const char* word;
        bool ok;
    } cases[] = {
        {"walks", true},    {"walked", true},   {"jumped", true},  {"jumps", false},
        {"jumpeds", true},  {"plays", true},    {"replay", true},  {"replays", true},
        {"rewalk", false},  {"singinged", true}, {"singing", true}, {"sings", false},
    };
    // walk/1 stands for Aa and Bb, jump/2 for Bb alone, hence walks but not jumps. The ed of Bb
    // hands on Aa, giving jumpeds. The /2 after ing is an alias too: singing takes Bb and becomes
    // singinged.
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(d.check(c.word, d.forbidden), c.ok);
    }
    // Aa, Bb, Cc and Dd; the alias numbers are not flags themselves.
    EXPECT_EQ(d.flags.size(), 4u);
}

TEST(AffixReaderTest, BindingFlagsConversionsAndFullStrip) {
    // N marks a stem or affix that needs a further affix, X a prefix and suffix that belong
    // together, K a fixed case and O a part for compounds only. FULLSTRIP is set because F removes
    // the whole of go before adding went.
    AffixDict d = make("NEEDAFFIX N\nCIRCUMFIX X\nKEEPCASE K\nONLYINCOMPOUND O\nFULLSTRIP\n"
                       "ICONV 2\nICONV \u00e1 a\nICONV \u00e1\u00e1 b\n"
                       "PFX P Y 1\nPFX P 0 ber/X .\nSFX S Y 1\nSFX S 0 an/X .\n"
                       "SFX T Y 1\nSFX T 0 s .\nSFX F Y 1\nSFX F go went go\n"
                       "SFX C Y 1\nSFX C 0 ing/O .\nSFX D Y 1\nSFX D 0 er/NE .\n"
                       "SFX E Y 1\nSFX E 0 ly .\nPFX Q Y 1\nPFX Q 0 un/N .\nPFX R Y 1\nPFX R 0 re .\n"
                       "SFX G Y 1\nSFX G 0 ed/N .\n",
                       "abad/PSTR\nroot/NT\ntwin/N\ntwin/T\ncm/K\ngo/F\nfuge/O\nwalk/C\nkind/DE\n"
                       "tie/NQTG\nbab\n");
    struct Case {
        const char* word;
        bool ok;
    } cases[] = {
        {"abad", true},      {"abads", true},     {"berabadan", true}, // circumfix on both
        {"berabad", true},   {"abadan", false},   {"berabads", false}, // the prefix may stand alone
        {"reabadan", false}, {"reabads", true},   {"untied", false},   // both need another
        {"root", false},     {"roots", true},     {"twin", true},      // a homonym stands alone
        {"cm", true},        {"Cm", false},       {"CM", false},       // keeps its case
        {"go", true},        {"went", true},      {"fuge", false},     // a whole stem stripped
        {"walking", false},  {"walk", true},      {"kinder", false},   // needs another suffix
        {"kinderly", true},  {"kindly", true},    {"untie", false},    // needs another affix
        {"unties", true},    {"tied", false},    {"\u00e1bad", true}, {"\u00e1\u00e1", false}, // longest conversion
        {"b", false},        {"\u00e1b\u00e1d", true},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(d.check(c.word, d.forbidden), c.ok);
    }
    // Input is converted from left to right, longest match first: the first two letters become b,
    // the third becomes a, and x stays.
    EXPECT_EQ(d.converted("\u00e1\u00e1\u00e1x"), "bax");
    // The forms keep to the same bindings.
    auto forms = [&](const char* stem) {
        // Sorted because this part checks which forms exist, not their order.
        auto f = d.forms(stem);
        std::sort(f.begin(), f.end());
        return f;
    };
    EXPECT_EQ(forms("abad"), (std::vector<std::string>{"abad", "abads", "berabad", "berabadan",
                                                       "reabad", "reabads"}));
    // The bare root is missing because it needs an affix, just as kinder is missing below while
    // kinderly, which satisfies the need, is listed.
    EXPECT_EQ(forms("root"), (std::vector<std::string>{"roots"}));
    EXPECT_EQ(forms("kind"), (std::vector<std::string>{"kind", "kinderly", "kindly"}));
}

TEST(AffixReaderTest, CompileMasks) {
    // 128 letters, so that the indexes 63 and 64 used below fall on either side of a 64-bit
    // boundary in the mask.
    std::vector<char32_t> alphabet;
    for (char32_t c = 0x100; c < 0x180; ++c)
        alphabet.push_back(c);
    AffixEntry e;
    e.flag = alphabet[63];
    // The letter outside the alphabet sets no bit and causes no error; the expected mask holds bit
    // 64 alone.
    e.continuation = U"\u0140Z"; // index 64, and a letter outside the alphabet
    auto a = Affix::compile(e, alphabet);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->flag_mask, FlagMask::bit(63));
    EXPECT_EQ(a->continuation_mask, FlagMask::bit(64));
    // An entry with no condition set compiles as ".", which fits any base.
    EXPECT_EQ(a->condition, ".");
    e.condition = "[x";
    EXPECT_EQ(Affix::compile(e, alphabet).error(), "unclosed `[` in condition `[x`");
}

} // namespace
} // namespace scribola_proof::affix
