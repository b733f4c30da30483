// The rest of the proofing group: adding a word to the user dictionary,
// ignoring one everywhere, checking spelling as you type, the small
// thesaurus, and the word count.
#include "core_base/text.hpp"
#include "jsonkit/write.hpp"
#include "review/proofing.hpp"
#include "review/word_count.hpp"
#include "runtime/handlers.hpp"
#include "scribola_doc/story_walk.hpp"
#include "scribola_doc/text_stats.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/page.hpp"
#include "scribola_proof/proof.hpp"

namespace scribola_engine::cmd::review {

namespace {

// The number quoted in add_to_dictionary's refusal. The test itself is made by
// scribola_proof::custom_word, so changing this alone changes the message and not the limit.
constexpr std::size_t WORD_LIMIT = 64;

// A row owns nothing: the word and the synonyms are views, and the list refers to an array that
// lives as long as the object its braces initialise. That suits constant rows written out in a
// namespace-scope table, not rows put together at run time.
struct Synonyms {
    std::string_view word;
    std::initializer_list<std::string_view> list;
};

// Keys are written in lower case because thesaurus() lower-cases the word before it compares. Only
// the left column is searched, by whole word: "big" gives "large", while "large" and "bigger" give
// nothing. Two rows with one key would both be listed, in table order.
const Synonyms THESAURUS[] = {
    {"good", {"fine", "excellent", "decent", "solid", "worthy"}},
    {"bad", {"poor", "inferior", "faulty", "unpleasant"}},
    {"big", {"large", "huge", "sizable", "vast", "major"}},
    {"small", {"little", "tiny", "compact", "minor", "modest"}},
    {"fast", {"quick", "rapid", "swift", "speedy"}},
    {"slow", {"unhurried", "gradual", "leisurely", "sluggish"}},
    {"happy", {"glad", "cheerful", "content", "joyful", "pleased"}},
    {"sad", {"unhappy", "sorrowful", "downcast", "gloomy"}},
    {"important", {"significant", "key", "vital", "essential", "major"}},
    {"show", {"display", "reveal", "present", "demonstrate"}},
    {"make", {"create", "build", "produce", "construct", "form"}},
    {"use", {"employ", "apply", "utilize", "operate"}},
    {"help", {"assist", "aid", "support", "serve"}},
    {"start", {"begin", "launch", "open", "initiate"}},
    {"end", {"finish", "close", "conclude", "stop"}},
    {"say", {"state", "tell", "remark", "mention"}},
    {"think", {"believe", "consider", "reckon", "suppose"}},
    {"new", {"fresh", "novel", "recent", "modern"}},
    {"old", {"aged", "former", "ancient", "vintage"}},
    {"beautiful", {"lovely", "attractive", "gorgeous", "stunning"}},
    {"easy", {"simple", "effortless", "straightforward"}},
    {"hard", {"difficult", "tough", "demanding", "firm"}},
    {"work", {"labor", "effort", "job", "task", "operate"}},
    {"idea", {"concept", "notion", "thought", "plan"}},
    {"change", {"alter", "modify", "adjust", "shift"}},
    {"great", {"excellent", "superb", "terrific", "considerable"}},
    {"very", {"extremely", "highly", "truly", "really"}},
    {"shared", {"common", "joint", "communal", "mutual"}},
    {"community", {"group", "society", "collective", "circle"}},
};

// An explicit "word" argument wins and is returned untrimmed. Without one the word is the text of
// the proofing issue at the selection's focus; with neither the result is empty, which
// add_to_dictionary refuses and ignore_all lets through.
std::string word_argument(const Session& s, const jsonkit::Value& args) {
    if (auto w = p::str(args, "word"))
        return std::string(*w);
    if (auto li = issue_at(s, s.selection.focus)) {
        const auto* para = s.document.para_at(li->start);
        // Offsets are bytes into the paragraph's text. The ordering test keeps the length
        // subtraction from wrapping, and the size test keeps substr inside the text: 4 to 9 takes
        // the five bytes from 4.
        if (para && li->start.off <= li->end.off && li->end.off <= para->text.size())
            return para->text.substr(li->start.off, li->end.off - li->start.off);
    }
    return {};
}

// The squiggles are drawn into the layout: a change of what is checked lays
// the pages out again.
void drop_layout(Session& s) {
    // Both stores of laid-out content go together. layout_cache may be null, and it is emptied in
    // place and not released.
    s.cached_layout.reset();
    if (s.layout_cache)
        s.layout_cache->clear();
}

} // namespace

// The JSON string writer appends the surrounding quotes and the escapes, so a word holding a quote
// still reads as one quoted item.
std::string quoted_in_marks(std::string_view t) {
    std::string out;
    jsonkit::write_string(out, t);
    return out;
}

// Refuses an empty word first, then whatever custom_word turns down. The dictionary receives *ok,
// the form custom_word returns, while the reply repeats the word as it was given.
CmdResult add_to_dictionary(Session& s, const jsonkit::Value& args) {
    const std::string word = word_argument(s, args);
    if (word.empty())
        return core_base::err(CmdError::bad_params("no word"));
    const auto ok = scribola_proof::custom_word(word);
    if (!ok)
        return core_base::err(CmdError::bad_params(quoted_in_marks(word) + " isn't a single word of at most " +
                                                   std::to_string(WORD_LIMIT) + " characters"));
    // Adding comes before the save and before the layout is dropped, so both steps work with the
    // new word in place.
    scribola_proof::add_word(*ok);
    // The save's list is of the words to take out: none here.
    s.save_user_dictionary({});
    drop_layout(s);
    return jsonkit::Value(jsonkit::Object{{"added", jsonkit::Value(word)}});
}

// An empty or blank word is no error here: nothing is ignored, the layout is still dropped and the
// reply carries the word untrimmed.
CmdResult ignore_all(Session& s, const jsonkit::Value& args) {
    const std::string word = word_argument(s, args);
    const std::string_view trimmed = core_base::text::trim_white_space(word);
    if (!trimmed.empty())
        scribola_proof::ignore_word(trimmed);
    drop_layout(s);
    return jsonkit::Value(jsonkit::Object{{"ignored", jsonkit::Value(word)}});
}

// An explicit value sets the state, so repeating the call is harmless; without one the current
// preference is flipped.
CmdResult toggle_spelling(Session& s, const jsonkit::Value& args) {
    const bool v = p::boolean(args, "value").value_or(!s.prefs.check_spelling);
    // The state is held twice, in the preferences and in the view. Both are written from the same
    // value so that they can't disagree.
    s.prefs.check_spelling = v;
    s.view.proofing = v;
    drop_layout(s);
    return jsonkit::Value(jsonkit::Object{{"value", v}});
}

// Looks up the given word, or the one at the caret. A word without a row gives an empty "synonyms"
// list, not an error; the call fails only when no word is given and the focus has no paragraph.
CmdResult thesaurus(Session& s, const jsonkit::Value& args) {
    std::string word;
    if (auto w = p::str(args, "word")) {
        word = io::unicode_lower(*w);
    } else {
        const auto* para = s.document.para_at(s.selection.focus);
        if (!para)
            return core_base::err(CmdError::failed("no word"));
        // word_at gives a start and an end offset. White space is trimmed off the slice since the
        // table is matched exactly: "Good " becomes "good" and finds its row.
        const auto [a, b] = para->word_at(s.selection.focus.off);
        word = io::unicode_lower(
            core_base::text::trim_white_space(std::string_view(para->text).substr(a, b - a)));
    }
    jsonkit::Array list;
    for (const auto& row : THESAURUS)
        if (row.word == word)
            for (auto syn : row.list)
                list.push_back(jsonkit::Value(syn));
    jsonkit::Object o;
    o.push("word", jsonkit::Value(word));
    o.push("synonyms", jsonkit::Value(std::move(list)));
    return jsonkit::Value(std::move(o));
}

CmdResult word_count(Session& s, const jsonkit::Value& args) {
    // The choice is stored in the session, so a later call without the argument counts the same
    // way as this one.
    if (auto b = p::boolean(args, "includeTextBoxes"))
        s.count_text_boxes = *b;
    const auto& d = s.document;
    // With text boxes: the notes and text boxes the body reaches, and those
    // they reach in turn; never what headers and footers reach.
    const std::vector<scribola_doc::StoryRef> stories =
        s.count_text_boxes ? d.walk_stories({scribola_doc::StoryRef::body()}, scribola_doc::story_links)
                           : std::vector<scribola_doc::StoryRef>{scribola_doc::StoryRef::body()};
    // A selected picture or shape counts the whole text, as a caret does.
    const bool counts_selection = !s.selection.collapsed() && checks::object_selected(s).has_value();
    std::string text;
    std::size_t words = 0;
    // A selection is counted from its own text, words included. Otherwise each story adds its own
    // word count, and its text is collected for the character and paragraph counts.
    if (counts_selection) {
        text = s.selected_text();
        words = scribola_doc::count_words(text);
    } else {
        for (std::size_t i = 0; i < stories.size(); ++i) {
            std::string t = d.plain_text(stories[i]);
            if (!t.empty() && t.back() == '\n')
                t.pop_back();
            // Each story's final newline was taken off above, so one newline goes between stories:
            // "ab\n" and "c\n" join as "ab\nc".
            if (i)
                text += '\n';
            text += t;
            words += d.story_word_count(stories[i]);
        }
    }
    std::size_t characters = 0, with_spaces = 0, paragraphs = 0;
    bool line_has_text = false;
    std::size_t i = 0;
    // The loop runs one step past the text so that a last line without a newline is closed too.
    // For "ab c\n\nd" it finds 4 characters, 5 with spaces and 2 paragraphs, since the empty line
    // has no text.
    while (i <= text.size()) {
        if (i == text.size() || text[i] == '\n') {
            paragraphs += line_has_text;
            line_has_text = false;
            ++i;
            continue;
        }
        const auto dch = core_base::text::utf8_decode(text, i);
        // A decode that reports no length still moves on by one byte; otherwise the loop would
        // never end.
        i += dch.length ? dch.length : 1;
        if (dch.c != '\r')
            ++with_spaces;
        if (!core_base::text::is_white_space(dch.c)) {
            ++characters;
            line_has_text = true;
        }
    }
    // Pages and lines stay 0 when there is no layout or it isn't a paged one.
    std::size_t pages = 0, lines = 0;
    if (auto layout = s.layout())
        if (const auto* paged = pages_of(*layout)) {
            pages = paged->pages.size();
            // Pages and lines describe the laid-out document even when a selection is counted. An
            // item's lines are added only if its story is among `stories`, with `end` exclusive:
            // first 3 and end 7 add 4.
            for (const auto& page : paged->pages)
                for (const auto* items : {&page.items, &page.header, &page.footer})
                    for (const auto& item : *items)
                        if (const auto* l = std::get_if<scribola_layout::Placed::Lines>(&item.v))
                            if (std::find(stories.begin(), stories.end(), l->story) != stories.end())
                                lines += l->end - l->first;
        }
    jsonkit::Object o;
    o.push("pages", jsonkit::Value(static_cast<std::uint64_t>(pages)));
    o.push("words", jsonkit::Value(static_cast<std::uint64_t>(words)));
    o.push("characters", jsonkit::Value(static_cast<std::uint64_t>(characters)));
    o.push("charactersWithSpaces", jsonkit::Value(static_cast<std::uint64_t>(with_spaces)));
    o.push("paragraphs", jsonkit::Value(static_cast<std::uint64_t>(paragraphs)));
    o.push("lines", jsonkit::Value(static_cast<std::uint64_t>(lines)));
    o.push("includeTextBoxes", jsonkit::Value(s.count_text_boxes));
    return jsonkit::Value(std::move(o));
}

} // namespace scribola_engine::cmd::review
