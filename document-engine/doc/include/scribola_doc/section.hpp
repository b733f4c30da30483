/*
 * Describes one section as plain values: page geometry, columns, page and line numbering, headers,
 * notes and grid, gathered in a single record that can report its column boxes and fill its
 * missing header references from another section. Where an enum has a name table, the enumerator's
 * value is the index into it, so the two orders must change together. Lengths such as page size
 * and margins are in points: the default page of 612 by 792 is 8.5 by 11 inches. Optional members
 * keep "not set" apart from a stored zero or first enumerator.
 */
#pragma once
// Sections: the page setup shared by a run of body paragraphs, and the number
// formats of page, note and list numbers.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/boxed.hpp"
#include "scribola_doc/props.hpp"

namespace scribola_doc::section {

// The 62 ways of writing a number, stored as one byte.
enum class NumFormat : std::uint8_t {
    // Value 0, so a value-initialised NumFormat is decimal, the same format an unknown name falls
    // back to.
    Decimal,
    UpperRoman,
    LowerRoman,
    UpperLetter,
    LowerLetter,
    Ordinal,
    CardinalText,
    OrdinalText,
    DecimalZero,
    Bullet,
    None,
    Hex,
    Chicago,
    IdeographDigital,
    JapaneseCounting,
    Aiueo,
    Iroha,
    DecimalFullWidth,
    DecimalHalfWidth,
    JapaneseLegal,
    JapaneseDigitalTenThousand,
    DecimalEnclosedCircle,
    DecimalFullWidth2,
    AiueoFullWidth,
    IrohaFullWidth,
    Ganada,
    Chosung,
    DecimalEnclosedFullstop,
    DecimalEnclosedParen,
    DecimalEnclosedCircleChinese,
    IdeographEnclosedCircle,
    IdeographTraditional,
    IdeographZodiac,
    IdeographZodiacTraditional,
    TaiwaneseCounting,
    IdeographLegalTraditional,
    TaiwaneseCountingThousand,
    TaiwaneseDigital,
    ChineseCounting,
    ChineseLegalSimplified,
    ChineseCountingThousand,
    KoreanDigital,
    KoreanCounting,
    KoreanLegal,
    KoreanDigital2,
    VietnameseCounting,
    RussianLower,
    RussianUpper,
    NumberInDash,
    Hebrew1,
    Hebrew2,
    ArabicAlpha,
    ArabicAbjad,
    HindiVowels,
    HindiConsonants,
    HindiNumbers,
    HindiCounting,
    ThaiLetters,
    ThaiNumbers,
    ThaiCounting,
    BahtText,
    // Value 61, the last valid index of the name table.
    DollarText
};
// Written by hand, not derived from the enum, so a new format needs an enumerator, a name at the
// same position and a higher count. With too few names the array still compiles and ends in empty
// strings; with too many it does not compile.
inline constexpr int NUM_FORMAT_COUNT = 62;
// The names of the formats in declared order (index = enumerator), as the
// document form and the word-processing markup spell them.
inline constexpr std::array<std::string_view, NUM_FORMAT_COUNT> num_format_names = {
    "decimal", "upperRoman", "lowerRoman", "upperLetter", "lowerLetter", "ordinal",
    "cardinalText", "ordinalText", "decimalZero", "bullet", "none", "hex", "chicago",
    "ideographDigital", "japaneseCounting", "aiueo", "iroha", "decimalFullWidth",
    "decimalHalfWidth", "japaneseLegal", "japaneseDigitalTenThousand", "decimalEnclosedCircle",
    "decimalFullWidth2", "aiueoFullWidth", "irohaFullWidth", "ganada", "chosung",
    "decimalEnclosedFullstop", "decimalEnclosedParen", "decimalEnclosedCircleChinese",
    "ideographEnclosedCircle", "ideographTraditional", "ideographZodiac",
    "ideographZodiacTraditional", "taiwaneseCounting", "ideographLegalTraditional",
    "taiwaneseCountingThousand", "taiwaneseDigital", "chineseCounting",
    "chineseLegalSimplified", "chineseCountingThousand", "koreanDigital", "koreanCounting",
    "koreanLegal", "koreanDigital2", "vietnameseCounting", "russianLower", "russianUpper",
    "numberInDash", "hebrew1", "hebrew2", "arabicAlpha", "arabicAbjad", "hindiVowels",
    "hindiConsonants", "hindiNumbers", "hindiCounting", "thaiLetters", "thaiNumbers",
    "thaiCounting", "bahtText", "dollarText"};

// The format whose name equals `name` exactly, else decimal.
NumFormat num_format_from_ooxml(std::string_view name);
std::string_view ooxml(NumFormat f);
// `n` written in format `f`; never fails.
std::string format(NumFormat f, std::uint32_t n);

// These take an unsigned number, so a negative int wraps before the call: -1 arrives as
// 4294967295.
std::string roman(std::uint32_t n);
std::string letters(std::uint32_t n);
std::string russian_letters(std::uint32_t n);
std::string cardinal_text(std::uint32_t n);
std::string ordinal_text(std::uint32_t n);
std::string number_words(std::uint32_t n);
std::string chicago_symbols(std::uint32_t n);

enum class SectionStart : std::uint8_t { NextPage, Continuous, EvenPage, OddPage, NextColumn };
enum class SectionVAlign : std::uint8_t { Top, Center, Justify, Bottom };
enum class LineNumberRestart : std::uint8_t { Page, Section, Continuous };
// Indexed by LineNumberRestart: Section has value 1 and finds "section". Swapping two entries
// would still compile but exchange their meanings.
inline constexpr std::array<std::string_view, 3> line_number_restart_names = {"page", "section",
                                                                              "continuous"};
enum class NotePosition : std::uint8_t { PageBottom, BeneathText, SectEnd, DocEnd };
enum class NoteRestart : std::uint8_t { Continuous, EachSect, EachPage };
inline constexpr std::array<std::string_view, 4> note_pos_names = {"pageBottom", "beneathText",
                                                                   "sectEnd", "docEnd"};
inline constexpr std::array<std::string_view, 3> note_restart_names = {"continuous", "eachSect",
                                                                       "eachPage"};
enum class DocGridType : std::uint8_t { Default, Lines, LinesAndChars, SnapToChars };
inline constexpr std::array<std::string_view, 4> doc_grid_type_names = {"default", "lines",
                                                                        "linesAndChars",
                                                                        "snapToChars"};

// Returns an optional, so a caller must handle the empty result, whereas num_format_from_ooxml
// hides an unknown name behind decimal.
std::optional<DocGridType> doc_grid_type_from_ooxml(std::string_view name);

// The count and the widths are independent members: changing one leaves the other as it was. By
// default there is one column and no explicit widths.
struct Columns {
    std::uint32_t count = 1;
    float space = 36;
    bool separator = false;
    std::vector<std::pair<float, float>> widths; // (width, space after)
    bool operator==(const Columns&) const = default;
};

// Each slot is set or empty on its own, and an empty slot differs from one holding 0. The trailing
// underscore is needed because "default" is a C++ keyword.
struct HeaderSet {
    std::optional<std::uint32_t> default_, first, even;
    bool operator==(const HeaderSet&) const = default;
};

struct LineNumbering {
    std::uint32_t count_by = 1;
    std::uint32_t start = 0;
    float distance = 0;
    LineNumberRestart restart = LineNumberRestart::Page;
    bool operator==(const LineNumbering&) const = default;
};

struct DocGrid {
    DocGridType type = DocGridType::Default;
    float line_pitch = 0;
    // Signed, unlike the counts in the other structs, so it can hold a negative adjustment.
    std::int32_t char_space = 0;
    bool operator==(const DocGrid&) const = default;
};

// With every member optional, a default NoteProps says nothing at all; an explicit num_start of 1
// compares unequal to an unset one.
struct NoteProps {
    std::optional<NotePosition> pos;
    std::optional<NumFormat> num_fmt;
    std::optional<std::uint32_t> num_start;
    std::optional<NoteRestart> num_restart;
    bool operator==(const NoteProps&) const = default;
};

struct PageBorders {
    props::Borders borders;
    std::string offset_from = "text"; // "text" or "page"
    bool operator==(const PageBorders&) const = default;
};

struct SectionProps {
    SectionProps();
    SectionProps(const SectionProps&);
    // The noexcept matters to std::vector, which on growth moves elements with a non-throwing move
    // instead of copying them, here with their nested vectors and strings.
    SectionProps(SectionProps&&) noexcept;
    SectionProps& operator=(const SectionProps&);
    SectionProps& operator=(SectionProps&&) noexcept;
    ~SectionProps();
    SectionStart start = SectionStart::NextPage;
    float page_w = 612;
    float page_h = 792;
    // A plain flag: setting it does not exchange page_w and page_h.
    bool landscape = false;
    // With the default margins the text area is 612 - 72 - 72 = 468 points wide and 792 - 72 - 72
    // = 648 high.
    float margin_top = 72;
    float margin_bottom = 72;
    float margin_left = 72;
    float margin_right = 72;
    float header = 36;
    float footer = 36;
    float gutter = 0;
    Columns columns;
    HeaderSet headers;
    HeaderSet footers;
    bool title_page = false;
    // The top and bottom margins of a title page that keeps margins of its
    // own (the first page of another page style); the section's otherwise.
    std::optional<std::pair<float, float>> first_margins;
    std::optional<std::uint32_t> page_num_start;
    NumFormat page_num_format = NumFormat::Decimal;
    // Decimal is both the default of page_num_format and a valid choice, so the format alone
    // cannot show whether it was set; this flag is separate state to keep in step with it.
    bool page_num_set = false;
    std::optional<LineNumbering> line_numbers;
    SectionVAlign valign = SectionVAlign::Top;
    // Three states: unset, false and true. Testing the optional itself only asks whether it is
    // set, so one holding false still tests as true.
    std::optional<bool> form_prot;
    std::optional<PageBorders> page_borders;
    bool rtl = false;
    props::TextDirection text_direction = props::TextDirection::Horizontal;
    bool text_direction_set = false;
    // The change record is a template over SectionProps itself, which is still incomplete here; a
    // type cannot contain itself by value, so the record sits in a box.
    Boxed<props::PropChange<SectionProps>> fmt_change;
    // An absent grid and a present one of type Default are different values and compare unequal.
    std::optional<DocGrid> doc_grid;
    NoteProps footnote_pr;
    NoteProps endnote_pr;

    // (x, width) of each text column, x from the left edge of the text area.
    std::vector<std::pair<float, float>> column_boxes() const;
    // Takes over each header and footer reference this section lacks.
    void absorb(const SectionProps& other);
    // Only declared here, unlike the defaulted comparisons of the smaller structs, which pick up
    // new members by themselves. When adding a field, check that the definition covers it.
    bool operator==(const SectionProps&) const;
};

} // namespace scribola_doc::section

namespace scribola_doc {
using section::NumFormat;
using section::SectionProps;
// Appends `c` to `out` `n` times.
void repeat_char(std::string& out, std::string_view c, std::size_t n);
} // namespace scribola_doc
