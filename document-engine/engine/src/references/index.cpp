// The generated lists: a head paragraph holding a BIBLIOGRAPHY, INDEX, TOA or
// table-of-figures field, followed by "ListEntry" paragraphs written again on
// every update; their insertion, the marking of index entries and citations,
// and the index rebuild.
#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "core_base/text.hpp"
#include "page/handlers.hpp"
#include "references/list_handlers.hpp"
#include "scribola_doc/boundaries.hpp"
#include "scribola_doc/collate.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/references.hpp"
#include "scribola_engine/session.hpp"
#include "shared/command_helpers.hpp"

namespace scribola_engine::cmd::index {

namespace {

namespace tx = core_base::text;
using references::FieldCode;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_doc::props::TabLeader;
using scribola_doc::props::TabStop;

// This style id is what ties entries to a list. The run of paragraphs that carry it directly after
// a head is deleted and written again on an update, so text typed into such a paragraph does not
// survive one.
constexpr std::string_view ENTRY_STYLE = "ListEntry";

bool is_entry(const Paragraph* p) { return p && p->props.style && *p->props.style == ENTRY_STYLE; }

// Decodes whole UTF-8 characters, so white space outside ASCII is skipped too. The result is a
// view into the argument and must not outlive it.
std::string_view skip_ws(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && tx::is_white_space(tx::utf8_decode(s, i).c))
        i += tx::utf8_decode(s, i).length;
    return s.substr(i);
}

enum class Head : std::uint8_t { None, Bibliography, Index, Authorities, Figures };

// Tells which builder owns a field. The first three kinds are matched on the start of the
// instruction, while figures need a parsed TOC with a \c or \a switch. A plain TOC therefore
// yields None and is left alone by the list code here.
Head head_kind(std::string_view instr) {
    const std::string_view t = skip_ws(instr);
    if (t.substr(0, 12) == "BIBLIOGRAPHY")
        return Head::Bibliography;
    if (t.substr(0, 5) == "INDEX")
        return Head::Index;
    if (t.substr(0, 3) == "TOA")
        return Head::Authorities;
    if (figure_label(instr))
        return Head::Figures;
    return Head::None;
}

// Records a change of the document. The counter stops at its maximum instead of wrapping to 0, so
// a later generation never compares lower than an earlier one.
void bump(Session& s) {
    if (s.generation != std::numeric_limits<std::uint64_t>::max())
        ++s.generation;
    s.modified = true;
}

// Adds the entry style on first need only. A style already present under this id is kept as it is,
// so changes made to its look are not overwritten by an update.
void ensure_entry_style(Session& s) {
    if (s.document.styles->get(ENTRY_STYLE))
        return;
    scribola_doc::styles::Style st;
    st.id = std::string(ENTRY_STYLE);
    st.name = "List Entry";
    st.based_on = std::string("Normal");
    st.para.space_after = 4.0f;
    s.document.styles.mut().upsert(std::move(st));
}

float text_width(const scribola_doc::SectionProps& sec) {
    return sec.page_w - sec.margin_left - sec.margin_right - sec.gutter;
}

// Position of the right tab for figure, authority and bibliography entries: the text width of the
// section in focus, less half a unit so that the stop lies just inside the margin. Without such a
// section the width is 468, giving 467.5, and very narrow text still gives 17.5.
float list_tab(const Session& s) {
    const auto secs = s.document.sections();
    const std::size_t k = page::section_index_of_focus(s);
    const float w = k < secs.size() ? text_width(*secs[k].second) : 612.0f - 144.0f;
    return std::max(w, 18.0f) - 0.5f;
}

// Builds one entry paragraph. A hanging entry is indented by 36 with its first line pulled back by
// the same amount, so the first line starts at the margin. The tab stop, and with it the leader,
// is set only if the text holds a tab.
Paragraph entry_para(const std::string& text, bool hang, float tab, std::uint8_t leader) {
    Paragraph p = Paragraph::with_text(text, scribola_doc::CharProps());
    p.props.style = std::string(ENTRY_STYLE);
    if (hang) {
        p.props.indent_left = 36.0f;
        p.props.indent_first = -36.0f;
    }
    if (text.find('\t') != std::string::npos)
        p.props.tabs = std::vector<TabStop>{
            TabStop{tab, scribola_doc::props::TabAlign::Right, static_cast<TabLeader>(leader)}};
    return p;
}

// Text of the paragraph from a byte offset on, with each U+FFFC placeholder replaced by the text
// of the object it stands for. The offset must lie on a character boundary, since decoding starts
// there.
std::string object_text_after(const Paragraph& p, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < p.text.size();) {
        const auto d = tx::utf8_decode(p.text, i);
        if (d.c == 0xFFFC) {
            if (const auto* o = p.object_at(i))
                out += scribola_doc::para::object_text(*o);
        } else {
            out.append(p.text, i, d.length);
        }
        i += d.length;
    }
    return out;
}

// Drops the white space, hyphens, full stops, colons and en or em dashes that stand between a
// caption's number and its wording, so ": Cats" becomes "Cats".
std::string_view skip_number_marks(std::string_view s) {
    while (!s.empty()) {
        const auto d = tx::utf8_decode(s, 0);
        if (tx::is_white_space(d.c) || d.c == '-' || d.c == '.' || d.c == ':' || d.c == 0x2013 || d.c == 0x2014)
            s.remove_prefix(d.length);
        else
            break;
    }
    return s;
}

bool ascii_ieq_prefix(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (tx::ascii_lower(text[i]) != tx::ascii_lower(prefix[i]))
            return false;
    return true;
}

// One entry for each matching caption in the body, in document order. With \a the label and number
// are cut from the text, with \n the page number is left out, and \p replaces the tab before it.
// The flag is false because these entries do not hang.
std::vector<std::pair<std::string, bool>> figure_entries(Session& s, std::string_view instr) {
    const std::string label = figure_label(instr).value_or("Figure");
    const FieldCode code = FieldCode::parse(instr);
    // \a rules the entry text even when \c names the captions too.
    const bool bare = code.find(U'a') != nullptr;
    std::string sep = "\t";
    if (const auto* p = code.find(U'p'); p && *p)
        sep = **p;
    const bool no_pages = code.find(U'n') != nullptr;
    // figure_label joins the words of a label with underscores, whereas the caption text spells
    // them with spaces. The spaced form is what can be compared with the paragraph.
    std::string spaced = label;
    std::replace(spaced.begin(), spaced.end(), '_', ' ');
    std::vector<std::pair<std::string, bool>> out;
    // Every caption of the label, also one whose text gives no label of its own.
    for (const auto& path : s.document.para_paths(StoryRef::body())) {
        const auto* b = s.document.block(StoryRef::body(), path);
        const Paragraph* p = b ? b->para() : nullptr;
        if (!p || !citations::caption_matches(*p, label))
            continue;
        std::string text;
        if (!bare) {
            text = p->plain_text();
        } else {
            // The first SEQ field marks where the caption's number sits, so everything after it is
            // the wording. This works whatever text precedes the number.
            std::optional<std::size_t> seq;
            for (std::size_t off : p->object_offsets())
                if (const auto* o = p->object_at(off))
                    if (const auto* f = o->as<InlineObject::Field>(); f && FieldCode::parse(f->instr).name == "SEQ") {
                        seq = off;
                        break;
                    }
            if (seq) {
                // The placeholder U+FFFC takes three bytes in UTF-8, so adding 3 starts right
                // behind the SEQ field.
                text = std::string(skip_number_marks(object_text_after(*p, *seq + 3)));
            } else {
                // A caption with a typed number has no SEQ field, so label and number are cut by
                // hand. "Figure 12: Cats" loses "Figure", then the word "12:" because it starts
                // with a digit, and "Cats" remains.
                std::string all = p->plain_text();
                std::string_view t = skip_ws(all);
                if (ascii_ieq_prefix(t, spaced))
                    t.remove_prefix(spaced.size());
                t = skip_ws(t);
                if (!t.empty() && t[0] >= '0' && t[0] <= '9') {
                    std::size_t w = 0;
                    while (w < t.size() && !tx::is_white_space(tx::utf8_decode(t, w).c))
                        w += tx::utf8_decode(t, w).length;
                    // A caption that ends with its number has no wording left, which gives an
                    // empty text rather than a view past the end. The entry itself is still
                    // written.
                    t = w >= t.size() ? std::string_view() : t.substr(w);
                }
                text = std::string(skip_number_marks(t));
            }
            text = std::string(tx::trim_white_space(text));
        }
        const std::uint32_t page = citations::page_number_at(s, Pos{StoryRef::body(), path, 0});
        out.emplace_back(no_pages ? text : text + sep + std::to_string(page), false);
    }
    return out;
}

// Collects the TA fields of the body into one line per distinct citation, with its pages joined by
// ", ". A citation marked on pages 3, 3 and 7 gives its text, a tab and "3, 7". The pages stay in
// the order in which the marks are met.
std::vector<std::pair<std::string, bool>> authority_entries(Session& s) {
    std::map<std::string, std::vector<std::uint32_t>> pages;
    std::vector<std::string> order;
    for (const auto& path : s.document.para_paths(StoryRef::body())) {
        const auto* b = s.document.block(StoryRef::body(), path);
        const Paragraph* p = b ? b->para() : nullptr;
        if (!p)
            continue;
        for (std::size_t off : p->object_offsets())
            if (const auto* o = p->object_at(off))
                if (const auto* f = o->as<InlineObject::Field>(); f && skip_ws(f->instr).substr(0, 2) == "TA") {
                    std::string_view in = f->instr;
                    std::string text;
                    // The citation is the text between the first two quotes of the instruction. If
                    // the closing quote is missing the rest of the instruction is taken, and
                    // without any quote the text is empty.
                    if (const auto q = in.find('"'); q != std::string_view::npos) {
                        const auto q2 = in.find('"', q + 1);
                        text = std::string(in.substr(q + 1, q2 == std::string_view::npos ? std::string_view::npos : q2 - q - 1));
                    }
                    const std::uint32_t page = citations::page_number_at(s, Pos{StoryRef::body(), path, off});
                    auto [it, fresh] = pages.try_emplace(text);
                    // The vector receives a text only on its first appearance, so repeated marks
                    // add pages to the existing record and not a second line.
                    if (fresh)
                        order.push_back(text);
                    if (std::find(it->second.begin(), it->second.end(), page) == it->second.end())
                        it->second.push_back(page);
                }
    }
    const std::string lang = helpers::fallback_lang(s).value_or("");
    // Sorting pairs of key and text orders the citations by language, and lets the text itself
    // decide between two that share a key. The result does not depend on where the marks stand.
    std::vector<std::pair<scribola_doc::collate::SortKey, std::string>> keyed;
    for (const auto& t : order)
        keyed.emplace_back(scribola_doc::collate::sort_key(t, lang), t);
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& [key, t] : keyed) {
        std::string line = t + "\t";
        const auto& pg = pages[t];
        for (std::size_t i = 0; i < pg.size(); ++i)
            line += (i ? ", " : "") + std::to_string(pg[i]);
        out.emplace_back(std::move(line), false);
    }
    return out;
}

// Returns a copy of the first instruction in the paragraph that heads a generated list. The copy
// matters because callers go on to change the document, after which a view into the paragraph
// could dangle.
std::optional<std::string> head_instr(const Paragraph& p) {
    for (const auto& o : p.objects)
        if (const auto* f = o.as<InlineObject::Field>(); f && head_kind(f->instr) != Head::None)
            return f->instr;
    return std::nullopt;
}

// The leader of the last tab stop, or none without tab stops. This is how a leader choice is
// carried from one update to the next, as the field instruction does not hold it.
std::optional<TabLeader> last_leader(const Paragraph& p) {
    if (p.props.tabs && !p.props.tabs->empty())
        return p.props.tabs->back().leader;
    return std::nullopt;
}

// The entries of a generated list under the head's instruction (its leading
// white space skipped), each a text and whether it hangs.
std::vector<std::pair<std::string, bool>> list_entries(Session& s, std::string_view instr) {
    switch (head_kind(instr)) {
    case Head::Bibliography:
        return citations::bibliography_entries(s);
    case Head::Authorities:
        return authority_entries(s);
    case Head::Figures:
        return figure_entries(s, instr);
    default:
        return {};
    }
}

// Replaces the entries after the head at body index i. The order is fixed: the leader is read from
// the old entries first, then they are removed, and only then are the new ones built and inserted.
core_base::Result<void, CmdError> refresh_list(Session& s, std::size_t i, const std::string& instr) {
    std::optional<TabLeader> leader;
    // The entries live in paragraphs after the head, so a result still stored in a
    // table-of-figures field is cleared. In that case the head's own last tab stop supplies the
    // leader, unless an existing entry below names one.
    if (head_kind(instr) == Head::Figures) {
        SEVO_TRY(Paragraph * head, s.document.para_mut(StoryRef::body(), {static_cast<std::uint32_t>(i)}));
        bool emptied = false;
        for (auto& o : head->objects)
            if (auto* f = o.as<InlineObject::Field>(); f && figure_label(f->instr) && !f->result.empty()) {
                f->result.clear();
                emptied = true;
            }
        if (emptied) {
            head->touch();
            leader = last_leader(*head);
        }
    }
    if (i + 1 < s.document.body.size())
        if (const Paragraph* next = s.document.body[i + 1]->para(); is_entry(next))
            if (auto l = last_leader(*next))
                leader = l;
    // Removal always targets i + 1, because the following blocks move up by one each time. The
    // loop ends at the first block that is not an entry, so ordinary text behind the list is not
    // touched.
    while (i + 1 < s.document.body.size() && is_entry(s.document.body[i + 1]->para()))
        SEVO_CHECK(s.document.remove_block(StoryRef::body(), {static_cast<std::uint32_t>(i + 1)}));
    const auto entries = list_entries(s, skip_ws(instr));
    const float tab = list_tab(s);
    const auto code = static_cast<std::uint8_t>(leader.value_or(TabLeader::Dot));
    for (std::size_t k = 0; k < entries.size(); ++k)
        SEVO_CHECK(s.document.insert_block(StoryRef::body(), {static_cast<std::uint32_t>(i + 1 + k)},
                                           scribola_doc::Block(entry_para(entries[k].first, entries[k].second, tab, code))));
    return {};
}

} // namespace

// Maps the argument to the number that is later cast to TabLeader. A missing argument gives
// NO_LEADER, which means "keep what is there", while "none" gives 0, an explicit choice of no
// leader. Any other string gives 1.
std::uint8_t leader_arg(const jsonkit::Value& args) {
    const auto v = p::str(args, "tabLeader");
    if (!v)
        return NO_LEADER;
    if (*v == "none") return 0;
    if (*v == "hyphen") return 2;
    if (*v == "underscore") return 3;
    if (*v == "middleDot") return 4;
    return 1;
}

// The caption label a TOC field collects, or none if the field is no table of figures. A value on
// \c wins over one on \a, and a switch without a usable value falls back to "Figure". Words are
// joined by underscores, so \c "My Chart" yields "My_Chart".
std::optional<std::string> figure_label(std::string_view instr) {
    const FieldCode code = FieldCode::parse(instr);
    if (code.name != "TOC")
        return std::nullopt;
    const auto* c = code.find(U'c');
    const auto* a = code.find(U'a');
    if (!c && !a)
        return std::nullopt;
    std::string raw = "Figure";
    if (c && *c)
        raw = **c;
    else if (a && *a)
        raw = **a;
    std::string out;
    std::size_t i = 0;
    std::string word;
    auto flush = [&] {
        if (word.empty())
            return;
        if (!out.empty())
            out += '_';
        out += word;
        word.clear();
    };
    while (i < raw.size()) {
        const auto d = tx::utf8_decode(raw, i);
        if (tx::is_white_space(d.c))
            flush();
        else
            word.append(raw, i, d.length);
        i += d.length;
    }
    // The last word has no white space after it, so it is added here.
    flush();
    return out.empty() ? std::string("Figure") : out;
}

// Turns the arguments into a TOC instruction that figure_label and figure_entries read back. The
// label My "Chart" with page numbers off gives TOC \c "My_Chart" \n.
std::string figures_instr(const jsonkit::Value& args) {
    const std::string raw(p::str(args, "label").value_or("Figure"));
    std::string kept;
    std::size_t n = 0;
    // At most 40 characters are kept, counted as characters and not bytes, and dropped ones do not
    // count. Quotes and backslashes go because they would end the quoted value or start a switch;
    // control characters go too.
    for (std::size_t i = 0; i < raw.size() && n < 40;) {
        const auto d = tx::utf8_decode(raw, i);
        if (!(d.c == '"' || d.c == '\\' || d.c < 0x20 || (d.c >= 0x7F && d.c <= 0x9F))) {
            kept.append(raw, i, d.length);
            ++n;
        }
        i += d.length;
    }
    std::string label;
    // The loop runs one step past the text and treats that step as a space, which closes the last
    // word. Runs of white space between words yield a single underscore, and leading or trailing
    // ones yield nothing.
    for (std::size_t i = 0, start = std::string::npos; i <= kept.size();) {
        const bool end = i == kept.size();
        const auto d = end ? tx::Decoded{U' ', 1} : tx::utf8_decode(kept, i);
        if (tx::is_white_space(d.c)) {
            if (start != std::string::npos) {
                if (!label.empty())
                    label += '_';
                label.append(kept, start, i - start);
                start = std::string::npos;
            }
        } else if (start == std::string::npos) {
            start = i;
        }
        if (end)
            break;
        i += d.length;
    }
    if (label.empty())
        label = "Figure";
    // Only an explicit false selects \a, which drops label and number from the entries. A missing
    // argument keeps \c.
    const bool bare = p::boolean(args, "includeLabel") == std::optional<bool>(false);
    std::string instr = std::string("TOC \\") + (bare ? "a" : "c") + " \"" + label + "\"";
    // The separator switch matters only while page numbers are shown, hence the else. With \p " "
    // an entry has no tab, so entry_para gives it no tab stop and the number follows the text
    // directly.
    if (p::boolean(args, "pageNumbers") == std::optional<bool>(false))
        instr += " \\n";
    else if (p::boolean(args, "rightAlign") == std::optional<bool>(false))
        instr += " \\p \" \"";
    return instr;
}

// Makes text fit for a quoted field argument by dropping quotes and control characters, keeping at
// most 200 characters, and trimming. Colons stay, so "cat:wild" given as an entry is later split
// into two levels by entry_levels.
std::string clean_entry_text(std::string_view text) {
    std::string out;
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size() && n < 200;) {
        const auto d = tx::utf8_decode(text, i);
        if (!(d.c == '"' || d.c < 0x20 || (d.c >= 0x7F && d.c <= 0x9F))) {
            out.append(text.substr(i, d.length));
            ++n;
        }
        i += d.length;
    }
    return std::string(tx::trim_white_space(out));
}

// Writes the switches that rebuild reads: \h for letter headings, \c for columns, \e for the text
// before the page numbers and \r for subentries on the same line. Headings are on unless switched
// off.
std::string index_instr(const jsonkit::Value& args) {
    std::string instr = "INDEX";
    if (p::boolean(args, "headings") != std::optional<bool>(false))
        instr += " \\h \"A\"";
    if (const auto* v = args.is_object() ? args.get("columns") : nullptr; v && v->as_number()) {
        // Below 2 no switch is written, since one column is the default in rebuild. Larger values
        // are capped at 4 and fractions are cut, so 2.9 gives "2" and 9 gives "4".
        const double d = v->as_number()->f64();
        if (d >= 2)
            instr += " \\c \"" + std::to_string(static_cast<unsigned>(std::min(d, 4.0))) + "\"";
    }
    if (p::boolean(args, "rightAlign") == std::optional<bool>(true))
        instr += " \\e \"\t\"";
    if (p::str(args, "type") == std::optional<std::string_view>("runIn"))
        instr += " \\r";
    return instr;
}

} // namespace scribola_engine::cmd::index

namespace scribola_engine::cmd::references {

// Walks the top-level body and rewrites each generated list in place. The size is read anew on
// every step because a list may grow or shrink, and the walk simply passes over the fresh entries,
// which hold no head field. The document counts as modified even if no list is found.
core_base::Result<void, CmdError> update_generated(Session& s) {
    using namespace index;
    for (std::size_t i = 0; i < s.document.body.size(); ++i) {
        const Paragraph* p = s.document.body[i]->para();
        if (!p)
            continue;
        const auto instr = head_instr(*p);
        if (!instr)
            continue;
        ensure_entry_style(s);
        // An index has its own builder, since its entries depend on languages, columns and section
        // breaks. NO_LEADER makes it take the leader from the entries already there.
        if (head_kind(*instr) == Head::Index) {
            SEVO_CHECK(rebuild(s, i, NO_LEADER));
            continue;
        }
        SEVO_CHECK(refresh_list(s, i, *instr));
    }
    bump(s);
    return {};
}

} // namespace scribola_engine::cmd::references

namespace scribola_engine::cmd::index {

// Puts a head paragraph at the selection and lets the general update write the entries. The
// selection is deleted first, so the insertion point is the one left by that deletion.
core_base::Result<void, CmdError> insert_generated_list(Session& s, const std::string& instr, const std::string& title,
                                                        std::uint8_t leader) {
    SEVO_TRY(const auto del, cmd::delete_selection(s));
    const Pos at = del.pos;
    // The path must have exactly one step. Updates find heads and their entries by a plain index
    // into the body, so a head inside a nested block would never be refreshed.
    if (!at.story.is_body || at.path.size() != 1)
        return core_base::err(CmdError::failed("lists go in the main text"));
    const Paragraph* here = s.document.para_at(at);
    if (!here)
        return core_base::err(CmdError::failed("lists go in the main text"));
    Paragraph head = title.empty() ? Paragraph() : Paragraph::with_text(title, scribola_doc::CharProps());
    if (!title.empty())
        head.props.style = std::string("Heading1");
    InlineObject::Field f;
    f.instr = instr;
    SEVO_CHECK(head.insert_object(head.text.size(), InlineObject(std::move(f)), scribola_doc::CharProps()));
    std::uint32_t where = at.path[0];
    // In a paragraph with text the list goes between the two halves of a split. An empty paragraph
    // is not split; the head is placed before it, and it remains below the list as a place to go
    // on typing.
    if (!here->text.empty()) {
        SEVO_TRY(const Pos split, s.document.split_paragraph(at));
        where = split.path[0];
    }
    SEVO_CHECK(s.document.insert_block(StoryRef::body(), {where}, scribola_doc::Block(std::move(head))));
    // A temporary entry passes the chosen leader to the update, which reads it from the paragraph
    // after the head and then removes that paragraph. Its tab position of 0 is therefore never
    // used for a real entry.
    if (leader != NO_LEADER) {
        Paragraph holder;
        holder.props.style = std::string(ENTRY_STYLE);
        holder.props.tabs = std::vector<TabStop>{
            TabStop{0, scribola_doc::props::TabAlign::Right, static_cast<TabLeader>(leader)}};
        SEVO_CHECK(s.document.insert_block(StoryRef::body(), {where + 1}, scribola_doc::Block(std::move(holder))));
    }
    // Updates all lists and not just the new one, since the inserted text can shift the page
    // numbers that the others show.
    SEVO_CHECK(references::update_generated(s));
    s.clamp_selection();
    return {};
}

CmdResult table_of_figures(Session& s, const jsonkit::Value& args) {
    SEVO_CHECK(insert_generated_list(s, figures_instr(args), "", leader_arg(args)));
    return sel_result(s);
}

CmdResult table_of_authorities(Session& s, const jsonkit::Value&) {
    SEVO_CHECK(insert_generated_list(s, "TOA", "Table of Authorities", NO_LEADER));
    return sel_result(s);
}

CmdResult update_lists(Session& s, const jsonkit::Value&) {
    SEVO_CHECK(references::update_generated(s));
    return sel_result(s);
}

namespace {

scribola_doc::CharProps hidden_props() {
    scribola_doc::CharProps p;
    p.hidden = true;
    return p;
}

// Inserts a field with hidden character properties, so that index and citation marks do not appear
// as ordinary text in the document.
core_base::Result<void, CmdError> put_hidden_field(Session& s, const Pos& at, const std::string& instr) {
    InlineObject::Field f;
    f.instr = instr;
    SEVO_CHECK(s.document.insert_object(at, InlineObject(std::move(f)), hidden_props()));
    return {};
}

} // namespace

// Marks the given text, or else the trimmed selection, by placing a TA field at the end of the
// selection. The marked text stays as it is, and the reply returns the entry with its quotes.
CmdResult mark_citation(Session& s, const jsonkit::Value& args) {
    std::string entry;
    if (const auto e = p::str(args, "entry"))
        entry = std::string(*e);
    else
        entry = std::string(tx::trim_white_space(s.selected_text()));
    if (entry.empty())
        return core_base::err(CmdError::bad_params("select a citation or give `entry`"));
    std::string bare = entry;
    // authority_entries reads up to the second quote, so a quote inside the citation would cut it
    // short. Act "5" is stored as TA \l "Act 5".
    bare.erase(std::remove(bare.begin(), bare.end(), '"'), bare.end());
    SEVO_CHECK(put_hidden_field(s, s.selection.ordered().second, "TA \\l \"" + bare + "\""));
    jsonkit::Object o;
    o.push("entry", entry);
    return jsonkit::Value(std::move(o));
}

// Builds one XE instruction and places it either at the end of the selection or, with `all`, once
// in each paragraph that contains the text as a whole word.
CmdResult mark_entry(Session& s, const jsonkit::Value& args) {
    const std::string entry =
        clean_entry_text(p::str(args, "entry") ? *p::str(args, "entry") : std::string_view(s.selected_text()));
    if (entry.empty())
        return core_base::err(CmdError::bad_params("select a word or give `entry`"));
    std::string instr;
    const std::string sub = clean_entry_text(p::str(args, "subentry").value_or(""));
    // The colon separates index levels, so entry "cat" with subentry "wild" becomes XE "cat:wild",
    // which rebuild files under "cat".
    instr = sub.empty() ? "XE \"" + entry + "\"" : "XE \"" + entry + ":" + sub + "\"";
    if (const std::string cross = clean_entry_text(p::str(args, "crossReference").value_or("")); !cross.empty())
        instr += " \\t \"" + cross + "\"";
    if (const auto bm = p::str(args, "bookmark")) {
        const std::string name(tx::trim_white_space(*bm));
        if (!name.empty()) {
            // The name is checked before anything is inserted, so an unknown bookmark leaves the
            // document unchanged.
            bool found = false;
            for (const auto& [n, pos] : s.document.bookmarks())
                found = found || n == name;
            if (!found)
                return core_base::err(CmdError::bad_params("no bookmark `" + std::string(*bm) + "`"));
            instr += " \\r " + name;
        }
    }
    if (p::boolean(args, "bold") == std::optional<bool>(true))
        instr += " \\b";
    if (p::boolean(args, "italic") == std::optional<bool>(true))
        instr += " \\i";
    std::size_t marked = 0;
    if (p::boolean(args, "all") != std::optional<bool>(true)) {
        SEVO_CHECK(put_hidden_field(s, s.selection.ordered().second, instr));
        marked = 1;
    } else {
        const std::string needle = p::str(args, "text") ? std::string(*p::str(args, "text"))
                                                        : std::string(tx::trim_white_space(s.selected_text()));
        if (needle.empty())
            return core_base::err(CmdError::bad_params("nothing to look for"));
        for (const auto& path : s.document.para_paths(StoryRef::body())) {
            const auto* b = s.document.block(StoryRef::body(), path);
            const Paragraph* p = b ? b->para() : nullptr;
            if (!p)
                continue;
            // Generated entries and table-of-contents paragraphs are passed over. They repeat
            // words of the text, and marks placed in them would list the pages of those lists and
            // be lost when entries are rewritten.
            if (p->props.style && (*p->props.style == ENTRY_STYLE || p->props.style->rfind("TOC", 0) == 0))
                continue;
            // A paragraph that already holds exactly this instruction is skipped, so running the
            // command twice does not double the marks. A mark that differs in any switch does not
            // count as the same.
            bool has = false;
            for (const auto& o : p->objects)
                if (const auto* f = o.as<InlineObject::Field>(); f && f->instr == instr)
                    has = true;
            if (has)
                continue;
            // Tries each occurrence until one stands as a whole word. Searching for "cat" in
            // "concat cat" rejects the first hit because a letter precedes it and marks the
            // second.
            for (std::size_t at = p->text.find(needle); at != std::string::npos; at = p->text.find(needle, at + 1)) {
                const std::size_t end = at + needle.size();
                bool whole = true;
                if (at > 0) {
                    // Steps back over UTF-8 continuation bytes to the start of the preceding
                    // character, so that a letter such as "é" before the match is decoded whole
                    // and recognised.
                    std::size_t b0 = at - 1;
                    while (b0 > 0 && core_base::text::utf8_continuation(p->text[b0]))
                        --b0;
                    whole = !scribola_doc::bidi::is_alnum(tx::utf8_decode(p->text, b0).c);
                }
                if (whole && end < p->text.size())
                    whole = !scribola_doc::bidi::is_alnum(tx::utf8_decode(p->text, end).c);
                if (!whole)
                    continue;
                SEVO_CHECK(put_hidden_field(s, Pos{StoryRef::body(), path, end}, instr));
                ++marked;
                // One mark per paragraph is enough. Leaving the loop here also matters because the
                // insertion has changed the text that the search was running over.
                break;
            }
        }
        s.clamp_selection();
    }
    jsonkit::Object o;
    o.push("entry", entry);
    o.push("marked", static_cast<std::uint64_t>(marked));
    return jsonkit::Value(std::move(o));
}

namespace {

// Finds the first INDEX field in the top-level paragraphs of the body, and returns its block index
// with a copy of the instruction. Nested blocks are not searched.
std::optional<std::pair<std::size_t, std::string>> find_index_field(const scribola_doc::Blocks& body) {
    for (std::size_t i = 0; i < body.size(); ++i)
        if (const Paragraph* p = body[i]->para())
            for (const auto& o : p->objects)
                if (const auto* f = o.as<InlineObject::Field>(); f && FieldCode::parse(f->instr).name == "INDEX")
                    return std::make_pair(i, f->instr);
    return std::nullopt;
}

// One page reference as it will be printed, either a number or a range such as "3–5", with the
// emphasis asked for by its marks.
struct Page {
    std::string text;
    bool bold = false, italic = false;
};

// One index entry at any depth. `levels` holds the full path from the main entry down, so the last
// element is its own text. A node may have neither pages nor cross-references if it exists only as
// the parent of others.
struct Node {
    std::vector<std::string> levels;
    std::vector<Page> pages;
    std::vector<std::string> cross;
};

struct LineRun {
    std::string text;
    bool bold = false, italic = false;
};

struct Line {
    std::size_t level = 0;
    std::vector<LineRun> runs;
};

// Splits at colons, trims each part and drops empty ones: "cat: :big" gives "cat" and "big", and a
// text of colons alone gives no levels, which makes rebuild ignore the mark.
std::vector<std::string> entry_levels(std::string_view entry) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from <= entry.size()) {
        const auto colon = entry.find(':', from);
        const std::string_view part = tx::trim_white_space(
            entry.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from));
        if (!part.empty())
            out.emplace_back(part);
        if (colon == std::string_view::npos)
            break;
        from = colon + 1;
    }
    return out;
}

// Appends the pages and then the cross-references in italics. With pages 3 and 5 and the reference
// "See dog", "cat" becomes "cat, 3, 5; See dog"; without pages it becomes "cat. See dog".
void page_runs(const Node& n, std::string_view sep, std::vector<LineRun>& runs) {
    if (!n.pages.empty()) {
        runs.push_back({std::string(sep)});
        for (std::size_t i = 0; i < n.pages.size(); ++i) {
            if (i > 0)
                runs.push_back({", "});
            runs.push_back({n.pages[i].text, n.pages[i].bold, n.pages[i].italic});
        }
    }
    for (std::size_t i = 0; i < n.cross.size(); ++i) {
        runs.push_back({i == 0 && n.pages.empty() ? ". " : "; "});
        runs.push_back({n.cross[i], false, true});
    }
}

// The index's own section: with several columns the entries get a section
// break of their own (continuous, with the column count); back to one column,
// the break the head paragraph carried goes again.
core_base::Result<void, CmdError> set_index_columns(Session& s, std::size_t i, std::size_t n, std::uint32_t columns,
                                                    const std::optional<scribola_doc::SectionProps>& old_section) {
    using scribola_doc::section::SectionStart;
    auto& body = s.document.body;
    if (n > 0 && columns > 1) {
        // A section ends at the paragraph that carries its properties, so the columns need a block
        // behind the entries for the text to go on in. If the index closes the document, an empty
        // paragraph is added for that.
        const std::size_t d = i + n + 1;
        if (d >= body.size())
            SEVO_CHECK(s.document.insert_block(StoryRef::body(), {static_cast<std::uint32_t>(body.size())},
                                               scribola_doc::Block(Paragraph())));
        scribola_doc::SectionProps sp;
        const auto secs = s.document.sections();
        bool found = false;
        // Takes the properties of the section that holds the block after the index. They serve as
        // the model for the section ending at the head and, on first use, for the index section.
        for (const auto& [last, props] : secs)
            if (last >= d) {
                sp = *props;
                found = true;
                break;
            }
        if (!found && !secs.empty())
            sp = *secs.front().second;
        SEVO_TRY(Paragraph * head, s.document.para_mut(StoryRef::body(), {static_cast<std::uint32_t>(i)}));
        const bool head_had_break = static_cast<bool>(head->section);
        // The break on the head ends the section before the entries, so the preceding text keeps
        // its own column count. A break already there is kept, as on a second rebuild.
        if (!head_had_break) {
            head->section = sp;
            head->touch();
        }
        SEVO_TRY(Paragraph * last, s.document.para_mut(StoryRef::body(), {static_cast<std::uint32_t>(i + n)}));
        // Settings of an earlier index section survive the rebuild through the saved copy. Count,
        // widths, start and page numbering are then set again; the old widths are cleared because
        // they may not match the new count.
        scribola_doc::SectionProps own = old_section ? *old_section : sp;
        own.columns.count = columns;
        own.columns.widths.clear();
        own.start = SectionStart::Continuous;
        own.page_num_start.reset();
        last->section = own;
        last->touch();
        // Applies only when the break at the head was just made. The text after the index then
        // continues on the same page without restarting its page numbers, and later rebuilds leave
        // that section's start alone.
        if (!head_had_break) {
            auto& after = s.document.section_mut(d);
            after.start = SectionStart::Continuous;
            after.page_num_start.reset();
        }
        return {};
    }
    // Reached with one column or no entries. Without a section saved from the old entries there
    // was no column layout to undo, so a break on the head is left in place.
    if (!old_section)
        return {};
    SEVO_TRY(Paragraph * head, s.document.para_mut(StoryRef::body(), {static_cast<std::uint32_t>(i)}));
    if (!head->section)
        return {};
    // The copy is needed because the reset destroys the original. With the break gone the head
    // belongs to the section that follows, which inherits the start kind and page numbering of the
    // removed one.
    const scribola_doc::SectionProps removed = *head->section;
    head->section.reset();
    head->touch();
    auto& holder = s.document.section_mut(i);
    holder.start = removed.start;
    holder.page_num_start = removed.page_num_start;
    return {};
}

} // namespace

// Writes the index whose head is at body index `block`. It reads leader and section from the old
// entries, removes them, gathers the XE marks, formats lines, inserts these and finally sets the
// columns. A block that is no INDEX head is ignored without an error.
core_base::Result<void, CmdError> rebuild(Session& s, std::size_t block, std::uint8_t leader_code) {
    if (block >= s.document.body.size())
        return {};
    const Paragraph* head = s.document.body[block]->para();
    if (!head)
        return {};
    std::optional<std::string> instr;
    for (const auto& o : head->objects)
        if (const auto* f = o.as<InlineObject::Field>(); f && FieldCode::parse(f->instr).name == "INDEX") {
            instr = f->instr;
            break;
        }
    if (!instr)
        return {};
    std::optional<TabLeader> old_leader;
    std::optional<scribola_doc::SectionProps> old_section;
    while (block + 1 < s.document.body.size() && is_entry(s.document.body[block + 1]->para())) {
        const Paragraph* e = s.document.body[block + 1]->para();
        if (!old_leader && e->props.tabs && !e->props.tabs->empty())
            old_leader = e->props.tabs->back().leader;
        // The last entry of a multi-column index carries the section break. It is saved before the
        // paragraph goes, as its settings would otherwise be lost with it.
        if (e->section)
            old_section = *e->section;
        SEVO_CHECK(s.document.remove_block(StoryRef::body(), {static_cast<std::uint32_t>(block + 1)}));
    }
    const std::uint8_t leader = leader_code != NO_LEADER ? leader_code
                                                         : static_cast<std::uint8_t>(old_leader.value_or(TabLeader::Dot));
    const FieldCode code = FieldCode::parse(*instr);
    std::uint32_t columns = 1;
    // Limits the value to 1 to 4, so "0" gives 1 and "9" gives 4. A value that is not a number or
    // exceeds 32 bits leaves the single column.
    if (const auto* c = code.find(U'c'); c && *c) {
        if (auto v = tx::plus_digits(tx::trim_white_space(**c)); v && *v <= 0xFFFFFFFFu)
            columns = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(*v), 1, 4);
    }
    std::string sep = ", ";
    if (const auto* e = code.find(U'e'); e && *e)
        sep = **e;
    const bool run_in = code.find(U'r') != nullptr;
    const auto* h = code.find(U'h');
    const bool headings = h != nullptr;
    // \h without a value, or with an empty one, asks for a blank line between letter groups; with
    // a value such as "A" the letter itself is printed.
    const std::string heading_mode = h && *h ? **h : std::string();
    std::string lang = para_lang(s.document, *s.document.body[block]->para());
    if (lang.empty())
        lang = helpers::fallback_lang(s).value_or("");

    using Key = std::vector<scribola_doc::collate::SortKey>;
    // Keys hold one sort key per level, and vectors compare element by element with a prefix
    // first. The map therefore yields each entry right before its subentries, in the order of the
    // head's language.
    std::map<Key, Node> nodes;
    const auto marks = s.document.bookmarks();
    for (const auto& path : s.document.para_paths(StoryRef::body())) {
        const auto* b = s.document.block(StoryRef::body(), path);
        const Paragraph* p = b ? b->para() : nullptr;
        if (!p)
            continue;
        for (std::size_t off : p->object_offsets()) {
            const auto* o = p->object_at(off);
            const auto* f = o ? o->as<InlineObject::Field>() : nullptr;
            if (!f)
                continue;
            const FieldCode xe = FieldCode::parse(f->instr);
            if (xe.name != "XE" || xe.args.empty())
                continue;
            const auto levels = entry_levels(xe.args.front());
            if (levels.empty())
                continue;
            Key key;
            // Creates the parents as well, so a lone mark "cat:wild" also yields a line for "cat".
            // If two spellings share a sort key, the first one met supplies the printed text.
            for (std::size_t l = 0; l < levels.size(); ++l) {
                key.push_back(scribola_doc::collate::sort_key(levels[l], lang));
                auto [it, fresh] = nodes.try_emplace(key);
                if (fresh)
                    it->second.levels.assign(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(l + 1));
            }
            Node& node = nodes[key];
            // A cross-reference replaces the page number, so this mark adds no page. Repeated
            // references with the same text are kept once.
            if (const auto* t = xe.find(U't'); t && *t) {
                if (std::find(node.cross.begin(), node.cross.end(), **t) == node.cross.end())
                    node.cross.push_back(**t);
                continue;
            }
            std::string page;
            const auto* r = xe.find(U'r');
            const Pos* mark = nullptr;
            // \r refers to the pages of a bookmark. If no bookmark has that name any more, the
            // page of the mark itself is used below.
            if (r && *r)
                for (const auto& [name, pos] : marks)
                    if (name == **r) {
                        mark = &pos;
                        break;
                    }
            if (mark) {
                const std::uint32_t first = citations::page_number_at(s, *mark);
                std::optional<std::uint32_t> last;
                // The end marker is sought from the start marker on, as for every
                // bookmark span: an end before its start is not taken.
                if (const auto [from, to] = insert::bookmark_span(s.document, **r, *mark); to != from)
                    last = citations::page_number_at(s, to);
                // A range is written only if the bookmark ends on a later page: pages 3 to 5 give
                // "3–5", while a span within page 3 gives "3".
                page = last && *last > first ? std::to_string(first) + "\xE2\x80\x93" + std::to_string(*last)
                                             : std::to_string(first);
            } else {
                page = std::to_string(citations::page_number_at(s, Pos{StoryRef::body(), path, off}));
            }
            const bool bold = xe.find(U'b') != nullptr, italic = xe.find(U'i') != nullptr;
            // The same page is listed once per entry. Its emphasis is the sum of its marks, so one
            // bold and one italic mark on page 3 give a bold italic 3.
            auto it = std::find_if(node.pages.begin(), node.pages.end(), [&](const Page& pg) { return pg.text == page; });
            if (it == node.pages.end())
                node.pages.push_back({page, bold, italic});
            else
                it->bold = it->bold || bold, it->italic = it->italic || italic;
        }
    }

    std::vector<Line> lines;
    std::optional<std::string> current;
    // Starts a new letter group when the letter changes. In blank-line mode the first letter is
    // only noted, so the index does not open with an empty line. Entries without a letter that
    // follow a letter group are set off by an empty line.
    auto heading_line = [&](const std::optional<std::string>& letter) {
        if (!headings)
            return;
        if (letter == current)
            return;
        if (!letter && !current)
            return;
        if (letter && !current && heading_mode.empty()) {
            current = letter;
            return;
        }
        lines.push_back(Line{0, {LineRun{heading_mode.empty() || !letter ? std::string() : *letter}}});
        current = letter;
    };
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        const Node& n = it->second;
        // In run-in form the subentries are appended to the line of their main entry below, so
        // they get no line of their own.
        if (run_in && n.levels.size() > 1)
            continue;
        heading_line(scribola_doc::collate::heading_letter(n.levels.front(), lang));
        Line line{run_in ? 0 : n.levels.size() - 1, {LineRun{n.levels.back()}}};
        page_runs(n, sep, line.runs);
        if (run_in) {
            bool first = true;
            // The subentries follow their main entry directly in the map and share its first key,
            // so the scan can stop at the first different one. Marks for "cat:wild" and
            // "cat:wild:big" on page 5 add ": wild, 5; wild, big, 5".
            for (auto sub = std::next(it); sub != nodes.end() && sub->first.size() >= 2 && sub->first[0] == it->first[0];
                 ++sub) {
                line.runs.push_back({first ? ": " : "; "});
                first = false;
                std::string joined;
                for (std::size_t l = 1; l < sub->second.levels.size(); ++l)
                    joined += (l > 1 ? ", " : "") + sub->second.levels[l];
                line.runs.push_back({joined});
                page_runs(sub->second, ", ", line.runs);
            }
        }
        lines.push_back(std::move(line));
    }

    scribola_doc::SectionProps sec;
    {
        const auto secs = s.document.sections();
        // With the old entries gone, this is the section holding the block after the head, which
        // supplies the page width and, unless an old index section gave one, the space between
        // columns.
        for (const auto& [last, props] : secs)
            if (last >= block + 1) {
                sec = *props;
                break;
            }
    }
    const float w = std::max(text_width(sec), 18.0f);
    const float spacing = old_section ? old_section->columns.space : sec.columns.space;
    // The tab stop sits at the right edge of one column. A width of 468 with two columns 36 apart
    // gives (468 - 36) / 2 - 0.5 = 215.5; the result is never below 18.
    const float tab = std::max((w - static_cast<float>(columns - 1) * spacing) / static_cast<float>(columns) - 0.5f,
                               18.0f);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        Paragraph p;
        p.props.style = std::string(ENTRY_STYLE);
        // Each level moves the entry in by 18, and the first line hangs back by 18. A main entry
        // thus starts at 0 and wraps at 18, and its subentry starts at 18 and wraps at 36.
        p.props.indent_left = static_cast<float>(lines[k].level + 1) * 18.0f;
        p.props.indent_first = -18.0f;
        for (const auto& r : lines[k].runs) {
            // Blank group lines consist of one empty run. Nothing is inserted for it, and the
            // paragraph stays as an empty entry.
            if (r.text.empty())
                continue;
            scribola_doc::CharProps cp;
            if (r.bold)
                cp.bold = true;
            if (r.italic)
                cp.italic = true;
            SEVO_CHECK(p.insert_text(p.text.size(), r.text, cp));
        }
        if (p.text.find('\t') != std::string::npos)
            p.props.tabs = std::vector<TabStop>{
                TabStop{tab, scribola_doc::props::TabAlign::Right, static_cast<TabLeader>(leader)}};
        SEVO_CHECK(s.document.insert_block(StoryRef::body(), {static_cast<std::uint32_t>(block + 1 + k)},
                                           scribola_doc::Block(std::move(p))));
    }
    // Must follow the insertion, because the section break is placed on the last entry, at block +
    // lines.size().
    SEVO_CHECK(set_index_columns(s, block, lines.size(), columns, old_section));
    bump(s);
    return {};
}

// Keeps to one index: if an INDEX field exists in the top-level body its instruction is replaced
// where it stands, and the selection does not matter. Otherwise a new list titled "Index" is
// inserted at the selection.
CmdResult insert_index(Session& s, const jsonkit::Value& args) {
    const std::string instr = index_instr(args);
    if (auto found = find_index_field(s.document.body); !found) {
        SEVO_CHECK(insert_generated_list(s, instr, "Index", NO_LEADER));
    } else {
        SEVO_TRY(Paragraph * p, s.document.para_mut(StoryRef::body(), {static_cast<std::uint32_t>(found->first)}));
        for (auto& o : p->objects)
            if (auto* f = o.as<InlineObject::Field>(); f && FieldCode::parse(f->instr).name == "INDEX")
                f->instr = instr;
        p->touch();
    }
    // The field is looked up again because an insertion shifts block positions. This rebuild
    // applies the leader argument, also to an index just written by the insertion; without the
    // argument the leader of the present entries is kept.
    if (auto found = find_index_field(s.document.body))
        SEVO_CHECK(rebuild(s, found->first, leader_arg(args)));
    s.clamp_selection();
    return sel_result(s);
}

} // namespace scribola_engine::cmd::index
