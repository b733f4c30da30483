// Read Aloud: the sentences of a stretch of one story (what is read, where
// sentences end, the tidied spoken text and its language) and the commands
// that drive the session's controller.
#include <algorithm>
#include <cmath>

#include "core_base/case_map.hpp"
#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "review/read_aloud.hpp"
#include "scribola_doc/boundaries.hpp"
#include "scribola_doc/complex_fields.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/speech.hpp"

namespace scribola_engine::speech {

using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Path;
using scribola_doc::Pos;

namespace {

// Counted in code points. Once a sentence without an end has reached this length, sentence_ranges
// cuts it at the next white space, so text without full stops still gives entries of moderate
// size.
constexpr std::size_t LONG_SENTENCE = 600;
// The hard limit in push_sentence for a stretch with no white space to cut at. This cut may fall
// inside a word.
constexpr std::size_t SENTENCE_PIECE = 1200;

// Words whose full stop does not end a sentence. Entries are in lower case and lack their last
// full stop, because abbreviation_before compares the lower-cased text in front of that stop;
// inner stops stay, as in "e.g".
constexpr std::string_view ABBREVIATIONS[] = {
    "al",  "e.g",  "i.e",  "eg",   "ie",   "cf",  "vs",   "etc", "fig",  "figs",   "eq",   "eqs",
    "no",  "nos",  "p",    "pp",   "vol",  "vols", "ch",  "chap", "sec", "tab",    "ref",  "refs",
    "dr",  "mr",   "mrs",  "ms",   "prof", "st",  "approx", "ca", "resp", "ed",   "eds",  "suppl",
    "jr",  "sr",   "inc",  "ltd",  "co",   "dept", "est", "min",  "max", "viz",    "ibid"};

// The text to speak as code points, with the paragraph bytes each one came from. The two vectors
// must grow together: chars[i] came from the range bytes[i], which is how a sentence found in
// chars gets its document positions.
struct SpokenText {
    std::u32string chars;
    std::vector<std::pair<std::size_t, std::size_t>> bytes;
};

bool is_space(char32_t c) { return core_base::text::is_white_space(c); }
bool letter_or_digit(char32_t c) { return scribola_doc::bidi::is_alnum(c); }

bool terminator(char32_t c) {
    return c == '.' || c == '!' || c == '?' || c == 0x2026 || c == 0x3002 || c == 0xFF01 ||
           c == 0xFF1F;
}
// Marks that may follow a terminator and still belong to the same sentence, so a closing quote or
// bracket stays with it and "?!" or "..." counts as one ending.
bool closer(char32_t c) {
    return c == '.' || c == '!' || c == '?' || c == '"' || c == '\'' || c == ')' || c == ']' ||
           c == 0xBB || c == 0x201D || c == 0x2019;
}

// Adds the text an inline object stands for. In the paragraph the object is one U+FFFC, three
// bytes in UTF-8, so every character added maps to the whole range off to off + 3; a sentence that
// starts or ends inside the object's text then covers the whole object.
void append_object_text(SpokenText& sp, std::string_view text, std::size_t off) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto d = core_base::text::utf8_decode(text, i);
        const std::size_t n = d.length ? d.length : 1;
        sp.chars.push_back(d.c);
        sp.bytes.push_back({off, off + 3});
        i += n;
    }
}

// Tells whether the full stop at i closes an abbreviation or an initial. It walks back from i over
// letters, digits and stops, but not past the sentence start s. For "see e.g. this" the stop after
// "g" gives the word "e.g", which is in the list.
bool abbreviation_before(const std::u32string& c, std::size_t s, std::size_t i) {
    std::size_t k = i;
    while (k > s && (c[k - 1] == '.' || letter_or_digit(c[k - 1])))
        --k;
    if (k == i)
        return false;
    std::string word;
    std::size_t letters = 0;
    char32_t only = 0;
    for (std::size_t q = k; q < i; ++q) {
        core_base::text::append_case_mapped(word, c[q], core_base::text::Case::Lower);
        if (c[q] != '.') {
            ++letters;
            only = c[q];
        }
    }
    // An initial such as "J.".
    if (letters == 1 && cmd::is_letter(only))
        return true;
    return std::find(std::begin(ABBREVIATIONS), std::end(ABBREVIATIONS), word) !=
           std::end(ABBREVIATIONS);
}

// Trims white space from both ends of [first, end) and appends what is left; a range of white
// space alone adds nothing.
void push_sentence(const std::u32string& c, std::size_t first, std::size_t end,
                   std::vector<std::pair<std::size_t, std::size_t>>& out) {
    while (first < end && is_space(c[first]))
        ++first;
    while (end > first && is_space(c[end - 1]))
        --end;
    // With 2500 characters this gives pieces of 1200, 1200 and 100. White space at a cut is
    // dropped, so the next piece starts on a visible character.
    while (end - first > SENTENCE_PIECE) {
        out.push_back({first, first + SENTENCE_PIECE});
        first += SENTENCE_PIECE;
        while (first < end && is_space(c[first]))
            ++first;
    }
    if (first < end)
        out.push_back({first, end});
}

// Splits the text into trimmed index ranges [first, end), in order. s is the start of the sentence
// being built and i the character looked at; whatever follows the last terminator becomes a
// sentence of its own.
std::vector<std::pair<std::size_t, std::size_t>> sentence_ranges(const std::u32string& c) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    const std::size_t n = c.size();
    std::size_t s = 0, i = 0;
    while (i < n) {
        std::size_t next = i + 1;
        if (terminator(c[i])) {
            std::size_t j = i + 1;
            while (j < n && closer(c[j]))
                ++j;
            next = std::max(i + 1, j);
            // White space or the end of the text must follow the closers, so the stop in "3.14" or
            // in a file name does not split. The abbreviation test applies to the plain full stop
            // alone: "etc." goes on, "etc!" ends.
            const bool ends = (j >= n || is_space(c[j])) &&
                              !(c[i] == '.' && abbreviation_before(c, s, i));
            if (ends) {
                push_sentence(c, s, j, out);
                s = j;
            }
        }
        // After an ordinary end s equals next, so the length is 0 and this cut does not fire on
        // top of it. It waits for white space to keep words whole.
        if (next - s >= LONG_SENTENCE && next < n && is_space(c[next])) {
            push_sentence(c, s, next, out);
            s = next;
        }
        i = next;
    }
    push_sentence(c, s, n, out);
    return out;
}

// Builds the spoken form of c[first, end): white space runs become one space, the space before , .
// : and ; goes, and brackets left empty are removed. With a citation skipped, "result [ ]." first
// becomes "result " and then, at the full stop, "result.".
std::string tidy(const std::u32string& c, std::size_t first, std::size_t end) {
    std::string t;
    for (std::size_t i = first; i < end; ++i) {
        const char32_t ch = c[i];
        if (is_space(ch)) {
            if (!t.empty() && t.back() != ' ')
                t += ' ';
        } else if (ch == ',' || ch == '.' || ch == ':' || ch == ';') {
            if (!t.empty() && t.back() == ' ')
                t.pop_back();
            t += static_cast<char>(ch);
        } else if (ch == ')' || ch == ']') {
            // Looks past one trailing space for the matching opener, so "( )" is dropped just like
            // "()". The space in front of the opener stays in t and absorbs the one that follows.
            std::string_view v = t;
            if (!v.empty() && v.back() == ' ')
                v.remove_suffix(1);
            const char open = ch == ')' ? '(' : '[';
            if (!v.empty() && v.back() == open) {
                t.resize(v.size() - 1);
            } else {
                t += static_cast<char>(ch);
            }
        } else {
            core_base::text::utf8_append(t, ch);
        }
    }
    if (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

// Keeps stretches of bare punctuation, such as a row of dashes, out of the queue.
bool has_letter_or_digit(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size()) {
        const auto d = core_base::text::utf8_decode(t, i);
        if (letter_or_digit(d.c))
            return true;
        i += d.length ? d.length : 1;
    }
    return false;
}

// Groups language codes by script, each group named by one of its languages. No value means the
// code is not in the table, which same_script treats as a group of its own.
std::optional<std::string> script_group(std::string_view code) {
    static constexpr std::pair<std::string_view, std::string_view> GROUPS[] = {
        {"ru", "ru"}, {"uk", "ru"}, {"be", "ru"}, {"bg", "ru"}, {"sr", "ru"}, {"mk", "ru"},
        {"kk", "ru"}, {"ky", "ru"}, {"mn", "ru"}, {"tg", "ru"}, {"el", "el"}, {"ar", "ar"},
        {"fa", "ar"}, {"ur", "ar"}, {"ps", "ar"}, {"ku", "ar"}, {"sd", "ar"}, {"ug", "ar"},
        {"he", "he"}, {"yi", "he"}, {"th", "th"}, {"ko", "ko"}, {"ja", "ja"}, {"zh", "zh"}};
    for (const auto& [c, g] : GROUPS)
        if (c == code)
            return std::string(g);
    return std::nullopt;
}

// Tells whether text detected as d can be read under the given language tag. Both codes must be in
// the same group or both be outside the table.
bool same_script(std::string_view d, std::string_view tag) {
    const std::string head = core_base::text::ascii_lower(tag.substr(0, tag.find('-')));
    const auto g = script_group(head), h = script_group(d);
    // Text with Han characters and no kana is detected as "zh", yet it may be Japanese or Korean,
    // so a tag of either language is accepted for it. The reverse does not hold: kana under a "zh"
    // tag is a mismatch.
    if (g && h)
        return *g == *h || (d == "zh" && (*g == "ja" || *g == "ko"));
    return !g && !h;
}

// Both ends count as inside. A field's end is the position of its closing placeholder character,
// so that character must be matched too.
bool in_ranges(const std::vector<std::pair<Pos, Pos>>& ranges, const Pos& p) {
    for (const auto& [a, b] : ranges)
        if (a <= p && p <= b)
            return true;
    return false;
}

} // namespace

// Decides by the first word of the field code, ignoring ASCII case. CITATION and BIBLIOGRAPHY
// count by themselves; ADDIN counts only if what follows starts with the marker of a known
// reference manager.
bool is_citation_code(std::string_view code) {
    namespace tx = core_base::text;
    const std::string_view s = tx::trim_white_space(code);
    if (s.empty())
        return false;
    std::size_t sp = 0;
    while (sp < s.size()) {
        const auto d = tx::utf8_decode(s, sp);
        if (tx::is_white_space(d.c))
            break;
        sp += d.length ? d.length : 1;
    }
    const std::string w = tx::ascii_lower(s.substr(0, sp));
    if (w == "citation" || w == "bibliography")
        return true;
    if (w != "addin")
        return false;
    // 5 is the length of "addin". Matching by prefix lets "ADDIN EN.CITE.DATA" pass through the
    // "EN.CITE" entry.
    std::string up(tx::trim_white_space(s.substr(std::min<std::size_t>(5, s.size()))));
    for (char& ch : up)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    for (std::string_view pre : {"ZOTERO_ITEM", "ZOTERO_BIBL", "CSL_CITATION", "CSL_BIBLIOGRAPHY",
                                 "MENDELEY", "EN.CITE", "EN.REFLIST"})
        if (std::string_view(up).starts_with(pre))
            return true;
    return false;
}

// Guesses a language from the scripts of the letters. Digits, spaces and punctuation are not
// counted, so they don't dilute the result. Latin and other unlisted letters go to `other`, which
// can make the answer empty but is never itself an answer.
std::optional<std::string> detect_language(std::string_view text) {
    struct Range {
        char32_t a, b;
    };
    auto in = [](char32_t c, std::initializer_list<Range> rs) {
        for (const auto& r : rs)
            if (c >= r.a && c <= r.b)
                return true;
        return false;
    };
    std::size_t cyr = 0, el = 0, ar = 0, he = 0, th = 0, ko = 0, kana = 0, han = 0, other = 0;
    bool ukrainian = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto d = core_base::text::utf8_decode(text, i);
        i += d.length ? d.length : 1;
        const char32_t c = d.c;
        if (!cmd::is_letter(c))
            continue;
        if (in(c, {{0x400, 0x52F}, {0x1C80, 0x1C8F}, {0x2DE0, 0x2DFF}, {0xA640, 0xA69F}})) {
            ++cyr;
            // One letter from this set is enough to label the Cyrillic text Ukrainian instead of
            // Russian.
            ukrainian = ukrainian || c == 0x404 || c == 0x406 || c == 0x407 || c == 0x454 ||
                        c == 0x456 || c == 0x457 || c == 0x490 || c == 0x491;
        } else if (in(c, {{0x370, 0x3FF}, {0x1F00, 0x1FFF}}))
            ++el;
        else if (in(c, {{0x600, 0x6FF}, {0x750, 0x77F}, {0x8A0, 0x8FF}, {0xFB50, 0xFDFF},
                        {0xFE70, 0xFEFF}}))
            ++ar;
        else if (in(c, {{0x590, 0x5FF}, {0xFB1D, 0xFB4F}}))
            ++he;
        else if (in(c, {{0xE00, 0xE7F}}))
            ++th;
        else if (in(c, {{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xAC00, 0xD7AF}}))
            ++ko;
        else if (in(c, {{0x3040, 0x30FF}, {0x31F0, 0x31FF}}))
            ++kana;
        else if (in(c, {{0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0x20000, 0x2FFFF}}))
            ++han;
        else
            ++other;
    }
    std::size_t ja = 0;
    // Japanese mixes kana with Han characters, so a single kana moves the whole Han count over to
    // Japanese. Clearing han keeps those letters from being counted twice in the total.
    if (kana > 0) {
        ja = kana + han;
        han = 0;
    }
    const std::pair<std::size_t, const char*> cands[] = {
        {cyr, ukrainian ? "uk" : "ru"}, {el, "el"}, {ar, "ar"}, {he, "he"},
        {th, "th"},                     {ko, "ko"}, {ja, "ja"}, {han, "zh"}};
    const std::size_t total = cyr + el + ar + he + th + ko + ja + han + other;
    const auto* best = &cands[0];
    // On a tie the earlier candidate wins, as the comparison is strict.
    for (const auto& c : cands)
        if (c.first > best->first)
            best = &c;
    // The leading script needs at least a fifth of the letters. 10 Greek letters among 50 give
    // "el" (50 < 50 is false); among 51 they give no language.
    if (best->first == 0 || 5 * best->first < total)
        return std::nullopt;
    return std::string(best->second);
}

// Chooses the language to speak from the text and its tags; the text overrules a tag of another
// script. Russian text tagged "en-US" gives "ru", while the tag "uk-UA" is kept, since it shares
// the script. With nothing detected, tag1 stands if it is valid.
std::optional<std::string> speech_language(std::string_view text,
                                           const std::optional<std::string>& tag1,
                                           const std::optional<std::string>& tag2) {
    const auto d = detect_language(text);
    const std::optional<std::string> t1 = tag1 ? valid_tag(*tag1) : std::nullopt;
    if (!d)
        return t1;
    // tag2 is the run's language for right-to-left text, so it is asked first, but just for Arabic
    // or Hebrew letters. Persian text is detected as "ar", and a tag2 of "fa-IR" corrects that.
    if (tag2) {
        const auto t2 = valid_tag(*tag2);
        if (t2 && (*d == "ar" || *d == "he") && same_script(*d, *t2))
            return t2;
    }
    if (t1)
        return same_script(*d, *t1) ? t1 : d;
    return d;
}

// Collects the sentences from `from` up to `to`, or to the end of the story when `to` is empty.
// Sentences don't cross paragraphs, and reading starts exactly at from.off, even in mid-sentence.
std::vector<Utterance> sentences(const scribola_doc::Document& doc, const Pos& from,
                                 const std::optional<Pos>& to, bool skip_citations) {
    std::vector<Utterance> out;
    const auto story = from.story;
    // Citations come in two forms: fields spread over the text, collected here as ranges, and
    // single inline field objects, tested below one by one.
    std::vector<std::pair<Pos, Pos>> citations;
    if (skip_citations)
        for (const auto& f : doc.field_ranges(story))
            if (is_citation_code(f.instr))
                citations.push_back({f.start, f.end});
    for (const Path& path : doc.para_paths(story)) {
        if (path < from.path)
            continue;
        // Stopping at the first path beyond `to` relies on para_paths giving paths in document
        // order.
        if (to && to->path < path)
            break;
        const auto* block = doc.block(story, path);
        const Paragraph* p = block ? block->para() : nullptr;
        if (!p)
            continue;
        SpokenText sp;
        std::size_t object = 0, o = 0;
        const std::string& t = p->text;
        while (o < t.size()) {
            const auto d = core_base::text::utf8_decode(t, o);
            const std::size_t n = d.length ? d.length : 1;
            const bool is_obj = d.c == 0xFFFC;
            // The nth U+FFFC of the text belongs to objects[n]. The counter must advance for
            // skipped placeholders as well, or later ones would be paired with the wrong object.
            const InlineObject* obj = is_obj && object < p->objects.size() ? &p->objects[object] : nullptr;
            if (is_obj)
                ++object;
            const bool skipped = (path == from.path && o < from.off) ||
                                 (to && path == to->path && o >= to->off) ||
                                 (!citations.empty() && in_ranges(citations, Pos{story, path, o}));
            if (!skipped) {
                if (is_obj) {
                    if (!obj) {
                    } else if (const auto* f = obj->as<InlineObject::Field>()) {
                        if (!(skip_citations && is_citation_code(f->instr)))
                            append_object_text(sp, f->result, o);
                    } else if (const auto* e = obj->as<InlineObject::Equation>()) {
                        append_object_text(sp, e->linear, o);
                    } else if (const auto* r = obj->as<InlineObject::Ruby>()) {
                        append_object_text(sp, r->base, o);
                    } else if (obj->is<InlineObject::PositionalTab>()) {
                        append_object_text(sp, "\t", o);
                    } else if (const auto* q = obj->as<InlineObject::Opaque>()) {
                        append_object_text(sp, q->text, o);
                    }
                } else {
                    char32_t c = d.c;
                    // These control characters become spaces so that the words on either side
                    // don't run together.
                    if (c == 0x9 || c == 0xA || c == 0xC || c == 0xE)
                        c = ' ';
                    sp.chars.push_back(c);
                    sp.bytes.push_back({o, o + n});
                }
            }
            o += n;
        }
        for (const auto& [first, end] : sentence_ranges(sp.chars)) {
            if (out.size() >= MAX_UTTERANCES) {
                SEVO_WARN("scribola_engine::speech",
                          "Read Aloud: the queue holds at most " + std::to_string(MAX_UTTERANCES) +
                              " sentences; the rest of the text is not read (start again from where it stops)");
                return out;
            }
            std::string text = tidy(sp.chars, first, end);
            if (!has_letter_or_digit(text))
                continue;
            // The end comes from the last character's byte range. A sentence whose last character
            // came from an object at offset 10 ends at 13, behind the object.
            const std::size_t a = sp.bytes[first].first, b = sp.bytes[end - 1].second;
            // The run holding the sentence's first byte decides the language tags. With runs of 3
            // and 5 bytes and a = 3, the totals 3 and 8 select the second run. The paragraph
            // mark's properties serve when no run reaches that far.
            const scribola_doc::CharProps* run_props = &p->mark;
            std::size_t total = 0;
            for (const auto& run : p->runs) {
                total += run.len;
                if (total > a) {
                    run_props = &run.props;
                    break;
                }
            }
            const std::optional<std::string> style =
                p->props.style ? std::optional<std::string>(*p->props.style) : std::nullopt;
            const auto lang1 = doc.styles->resolve_char_in(style, nullptr, *run_props).lang;
            const std::optional<std::string> lang2 =
                run_props->rare->lang_bidi ? std::optional<std::string>(*run_props->rare->lang_bidi)
                                           : std::nullopt;
            Utterance u;
            // The text must be examined before the next line moves it away.
            u.lang = speech_language(text, lang1, lang2);
            u.text = std::move(text);
            u.start = Pos{story, path, a};
            u.end = Pos{story, path, b};
            out.push_back(std::move(u));
        }
    }
    return out;
}

} // namespace scribola_engine::speech

namespace scribola_engine::cmd::read_aloud {

using speech::controller;

namespace {

// Starts reading from the selection when stopped; while a reading plays or is paused it just
// toggles that one and keeps its queue. skipCitations is stored first, so it also applies to later
// queues.
CmdResult start_reading(Session& s, const jsonkit::Value& args) {
    auto& ra = controller(s);
    if (auto b = p::boolean(args, "skipCitations"))
        ra.skip_citations = *b;
    if (ra.state() != speech::PlayState::Stopped) {
        ra.play_pause();
        return ra.status();
    }
    const bool collapsed = s.selection.collapsed();
    std::vector<speech::Utterance> list;
    // A caret reads on to the end of the story. If nothing readable follows it, as at the end of
    // the text, reading starts again from the story's beginning. A selection is read by itself.
    if (collapsed) {
        list = speech::sentences(s.document, s.selection.focus, std::nullopt, ra.skip_citations);
        if (list.empty())
            list = speech::sentences(s.document, s.document.start_of(s.selection.focus.story),
                                     std::nullopt, ra.skip_citations);
    } else {
        const auto [a, b] = s.selection.ordered();
        list = speech::sentences(s.document, a, b, ra.skip_citations);
    }
    if (list.empty())
        return core_base::err(CmdError::failed("there's nothing to read"));
    ra.start(std::move(list));
    return ra.status();
}

} // namespace

CmdResult read_aloud(Session& s, const jsonkit::Value& args) { return start_reading(s, args); }

CmdResult play_pause(Session& s, const jsonkit::Value& args) {
    auto& ra = controller(s);
    // An empty queue means nothing was loaded yet. A stopped reading keeps its queue, so there the
    // toggle resumes it instead of reading from the selection.
    if (ra.progress().second == 0)
        return start_reading(s, args);
    ra.play_pause();
    return ra.status();
}

CmdResult next(Session& s, const jsonkit::Value&) {
    controller(s).skip(+1);
    return controller(s).status();
}

CmdResult previous(Session& s, const jsonkit::Value&) {
    controller(s).skip(-1);
    return controller(s).status();
}

CmdResult stop(Session& s, const jsonkit::Value&) {
    controller(s).stop();
    return controller(s).status();
}

// Takes the first of "value" and "rate" that holds a finite number. Out-of-range numbers are not
// refused here: set_rate clamps them.
CmdResult speed(Session& s, const jsonkit::Value& args) {
    for (const char* key : {"value", "rate"}) {
        const jsonkit::Value* v = args.is_object() ? args.get(key) : nullptr;
        const auto* n = v ? v->as_number() : nullptr;
        if (!n)
            continue;
        const float f = static_cast<float>(n->f64());
        if (!std::isfinite(f))
            continue;
        controller(s).set_rate(f);
        return controller(s).status();
    }
    return core_base::err(CmdError::bad_params("`value` (number, 0.5…3) is required"));
}

// Sets the option, or flips it when no value is given. An unchanged value returns early, so the
// sentence being spoken is not interrupted.
CmdResult skip_citations(Session& s, const jsonkit::Value& args) {
    auto& ra = controller(s);
    const bool now = p::boolean(args, "value").value_or(!ra.skip_citations);
    if (now == ra.skip_citations)
        return ra.status();
    ra.skip_citations = now;
    // The queue was built under the old setting, so it is rebuilt from the start of the current
    // sentence. If that yields nothing, the old queue stays.
    if (auto cur = ra.current()) {
        const bool paused = ra.state() == speech::PlayState::Paused;
        auto list = speech::sentences(s.document, cur->start, std::nullopt, now);
        if (!list.empty()) {
            ra.start(std::move(list));
            // start puts a filled queue into the playing state, so a paused reading has to be
            // toggled back.
            if (paused)
                ra.play_pause();
        }
    }
    return ra.status();
}

CmdResult status(Session& s, const jsonkit::Value&) { return controller(s).status(); }

// Moves the caret behind the next citation and behind those that directly continue it. In "[1],
// [2]; [3] and" a caret before "[1]" lands after "[3]".
CmdResult past_citation(Session& s, const jsonkit::Value&) {
    using scribola_doc::Pos;
    const Pos caret = s.selection.ordered().second;
    const auto story = caret.story;
    const auto& d = s.document;
    std::vector<std::pair<Pos, Pos>> ranges;
    for (const auto& f : d.field_ranges(story))
        if (speech::is_citation_code(f.instr))
            ranges.push_back({f.start, Pos{f.end.story, f.end.path, f.end.off + 3}});
    for (const auto& path : d.para_paths(story)) {
        const auto* b = d.block(story, path);
        const auto* p = b ? b->para() : nullptr;
        if (!p)
            continue;
        for (std::size_t off : p->object_offsets()) {
            const auto* o = p->object_at(off);
            if (const auto* f = o ? o->as<scribola_doc::InlineObject::Field>() : nullptr;
                f && speech::is_citation_code(f->instr))
                ranges.push_back({Pos{story, path, off}, Pos{story, path, off + 3}});
        }
    }
    // Range fields and inline objects were gathered separately, so they must be sorted before the
    // search can take the first match.
    std::sort(ranges.begin(), ranges.end());
    // Comparing the end lets a caret inside a citation leave that citation, while one already
    // standing at its end goes on to the next.
    auto it = std::find_if(ranges.begin(), ranges.end(), [&](const auto& r) { return r.second > caret; });
    if (it == ranges.end())
        return core_base::err(CmdError::failed("there's no citation after the caret"));
    Pos target = it->second;
    for (++it; it != ranges.end(); ++it) {
        const Pos& start = it->first;
        if (start.path != target.path || start.story != target.story || start.off < target.off)
            break;
        const auto* p = d.para_at(target);
        // Together with the test above this keeps target.off <= start.off <= size, which the
        // substr below needs.
        if (!p || start.off > p->text.size())
            break;
        const std::string_view between = std::string_view(p->text).substr(target.off, start.off - target.off);
        // Commas, semicolons and white space join two citations, and so does no text at all
        // between them.
        bool joined = true;
        for (std::size_t i = 0; joined && i < between.size();) {
            const auto c = core_base::text::utf8_decode(between, i);
            joined = c.c == ',' || c.c == ';' || core_base::text::is_white_space(c.c);
            i += c.length ? c.length : 1;
        }
        if (!joined)
            break;
        target = it->second;
    }
    s.selection = session::Selection::caret(d.clamp(target));
    s.goal_x.reset();
    return sel_result(s);
}

} // namespace scribola_engine::cmd::read_aloud
