/*
 * Declares the handlers and helpers behind three command groups, most handlers sharing one shape:
 * session and JSON arguments in, `CmdResult` out. In the citation group a style table drives the
 * text: `cite` and `entry` take a source plus a style name, while `cite_order` ranks sources by a
 * `BibOrder`. Caption helpers work on paragraphs and supply labels along with their paths. In the
 * index group, arguments become an instruction string, the form in which `insert_generated_list`
 * receives the list to build.
 */
#pragma once
// Notes, citations, cross-references, the generated lists (bibliography,
// tables of figures and authorities, index) and their commands (internal).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/document.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::cmd::notes {
// Needs the note kind as a third parameter, so it lacks the two-argument handler shape and its
// caller must choose the kind.
CmdResult insert_note(Session& s, const jsonkit::Value& args, scribola_doc::para::NoteKind kind);
CmdResult footnote(Session& s, const jsonkit::Value& args);
CmdResult endnote(Session& s, const jsonkit::Value& args);
CmdResult convert(Session& s, const jsonkit::Value& args);
CmdResult next_footnote(Session& s, const jsonkit::Value& args);
CmdResult list(Session& s, const jsonkit::Value& args);
CmdResult options(Session& s, const jsonkit::Value& args);
} // namespace scribola_engine::cmd::notes

namespace scribola_engine::cmd::citations {

enum class InTextForm : std::uint8_t { AuthorDate, AuthorPage, Numbered };
enum class NameForm : std::uint8_t {
    SurnameGiven,
    GivenSurname,
    SurnameInitials,
    InitialsSurname,
    SurnameSpaceInitials,
    UpperSurnameGiven,
    UpperSurnameBareInitials
};
enum class BibOrder : std::uint8_t { ByAuthor, ByTitle, ByCitation };

// The views own nothing, so the text behind them must outlive the style. Many neighbouring fields
// share a type: swapping two values in a positional initializer, such as `open` and `close`, still
// compiles.
struct CitationStyle {
    std::string_view name;
    std::vector<std::string_view> aliases;
    InTextForm in_text;
    std::string_view name_year_separator;
    // Unset and empty are different states here, so test for a value before reading it.
    std::optional<std::string_view> page_prefix;
    std::string_view open, close;
    std::string_view name_separator, two_names_separator, last_name_separator, et_al_text;
    std::uint32_t max_listed_names;
    // Two forms let a style invert only the first author, for example `SurnameGiven` followed by
    // `GivenSurname`.
    NameForm first_name_form, other_name_form;
    std::string_view and_word;
    std::string_view book_template, article_template;
    std::string_view heading;
    std::uint32_t et_al_from;
    BibOrder order;
};

// Equality is exact on both parts: {"Smith", "J."} and {"Smith", "John"} are different people.
struct PersonName {
    std::string surname, given;
    bool operator==(const PersonName&) const = default;
};

const std::vector<CitationStyle>& styles();
// A pointer can be null, so check it before use; `session_style` returns a reference instead
// because it has a fallback.
const CitationStyle* find_style(std::string_view name);
// The session's style, APA when its name is unknown.
const CitationStyle& session_style(const Session& s);
// The names are owned copies, so they stay valid after the `author` text is gone.
std::vector<PersonName> parse_names(std::string_view author);
std::string default_tag(const scribola_doc::Source& src);
std::string name_initials(std::string_view given, bool dots);
std::string cite(const scribola_doc::Source& src, std::string_view style, std::uint32_t n, std::string_view pages);
// Yields positions rather than sources, so adding or removing a source makes an earlier result
// stale.
std::vector<std::size_t> cite_order(const scribola_doc::Document& doc, BibOrder order,
                                    const std::optional<std::string>& lang);
std::string entry(const scribola_doc::Source& src, std::string_view style, std::uint32_t n);
// The bibliography's entries: text and whether it hangs.
std::vector<std::pair<std::string, bool>> bibliography_entries(const Session& s);
bool add_source(Session& s, scribola_doc::Source src);
void remove_sources(Session& s, std::string_view tag);
jsonkit::Value sources_json(const scribola_doc::Document& doc);

CmdResult sources(Session& s, const jsonkit::Value& args);
CmdResult citation(Session& s, const jsonkit::Value& args);
CmdResult citation_style(Session& s, const jsonkit::Value& args);
CmdResult bibliography(Session& s, const jsonkit::Value& args);
CmdResult researcher(Session& s, const jsonkit::Value& args);
CmdResult cross_reference(Session& s, const jsonkit::Value& args);

// Cross-reference targets and the caption rules.
struct RefTarget {
    std::string text;
    scribola_doc::Pos pos;
};
std::vector<RefTarget> ref_targets(const Session& s, std::string_view kind);
// Takes a mutable session, unlike `ref_targets`, so it cannot be called from code holding only a
// const one.
std::uint32_t page_number_at(Session& s, const scribola_doc::Pos& pos);
bool caption_matches(const scribola_doc::Paragraph& p, std::string_view label);
std::optional<std::string> caption_label(const scribola_doc::Paragraph& p, std::string_view text);
// A paragraph styled "Caption" whose text the caption rules read: what
// cross-references and tables of figures offer.
struct CaptionParagraph {
    std::string text; // the plain text
    // Identifies the paragraph, since list positions do not: if only the second of three given
    // paths is a caption, it becomes entry 0.
    scribola_doc::Path path;
    std::string label; // what `caption_label` read
};
// The caption paragraphs among the body paragraphs at `paths`, in their order.
std::vector<CaptionParagraph> caption_paragraphs(const scribola_doc::Document& d,
                                                 const std::vector<scribola_doc::Path>& paths);

} // namespace scribola_engine::cmd::citations

namespace scribola_engine::cmd::index {

// Leader code 255: none given.
inline constexpr std::uint8_t NO_LEADER = 255;
// The result may be `NO_LEADER`, so compare with that before treating it as a real leader code.
std::uint8_t leader_arg(const jsonkit::Value& args);
core_base::Result<void, CmdError> insert_generated_list(Session& s, const std::string& instr,
                                                        const std::string& title, std::uint8_t leader);
// The list is addressed by block index, which shifts when earlier blocks come or go: after block 3
// is removed, block 7 becomes 6.
core_base::Result<void, CmdError> rebuild(Session& s, std::size_t block, std::uint8_t leader);
std::string index_instr(const jsonkit::Value& args);
std::string figures_instr(const jsonkit::Value& args);
std::optional<std::string> figure_label(std::string_view instr);
std::string clean_entry_text(std::string_view text);

CmdResult table_of_figures(Session& s, const jsonkit::Value& args);
CmdResult update_lists(Session& s, const jsonkit::Value& args);
CmdResult mark_citation(Session& s, const jsonkit::Value& args);
CmdResult table_of_authorities(Session& s, const jsonkit::Value& args);
CmdResult mark_entry(Session& s, const jsonkit::Value& args);
CmdResult insert_index(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::index
