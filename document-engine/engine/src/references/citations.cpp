// Bibliography sources, the citation styles, in-text citations and
// bibliography entries, the citation commands and cross-references.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "core_base/case_map.hpp"
#include "core_base/text.hpp"
#include "references/handlers.hpp"
#include "references/list_handlers.hpp"
#include "scribola_doc/boundaries.hpp"
#include "scribola_doc/collate.hpp"
#include "scribola_docx/bibliography.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/json/document.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/references.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/hit.hpp"
#include "shared/command_helpers.hpp"
#include "shared/host_files.hpp"

namespace scribola_engine::cmd::citations {

namespace {

namespace tx = core_base::text;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using scribola_doc::Source;
using scribola_doc::StoryRef;

// These two marks enclose an optional group in a style template. expand() drops the whole group,
// punctuation included, when a placeholder inside it has no value.
constexpr std::string_view OPT_OPEN = "\xE2\x9F\xA6";  // U+27E6
constexpr std::string_view OPT_CLOSE = "\xE2\x9F\xA7"; // U+27E7

// Folds ASCII letters only; other bytes must match exactly.
bool ascii_ieq(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (tx::ascii_lower(a[i]) != tx::ascii_lower(b[i]))
            return false;
    return true;
}

// Splits on Unicode white space and gives no empty words. The results are views into `text`, so
// the string behind it must outlive them.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0, start = std::string::npos;
    while (i < text.size()) {
        const auto d = tx::utf8_decode(text, i);
        if (tx::is_white_space(d.c)) {
            if (start != std::string::npos)
                out.push_back(text.substr(start, i - start));
            start = std::string::npos;
        } else if (start == std::string::npos) {
            start = i;
        }
        i += d.length;
    }
    if (start != std::string::npos)
        out.push_back(text.substr(start));
    return out;
}

std::string mapped(std::string_view text, tx::Case to) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto d = tx::utf8_decode(text, i);
        tx::append_case_mapped(out, d.c, to);
        i += d.length;
    }
    return out;
}

// Puts the separator in only when both sides have text, so a missing given name or city leaves no
// stray comma or colon.
std::string join_nonempty(std::string_view a, std::string_view sep, std::string_view b) {
    if (a.empty())
        return std::string(b);
    if (b.empty())
        return std::string(a);
    return std::string(a) + std::string(sep) + std::string(b);
}

// For surname "Smith" and given name "John Paul", SurnameInitials gives "Smith, J. P.",
// InitialsSurname gives "J. P. Smith" and UpperSurnameBareInitials gives "SMITH J P". A person
// with a single name comes out as that name alone, through join_nonempty.
std::string write_name(const PersonName& n, NameForm f) {
    switch (f) {
    case NameForm::SurnameGiven:
        return join_nonempty(n.surname, ", ", n.given);
    case NameForm::GivenSurname:
        return join_nonempty(n.given, " ", n.surname);
    case NameForm::SurnameInitials:
        return join_nonempty(n.surname, ", ", name_initials(n.given, true));
    case NameForm::InitialsSurname:
        return join_nonempty(name_initials(n.given, true), " ", n.surname);
    case NameForm::SurnameSpaceInitials:
        return join_nonempty(n.surname, " ", name_initials(n.given, true));
    case NameForm::UpperSurnameGiven:
        return join_nonempty(mapped(n.surname, tx::Case::Upper), ", ", n.given);
    case NameForm::UpperSurnameBareInitials:
        return join_nonempty(mapped(n.surname, tx::Case::Upper), " ", name_initials(n.given, false));
    }
    return {};
}

// Builds the author list of a bibliography entry; cite() shortens in-text names by its own
// separate rule. The first name may take another form than the rest, as in Chicago, where only the
// first is turned round: "Smith, John" but "Ann Lee".
std::string name_list(const Source& src, const CitationStyle& t) {
    const auto persons = parse_names(src.author);
    const std::size_t k = persons.size();
    // A limit of 0 means that every author is listed.
    const std::size_t listed = t.max_listed_names == 0 ? k : std::min<std::size_t>(t.max_listed_names, k);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < listed; ++i)
        names.push_back(write_name(persons[i], i == 0 ? t.first_name_form : t.other_name_form));
    std::string out;
    if (names.size() == 1)
        out = names[0];
    else if (names.size() == 2)
        out = names[0] + std::string(t.two_names_separator) + names[1];
    else if (names.size() > 2) {
        for (std::size_t i = 0; i + 1 < names.size(); ++i) {
            if (i > 0)
                out += t.name_separator;
            out += names[i];
        }
        out += t.last_name_separator;
        out += names.back();
    }
    // Added only when the limit cut someone off. With GB/T 7714 and its limit of 3, four authors
    // give "SMITH J, LEE A, KING B, et al.", while three authors end without it.
    if (k > listed)
        out += t.et_al_text;
    return out;
}

// The code for the {type} placeholder. A web source is settled first and does not depend on its
// URL. For the others a journal outranks the kind, and a URL adds "/OL": a report with a URL gives
// "R/OL", a source with no kind and no journal gives "M".
std::string type_code(const Source& s) {
    const std::string kind = tx::ascii_lower(s.kind);
    if (kind == "web" || kind == "website")
        return "EB/OL";
    std::string code;
    if (!s.journal.empty())
        code = "J";
    else if (kind.empty() || kind == "book")
        code = "M";
    else if (kind == "report")
        code = "R";
    else if (kind == "article")
        code = "J";
    else
        code = "Z";
    if (!s.url.empty())
        code += "/OL";
    return code;
}

// Gives the text for one template key. An unknown key gives an empty string, like an empty field,
// so inside an optional group it removes the group and elsewhere it leaves nothing.
std::string placeholder_value(const Source& s, std::string_view key, std::uint32_t n, const CitationStyle& t) {
    if (key == "names") return name_list(s, t);
    if (key == "year") return s.year.empty() ? "n.d." : s.year;
    if (key == "title") return s.title;
    if (key == "publisher") return s.publisher;
    if (key == "city") return s.city;
    if (key == "pub") return join_nonempty(s.city, ": ", s.publisher);
    if (key == "journal") return s.journal;
    if (key == "volume") return s.volume;
    if (key == "pages") return s.pages;
    if (key == "url") return s.url;
    if (key == "n") return std::to_string(n);
    if (key == "type") return type_code(s);
    return {};
}

// Joins two pieces without doubling a full stop. "et al." followed by ". " gives "et al. ", and a
// missing year before a full stop gives "n.d." and not "n.d..". Only one leading stop is removed.
void append_dotted(std::string& r, std::string_view x) {
    if (!x.empty() && x[0] == '.' && !r.empty() && r.back() == '.')
        x.remove_prefix(1);
    r.append(x);
}

// Consumes the template from the left, one segment at a time: either an optional group or the
// plain text up to the next group. Each segment is built in `b` and joined to `r` only when it is
// kept. In the APA book template a source without authors or publisher gives "(2020). Title.".
std::string expand(std::string_view tmpl, const Source& s, std::uint32_t n, const CitationStyle& t) {
    std::string r;
    while (!tmpl.empty()) {
        std::string_view seg;
        bool optional = false;
        if (tmpl.substr(0, OPT_OPEN.size()) == OPT_OPEN) {
            optional = true;
            tmpl.remove_prefix(OPT_OPEN.size());
            const auto close = tmpl.find(OPT_CLOSE);
            // A group without a closing mark runs to the end of the template; `substr` accepts
            // npos as a length.
            seg = tmpl.substr(0, close);
            tmpl = close == std::string_view::npos ? std::string_view() : tmpl.substr(close + OPT_CLOSE.size());
        } else {
            const auto open = tmpl.find(OPT_OPEN);
            seg = tmpl.substr(0, open);
            tmpl = open == std::string_view::npos ? std::string_view() : tmpl.substr(open);
        }
        std::string b;
        bool discard = false;
        while (true) {
            const auto lb = seg.find('{');
            if (lb == std::string_view::npos) {
                append_dotted(b, seg);
                break;
            }
            append_dotted(b, seg.substr(0, lb));
            const auto rb = seg.find('}', lb + 1);
            // An opening brace without a partner is left out and the rest of the segment is copied
            // as plain text.
            if (rb == std::string_view::npos) {
                append_dotted(b, seg.substr(lb + 1));
                break;
            }
            const std::string value = placeholder_value(s, seg.substr(lb + 1, rb - lb - 1), n, t);
            // One empty value is enough to drop the group, including text and values already put
            // in `b`. Outside a group an empty value adds nothing and the text around it stays.
            if (value.empty() && optional) {
                discard = true;
                break;
            }
            append_dotted(b, value);
            seg = seg.substr(rb + 1);
        }
        // The joint between two segments needs the same full stop check as the joints inside one.
        if (!discard)
            append_dotted(r, b);
    }
    return r;
}

// Tags are compared exactly, case included, and the first match wins. The pointer goes into the
// vector, so adding or removing sources can invalidate it.
const Source* source_by_tag(const std::vector<Source>& sources, std::string_view tag) {
    for (const auto& src : sources)
        if (src.tag == tag)
            return &src;
    return nullptr;
}

const Source* source_by_tag(const scribola_doc::Document& d, std::string_view tag) {
    return source_by_tag(d.sources, tag);
}

// The number of a source is its place in `order`, counted from 1. A tag that is not in the order
// gets the number after the last one; this happens when citation() formats a source that no field
// cites yet.
std::uint32_t number_of(const std::vector<Source>& sources, const std::vector<std::size_t>& order,
                        std::string_view tag) {
    for (std::size_t k = 0; k < order.size(); ++k)
        if (sources[order[k]].tag == tag)
            return static_cast<std::uint32_t>(k + 1);
    return static_cast<std::uint32_t>(order.size() + 1);
}

// Tries the base tag first, then adds 1, 2 and so on. With "Smi19" taken, the next source gets
// "Smi191".
std::string unique_tag(const std::string& base, const scribola_doc::Document& d) {
    auto taken = [&](const std::string& t) { return source_by_tag(d, t) != nullptr; };
    if (!taken(base))
        return base;
    for (std::uint64_t n = 1;; ++n)
        if (std::string t = base + std::to_string(n); !taken(t))
            return t;
}

// Marks the session as changed. The generation stops at its maximum rather than wrapping round to
// values used before.
void bump(Session& s) {
    if (s.generation != std::numeric_limits<std::uint64_t>::max())
        ++s.generation;
    s.modified = true;
}

// Returns an error text, and an empty string for success. Sources already in the document are kept
// as they are: an incoming one with a known tag is skipped, not merged.
std::string import_sources(Session& s, const std::string& path) {
    // The size limit of 33554432 bytes is 32 MiB.
    auto bytes = io::read_file_capped(path, 33554432, "sources file");
    if (!bytes)
        return bytes.error();
    const std::string text(bytes.value().begin(), bytes.value().end());
    auto read = scribola_docx::bibliography::read_sources(text);
    if (!read)
        return read.error().text();
    std::unordered_set<std::string> taken;
    // (title, author or editor), one string: the title's length leads, so no
    // two pairs make the same key.
    std::unordered_set<std::string> seen;
    // The next suffix to try for each base tag, so that many sources with the same base do not
    // search again from the start.
    std::unordered_map<std::string, std::uint64_t> counters;
    auto pair_of = [](const Source& x) {
        // The editor stands in when there is no author, so two edited works with the same title
        // but different editors stay apart.
        const std::string& who = x.author.empty() ? x.editor : x.author;
        return std::to_string(x.title.size()) + ':' + x.title + who;
    };
    for (const auto& src : s.document.sources) {
        taken.insert(src.tag);
        seen.insert(pair_of(src));
    }
    bool added = false;
    for (auto src : read.value().sources) {
        // The limit covers the sources already in the document too. The ones read so far stay and
        // the rest are left out without an error.
        if (s.document.sources.size() >= scribola_docx::bibliography::MAX_SOURCES)
            break;
        if (src.tag.empty()) {
            // The comparison by title and author applies only to sources without a tag. `seen`
            // grows during the loop, so a repeat within the imported file is skipped as well.
            if (seen.count(pair_of(src)))
                continue;
            const std::string base = default_tag(src);
            std::uint64_t& c = counters[base];
            // Suffix 0 stands for the bare base. If "Smi19" is taken, the loop moves to "Smi191",
            // and the counter then stands at 2 for the next source with that base.
            std::string cand = c == 0 ? base : base + std::to_string(c);
            while (taken.count(cand))
                cand = base + std::to_string(++c);
            if (c != std::numeric_limits<std::uint64_t>::max())
                ++c;
            src.tag = cand;
        }
        // A tag made above is new by construction, so this drops only sources that came with a tag
        // already in use.
        if (!taken.insert(src.tag).second)
            continue;
        seen.insert(pair_of(src));
        s.document.sources.push_back(std::move(src));
        added = true;
    }
    if (added)
        bump(s);
    return {};
}

} // namespace

// ---- the style catalogue ----

const std::vector<CitationStyle>& styles() {
    using IT = InTextForm;
    using NF = NameForm;
    using BO = BibOrder;
    static const std::vector<CitationStyle> list = {
        {"APA", {"apa"}, IT::AuthorDate, ", ", ", p. ", "", "", ", ", ", & ", ", & ", "", 0, NF::SurnameInitials,
         NF::SurnameInitials, "&", "⟦{names} ⟧({year}). {title}.⟦ {publisher}.⟧⟦ {url}⟧",
         "⟦{names} ⟧({year}). {title}. {journal}⟦, {volume}⟧⟦, {pages}⟧.⟦ {url}⟧", "References", 3, BO::ByAuthor},
        {"Chicago", {"chicago"}, IT::AuthorDate, " ", ", ", "", "", ", ", ", and ", ", and ", "", 0, NF::SurnameGiven,
         NF::GivenSurname, "and", "⟦{names}. ⟧{year}. {title}.⟦ {pub}.⟧⟦ {url}⟧",
         "⟦{names}. ⟧{year}. {title}. {journal}⟦, {volume}⟧⟦, {pages}⟧.⟦ {url}⟧", "References", 3, BO::ByAuthor},
        {"GB/T 7714", {"gb"}, IT::Numbered, "", ", ", "[", "]", ", ", ", ", ", ", ", et al.", 3,
         NF::UpperSurnameBareInitials, NF::UpperSurnameBareInitials, "and",
         "[{n}] ⟦{names}. ⟧{title}[{type}].⟦ {pub},⟧ {year}.⟦ {url}.⟧",
         "[{n}] ⟦{names}. ⟧{title}[{type}]. {journal}, {year}⟦, {volume}⟧⟦: {pages}⟧.⟦ {url}.⟧", "References", 3,
         BO::ByCitation},
        {"GOST (name sort)", {"gost", "gostname"}, IT::Numbered, "", ", p. ", "[", "]", ", ", ", ", ", ", "", 0,
         NF::SurnameSpaceInitials, NF::SurnameSpaceInitials, "and",
         "{n}. ⟦{names} ⟧{title}. –⟦ {city} :⟧⟦ {publisher},⟧ {year}.⟦ – URL: {url}.⟧",
         "{n}. ⟦{names} ⟧{title} // {journal}. – {year}.⟦ – Vol. {volume}.⟧⟦ – P. {pages}.⟧⟦ – URL: {url}.⟧",
         "References", 3, BO::ByAuthor},
        {"GOST (title sort)", {"gosttitle"}, IT::Numbered, "", ", p. ", "[", "]", ", ", ", ", ", ", "", 0,
         NF::SurnameSpaceInitials, NF::SurnameSpaceInitials, "and",
         "{n}. ⟦{names} ⟧{title}. –⟦ {city} :⟧⟦ {publisher},⟧ {year}.⟦ – URL: {url}.⟧",
         "{n}. ⟦{names} ⟧{title} // {journal}. – {year}.⟦ – Vol. {volume}.⟧⟦ – P. {pages}.⟧⟦ – URL: {url}.⟧",
         "References", 3, BO::ByTitle},
        {"Harvard (Anglia)", {"harvard"}, IT::AuthorDate, ", ", ", p. ", "", "", ", ", " and ", " and ", "", 0,
         NF::SurnameInitials, NF::SurnameInitials, "and",
         "⟦{names}, ⟧{year}. {title}.⟦ {pub}.⟧⟦ Available at: <{url}>.⟧",
         "⟦{names}, ⟧{year}. {title}. {journal}⟦, {volume}⟧⟦, pp. {pages}⟧.⟦ Available at: <{url}>.⟧", "References",
         4, BO::ByAuthor},
        {"IEEE", {"ieee"}, IT::Numbered, "", std::nullopt, "[", "]", ", ", ", ", ", ", "", 0, NF::InitialsSurname,
         NF::InitialsSurname, "and", "[{n}] ⟦{names}, ⟧“{title},”⟦ {pub},⟧ {year}.⟦ {url}⟧",
         "[{n}] ⟦{names}, ⟧“{title},” {journal}⟦, {volume}⟧⟦, {pages}⟧, {year}.⟦ {url}⟧", "References", 3,
         BO::ByCitation},
        {"ISO 690 (author-date)", {"iso690"}, IT::AuthorDate, " ", ", p. ", "", "", ", ", " and ", " and ", "", 0,
         NF::UpperSurnameGiven, NF::UpperSurnameGiven, "and",
         "⟦{names}, ⟧{year}. {title}.⟦ {pub}.⟧⟦ Available from: {url}⟧",
         "⟦{names}, ⟧{year}. {title}. {journal}⟦, {volume}⟧⟦, {pages}⟧.⟦ Available from: {url}⟧", "References", 4,
         BO::ByAuthor},
        {"ISO 690 (numerical)", {"iso690num", "iso690nmerical"}, IT::Numbered, "", ", p. ", "(", ")", ", ", " and ",
         " and ", "", 0, NF::UpperSurnameGiven, NF::UpperSurnameGiven, "and",
         "{n}. ⟦{names}. ⟧{title}.⟦ {pub},⟧ {year}.⟦ Available from: {url}⟧",
         "{n}. ⟦{names}. ⟧{title}. {journal}. {year}⟦, {volume}⟧⟦, {pages}⟧.⟦ Available from: {url}⟧", "References",
         4, BO::ByCitation},
        {"MLA", {"mla"}, IT::AuthorPage, "", std::nullopt, "", "", ", ", ", ", ", ", ", et al.", 1, NF::SurnameGiven,
         NF::SurnameGiven, "and", "⟦{names}. ⟧“{title}.”⟦ {publisher},⟧ {year}.⟦ {url}⟧",
         "⟦{names}. ⟧“{title}.” {journal}⟦, {volume}⟧⟦, {pages}⟧, {year}.⟦ {url}⟧", "Works Cited", 3, BO::ByAuthor},
        {"SIST02", {"sist"}, IT::Numbered, "", ", p. ", "(", ")", "; ", "; ", "; ", "", 0, NF::SurnameGiven,
         NF::SurnameGiven, "and", "{n}) ⟦{names}. ⟧{title}.⟦ {city},⟧⟦ {publisher},⟧ {year}.⟦ {url}⟧",
         "{n}) ⟦{names}. ⟧{title}. {journal}. {year}⟦, vol. {volume}⟧⟦, p. {pages}⟧.⟦ {url}⟧", "References", 3,
         BO::ByCitation},
        {"Turabian", {"turabian"}, IT::AuthorDate, " ", ", ", "", "", ", ", ", and ", ", and ", "", 0, NF::SurnameGiven,
         NF::GivenSurname, "and", "⟦{names}. ⟧{title}.⟦ {pub},⟧ {year}.⟦ {url}.⟧",
         "⟦{names}. ⟧“{title}.” {journal}⟦ {volume}⟧ ({year})⟦: {pages}⟧.⟦ {url}.⟧", "Bibliography", 4,
         BO::ByAuthor},
    };
    return list;
}

// Looks for the full name first, ignoring ASCII case, then falls back to aliases. Returns null
// when neither fits; session_style, cite and entry then use the first style, while citation_style
// reports an error.
const CitationStyle* find_style(std::string_view name) {
    const std::string_view t = tx::trim_white_space(name);
    for (const auto& st : styles())
        if (ascii_ieq(st.name, t))
            return &st;
    std::string key;
    // Reduces the name to lower-case letters and digits, so that file-like names also match:
    // "APA.XSL" becomes "apaxsl", and without its ending "apa".
    for (char c : t)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            key += tx::ascii_lower(c);
    if (key.size() >= 3 && key.compare(key.size() - 3, 3, "xsl") == 0)
        key.resize(key.size() - 3);
    const CitationStyle* best = nullptr;
    std::size_t best_len = 0;
    for (const auto& st : styles())
        for (auto alias : st.aliases)
            if (alias.size() <= key.size() && key.compare(0, alias.size(), alias) == 0 && alias.size() > best_len) {
                best = &st;
                best_len = alias.size();
            }
    return best;
}

const CitationStyle& session_style(const Session& s) {
    const auto* st = find_style(s.citation_style);
    return st ? *st : styles().front();
}

namespace {

// One trimmed author: "Family, Given", "Given Family" or a single name.
PersonName name_parts(std::string_view piece) {
    // A comma settles the split even when the family name has spaces: "van Dyke, Jan" keeps "van
    // Dyke" as the surname.
    if (const auto comma = piece.find(','); comma != std::string_view::npos)
        return {std::string(tx::trim_white_space(piece.substr(0, comma))),
                std::string(tx::trim_white_space(piece.substr(comma + 1)))};
    // Without a comma the last word is the surname and everything before it the given name, so
    // "Jan van Dyke" gives surname "Dyke" and given name "Jan van".
    if (const auto space = piece.rfind(' '); space != std::string_view::npos)
        return {std::string(tx::trim_white_space(piece.substr(space + 1))),
                std::string(tx::trim_white_space(piece.substr(0, space)))};
    return {std::string(piece), std::string()};
}

// The first character of a word, for initials.
std::string_view initial_of_word(std::string_view w) {
    // The length comes from decoding, so a first letter of several bytes is taken whole.
    return w.substr(0, tx::utf8_decode(w, 0).length);
}

} // namespace

// Splits the author field at semicolons and keeps the order of the names. "Smith, John; Ann Lee"
// gives Smith with John, then Lee with Ann. Empty pieces are skipped, so an empty field gives an
// empty list, which callers treat as a work without an author.
std::vector<PersonName> parse_names(std::string_view author) {
    std::vector<PersonName> out;
    std::size_t from = 0;
    // After a semicolon at the very end, `from` equals the size. That is still a valid start for
    // `substr`, and it gives an empty piece that is skipped.
    while (from <= author.size()) {
        const auto semi = author.find(';', from);
        const std::string_view piece =
            tx::trim_white_space(author.substr(from, semi == std::string_view::npos ? std::string_view::npos : semi - from));
        if (!piece.empty())
            out.push_back(name_parts(piece));
        if (semi == std::string_view::npos)
            break;
        from = semi + 1;
    }
    return out;
}

// Joins up to three letters or digits of the first surname with the last two digits of the year:
// "O'Neil" and "2019" give "ONe19". Without a usable surname the head is "Src". The tag may
// already be in use, so callers have to make it unique.
std::string default_tag(const Source& src) {
    std::string head;
    const auto names = parse_names(src.author);
    if (!names.empty()) {
        const std::string& sur = names[0].surname;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < sur.size() && kept < 3;) {
            const auto d = tx::utf8_decode(sur, i);
            if (scribola_doc::bidi::is_alnum(d.c)) {
                head.append(sur, i, d.length);
                ++kept;
            }
            i += d.length;
        }
    }
    if (head.empty())
        head = "Src";
    std::string digits;
    for (char c : src.year)
        if (c >= '0' && c <= '9')
            digits += c;
    if (digits.size() > 2)
        digits = digits.substr(digits.size() - 2);
    return head + digits;
}

// Gives "J. P." with dots and "J P" without for "John Paul". The loop writes the dots between
// initials, and the last one is added after it. An empty name stays empty and gets no dot.
std::string name_initials(std::string_view given, bool dots) {
    std::vector<std::string> parts;
    for (auto w : words(given))
        parts.emplace_back(initial_of_word(w));
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += dots ? ". " : " ";
        out += parts[i];
    }
    if (dots && !out.empty())
        out += '.';
    return out;
}

// Makes the text of one in-text citation. For Smith, 2020 and page 12, APA gives "(Smith, 2020, p.
// 12)" and MLA gives "(Smith 12)". `n` matters only to numbered styles. A work without an author
// is cited by its title.
std::string cite(const Source& src, std::string_view style, std::uint32_t n, std::string_view pages) {
    const CitationStyle* found = find_style(style);
    const CitationStyle& t = found ? *found : styles().front();
    const auto persons = parse_names(src.author);
    const std::size_t k = persons.size();
    // A minimum of 2 keeps a single author from being shortened, whatever the style says.
    const std::size_t threshold = std::max<std::size_t>(t.et_al_from, 2);
    std::string label;
    if (k == 0)
        label = src.title;
    else if (k == 1)
        label = persons[0].surname;
    else if (k >= threshold)
        label = persons[0].surname + " et al.";
    else if (k == 2)
        label = persons[0].surname + " " + std::string(t.and_word) + " " + persons[1].surname;
    else {
        // Reached with three or more authors below the threshold. In Harvard, whose threshold is
        // 4, three authors give "Smith, King and Lee"; APA, with 3, has already shortened them to
        // "Smith et al.".
        for (std::size_t i = 0; i + 1 < k; ++i) {
            if (i > 0)
                label += ", ";
            label += persons[i].surname;
        }
        label += " " + std::string(t.and_word) + " " + persons.back().surname;
    }
    switch (t.in_text) {
    case InTextForm::AuthorDate:
        return "(" + label + std::string(t.name_year_separator) + src.year +
               (pages.empty() ? std::string() : std::string(t.page_prefix.value_or("")) + std::string(pages)) + ")";
    case InTextForm::AuthorPage:
        return "(" + label + (pages.empty() ? std::string() : " " + std::string(pages)) + ")";
    case InTextForm::Numbered:
        // Pages appear only if the style has a page prefix. IEEE has none, so its citation stays
        // "[1]" even when pages are given.
        return std::string(t.open) + std::to_string(n) +
               (pages.empty() || !t.page_prefix ? std::string() : std::string(*t.page_prefix) + std::string(pages)) +
               std::string(t.close);
    }
    return {};
}

// Returns indexes into `doc.sources` in the order the bibliography lists them. Citation numbers
// come from the same order, which keeps the numbers in the text and in the list equal.
std::vector<std::size_t> cite_order(const scribola_doc::Document& doc, BibOrder order,
                                    const std::optional<std::string>& lang) {
    std::vector<std::string> cited;
    std::unordered_set<std::string> seen;
    for (const auto& path : doc.para_paths(StoryRef::body())) {
        const auto* b = doc.block(StoryRef::body(), path);
        const Paragraph* p = b ? b->para() : nullptr;
        if (!p)
            continue;
        for (const auto& o : p->objects)
            if (const auto* f = o.as<InlineObject::Field>()) {
                const auto w = words(f->instr);
                // Each tag is recorded at its first citation, in document order. Later citations
                // of the same source do not change its place.
                if (w.size() >= 2 && w[0] == "CITATION" && seen.insert(std::string(w[1])).second)
                    cited.emplace_back(w[1]);
            }
    }
    std::vector<std::size_t> cand;
    // With no citation in the body, the whole source list is used, so a bibliography can be made
    // before anything is cited.
    if (cited.empty()) {
        for (std::size_t i = 0; i < doc.sources.size(); ++i)
            cand.push_back(i);
    } else if (order == BibOrder::ByCitation) {
        // A cited tag with no source is passed over and takes no number, so the numbers have no
        // gaps. Only the first source with a given tag is taken.
        for (const auto& tag : cited)
            for (std::size_t i = 0; i < doc.sources.size(); ++i)
                if (doc.sources[i].tag == tag) {
                    cand.push_back(i);
                    break;
                }
    } else {
        for (std::size_t i = 0; i < doc.sources.size(); ++i)
            if (seen.count(doc.sources[i].tag))
                cand.push_back(i);
    }
    // Citation order is already final here, and fewer than two sources need no sorting.
    if (cand.size() < 2 || order == BibOrder::ByCitation)
        return cand;
    const std::string language = lang.value_or("");
    std::vector<std::pair<scribola_doc::collate::SortKey, std::size_t>> keyed;
    for (std::size_t k = 0; k < cand.size(); ++k) {
        const Source& src = doc.sources[cand[k]];
        std::string text;
        if (order == BibOrder::ByTitle) {
            text = src.title;
        } else {
            const auto names = parse_names(src.author);
            // A work without an author is sorted by its title among the surnames, in lower case
            // like them.
            text = mapped(names.empty() ? src.title : names[0].surname, tx::Case::Lower);
        }
        keyed.emplace_back(scribola_doc::collate::sort_key(text, language), k);
    }
    // The second part of each pair is the earlier position, so sources with equal keys keep their
    // order and the result does not change from run to run.
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::size_t> out;
    for (const auto& [key, k] : keyed)
        out.push_back(cand[k]);
    return out;
}

std::string entry(const Source& src, std::string_view style, std::uint32_t n) {
    const CitationStyle* found = find_style(style);
    const CitationStyle& t = found ? *found : styles().front();
    // The journal field alone chooses the template; the source's kind plays no part. A source of
    // kind "book" with a journal is set as an article.
    return expand(src.journal.empty() ? t.book_template : t.article_template, src, n, t);
}

// Gives the formatted entries in list order, numbered from 1. The flag beside each text is false
// for styles that cite by number and true for the others.
std::vector<std::pair<std::string, bool>> bibliography_entries(const Session& s) {
    const CitationStyle& t = session_style(s);
    const auto order = cite_order(s.document, t.order, helpers::fallback_lang(s));
    std::vector<std::pair<std::string, bool>> out;
    for (std::size_t k = 0; k < order.size(); ++k)
        out.emplace_back(entry(s.document.sources[order[k]], t.name, static_cast<std::uint32_t>(k + 1)),
                         t.in_text != InTextForm::Numbered);
    return out;
}

// Adds the source, or overwrites the one with the same tag in its old place, and returns true for
// an overwrite. A source without a tag gets a new one first, so it cannot overwrite anything.
bool add_source(Session& s, Source src) {
    if (src.tag.empty())
        src.tag = unique_tag(default_tag(src), s.document);
    bool replaced = false;
    for (auto& existing : s.document.sources)
        if (existing.tag == src.tag) {
            // The loop must end after this move, because `src` no longer holds a tag to compare
            // with.
            existing = std::move(src);
            replaced = true;
            break;
        }
    if (!replaced)
        s.document.sources.push_back(std::move(src));
    bump(s);
    return replaced;
}

// Citation fields that name the tag stay in the text. citation_texts passes over fields without a
// source, so a later refresh leaves their last result as it is.
void remove_sources(Session& s, std::string_view tag) {
    auto& v = s.document.sources;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Source& x) { return x.tag == tag; }), v.end());
}

jsonkit::Value sources_json(const scribola_doc::Document& doc) {
    jsonkit::Array out;
    for (const Source& src : doc.sources)
        out.push_back(json::to_value(src));
    return jsonkit::Value(std::move(out));
}

namespace {

// Each citation field among `objects` whose source is known: its index and the
// text it shows. The page text is everything after the first "\\p", trimmed.
std::vector<std::pair<std::size_t, std::string>> citation_texts(const std::vector<InlineObject>& objects,
                                                                const std::vector<Source>& sources,
                                                                const std::vector<std::size_t>& order,
                                                                const CitationStyle& style) {
    std::vector<std::pair<std::size_t, std::string>> out;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const auto* f = objects[i].as<InlineObject::Field>();
        if (!f)
            continue;
        const auto w = words(f->instr);
        if (w.size() < 2 || w[0] != "CITATION")
            continue;
        const Source* src = source_by_tag(sources, w[1]);
        if (!src)
            continue;
        std::string_view pages;
        if (const auto p = f->instr.find("\\p"); p != std::string::npos)
            pages = tx::trim_white_space(std::string_view(f->instr).substr(p + 2));
        out.emplace_back(i, cite(*src, style.name, number_of(sources, order, w[1]), pages));
    }
    return out;
}

} // namespace

} // namespace scribola_engine::cmd::citations

namespace scribola_engine::cmd::references {

core_base::Result<void, CmdError> refresh_citations(Session& s) {
    using namespace citations;
    // A citation shows its source: with none in the document no field has
    // anything to show, and the walks over the body are spared.
    if (s.document.sources.empty())
        return {};
    // Style and order are worked out once for the whole walk. The walk changes field results only,
    // and the order depends on field instructions and sources, so it stays valid throughout.
    const CitationStyle& t = session_style(s);
    const auto order = cite_order(s.document, t.order, helpers::fallback_lang(s));
    for (const auto& path : s.document.para_paths(StoryRef::body())) {
        const auto* b = s.document.block(StoryRef::body(), path);
        const Paragraph* p = b ? b->para() : nullptr;
        if (!p)
            continue;
        // The texts are made from the read-only paragraph first. One without a known citation is
        // not opened for writing, and its version is not touched.
        auto results = citation_texts(p->objects, s.document.sources, order, t);
        if (results.empty())
            continue;
        SEVO_TRY(Paragraph * mp, s.document.para_mut(StoryRef::body(), path));
        for (auto& [i, text] : results)
            if (auto* f = mp->objects[i].as<InlineObject::Field>())
                f->result = std::move(text);
        mp->touch();
    }
    return {};
}

} // namespace scribola_engine::cmd::references

namespace scribola_engine::cmd::citations {

// Runs add, remove and import in that order when several are given, and returns the resulting
// source list. Arguments that are not an object just list the sources. When a later step fails,
// the earlier ones have already taken effect.
CmdResult sources(Session& s, const jsonkit::Value& args) {
    if (args.is_object()) {
        if (const auto* add = args.get("add")) {
            auto src = json::source_from_value(*add);
            if (!src)
                return core_base::err(CmdError::bad_params(src.error().message));
            // True means that an existing source was overwritten. Citations and generated lists
            // may still show its old data, so both are brought up to date.
            if (add_source(s, std::move(src).value())) {
                SEVO_CHECK(references::refresh_citations(s));
                SEVO_CHECK(references::update_generated(s));
            }
        }
        if (const auto tag = p::str(args, "remove"))
            remove_sources(s, *tag);
        if (const auto path = p::str(args, "import")) {
            SEVO_CHECK(host_files::path_allowed(s));
            if (auto e = import_sources(s, std::string(*path)); !e.empty())
                return core_base::err(CmdError::failed(e));
        }
    }
    return sources_json(s.document);
}

// Inserts a CITATION field in place of the selection. The source is named by `tag`, or given in
// full as `source`, which is first stored through sources(). If both are given, the tag decides
// which source is cited.
CmdResult citation(Session& s, const jsonkit::Value& args) {
    if (!args.is_object())
        return core_base::err(CmdError::bad_params("give `tag` or `source`"));
    const auto* given = args.get("source");
    if (given) {
        jsonkit::Object a;
        a.push("add", *given);
        SEVO_TRY(auto listed, sources(s, jsonkit::Value(std::move(a))));
        (void)listed;
    }
    std::string tag;
    if (const auto t = p::str(args, "tag"))
        tag = std::string(*t);
    else if (given && !s.document.sources.empty())
        tag = s.document.sources.back().tag;
    else
        return core_base::err(CmdError::bad_params("give `tag` or `source`"));
    const Source* src = source_by_tag(s.document, tag);
    if (!src)
        return core_base::err(CmdError::bad_params("no source `" + tag + "`"));
    const std::string pages(p::str(args, "pages").value_or(""));
    const CitationStyle& t = session_style(s);
    // The new field is not in the document yet, so this number can be provisional. For a numbered
    // style the refresh at the end sets the final one.
    const auto order = cite_order(s.document, t.order, helpers::fallback_lang(s));
    const std::uint32_t n = number_of(s.document.sources, order, tag);
    // Read before the selection is deleted, so the new field takes the formatting that applied at
    // the old selection.
    const auto props = s.typing_props();
    const std::string result = cite(*src, t.name, n, pages);
    SEVO_TRY(const auto del, cmd::delete_selection(s));
    InlineObject::Field f;
    // The tag is the second word and the pages follow `\p`. citation_texts reads them back from
    // this form when it rebuilds the result.
    f.instr = pages.empty() ? "CITATION " + tag : "CITATION " + tag + " \\p " + pages;
    f.result = result;
    SEVO_TRY(const Pos at, s.document.insert_object(del.pos, InlineObject(std::move(f)), props));
    s.selection = session::Selection::caret(at);
    // A new citation can shift the numbers of others: in a citation-ordered style, one placed
    // before the first makes the old 1 a 2. Styles that cite by author show no numbers, so their
    // other citations stay right.
    if (t.in_text == InTextForm::Numbered)
        SEVO_CHECK(references::refresh_citations(s));
    jsonkit::Object o;
    o.push("tag", tag);
    return jsonkit::Value(std::move(o));
}

// An unknown name fails before anything is changed, and the error lists the accepted names.
// Without a `style` argument APA is chosen.
CmdResult citation_style(Session& s, const jsonkit::Value& args) {
    const std::string_view name = p::str(args, "style").value_or("APA");
    const CitationStyle* st = find_style(name);
    if (!st) {
        std::string list = "[";
        for (const auto& x : styles()) {
            if (list.size() > 1)
                list += ", ";
            list += '"';
            list += x.name;
            list += '"';
        }
        return core_base::err(CmdError::bad_params("style must be one of " + list + "]"));
    }
    // The catalogue's own name is stored, not the text given, so "apa.xsl" is kept as "APA". The
    // session and the document settings must hold the same style.
    s.citation_style = std::string(st->name);
    s.document.settings.mut().bib_style = std::string(st->name);
    SEVO_CHECK(references::refresh_citations(s));
    SEVO_CHECK(references::update_generated(s));
    jsonkit::Object o;
    o.push("style", std::string(st->name));
    return jsonkit::Value(std::move(o));
}

CmdResult bibliography(Session& s, const jsonkit::Value& args) {
    const std::string title(p::str(args, "title").value_or(session_style(s).heading));
    SEVO_CHECK(index::insert_generated_list(s, "BIBLIOGRAPHY", title, index::NO_LEADER));
    return sel_result(s);
}

// Succeeds with `available` set to false and leaves the explanation in `last_error`, so a caller
// has to look at the value and not only at success.
CmdResult researcher(Session& s, const jsonkit::Value&) {
    s.last_error = "Researcher needs an online service; Scribola keeps your documents offline.";
    jsonkit::Object o;
    o.push("available", false);
    return jsonkit::Value(std::move(o));
}

// ---- cross-references ----

namespace {

// Gives the trimmed text of a byte range without object placeholders (U+FFFC), or nothing if no
// letter or digit is left. caption_label uses that empty answer to try its next source, so a lone
// "-" between two fields is not taken for a label. A range outside the text also gives nothing.
std::optional<std::string> clean_label(std::string_view text, std::size_t start, std::size_t end) {
    if (start > end || end > text.size())
        return std::nullopt;
    std::string kept;
    const std::string_view part = text.substr(start, end - start);
    for (std::size_t i = 0; i < part.size();) {
        const auto d = tx::utf8_decode(part, i);
        if (d.c != 0xFFFC)
            kept.append(part.substr(i, d.length));
        i += d.length;
    }
    const std::string_view t = tx::trim_white_space(kept);
    for (std::size_t i = 0; i < t.size();) {
        const auto d = tx::utf8_decode(t, i);
        if (scribola_doc::bidi::is_alnum(d.c))
            return std::string(t);
        i += d.length;
    }
    return std::nullopt;
}

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += tx::utf8_decode(s, i).length)
        ++n;
    return n;
}

const Paragraph* body_para(const Session& s, const scribola_doc::Path& path) {
    const auto* b = s.document.block(StoryRef::body(), path);
    return b ? b->para() : nullptr;
}

bool before_in_doc(const Pos& a, const Pos& b) { return a < b; }

// The first target whose text is the given text or begins with it (bytes
// compared exactly, so an empty text takes the first target).
const RefTarget* find_ref_target(const std::vector<RefTarget>& list, std::string_view text) {
    for (const auto& t : list)
        if (t.text.compare(0, text.size(), text) == 0)
            return &t;
    return nullptr;
}

} // namespace

// Finds the label of a caption, such as "Figure". With a SEQ field it tries the text before the
// first field, then the text just before the SEQ field, then the field's identifier. Without one
// it takes the text before the first digit: "Table 4: Costs" gives "Table". A label longer than 40
// characters is refused as ordinary prose.
std::optional<std::string> caption_label(const Paragraph& p, std::string_view text) {
    std::vector<std::pair<std::size_t, const InlineObject::Field*>> fields;
    for (std::size_t off : p.object_offsets())
        if (const auto* o = p.object_at(off))
            if (const auto* f = o->as<InlineObject::Field>())
                fields.emplace_back(off, f);
    std::optional<std::string> label;
    std::size_t seq = fields.size();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto w = words(fields[i].second->instr);
        if (!w.empty() && ascii_ieq(w[0], "SEQ")) {
            seq = i;
            break;
        }
    }
    if (seq < fields.size()) {
        label = clean_label(text, 0, fields.front().first);
        if (!label)
            label = clean_label(text, seq == 0 ? 0 : fields[seq - 1].first + 3, fields[seq].first);
        if (!label) {
            const auto w = words(fields[seq].second->instr);
            if (w.size() >= 2) {
                std::string id(w[1]);
                // Turns the identifier back into words, the reverse of what references_caption
                // does: "My_Label" gives "My Label". This is the way to a label for a caption that
                // was made without one in its text.
                std::replace(id.begin(), id.end(), '_', ' ');
                label = id;
            }
        }
    } else {
        const auto digit = text.find_first_of("0123456789");
        if (digit == std::string_view::npos)
            return std::nullopt;
        const std::string_view before = tx::trim_white_space(text.substr(0, digit));
        if (before.empty())
            return std::nullopt;
        label = std::string(before);
    }
    if (label && char_count(*label) > 40)
        return std::nullopt;
    return label;
}

// Compares in identifier form, so a label of several words must be passed with underscores, as
// "My_Label". The first SEQ field decides alone; the visible text is used only when there is no
// such field. ASCII case is ignored.
bool caption_matches(const Paragraph& p, std::string_view label) {
    if (!p.props.style || *p.props.style != "Caption")
        return false;
    for (const auto& o : p.objects)
        if (const auto* f = o.as<InlineObject::Field>()) {
            const auto code = references::FieldCode::parse(f->instr);
            if (code.name == "SEQ")
                return !code.args.empty() && ascii_ieq(code.args.front(), label);
        }
    const auto found = caption_label(p, p.plain_text());
    if (!found)
        return false;
    std::string joined;
    for (auto w : words(*found)) {
        if (!joined.empty())
            joined += '_';
        joined += w;
    }
    return ascii_ieq(joined, label);
}

// Collects the body paragraphs in the "Caption" style that have a label, in the order of `paths`.
// Captions from which caption_label gets nothing are left out.
std::vector<CaptionParagraph> caption_paragraphs(const scribola_doc::Document& d,
                                                 const std::vector<scribola_doc::Path>& paths) {
    std::vector<CaptionParagraph> out;
    for (const auto& path : paths) {
        const auto* b = d.block(StoryRef::body(), path);
        const Paragraph* p = b ? b->para() : nullptr;
        if (!p || !p->props.style || *p->props.style != "Caption")
            continue;
        std::string text = p->plain_text();
        if (auto label = caption_label(*p, text))
            out.push_back({std::move(text), path, std::move(*label)});
    }
    return out;
}

// Lists what a cross-reference of this kind can point at, in document order for captions and
// headings. "label:" followed by a name picks captions with exactly that label. Any other unknown
// kind is treated as a heading.
std::vector<RefTarget> ref_targets(const Session& s, std::string_view kind) {
    std::vector<RefTarget> out;
    if (kind == "bookmark") {
        for (const auto& [name, pos] : s.document.bookmarks())
            out.push_back({name, pos});
        return out;
    }
    const bool caption_word = kind == "figure" || kind == "table" || kind == "equation";
    const bool own_label = kind.substr(0, 6) == "label:";
    const auto paths = s.document.para_paths(StoryRef::body());
    if (caption_word) {
        // The word alone picks the caption: one without a number or a label ("Figure: overview") is
        // still a figure.
        const std::string word = kind == "figure" ? "Figure" : kind == "table" ? "Table" : "Equation";
        for (const auto& path : paths) {
            const Paragraph* p = body_para(s, path);
            if (!p || !p->props.style || *p->props.style != "Caption")
                continue;
            std::string text = p->plain_text();
            if (text.compare(0, word.size(), word) == 0)
                out.push_back({std::move(text), Pos{StoryRef::body(), path, 0}});
        }
        return out;
    }
    if (own_label) {
        for (auto& c : caption_paragraphs(s.document, paths))
            if (c.label == kind.substr(6))
                out.push_back({std::move(c.text), Pos{StoryRef::body(), std::move(c.path), 0}});
        return out;
    }
    for (const auto& path : paths) {
        const Paragraph* p = body_para(s, path);
        if (!p)
            continue;
        const auto resolved = s.document.styles->resolve_para_in(p->props);
        // A heading is any paragraph whose resolved properties carry an outline level, so a custom
        // style with a level counts too. Paragraphs without text are left out, as they would give
        // an empty choice.
        if (!resolved.outline_level)
            continue;
        const std::string text(tx::trim_white_space(p->plain_text()));
        if (!text.empty())
            out.push_back({text, Pos{StoryRef::body(), path, 0}});
    }
    return out;
}

// Gives the number the page carries, which may differ from its place in the layout. Without a
// layout, or when the position is on no page, the answer is 1.
std::uint32_t page_number_at(Session& s, const Pos& pos) {
    const auto held = s.layout();
    const scribola_layout::DocLayout* pages = held ? session::pages_of(*held) : nullptr;
    if (!pages)
        return 1;
    const auto c = pages->caret_on(pos, s.page_hint());
    if (!c || c->page >= pages->pages.size())
        return 1;
    return pages->pages[c->page].number;
}

// Without a target this only lists the choices. With one it works out the shown text, replaces the
// selection, makes sure that a bookmark surrounds the target, and inserts a REF or PAGEREF field
// that names the bookmark.
CmdResult cross_reference(Session& s, const jsonkit::Value& args) {
    auto listing = [](const std::vector<RefTarget>& list) {
        jsonkit::Array a;
        for (const auto& t : list)
            a.push_back(jsonkit::Value(t.text));
        return jsonkit::Value(std::move(a));
    };
    if (!args.is_object())
        return listing(ref_targets(s, "heading"));
    const std::string kind(p::str(args, "to").value_or("heading"));
    const auto targets = ref_targets(s, kind);
    const auto wanted = p::str(args, "target");
    if (!wanted)
        return listing(targets);
    const std::string target_text(*wanted);
    const RefTarget* t = find_ref_target(targets, target_text);
    if (!t)
        return core_base::err(CmdError::bad_params("no " + kind + " `" + target_text + "`"));
    // The page, and the above or below answer further down, are worked out before the edit, while
    // the target's position and the selection still belong to the same document state.
    const std::uint32_t page = page_number_at(s, t->pos);
    const std::string show(p::str(args, "show").value_or("text"));
    std::string result;
    if (show == "page")
        result = std::to_string(page);
    else if (show == "number")
        result = std::string(tx::trim_white_space(std::string_view(t->text).substr(0, t->text.find(':'))));
    else if (show == "aboveBelow")
        result = before_in_doc(t->pos, s.selection.focus) ? "above" : "below";
    else if (kind == "bookmark")
        result = references::bookmark_text(s.document, t->text).value_or("");
    else
        result = t->text;
    const auto props = s.typing_props();
    SEVO_TRY(const auto del, cmd::delete_selection(s));
    Pos at = del.pos;
    std::string name;
    if (kind == "bookmark") {
        name = t->text;
    } else {
        // Deleting the selection can shift paragraph paths or remove the target itself, so the
        // target is looked up again before a bookmark is put at its position.
        const auto again = ref_targets(s, kind);
        const RefTarget* t2 = find_ref_target(again, target_text);
        if (!t2)
            return core_base::err(CmdError::bad_params("no " + kind + " `" + target_text + "`"));
        const scribola_doc::Path path = t2->pos.path;
        const Paragraph* p = body_para(s, path);
        if (!p)
            return core_base::err(CmdError::bad_params("cross-reference target is gone"));
        // For a number the bookmark ends before the colon; otherwise it covers the whole
        // paragraph. When there is no colon, `find` gives npos and the minimum falls back to the
        // text size.
        const std::size_t end = show == "number" ? std::min(p->text.find(':'), p->text.size()) : p->text.size();
        // A "_Ref" bookmark already around the same span is used again.
        if (p->text.compare(0, 3, "\xEF\xBF\xBC") == 0 && !p->objects.empty())
            if (const auto* bs = p->objects.front().as<InlineObject::BookmarkStart>(); bs && bs->name.rfind("_Ref", 0) == 0)
                for (std::size_t off : p->object_offsets())
                    if (const auto* o = p->object_at(off))
                        if (const auto* be = o->as<InlineObject::BookmarkEnd>(); be && be->name == bs->name) {
                            // The end mark fills three bytes. For a full reference it must be the
                            // last thing in the paragraph; for a number the colon must follow it
                            // directly. A bookmark over the other span is not reused, since the
                            // field would then show the wrong text.
                            const bool fits = show != "number" ? off + 3 == p->text.size()
                                                               : p->text.compare(off + 3, 1, ":") == 0;
                            if (fits)
                                name = bs->name;
                        }
        if (name.empty()) {
            std::uint64_t top = 0;
            for (const auto& [bm, pos] : s.document.bookmarks()) {
                if (const auto v = references::bookmark_number(bm, "_Ref"))
                    top = std::max<std::uint64_t>(top, *v);
            }
            // One above the highest "_Ref" number in use, padded to nine digits: after 41 the name
            // is "_Ref000000042".
            const std::uint64_t n = top == std::numeric_limits<std::uint64_t>::max() ? top : top + 1;
            std::string num = std::to_string(n);
            if (num.size() < 9)
                num.insert(0, 9 - num.size(), '0');
            name = "_Ref" + num;
            // The end mark goes in first. Inserting the start mark at 0 moves everything after it
            // by three bytes, which would make `end` wrong.
            SEVO_CHECK(s.document.insert_object(Pos{StoryRef::body(), path, end},
                                                InlineObject(InlineObject::BookmarkEnd{name}), scribola_doc::CharProps()));
            SEVO_CHECK(s.document.insert_object(Pos{StoryRef::body(), path, 0},
                                                InlineObject(InlineObject::BookmarkStart{name}), scribola_doc::CharProps()));
            // The two marks also move the insertion point if it lies in the target paragraph. At
            // or after `end` both lie before it, which makes 6 bytes; inside the span only the
            // start mark does, which makes 3. At offset 0 the point stays in front of the
            // bookmark.
            if (at.story.is_body && at.path == path) {
                if (at.off >= end)
                    at.off += 6;
                else if (at.off > 0)
                    at.off += 3;
            }
        }
    }
    InlineObject::Field f;
    f.instr = (show == "page" ? "PAGEREF " : "REF ") + name + " \\h";
    f.result = result;
    SEVO_TRY(const Pos after, s.document.insert_object(at, InlineObject(std::move(f)), props));
    s.selection = session::Selection::caret(after);
    jsonkit::Object o;
    o.push("inserted", result);
    return jsonkit::Value(std::move(o));
}

} // namespace scribola_engine::cmd::citations
