// The RTF reader's tokenizer, its groups and destinations, and the control
// words of each destination.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <span>

#include "core_base/text.hpp"
#include "rtf/rtf_reader.hpp"
#include "scribola_doc/encoding.hpp"
#include "scribola_doc/link.hpp"

namespace scribola_formats::rtf {

namespace {

// Deeper groups are not pushed; open_group counts them in extra_depth and close_group counts them
// off first. The stack stays bounded however far the input nests, and the braces still pair up.
constexpr std::size_t MAX_DEPTH = 512;
constexpr std::size_t MAX_NAME = 32;
// The limit is 64 MiB for one picture. Hex digits past it are dropped byte by byte in text(),
// while a \bin block that would cross it is dropped whole in parse().
constexpr std::size_t MAX_PICTURE = 67108864;
// Colours kept from the colour table. Entries past this are ignored, and an index past the table's
// end reads as no colour.
constexpr std::size_t MAX_TABLE = 4096;
constexpr std::size_t MAX_FIELDS = 100000;
// This limit and MAX_BOOKMARK are tested before a run is added, not after, so the stored text can
// end up longer than the limit by one run.
constexpr std::size_t MAX_INSTRUCTION = 4095;
constexpr std::size_t MAX_BOOKMARK = 255;
// Here and for MAX_SHAPE_PROPERTY the new length is tested first, so a run that would not fit is
// left out whole instead of being cut.
constexpr std::size_t MAX_FIELD_RESULT = 64;
constexpr std::size_t MAX_SHAPE_PROPERTY = 64;

// The fields whose result the layout works out, by their instruction's
// first word. They stay live fields rather than their saved result text: a
// header's page number must count each page, not repeat the writer's "1".
// The instruction keeps its switches after the name, so that a number
// written "\* roman" is counted in roman numerals.
std::optional<std::string> layout_field(std::string_view instruction) {
    // The word ends at a blank or at a backslash, so "PAGE\* roman" is matched too. The name comes
    // back in capitals with the rest as written: " page \* roman " gives "PAGE \* roman". Nothing
    // is returned for other instructions, and \fldrslt then looks for a link target instead.
    std::string_view t = core_base::text::trim_white_space(instruction);
    const std::string_view word = t.substr(0, t.find_first_of(" \t\\"));
    // Compared as ASCII, whatever the process locale's letter cases.
    for (std::string_view name : {"PAGE", "NUMPAGES", "SECTIONPAGES"})
        if (core_base::text::ascii_iequal(word, name))
            return std::string(name).append(t.substr(word.size()));
    return std::nullopt;
}

bool one_of(std::string_view n, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), n) != words.end();
}

std::int32_t clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) { return std::clamp(v, lo, hi); }

// Which side a padding word names (top, left, bottom, right), whether it is
// the row's or the cell's, and whether it gives the unit or the value. The
// cell's words for the top and the left side name each other's side: office
// suites write \clpadl for the top and \clpadt for the left (and so the
// unit words \clpadfl and \clpadft), and read them so, and the files they
// make lay out as they show them only when they are read that way.
struct PaddingSide {
    // The slot in a Padding's value and in_twips arrays: 0 top, 1 left, 2 bottom, 3 right. The
    // border slots in format_word have the same order.
    std::size_t index = 0;
    bool row = false, unit = false;
};
// The name is peeled from the front: the prefix, an optional f for the unit, then one letter for
// the side. "trpaddfl" leaves "fl", so it is the row's unit word for slot 1. "clpadt" leaves "t",
// the cell's value for slot 1, the left. A longer rest or another letter is no padding word, and
// body_word goes on to its other tests.
std::optional<PaddingSide> padding_side(std::string_view n) {
    PaddingSide s;
    if (n.starts_with("trpadd"))
        s.row = true, n.remove_prefix(6);
    else if (n.starts_with("clpad"))
        n.remove_prefix(5);
    else
        return std::nullopt;
    // The f counts as the unit mark only with a side letter after it, so a rest of one letter is
    // taken as a side.
    if (n.size() == 2 && n[0] == 'f')
        s.unit = true, n.remove_prefix(1);
    if (n.size() != 1)
        return std::nullopt;
    switch (n[0]) {
    case 't': s.index = s.row ? 0 : 1; break;
    case 'l': s.index = s.row ? 1 : 0; break;
    case 'b': s.index = 2; break;
    case 'r': s.index = 3; break;
    default: return std::nullopt;
    }
    return s;
}

// The number format of a \levelnfc value.
scribola_doc::section::NumFormat level_format(std::int32_t nfc) {
    using F = scribola_doc::section::NumFormat;
    // Shared by \levelnfc and the older numbering, whose \pnucrm, \pnlcrm, \pnucltr and \pnlcltr
    // are stored as 1 to 4 to fit this table. A number not listed is counted in plain decimals, so
    // a list keeps its numbers even when its format is unknown.
    switch (nfc) {
    case 1: return F::UpperRoman;
    case 2: return F::LowerRoman;
    case 3: return F::UpperLetter;
    case 4: return F::LowerLetter;
    case 5: return F::Ordinal;
    case 6: return F::CardinalText;
    case 7: return F::OrdinalText;
    case 22: return F::DecimalZero;
    case 23: return F::Bullet;
    case 255: return F::None;
    default: return F::Decimal;
    }
}

// A list's levels as the document takes them: the label of \leveltext, whose
// first character is its length, with the level numbers written as "%1".."%9".
std::shared_ptr<const std::vector<model::ListLevelDef>> list_levels(const std::vector<Reader::RawLevel> &raw) {
    auto out = std::make_shared<std::vector<model::ListLevelDef>>();
    for (const auto &r : raw) {
        model::ListLevelDef def;
        def.format = level_format(r.nfc);
        // A negative start would wrap to a huge number in the unsigned field, so it is raised to 0
        // before the cast.
        def.start = static_cast<std::uint32_t>(std::max(r.start, 0));
        def.font = r.font;
        def.text.clear();
        if (!r.text.empty()) {
            // The length counts characters after the first one and is cut to what was really read,
            // so the loop stays inside the text. For \leveltext\'02\'00.; the text is 2, 0, '.',
            // ';' and the length 2: the 0 becomes "%1", the full stop is copied, and the closing
            // semicolon is left out, which gives "%1.".
            const std::size_t length = std::min<std::size_t>(r.text.front(), r.text.size() - 1);
            for (std::size_t i = 1; i <= length; ++i) {
                const char32_t c = r.text[i];
                // Values 0 to 8 are the numbers of levels one to nine, so 0 is written "%1" and 8
                // is written "%9".
                if (c < 9) {
                    def.text += '%';
                    def.text += static_cast<char>('1' + c);
                } else if (c != '%') {
                    // A percent sign of the label itself is left out, since it would read as the
                    // start of a level number in the text built here.
                    core_base::text::utf8_append(def.text, c);
                }
            }
        }
        out->push_back(std::move(def));
    }
    return out;
}

// A switch word with no number turns its property on, as \b does; \b0 turns it off, and another
// number such as \b1 turns it on.
bool toggle(bool has, std::int32_t p) { return !has || p != 0; }

// RTF gives sizes in half points: \fs24 is 12 pt. Zero and negative sizes give no size at all, and
// the rest are held between 1 and 1638 pt, so \fs1 becomes 1 pt.
std::optional<float> font_size(std::int32_t n) {
    if (n <= 0)
        return std::nullopt;
    return std::clamp(static_cast<float>(n) / 2.0f, 1.0f, 1638.0f);
}

// Groups whose content is dropped.
bool skipped_destination(std::string_view n) {
    // Some of these groups repeat what is read elsewhere. \listtext and \pntext hold an item's
    // label as plain text, which would stand beside the number made from the list, and \nonshppict
    // holds a second form of the picture in \shppict. Taking such a word off the list would put
    // that text or picture in the document twice.
    static constexpr std::array<std::string_view, 53> WORDS{
        "xe",        "tc",        "do",          "sp",          "pnseclvl",
        "txe",       "info",      "vern",        "falt",        "atnid",
        "pntext",    "object",    "buptim",      "edmins",      "docvar",
        "panose",    "pgptbl",    "private",     "bkmkend",     "comment",
        "company",   "manager",     "revtim",      "printim",
        "version",   "rsidtbl",   "mmathPr",     "filetbl",     "objdata",
        "fontemb",   "htmltag",   "listtext",    "operator",
        "category",  "nofpages",  "nofwords",    "nofchars",    "xmlnstbl",
        "pgdsctbl",  "fontfile",  "mhtmltag",    "listpicture", "atnauthor",
        "hlinkbase", "themedata", "datastore",   "generator",   "userprops",
        "annotation", "nonshppict", "background", "latentstyles",
        "colorschememapping"};
    return std::find(WORDS.begin(), WORDS.end(), n) != WORDS.end();
}

std::optional<InfoKind> info_kind(std::string_view n) {
    if (n == "title")
        return InfoKind::Title;
    if (n == "author")
        return InfoKind::Author;
    if (n == "subject")
        return InfoKind::Subject;
    if (n == "keywords")
        return InfoKind::Keywords;
    if (n == "doccomm")
        return InfoKind::Comment;
    return std::nullopt;
}

// The character set number of a font entry as a code page: 204, the Cyrillic set, is 1251, and
// 128, the Japanese one, is 932. A set not listed gives none, and \fcharset then clears the page
// the entry had so far.
std::optional<std::uint16_t> charset_code_page(std::int32_t n) {
    switch (n) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254:
    case 255: return 437;
    default: return std::nullopt;
    }
}

// Whether N names a code page the text may be in.
bool is_text_code_page(std::int32_t n) {
    // The range is tested before the cast to 16 bits; without that, 66788 would wrap round to 1252
    // and be taken for a real code page.
    return n > 0 && n <= 65535 && scribola_doc::encoding::is_text_code_page(static_cast<std::uint16_t>(n));
}

} // namespace

// ---- groups ------------------------------------------------------------------

// The older numbering becomes a list of one level: the paragraphs of one
// numbering number on from each other, as the lists of the list table do.
void Reader::end_old_numbering(St &para) {
    // Called from close_group when a \pn group ends in body text, with the state of the paragraph
    // around it. Numberings are compared by what they say: one equal to an earlier one takes that
    // one's list, and a new one is first added to the list table under an id of its own.
    auto at = std::find(old_numberings.begin(), old_numberings.end(), numbering_read);
    if (at == old_numberings.end()) {
        // At most 256 different numberings are kept. A paragraph with a further new one leaves
        // here with its list as it was.
        if (old_numberings.size() >= 256)
            return;
        old_numberings.push_back(numbering_read);
        at = old_numberings.end() - 1;
        model::ListLevelDef def;
        // Level 10 is the mark \pnlvlblt leaves for a bullet. The text before the number is then
        // the bullet itself, and U+2022 stands in when there is none.
        if (numbering_read.level == 10) {
            def.format = scribola_doc::section::NumFormat::Bullet;
            def.text = numbering_read.before.empty() ? std::string("\xE2\x80\xA2") : numbering_read.before;
        } else {
            def.format = level_format(numbering_read.nfc);
            // "%1" is where the counted number goes, so "(" before and ")" after give the label
            // "(%1)".
            def.text = numbering_read.before + "%1" + numbering_read.after;
        }
        def.start = static_cast<std::uint32_t>(std::max(numbering_read.start, 0));
        def.font = numbering_read.font;
        // These ids count up from the least 32-bit number: the first numbering is -2147483648, the
        // next -2147483647. That keeps them far from the small numbers files usually give their
        // own lists, which share the same two tables.
        const std::int32_t id = std::numeric_limits<std::int32_t>::min() + std::int32_t(at - old_numberings.begin());
        // The one definition is repeated for all nine levels, so whichever level the paragraph
        // names has an entry.
        list_table[id] = std::make_shared<const std::vector<model::ListLevelDef>>(9, def);
        // A paragraph names its list by an override number, as \ls does, so the new list needs an
        // override too; here the number simply leads to itself.
        list_overrides[id] = id;
    }
    const auto index = static_cast<std::int32_t>(at - old_numberings.begin());
    para.list = std::numeric_limits<std::int32_t>::min() + index;
    // \pnlvl1 to \pnlvl9 become levels 0 to 8. Body numbering (0) and bullets (10) go to the first
    // level.
    para.list_level = numbering_read.level >= 1 && numbering_read.level <= 9 ? numbering_read.level - 1 : 0;
}

void Reader::open_group() {
    skip_left = 0;
    // The state is copied, not reset: the new group starts with the formatting, destination and
    // field of the group around it, and close_group puts the outer state back.
    if (depth() < MAX_DEPTH)
        stack.push_back(st);
    else
        ++extra_depth;
    star = false;
    // With star, this lets destination_word recognise a group that opens with \* and a word
    // unknown here, and pass over the whole of it.
    first_in_group = true;
}

void Reader::close_group() {
    // Waiting bytes belong to the closing group's font and destination, so they are decoded before
    // its state is given up.
    flush_bytes();
    skip_left = 0;
    if (extra_depth > 0) {
        --extra_depth;
    } else {
        // What the group gathered is filed here, while st is still its own. A font, style or
        // author whose last entry lacks its closing semicolon is ended by the brace instead of
        // being lost.
        switch (st.dest) {
        case Dest::FontTable:
            if (!font_name.empty())
                end_font();
            break;
        case Dest::StyleSheet:
            if (!style_name.empty())
                end_style();
            break;
        case Dest::Info: {
            std::string t(core_base::text::trim_white_space(info_text));
            info_text.clear();
            switch (static_cast<InfoKind>(st.dest_kind)) {
            case InfoKind::Title: meta.title = std::move(t); break;
            case InfoKind::Author: meta.author = std::move(t); break;
            case InfoKind::Subject: meta.subject = std::move(t); break;
            case InfoKind::Keywords: meta.keywords = std::move(t); break;
            case InfoKind::Comment: meta.description = std::move(t); break;
            }
            break;
        }
        case Dest::RevTable:
            if (!core_base::text::trim_white_space(author).empty())
                end_author();
            break;
        default:
            break;
        }
        // A note, a shape, a box's text and a field's result end with their
        // own group, while its formatting still holds.
        if (field_result && depth() == field_result_depth) {
            push_inline(std::move(*field_result));
            field_result.reset();
        }
        if (!open_stories.empty() && depth() == open_stories.back().depth)
            end_story();
        if (shape && depth() == shape->depth)
            end_shape();
        if (st.dest == Dest::ShapeProp && shape)
            shape_property();
        // A closing brace with no group to close finds the stack empty and leaves the state as it
        // is.
        if (!stack.empty()) {
            // The closed group's state is kept for a moment, since a numbering or an old format
            // read in it has to be handed to the paragraph or run around it.
            St child = std::move(st);
            st = std::move(stack.back());
            stack.pop_back();
            // The numbering describes the paragraph that holds the group. Set before the outer
            // state was back, it would have been thrown away with the inner one.
            if (child.dest == Dest::Numbering && st.dest == Dest::Body)
                end_old_numbering(st);
            if (child.dest == Dest::FormatChange && st.dest == Dest::Body) {
                if (static_cast<ChangeKind>(child.dest_kind) == ChangeKind::Chars) {
                    st.old_char_props =
                        std::make_shared<const std::vector<Word>>(std::move(child.old_char_words));
                    // The author and date move out only where the old format's group gave them.
                    // Otherwise those set by \crauth and \crdate in the outer text stay.
                    if (child.old_change_author)
                        st.change_author = *child.old_change_author;
                    if (child.old_change_date)
                        st.change_date = *child.old_change_date;
                } else {
                    st.old_para_props = std::make_shared<const Para>(para_format(child));
                }
            }
            // The depths compared below were noted inside their groups, and the state has now been
            // popped. A \pict met at depth 5 therefore ends when d becomes 4, not when a group
            // within it closes. The tests further up run before the pop and so compare for
            // equality.
            const std::size_t d = depth();
            if (pict_depth && d < *pict_depth)
                end_picture();
            // Inner groups inherit the field's index, so closing the instruction or the result
            // leaves the same index outside and ends nothing. The field is over when the outer
            // state has none, or the index of an enclosing field.
            if (child.field && (!st.field || *st.field != *child.field))
                end_field(*child.field);
            if (bookmark && d < bookmark_depth)
                end_bookmark();
            if (hf_open && d < hf_depth)
                end_header_footer();
        }
        if (info_depth && depth() < *info_depth)
            info_depth.reset();
        if (creatim_depth && depth() < *creatim_depth) {
            creatim_depth.reset();
            in_creation_time = false;
        }
    }
    star = false;
    first_in_group = false;
}

// ---- control words -------------------------------------------------------------

bool Reader::destination_word(const std::string &n, bool has, std::int32_t param, bool star_,
                              bool first) {
    // True in groups within \info, not in the text of \info itself, since the depth must be
    // greater than the one noted at that word.
    const bool inside_info = info_depth && depth() > *info_depth;
    // A skipped group swallows its control words, with one exception. \info is itself skipped, but
    // in {\info{\title X}} the inner group turns from Skip to Info, its text is gathered, and its
    // closing brace brings Skip back. Other entries of \info stay dropped.
    if (st.dest == Dest::Skip) {
        if (inside_info) {
            if (auto k = info_kind(n)) {
                st.dest = Dest::Info;
                st.dest_kind = static_cast<std::uint8_t>(*k);
                info_text.clear();
                return true;
            }
            if (n == "creatim") {
                in_creation_time = true;
                creatim_depth = depth();
                return true;
            }
        }
        // The group of \creatim stays skipped, so its text is dropped and its words are read here.
        // The first one makes the record; a word with no number counts as 0, and values are held
        // to 0 to 9999.
        if (in_creation_time && one_of(n, {"yr", "mo", "dy", "hr", "min"})) {
            if (!created)
                created = DateRecord{};
            const std::int32_t v = clamp(has ? param : 0, 0, 9999);
            if (n == "yr")
                created->year = v;
            else if (n == "mo")
                created->month = v;
            else if (n == "dy")
                created->day = v;
            else if (n == "hr")
                created->hour = v;
            else
                created->minute = v;
        }
        return true;
    }
    // Asked ahead of the tests below, so a word taken by story_word is not dropped even if
    // skipped_destination lists it.
    if (story_word(n, has, param))
        return true;
    auto set = [&](Dest d, std::uint8_t kind = 0) {
        st.dest = d;
        st.dest_kind = kind;
        return true;
    };
    if (n == "fonttbl")
        return set(Dest::FontTable);
    if (n == "colortbl")
        return set(Dest::ColorTable);
    if (n == "stylesheet")
        return set(Dest::StyleSheet);
    if (n == "listtable")
        return set(Dest::ListTable);
    if (n == "listoverridetable")
        return set(Dest::ListOverrides);
    if (n == "revtbl")
        return set(Dest::RevTable);
    if (n == "pict") {
        // A new picture starts clean. The scale words store at least 1, so a scale of 0 means that
        // none was given, and a pending nibble of -1 means no half byte is waiting.
        pict_depth = depth();
        pict.clear();
        pict_kind = 0;
        wgoal.reset();
        hgoal.reset();
        scalex = scaley = 0;
        pending_nibble = -1;
        return set(Dest::Picture);
    }
    if (n == "fldinst") {
        // An instruction outside any \field group still needs a place for its text, so it opens a
        // field of its own, which ends with this group.
        if (!st.field)
            start_field();
        return set(Dest::FieldInst);
    }
    if (n == "bkmkstart") {
        // The name is gathered until this group closes. The matching \bkmkend is among the skipped
        // words, so a bookmark is made from its start alone.
        bookmark_depth = depth();
        bookmark = std::string();
        return set(Dest::Bookmark);
    }
    if (n == "oldcprops") {
        // The group began with a copy of the outer state, which may hold the words of an earlier
        // change; those must not be mixed with this one's.
        st.old_char_words.clear();
        st.old_change_author.reset();
        st.old_change_date.reset();
        return set(Dest::FormatChange, static_cast<std::uint8_t>(ChangeKind::Chars));
    }
    if (n == "oldpprops") {
        // The old format is written out from the defaults. Without this reset, the words of the
        // group would be laid over the paragraph's present format, and whatever they leave out
        // would look unchanged.
        format_word(st, "pard", false, 0);
        return set(Dest::FormatChange, static_cast<std::uint8_t>(ChangeKind::Para));
    }
    if (inside_info && n != "title") {
        if (auto k = info_kind(n)) {
            info_text.clear();
            return set(Dest::Info, static_cast<std::uint8_t>(*k));
        }
        if (n == "creatim") {
            in_creation_time = true;
            creatim_depth = depth();
            return set(Dest::Skip);
        }
    }
    if (one_of(n, {"header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf"})) {
        // Headers and footers are taken from body text outside tables; in a cell or another story
        // the group is passed over whole.
        if (in_body_story() && st.dest == Dest::Body && !st.in_table) {
            const bool footer = n[0] == 'f';
            const char last = n.back();
            // The last letter tells the pages: \headerf gives 1, the first page; \headerl gives 2,
            // the even pages; \header and \headerr both end in r and give 0, the default. The
            // importer picks the slot of its header set by the same numbers.
            start_header_footer(footer, last == 'f' ? 1 : last == 'l' ? 2 : 0);
        } else {
            st.dest = Dest::Skip;
        }
        return true;
    }
    // The group comes starred and holds a \pict group. Claiming the word here, before the test for
    // starred words, leaves the destination alone so that the picture inside is read.
    if (n == "shppict")
        return true;
    // The older numbering of a body paragraph; a section's (\pnseclvl) is
    // dropped.
    if (n == "pn" && st.dest == Dest::Body) {
        numbering_read = OldNumbering{};
        return set(Dest::Numbering);
    }
    // Anywhere else (a style, a field's instruction) its texts belong to no
    // paragraph: the group is passed over whole.
    if (n == "pn")
        return set(Dest::Skip);
    // The kind tells text() where the string belongs: 0 before the number, 1 after it.
    if ((n == "pntxtb" || n == "pntxta") && st.dest == Dest::Numbering)
        return set(Dest::NumberingText, n == "pntxta" ? 1 : 0);
    // A starred group is passed over when its word is unknown here; a
    // field's result is known, and some writers star it: passed over, the
    // text of every link they wrote was lost.
    if (skipped_destination(n) || (star_ && first && n != "fldrslt")) {
        // The depth of \info is kept although the group is skipped, because its inner groups are
        // recognised by it.
        if (n == "info")
            info_depth = depth();
        return set(Dest::Skip);
    }
    (void)has;
    (void)param;
    return false;
}

bool Reader::doc_page_word(const std::string &n, std::int32_t N, PageRecord &page) {
    // Used for the document's own page words and for those found in the style sheet, with a
    // different record for each. The value is stored as given, 0 when the word has no number, and
    // the result tells the caller whether the word was one of these six.
    std::optional<std::int32_t> *slot = n == "paperw"   ? &page.width
                                        : n == "paperh" ? &page.height
                                        : n == "margl"  ? &page.left
                                        : n == "margr"  ? &page.right
                                        : n == "margt"  ? &page.top
                                        : n == "margb"  ? &page.bottom
                                                        : nullptr;
    if (slot)
        *slot = N;
    return slot != nullptr;
}

void Reader::control(const std::string &n, bool has, std::int32_t param, bool star_, bool first) {
    // The bytes read so far must be decoded and placed before the word can change the font, the
    // formatting or the destination they belong to.
    flush_bytes();
    if (destination_word(n, has, param, star_, first))
        return;
    const std::int32_t N = has ? param : 0;
    switch (st.dest) {
    case Dest::Body:
        if (format_word(st, n, has, param))
            return;
        body_word(n, has, param);
        return;
    case Dest::FormatChange: {
        if (static_cast<ChangeKind>(st.dest_kind) == ChangeKind::Chars) {
            if (n == "crauth") {
                st.old_change_author = N;
                return;
            }
            if (n == "crdate") {
                st.old_change_date = N;
                return;
            }
        }
        // Border words go to the pending table cell while a cell side is chosen, as format_word
        // does it. Those of an old format must not alter the cell now being defined, so they are
        // dropped in that case.
        if (!is_format_word(n) || (story.cell_border_side && n.substr(0, 4) == "brdr"))
            return;
        if (static_cast<ChangeKind>(st.dest_kind) == ChangeKind::Chars) {
            if (n == "pard")
                return;
            // Character words are both listed and applied to this group's state. The list is what
            // close_group hands to the run, and it stops at 64 words.
            if (is_char_format_word(n) && st.old_char_words.size() < 64)
                st.old_char_words.push_back(Word{n, has, param});
        }
        format_word(st, n, has, param);
        return;
    }
    case Dest::FontTable:
        if (n == "f") {
            // \f begins an entry, so the name and code page left from the one before are cleared.
            font_number = N;
            font_name.clear();
            entry_code_page.reset();
        } else if (n == "fcharset") {
            entry_code_page = charset_code_page(N);
        } else if (n == "cpg") {
            if (N >= 0 && N <= 65535 && is_text_code_page(N))
                entry_code_page = static_cast<std::uint16_t>(N);
        } else {
            break;
        }
        return;
    case Dest::ColorTable: {
        const auto v = static_cast<std::uint8_t>(clamp(N, 0, 255));
        if (n == "red")
            color[0] = v;
        else if (n == "green")
            color[1] = v;
        else if (n == "blue")
            color[2] = v;
        else
            return;
        // Tells an entry with no components from black. In \colortbl;\red255\green0\blue0; the
        // first semicolon closes an entry with nothing given, so colour 0 is none, and colour 1 is
        // red.
        color_given = true;
        return;
    }
    case Dest::StyleSheet:
        // A page's size and margins are no style's: a writer that puts them
        // in a group of its style sheet means the document's, which its
        // sections then start from (\sectd); passed over there, its pages
        // were Letter with inch margins.
        if (doc_page_word(n, N, sheet_page))
            return;
        if (n == "s" || n == "cs" || n == "ds" || n == "ts") {
            if (n == "s") {
                style_number = N;
            } else {
                // Paragraph styles keep their number, and the other kinds are moved below zero, to
                // -(number + 1), so that one number can hold both: \s10 is 10 and \cs10 is -11,
                // while \cs0 is -1. The sum is made in 64 bits, where neither the sign change nor
                // the added 1 can overflow.
                const std::int64_t a = std::min<std::int64_t>(std::abs(static_cast<std::int64_t>(N)),
                                                             std::numeric_limits<std::int32_t>::max());
                style_number = static_cast<std::int32_t>(-(a + 1 > std::numeric_limits<std::int32_t>::max()
                                                               ? std::numeric_limits<std::int32_t>::max()
                                                               : a + 1));
                // The greatest number would otherwise share -2147483647 with the one just below
                // it, so it takes the one value still free.
                if (a == std::numeric_limits<std::int32_t>::max())
                    style_number = std::numeric_limits<std::int32_t>::min();
            }
            style_name.clear();
            style_def = StyleDef{};
            style_state = St{};
        } else if (n == "sbasedon") {
            style_def.based_on = N;
        } else if (n == "b") {
            style_def.bold = toggle(has, param) ? 1 : 0;
        } else if (n == "i") {
            style_def.italic = toggle(has, param) ? 1 : 0;
        } else if (n == "f") {
            style_def.font = N;
        } else if (n == "fs") {
            style_def.size = font_size(N);
        } else if (n == "cf") {
            // A style's colour and paragraph formatting are kept, so that
            // the file's Normal and heading styles keep their look.
            const auto at = static_cast<std::size_t>(std::max(N, 0));
            style_def.color = at < color_table.size() ? color_table[at] : std::nullopt;
        } else if (one_of(n, {"sb", "sa", "sl", "slmult", "li", "lin", "ri", "rin", "fi", "ql", "qc", "qr", "qj",
                              "keepn", "keep", "hyphpar", "widctlpar", "nowidctlpar"})) {
            // Paragraph words go through the same code as in body text, but into a state kept for
            // the style, so the live paragraph is not touched.
            format_word(style_state, n, has, param);
        }
        return;
    case Dest::ListTable:
        // Each level's number format, start and label are kept: a list
        // would otherwise be numbered in the built-in way, not the file's.
        if (n == "list") {
            levels_read.clear();
            list_id = 0;
        } else if (n == "listlevel") {
            if (levels_read.size() < 9)
                levels_read.emplace_back();
        } else if (n == "levelnfc" || n == "levelnfcn") {
            // The two words give the same thing, and the later one wins.
            if (!levels_read.empty())
                levels_read.back().nfc = N;
        } else if (n == "levelstartat") {
            if (!levels_read.empty())
                levels_read.back().start = clamp(N, 0, 32767);
        } else if (n == "f") {
            // A number the font table lacks names no face: the label is
            // set in the one the system gives a font without a name, not in
            // its paragraph's.
            if (!levels_read.empty()) {
                const auto it = font_names.find(N);
                levels_read.back().font = it != font_names.end() ? it->second : std::string();
            }
        } else if (n == "leveltext") {
            if (!levels_read.empty())
                levels_read.back().text.clear();
            // The label's characters are gathered until this group closes; its brace brings back
            // the list table as the destination.
            st.dest = Dest::LevelText;
            st.dest_kind = 0;
        } else if (n == "listid") {
            list_id = N;
            // \listid stands after the levels of its list, so they are complete when they are
            // filed here. The next \list clears them.
            if (list_table.size() <= 4095)
                list_table[N] = list_levels(levels_read);
        }
        return;
    case Dest::Numbering:
        // The level is kept as 0 for body numbering, 10 for a bullet and 1 to 9 for an outline
        // level; end_old_numbering reads it by these values. The formats are stored as the
        // \levelnfc numbers that level_format knows.
        if (n == "pnlvlbody")
            numbering_read.level = 0;
        else if (n == "pnlvlblt")
            numbering_read.level = 10;
        else if (n == "pnlvl")
            numbering_read.level = static_cast<std::uint8_t>(clamp(N, 1, 9));
        else if (n == "pnstart")
            numbering_read.start = clamp(N, 0, 32767);
        else if (n == "pnf") {
            if (auto it = font_names.find(N); it != font_names.end())
                numbering_read.font = it->second;
        }
        else if (n == "pnucrm")
            numbering_read.nfc = 1;
        else if (n == "pnlcrm")
            numbering_read.nfc = 2;
        else if (n == "pnucltr")
            numbering_read.nfc = 3;
        else if (n == "pnlcltr")
            numbering_read.nfc = 4;
        else if (n == "pndec" || n == "pnord" || n == "pncard" || n == "pnordt")
            numbering_read.nfc = 0;
        return;
    case Dest::ListOverrides:
        // An override names its list first and its own number after it, so the id waits here for
        // \ls: \listid77\ls1 makes override 1 lead to list 77.
        if (n == "listid")
            override_list_id = N;
        else if (n == "ls" && list_overrides.size() <= 4095)
            list_overrides[N] = override_list_id;
        return;
    case Dest::Picture:
        if (n == "pngblip")
            pict_kind = 1;
        else if (n == "jpegblip")
            pict_kind = 2;
        else if (n == "picwgoal")
            wgoal = static_cast<float>(clamp(N, 1, 31680)) / 20.0f;
        else if (n == "pichgoal")
            hgoal = static_cast<float>(clamp(N, 1, 31680)) / 20.0f;
        else if (n == "picscalex")
            scalex = clamp(N, 1, 1000);
        else if (n == "picscaley")
            scaley = clamp(N, 1, 1000);
        return;
    default:
        break;
    }
    // \u and \uc are read in the text destinations too.
    if (in_text_dest(st.dest)) {
        if (n == "uc")
            st.skip_count = static_cast<std::uint8_t>(clamp(N, 0, 8));
        else if (n == "u")
            unicode(N);
    }
}

bool Reader::in_text_dest(Dest d) {
    return d == Dest::Body || d == Dest::FontTable || d == Dest::Info || d == Dest::FieldInst ||
           d == Dest::Bookmark || d == Dest::RevTable || d == Dest::LevelText || d == Dest::NumberingText;
}

void Reader::unicode(std::int32_t n) {
    const auto unit = static_cast<std::uint16_t>(static_cast<std::uint32_t>(n));
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        // The first half of a pair waits for the second, since only the two together make a
        // character. An ordinary character in between drops it.
        pending_surrogate = unit;
    } else {
        char32_t c = unit;
        // 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600. A second
        // half with no first half becomes the replacement character U+FFFD.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            c = pending_surrogate ? 0x10000 + ((*pending_surrogate - 0xD800) << 10) + (unit - 0xDC00)
                                  : 0xFFFD;
        pending_surrogate.reset();
        put_char(c);
    }
    skip_left = st.skip_count;
}

// A word of a paragraph's frame. The first makes the frame: against the
// column and the top margin, as large as its text. Read because the framed
// paragraphs of templates (an address, a letterhead) would otherwise lose
// their place and size and run in the text.
// A tab stop's kind, its leader, or the stop itself at its place in twips.
static bool tab_word(St &s, std::string_view n, std::int32_t N) {
    using A = scribola_doc::props::TabAlign;
    using L = scribola_doc::props::TabLeader;
    // The kind and leader are given before the stop and hold for that one stop: \tqr\tldot\tx9360
    // is a right stop at 468 pt with dots.
    if (n == "tqr") s.tab_align = A::Right;
    else if (n == "tqc") s.tab_align = A::Center;
    else if (n == "tqdec") s.tab_align = A::Decimal;
    else if (n == "tldot") s.tab_leader = L::Dot;
    else if (n == "tlmdot") s.tab_leader = L::MiddleDot;
    else if (n == "tlhyph") s.tab_leader = L::Hyphen;
    else if (n == "tlul" || n == "tlth") s.tab_leader = L::Underscore;
    else if (n == "tx" || n == "tb") {
        // Stops at or before the margin, past 22 inches or beyond the 64th are not kept, but the
        // kind and leader are cleared all the same so that they do not pass to the next stop.
        if (N > 0 && N <= 31680 && s.tabs.size() < 64)
            s.tabs.push_back({float(N) / 20.0f, n == "tb" ? A::Bar : s.tab_align, s.tab_leader});
        s.tab_align = A::Left;
        s.tab_leader = L::None;
    } else
        return false;
    return true;
}

static bool frame_word(St &s, std::string_view n, std::int32_t N) {
    static constexpr std::string_view WORDS[] = {
        "absw",   "absh",   "posx",    "posy",     "posnegx",  "posnegy",  "posxl",    "posxc",
        "posxr",  "posxi",  "posxo",   "posyt",    "posyc",    "posyb",    "posyin",   "posyout",
        "phmrg",  "phpg",   "phcol",   "pvmrg",    "pvpg",     "pvpara",   "dxfrtext", "dfrmtxtx",
        "dfrmtxty", "nowrap", "overlay", "wraparound", "wraptight", "wrapthrough", "wrapdefault"};
    // Tested first, so that a word that is not a frame's cannot create one. The chain below covers
    // the words of this list, its last branch being \wrapdefault.
    if (std::find(std::begin(WORDS), std::end(WORDS), n) == std::end(WORDS))
        return false;
    if (!s.frame) {
        auto &f = s.frame.emplace();
        f.h_anchor = "text";
        f.v_anchor = "margin";
        f.wrap = "auto";
    }
    auto &f = *s.frame;
    // Twips to points, held between the given lower end and 1584 pt, which is 22 inches.
    auto pt = [](std::int32_t twips, float lo) { return std::clamp(static_cast<float>(twips) / 20.0f, lo, 1584.0f); };
    if (n == "absw") {
        if (N > 0)
            f.w = pt(N, 0);
        else
            f.w.reset();
    } else if (n == "absh") {
        // Positive: the least height; negative: the exact one.
        if (N != 0)
            f.h = pt(N < 0 ? -std::max(N, -31680) : N, 0);
        else
            f.h.reset();
        f.h_exact = N < 0;
    } else if (n == "posx" || n == "posnegx") {
        // An offset cancels an alignment named earlier, so the frame is placed by the distance.
        f.x = pt(N, -1584);
        f.x_align = std::nullopt;
    } else if (n == "posy" || n == "posnegy") {
        f.y = pt(N, -1584);
        f.y_align = std::nullopt;
    } else if (n == "posxl") f.x_align = "left";
    else if (n == "posxc") f.x_align = "center";
    else if (n == "posxr") f.x_align = "right";
    else if (n == "posxi") f.x_align = "inside";
    else if (n == "posxo") f.x_align = "outside";
    else if (n == "posyt") f.y_align = "top";
    else if (n == "posyc") f.y_align = "center";
    else if (n == "posyb") f.y_align = "bottom";
    else if (n == "posyin") f.y_align = "inside";
    else if (n == "posyout") f.y_align = "outside";
    else if (n == "phmrg") f.h_anchor = "margin";
    else if (n == "phpg") f.h_anchor = "page";
    else if (n == "phcol") f.h_anchor = "text";
    else if (n == "pvmrg") f.v_anchor = "margin";
    else if (n == "pvpg") f.v_anchor = "page";
    else if (n == "pvpara") f.v_anchor = "text";
    else if (n == "dxfrtext") f.h_space = f.v_space = pt(N, 0);
    else if (n == "dfrmtxtx") f.h_space = pt(N, 0);
    else if (n == "dfrmtxty") f.v_space = pt(N, 0);
    else if (n == "nowrap") f.wrap = "notBeside";
    else if (n == "overlay") f.wrap = "none";
    else if (n == "wraparound") f.wrap = "around";
    else if (n == "wraptight") f.wrap = "tight";
    else if (n == "wrapthrough") f.wrap = "through";
    else f.wrap = "auto";
    return true;
}

bool Reader::format_word(St &s, const std::string &n, bool has, std::int32_t param) {
    // The state may be that of the running text, of an old format's group or of a style being
    // read; the caller chooses it. True means the word is used up, and control() then does not
    // offer it to body_word. Borders are the exception to working on s alone: a chosen cell side
    // sends them to the story's pending cell.
    const std::int32_t N = has ? param : 0;
    const bool on = toggle(has, param);
    Fmt &f = s.fmt;
    auto color_at = [&](std::int32_t i) -> std::optional<model::Rgb> {
        // A negative index is read as entry 0, and one past the table gives no colour.
        const auto at = static_cast<std::size_t>(std::max(i, 0));
        return at < color_table.size() ? color_table[at] : std::nullopt;
    };
    // Border words: the pending cell border when a side is set, else the
    // paragraph border of the side named last, or all four sides after
    // \box.
    auto pending_borders = [&]() -> std::span<std::optional<Border>> {
        auto slot = [](char side) -> int {
            switch (side) {
            case 't': return 0;
            case 'l': return 1;
            case 'b': return 2;
            case 'r': return 3;
            default: return -1;
            }
        };
        // The side is set by the \clbrdr words alone, whose last letter is t, l, b or r, so the
        // slot here is 0 to 3 and never -1.
        if (story.cell_border_side)
            return {&story.pending_def.borders[static_cast<std::size_t>(slot(story.cell_border_side))], 1};
        if (s.border_side == 'x')
            return std::span(s.borders).first(4);
        if (int i = slot(s.border_side); i >= 0)
            return {&s.borders[static_cast<std::size_t>(i)], 1};
        // With no side named, the words below have nothing to work on and change nothing.
        return {};
    };
    auto border_style = [&](BorderStyle style) {
        // The style makes the border anew, half a point wide with no colour or room. Width, colour
        // and room touch a border that is already there, so they count only after the style word:
        // \brdrs\brdrw20 is a 1 pt line, while \brdrw20\brdrs ends at half a point.
        for (auto &b : pending_borders())
            b = Border{style, 0.5f, std::nullopt, 0};
    };
    if (n == "b") f.bold = on;
    else if (n == "i") f.italic = on;
    else if (n == "ulnone") f.underline = false;
    else if (n == "ul" || one_of(n, {"uld", "ulw", "uldb", "ulth", "ulthd", "uldash", "ulwave", "uldashd",
                                 "ulhwave", "ulldash", "uldashdd"}))
        f.underline = on;
    else if (n == "strike" || n == "striked") f.strike = on;
    else if (n == "caps") f.caps = on;
    else if (n == "scaps") f.small_caps = on;
    // Pair kerning from this size (half points) up; 0 turns it off.
    else if (n == "kerning") f.kern = N > 0 ? std::min(static_cast<float>(N) / 2.0f, 1638.0f) : 0.0f;
    // The room after each letter, in twips or in quarter points.
    else if (n == "expndtw") f.spacing = std::clamp(static_cast<float>(N) / 20.0f, -1584.0f, 1584.0f);
    // The letters' width in percent; no number is the normal width.
    else if (n == "charscalex") f.scale = N > 0 ? std::min(static_cast<float>(N), 600.0f) : 100.0f;
    else if (n == "expnd") f.spacing = std::clamp(static_cast<float>(N) / 4.0f, -1584.0f, 1584.0f);
    else if (n == "super" || n == "up") { f.sup = on; f.sub = false; }
    else if (n == "sub" || n == "dn") { f.sub = on; f.sup = false; }
    else if (n == "nosupersub") { f.sup = false; f.sub = false; }
    else if (n == "v") s.hidden = on;
    else if (n == "fs") f.size = font_size(N);
    else if (n == "cf") f.color = color_at(N);
    else if (n == "cb" || n == "chcbpat" || n == "highlight") f.background = color_at(N);
    else if (n == "f") {
        // The font also settles how the bytes after it are decoded. A font without a code page of
        // its own clears the one of the font before.
        auto cp = font_code_pages.find(N);
        s.font_code_page = cp == font_code_pages.end() ? std::nullopt : std::optional<std::uint16_t>(cp->second);
        // A fixed-pitch face is kept by name: it is set as the file says
        // where it is installed, as code text where it is not.
        if (auto it = font_names.find(N); it != font_names.end()) {
            f.code = model::is_mono(it->second);
            f.font = it->second;
        }
    } else if (n == "plain") {
        // The link comes from the field around the text, not from character formatting. Were it
        // cleared as well, a \plain inside a field's result would cut the link off there.
        auto link = std::move(f.link);
        f = Fmt{};
        f.link = std::move(link);
        s.old_char_props.reset();
        s.change_author = s.change_date = 0;
        s.rev_author = s.rev_author_del = s.rev_date = s.rev_date_del = 0;
        s.revised = s.deleted = s.hidden = false;
    } else if (n == "pard") {
        s.list.reset();
        s.space_before.reset();
        s.space_after.reset();
        s.left_indent.reset();
        s.right_indent.reset();
        s.first_indent.reset();
        s.borders = BorderSlots{};
        s.old_para_props.reset();
        s.para_change_author = s.para_change_date = 0;
        s.old_char_words.clear();
        s.old_change_author.reset();
        s.old_change_date.reset();
        s.style = 0;
        s.line_spacing = 0;
        s.outline_level.reset();
        s.hyphenate.reset();
        s.widows.reset();
        s.tabs.clear();
        s.tab_align = scribola_doc::props::TabAlign::Left;
        s.tab_leader = scribola_doc::props::TabLeader::None;
        s.frame.reset();
        s.in_table = s.page_break_before = s.multiple_spacing = s.keep_next = s.keep_lines = s.contextual = false;
        // 255 lies outside the values 0 to 4 that \ql, \qc, \qr, \qj and \qd set, and so means
        // that the paragraph names no alignment.
        s.align = 255;
        s.list_level = 0;
        s.border_side = 0;
        s.font_code_page.reset();
    } else if (n == "s") {
        // A paragraph style gives its text its look; the words after \s
        // change it as they change any other.
        s.style = N;
        // The chain of styles is walked for what each sets, and the loops below stop at the first
        // style that speaks. Later words of the paragraph still override it.
        lay_style_look(f, N);
        // Whether its lines are hyphenated and kept from widows and orphans
        // too: a file may say so only in its styles.
        for (const StyleDef *d : style_chain(N, false))
            if (d->para.suppress_hyphens) {
                // The style records that hyphenation is suppressed, the state that it is on, so
                // the flag is turned round.
                s.hyphenate = !*d->para.suppress_hyphens;
                break;
            }
        for (const StyleDef *d : style_chain(N, false))
            if (d->para.widow_control) {
                s.widows = d->para.widow_control;
                break;
            }
    } else if (n == "ql") s.align = 0;
    else if (n == "qc") s.align = 1;
    else if (n == "qr") s.align = 2;
    else if (n == "qj") s.align = 3;
    else if (n == "qd") s.align = 4;
    else if (n == "li" || n == "lin") s.left_indent = N;
    else if (n == "ri" || n == "rin") s.right_indent = N;
    else if (n == "fi") s.first_indent = N;
    else if (n == "sb") s.space_before = N;
    else if (n == "sa") s.space_after = N;
    else if (n == "sl") s.line_spacing = N;
    else if (n == "slmult") s.multiple_spacing = on;
    else if (n == "pagebb") s.page_break_before = on;
    // Kept so that a heading stays with the paragraph after it.
    else if (n == "keepn") s.keep_next = on;
    else if (n == "keep") s.keep_lines = on;
    else if (n == "contextualspace") s.contextual = on;
    else if (n == "outlinelevel") s.outline_level = static_cast<std::uint8_t>(clamp(N, 0, 9));
    else if (n == "hyphpar") s.hyphenate = on;
    else if (n == "widctlpar") s.widows = true;
    else if (n == "nowidctlpar") s.widows = false;
    else if (tab_word(s, n, N)) return true;
    else if (n == "ls") s.list = N;
    else if (n == "ilvl") s.list_level = static_cast<std::uint8_t>(clamp(N, 0, 8));
    else if (n == "intbl") s.in_table = true;
    else if (frame_word(s, n, N)) return true;
    else if (one_of(n, {"brdrt", "brdrl", "brdrb", "brdrr"})) {
        // While a cell's side is chosen, the border words belong to the cell, and the paragraph's
        // side must not be changed by them. \cellx ends that.
        if (!story.cell_border_side) {
            s.border_side = n[4];
            // The story takes note of a bottom border in running text only; one in the group of an
            // old format says nothing about the present paragraph.
            if (n == "brdrb" && s.dest == Dest::Body)
                story.hrule = true;
        }
    } else if (n == "box") {
        if (!story.cell_border_side)
            s.border_side = 'x';
    } else if (one_of(n, {"brdrs", "brdrsh", "brdrhair"})) border_style(BorderStyle::Single);
    else if (one_of(n, {"brdrdb", "brdrthtnsg", "brdrtnthsg", "brdrthtnmg", "brdrtnthmg", "brdrwavydb"}))
        border_style(BorderStyle::Double);
    else if (n == "brdrdot") border_style(BorderStyle::Dotted);
    else if (n == "brdrdash" || n == "brdrdashsm") border_style(BorderStyle::Dashed);
    else if (n == "brdrth") border_style(BorderStyle::Thick);
    else if (n == "brdrtriple") border_style(BorderStyle::Triple);
    else if (n == "brdrdashd" || n == "brdrdashdd") border_style(BorderStyle::DotDash);
    else if (n == "brdrwavy") border_style(BorderStyle::Wave);
    else if (one_of(n, {"brdrnone", "brdrnil", "brdrtbl"})) {
        // With the border gone, a width or colour after this finds nothing to change.
        for (auto &b : pending_borders())
            b.reset();
    } else if (n == "brdrw") {
        for (auto &b : pending_borders())
            if (b)
                b->width = std::clamp(static_cast<float>(N) / 20.0f, 0.25f, 6.0f);
    } else if (n == "brdrcf") {
        for (auto &b : pending_borders())
            if (b)
                b->color = color_at(N);
    } else if (n == "brsp") {
        // The room between the border and the text: given in twips but
        // kept in whole points, as a border's room is in the other formats
        // (57 twips are 2 pt, not 2.85), at most 31 pt.
        for (auto &b : pending_borders())
            if (b)
                b->space = static_cast<float>(std::clamp(N, 0, 31 * 20) / 20);
    } else
        return false;
    return true;
}

void Reader::body_word(const std::string &n, bool has, std::int32_t param) {
    // Receives the body's words that format_word did not take. Each test returns once it has dealt
    // with its word, and what remains at the end is offered to section_word.
    const std::int32_t N = has ? param : 0;
    const bool on = toggle(has, param);
    auto color_at = [&](std::int32_t i) -> std::optional<model::Rgb> {
        const auto at = static_cast<std::size_t>(std::max(i, 0));
        return at < color_table.size() ? color_table[at] : std::nullopt;
    };
    Story &t = story;
    if (n == "par") { paragraph_mark(); return; }
    if (n == "sect") { section_break(); return; }
    if (n == "cell") { end_cell(); return; }
    // A nested table's cell ends a paragraph, not a cell, so it adds no cell to the outer row.
    if (n == "nestcell") { end_paragraph(true); return; }
    if (n == "row") { end_row(); return; }
    // \trpadd* pad every cell of the row, \clpad* the cell being defined;
    // \...f* with 3 says the value is in twips.
    if (auto side = padding_side(n)) {
        // Value and unit come as separate words, in either order, and meet in the same slot:
        // \clpadl100\clpadfl3 puts 100 in slot 0 and marks it as twips. The cell's words count for
        // the cell whose \cellx comes next.
        Padding &pad = side->row ? t.row_padding : t.pending_def.padding;
        if (side->unit)
            pad.in_twips[side->index] = N == 3;
        else
            pad.value[side->index] = clamp(N, 0, 31680);
        return;
    }
    if (n == "trowd") {
        // A row's definition starts from nothing here; cells, padding and row settings of an
        // earlier definition do not carry over.
        t.cell_defs.clear();
        t.row_padding = Padding{};
        t.row_left = 0;
        t.pending_def = CellDef{};
        t.header_row = false;
        t.row_kept = false;
        t.row_align = 0;
        t.row_autofit = false;
        t.row_gap = 0;
        return;
    }
    if (n == "trgaph") { t.row_gap = clamp(N, 0, 31680); return; }
    if (n == "trhdr") { t.header_row = true; return; }
    if (n == "trkeep") { t.row_kept = true; return; }
    if (n == "trql" || n == "trqc" || n == "trqr") { t.row_align = n[3] == 'l' ? 0 : n[3] == 'c' ? 1 : 2; return; }
    if (n == "trautofit") { t.row_autofit = N != 0; return; }
    if (n == "trleft") { t.row_left = clamp(N, -31680, 31680); return; }
    if (n == "clvertalt") { t.pending_def.valign = 0; return; }
    if (n == "clvertalc") { t.pending_def.valign = 1; return; }
    if (n == "clvertalb") { t.pending_def.valign = 2; return; }
    // In both directions 1 starts a merged cell and 2 joins the one before it: the cell above for
    // \clvmgf and \clvmrg, the cell to the left for \clmgf and \clmrg.
    if (n == "clvmgf") { t.pending_def.vmerge = 1; return; }
    if (n == "clvmrg") { t.pending_def.vmerge = 2; return; }
    if (n == "clmgf") { t.pending_def.hmerge = 1; return; }
    if (n == "clmrg") { t.pending_def.hmerge = 2; return; }
    if (n == "clcbpat") { t.pending_def.shading = color_at(N); return; }
    // From here until \cellx, border words apply to this side of the pending cell instead of to
    // the paragraph.
    if (one_of(n, {"clbrdrt", "clbrdrl", "clbrdrb", "clbrdrr"})) { t.cell_border_side = n[6]; return; }
    if (n == "cellx") {
        // \cellx closes a cell's definition, so the side is let go first; left set, it would draw
        // later paragraph borders into the table.
        t.cell_border_side = 0;
        if (t.cell_defs.size() < 63) {
            t.pending_def.right_edge = N;
            t.cell_defs.push_back(t.pending_def);
        }
        // Cleared even when the row already has its 63 cells and this one was not kept, so that
        // the next definition starts from the defaults.
        t.pending_def = CellDef{};
        return;
    }
    // Breaks and tabs travel as control characters within the text: a line feed for a line, a form
    // feed for a page, 0x0E for a column. A 0 marks a word that is recognised but puts no text:
    // \chftn, and \chpgn where the text is hidden and the test below lets it pass.
    static constexpr std::array<std::pair<std::string_view, char32_t>, 22> CHARS{{
        {"tab", 0x09},      {"line", 0x0A},     {"softline", 0x0A}, {"page", 0x0C},
        {"softpage", 0x0C}, {"column", 0x0E},   {"emdash", 0x2014}, {"endash", 0x2013},
        {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005}, {"bullet", 0x2022},
        {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
        {"zwj", 0x200D},    {"zwnj", 0x200C},   {"zwbo", 0x200B},   {"zwnbo", 0x2060},
        {"chftn", 0},       {"chpgn", 0},
    }};
    // The page number of a header or footer counts the pages; dropped, every
    // page would show none.
    if (n == "chpgn" && !st.hidden) {
        push_inline(model::Field{"PAGE", {}, run_fmt()});
        return;
    }
    for (const auto &[word, c] : CHARS)
        if (n == word) {
            if (c)
                put_char(c);
            return;
        }
    if (n == "uc") { st.skip_count = static_cast<std::uint8_t>(clamp(N, 0, 8)); return; }
    if (n == "u") { unicode(N); return; }
    if (doc_page_word(n, N, doc_page))
        return;
    if (n == "landscape") { doc_page.landscape = on; return; }
    // The number is kept, not the face: \deff stands ahead of the font table, so the name is
    // looked up at the end of parse().
    if (n == "deff") { default_font = N; return; }
    if (n == "hyphauto") { auto_hyphenation = on; return; }
    if (n == "deftab") {
        // The document's own distance of default tab stops (a writer gives
        // it in every file's header): passed over, a tab went to the
        // engine's half-inch stops where the file's own lay elsewhere, and
        // its lines broke otherwise than the file's writer set them.
        if (N >= 20 && N <= 31680)
            default_tab = float(N) / 20.0f;
        return;
    }
    if (n == "widowctrl") { widow_control = true; return; }
    if (n == "facingp") { facing_pages = on; return; }
    if (n == "htmautsp") { html_spacing = on; return; }
    if (n == "ansicpg") {
        if (N >= 0 && N <= 65535 && is_text_code_page(N))
            doc_code_page = static_cast<std::uint16_t>(N);
        return;
    }
    if (n == "pc" || n == "pca" || n == "mac") {
        // These older words fill the code page only where none is set, while \ansicpg replaces it,
        // so \ansicpg wins in whichever order they come.
        if (doc_code_page == 0)
            doc_code_page = n == "pc" ? 437 : n == "pca" ? 850 : 10000;
        return;
    }
    if (n == "field") { start_field(); return; }
    if (n == "fldrslt") {
        // The instruction stands before the result in a field's group, so its text is complete
        // here and can decide what the result becomes.
        if (st.field && *st.field < fields.size()) {
            // A page number or count is worked out anew; its result here is
            // the one last shown.
            if (auto word = layout_field(fields[*st.field]); word && !field_result) {
                // The field is held open while its result text is gathered, and close_group puts
                // it in the paragraph at the brace that matches the depth noted here. A field of
                // this kind within another's result is not opened a second time.
                field_result = model::Field{std::move(*word), {}, run_fmt()};
                field_result_depth = depth();
                st.dest = Dest::FieldResult;
                return;
            }
            // Only targets the safe-link check accepts become links.
            if (auto target = hyperlink_target(fields[*st.field]);
                target && scribola_doc::link::is_safe_href(*target))
                st.fmt.link = std::move(*target);
        }
        return;
    }
    if (n == "revised") { st.revised = on; return; }
    if (n == "deleted") { st.deleted = on; return; }
    if (n == "revauth") { st.rev_author = N; return; }
    if (n == "revauthdel") { st.rev_author_del = N; return; }
    if (n == "revdttm") { st.rev_date = N; return; }
    if (n == "revdttmdel") { st.rev_date_del = N; return; }
    if (n == "crauth") { st.change_author = N; return; }
    if (n == "crdate") { st.change_date = N; return; }
    if (n == "prauth") { st.para_change_author = N; return; }
    if (n == "prdate") { st.para_change_date = N; return; }
    section_word(n, has, param);
}

// ---- text ------------------------------------------------------------------------

void Reader::put_char(char32_t c) {
    // While fallback characters are being skipped, one put here counts as one of them.
    if (skip_left > 0) {
        --skip_left;
        return;
    }
    // Bytes still waiting come before this character in the file, so they are decoded first to
    // keep the order.
    flush_bytes();
    std::string s;
    core_base::text::utf8_append(s, c);
    text(s);
}

void Reader::text(std::string_view t) {
    // Text arrives here as UTF-8, and the destination decides where it goes. Tables are cut into
    // entries at semicolons, other destinations simply gather it up to their limits, and one
    // without a case drops it.
    switch (st.dest) {
    case Dest::Body:
        if (st.hidden || t.empty())
            return;
        story.para.push_text(t, run_fmt());
        story.has_content = true;
        return;
    case Dest::FontTable:
        for (char c : t) {
            if (c == ';')
                end_font();
            else
                font_name.push_back(c);
        }
        return;
    case Dest::ColorTable:
        for (char c : t)
            if (c == ';') {
                // Only the semicolons matter, as the components came as control words. The
                // components are cleared after each entry, kept or not, so that none passes to the
                // next.
                if (color_table.size() < MAX_TABLE)
                    color_table.push_back(color_given ? std::optional<model::Rgb>(model::Rgb{color[0], color[1], color[2]})
                                                      : std::nullopt);
                color = {};
                color_given = false;
            }
        return;
    case Dest::StyleSheet:
        for (char c : t) {
            if (c == ';')
                end_style();
            else
                style_name.push_back(c);
        }
        return;
    case Dest::Info:
        info_text += t;
        return;
    case Dest::FieldInst:
        if (st.field && *st.field < fields.size() && fields[*st.field].size() <= MAX_INSTRUCTION)
            fields[*st.field] += t;
        return;
    case Dest::Picture:
        for (char c : t) {
            // Line breaks, blanks and other signs between the digits are passed over.
            const int v = core_base::text::hex_value(c);
            if (v < 0)
                continue;
            // The first digit waits in pending_nibble, so a pair may be split between two runs:
            // "4" at the end of one and "d" at the start of the next make 0x4D.
            if (pending_nibble < 0) {
                pending_nibble = v;
            } else {
                if (pict.size() < MAX_PICTURE)
                    pict.push_back(static_cast<std::uint8_t>(pending_nibble * 16 + v));
                pending_nibble = -1;
            }
        }
        return;
    case Dest::Bookmark:
        if (bookmark && bookmark->size() <= MAX_BOOKMARK)
            *bookmark += t;
        return;
    case Dest::NumberingText: {
        std::string &to = st.dest_kind == 1 ? numbering_read.after : numbering_read.before;
        // The string is held to 32 bytes, and a run that would pass that is left out whole, so no
        // character is cut in the middle.
        if (to.size() + t.size() <= 32)
            to += t;
        return;
    }
    case Dest::LevelText:
        if (!levels_read.empty())
            for (std::size_t at = 0; at < t.size() && levels_read.back().text.size() < 64;) {
                const auto d = core_base::text::utf8_decode(t, at);
                levels_read.back().text.push_back(d.c);
                at += d.length;
            }
        return;
    case Dest::RevTable:
        for (char c : t) {
            if (c == ';')
                end_author();
            else if (author.size() < 256)
                author.push_back(c);
        }
        return;
    case Dest::FieldResult:
        if (field_result && field_result->result.size() + t.size() <= MAX_FIELD_RESULT)
            field_result->result += t;
        return;
    case Dest::ShapeName:
        if (shape && shape->name.size() + t.size() <= MAX_SHAPE_PROPERTY)
            shape->name += t;
        return;
    case Dest::ShapeValue:
        if (shape && shape->value.size() + t.size() <= MAX_SHAPE_PROPERTY)
            shape->value += t;
        return;
    default:
        return;
    }
}

void Reader::text_run(std::string_view bytes) {
    // The direct way below does not count fallback characters, so while some are due each byte
    // goes through push_byte alone, and the skipping can end in the middle of a run.
    if (skip_left > 0) {
        for (char c : bytes)
            push_byte(static_cast<std::uint8_t>(c));
        return;
    }
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Plain ASCII needs no decoding and goes straight on. With a conversion open it must not: in
    // double-byte code pages the second byte of a character can be an ASCII value, and taking it
    // as text would split the character.
    if (ascii && !decoder.cnv) {
        text(bytes);
        return;
    }
    for (char c : bytes)
        push_byte(static_cast<std::uint8_t>(c));
}

void Reader::start_field() {
    // The state holds the field's index, which inner groups inherit, and field_pictured gets one
    // entry for each field so that the same index serves both. Once MAX_FIELDS is reached no field
    // is added and the state keeps the index it had.
    if (fields.size() < MAX_FIELDS) {
        fields.emplace_back();
        field_pictured.push_back(false);
        st.field = static_cast<std::uint32_t>(fields.size() - 1);
    }
}

// ---- the token loop -----------------------------------------------------------------

core_base::Result<RtfParse, std::string> parse(std::string_view in) {
    std::size_t i = 0;
    while (i < in.size() && (in[i] == '\t' || in[i] == '\n' || in[i] == '\f' || in[i] == '\r' || in[i] == ' '))
        ++i;
    // Blanks may stand before the opening brace. The position stays on that brace, so the loop
    // below opens the outermost group like the others.
    if (in.size() - i < 5 || in.substr(i, 5) != "{\\rtf")
        return core_base::err(std::string(NOT_RTF));
    Reader r;
    auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::size_t n = in.size();
    // Each turn reads one token and moves past it: a control word, a control symbol, a brace, a
    // sign to ignore, or a run of text. The reader's state carries everything from one turn to the
    // next.
    while (i < n) {
        const char c = in[i];
        if (c == '\\') {
            if (i + 1 >= n)
                break;
            const char d = in[i + 1];
            if (is_letter(d)) {
                std::size_t j = i + 1;
                while (j < n && is_letter(in[j]) && j - (i + 1) < MAX_NAME)
                    ++j;
                std::string name(in.substr(i + 1, j - i - 1));
                bool neg = false;
                std::size_t k = j;
                if (k < n && in[k] == '-') {
                    neg = true;
                    ++k;
                }
                std::size_t digits_end = k;
                // Ten digits at most are read, so the 64-bit value cannot overflow before it is
                // clamped to 32 bits.
                while (digits_end < n && is_digit(in[digits_end]) && digits_end - k < 10)
                    ++digits_end;
                // A minus sign with no digits is not part of the word: j is moved only where there
                // is a number, so in \b-x the text "-x" follows.
                bool has = digits_end > k;
                std::int64_t value = 0;
                if (has) {
                    for (std::size_t q = k; q < digits_end; ++q)
                        value = value * 10 + (in[q] - '0');
                    if (neg)
                        value = -value;
                    j = digits_end;
                }
                // These dates are bit fields packed into 32 bits, and may be written unsigned. The
                // bits are kept by wrapping, so 3000000000 becomes -1294967296; the clamp below
                // would turn such dates into the same greatest number.
                if (has && value >= 2147483648LL && value <= 4294967295LL &&
                    one_of(name, {"crdate", "prdate", "revdttm", "revdttmdel"}))
                    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
                value = std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max());
                // One space after a word belongs to it and is not text; a second one is.
                if (j < n && in[j] == ' ')
                    ++j;
                i = j;
                const auto param = static_cast<std::int32_t>(value);
                if (name == "bin") {
                    // The bytes after \bin are raw and may contain braces and backslashes, so they
                    // are stepped over by count in whatever destination they stand. The count is
                    // cut to what is left of the input.
                    const std::size_t len = has && param > 0 ? static_cast<std::size_t>(param) : 0;
                    const std::size_t take = std::min(len, n - i);
                    if (r.st.dest == Dest::Picture && r.pict.size() + take <= MAX_PICTURE)
                        r.pict.insert(r.pict.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                                      in.begin() + static_cast<std::ptrdiff_t>(i + take));
                    i += take;
                    continue;
                }
                if (r.skip_left > 0 &&
                    (r.st.dest == Dest::Body || r.st.dest == Dest::FontTable || r.st.dest == Dest::Info ||
                     r.st.dest == Dest::FieldInst || r.st.dest == Dest::Bookmark) &&
                    !one_of(name, {"par", "pard", "cell", "row"})) {
                    --r.skip_left;
                    continue;
                }
                r.control(name, has, param, r.star, r.first_in_group);
                // The star holds for the one word that follows it.
                r.star = false;
                r.first_in_group = false;
                continue;
            }
            // control symbols
            i += 2;
            char32_t ch = 0;
            switch (d) {
            case '\n':
            case '\r':
                // A backslash before a line end means the same as \par, so it goes the same way.
                r.control("par", false, 0, r.star, r.first_in_group);
                r.star = false;
                break;
            case '~':
            case ' ': ch = 0xA0; break;
            case '-': ch = 0xAD; break;
            case '_': ch = 0x2011; break;
            case '\\':
            case '{':
            case '}': ch = static_cast<unsigned char>(d); break;
            case '*':
                // Leaves the loop's turn early so that first_in_group stays set: in {\*\word the
                // word must still count as the group's first.
                r.star = true;
                continue;
            case '\'': {
                if (i + 1 < n) {
                    // The pair is read as one number in base 16, and such a
                    // number may carry a plus sign: \'+f is the byte 0x0F.
                    const int hi = in[i] == '+' ? 0 : core_base::text::hex_value(in[i]);
                    const int lo = core_base::text::hex_value(in[i + 1]);
                    // Without two valid digits nothing more is consumed, so \'zz leaves "zz" to be
                    // read as text.
                    if (hi >= 0 && lo >= 0) {
                        i += 2;
                        if (r.st.dest == Dest::LevelText) {
                            // Level numbers are bytes, not characters of a code page.
                            r.flush_bytes();
                            if (!r.levels_read.empty() && r.levels_read.back().text.size() < 64)
                                r.levels_read.back().text.push_back(char32_t(hi * 16 + lo));
                        } else if (r.st.dest == Dest::Picture) {
                            // text() expects hex digits for a picture, so the pair is handed on as
                            // digits, with a plus sign written as 0.
                            const char hex[2] = {in[i - 2] == '+' ? '0' : core_base::text::ascii_lower(in[i - 2]),
                                                 core_base::text::ascii_lower(in[i - 1])};
                            r.text(std::string_view(hex, 2));
                        } else {
                            // One byte may be just half a character, so bytes are collected and
                            // decoded together by the code page in force.
                            r.push_byte(static_cast<std::uint8_t>(hi * 16 + lo));
                        }
                    }
                }
                break;
            }
            default:
                break;
            }
            if (ch) {
                // An escaped sign counts as one fallback character, as ordinary text does.
                if (r.skip_left > 0) {
                    --r.skip_left;
                } else {
                    r.flush_bytes();
                    std::string s;
                    core_base::text::utf8_append(s, ch);
                    r.text(s);
                }
            }
            r.first_in_group = false;
            continue;
        }
        if (c == '{') {
            r.open_group();
            ++i;
            continue;
        }
        if (c == '}') {
            r.close_group();
            ++i;
            continue;
        }
        // Line ends in the file are only its layout, since paragraphs end with \par; null bytes
        // are passed over with them.
        if (c == '\0' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        // Text is taken up to the next sign with a meaning of its own, so long runs reach the
        // reader in one piece.
        std::size_t j = i;
        while (j < n && in[j] != '\\' && in[j] != '{' && in[j] != '}' && in[j] != '\0' &&
               in[j] != '\n' && in[j] != '\r')
            ++j;
        r.text_run(in.substr(i, j - i));
        r.first_in_group = false;
        i = j;
    }
    // Called before the results are moved out, so that what is still open when the input stops can
    // be finished.
    r.end_of_input();
    RtfParse out;
    out.body.blocks = std::move(r.story.blocks);
    out.body.meta = std::move(r.meta);
    out.last_section = r.last_section;
    out.section_headers = std::move(r.section_headers);
    r.file_styles(out.body);
    out.auto_hyphenation = r.auto_hyphenation;
    out.widow_control = r.widow_control;
    out.facing_pages = r.facing_pages;
    out.html_spacing = r.html_spacing;
    out.default_tab = r.default_tab;
    // Looked up now that the font table has been read. A number the table lacks gives no default
    // font, and neither does a fixed-pitch face.
    if (r.default_font)
        if (auto it = r.font_names.find(*r.default_font); it != r.font_names.end() && !model::is_mono(it->second))
            out.default_font = it->second;
    return out;
}

} // namespace scribola_formats::rtf
