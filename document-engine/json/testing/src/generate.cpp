// The documents of the form's tests, fuzz seeds and benchmark (generate.hpp).
#include "scribola_engine/json/testing/generate.hpp"

#include <string>
#include <utility>

namespace doc = scribola_doc;
namespace props = scribola_doc::props;
namespace wordart = scribola_doc::wordart;
namespace wrap = scribola_doc::wrap;
namespace control = scribola_doc::control;
namespace math = scribola_doc::math;
namespace section = scribola_doc::section;
namespace table = scribola_doc::table;
namespace para = scribola_doc::para;
namespace fill = scribola_doc::fill;
using control::ContentControl;
using control::ControlKind;
using math::Math;
using math::MNode;
using math::MRun;
using math::Nodes;
using para::AltText;
using para::Float;
using props::CharProps;
using props::ParaProps;
using props::Rgb;
using section::SectionProps;
using wrap::FloatAlign;
using wrap::RelativeFrom;
using wrap::WrapMode;
using wrap::WrapPolygon;
using wrap::WrapText;
using para::InlineObject;
using IO = para::InlineObject;

namespace {

CharProps only(void (*set)(CharProps&)) {
    CharProps c;
    set(c);
    return c;
}

MNode run(std::string text) {
    return MNode::run(std::move(text));
}

Nodes x() {
    return {run("x")};
}

SectionProps a4() {
    SectionProps s;
    s.page_w = 595;
    s.page_h = 842;
    return s;
}

table::TableProps file_default() {
    table::TableProps t;
    t.look = table::TableLook{true, false, true, true, false, false};
    return t;
}

fill::Fill solid(Rgb c, float transparency = 0) {
    fill::Fill f;
    f.kind = fill::SolidFill{c, transparency};
    return f;
}

} // namespace

namespace scribola_engine::json::testing {

// Every field set, a nested change two deep.
CharProps every_char_field() {
    CharProps c;
    c.style = "Emphasis";
    c.font = "Aptos";
    c.rare.mut().sym_font = "Symbol";
    c.size = 10.5f;
    c.bold = true;
    c.italic = false;
    c.underline = props::Underline::DotDash;
    c.rare.mut().underline_color = Rgb{1, 2, 3};
    c.strike = false;
    c.rare.mut().double_strike = true;
    c.color = props::TextColor::of(Rgb{0x1F, 0x4E, 0x79});
    c.highlight = props::Highlight::None;
    c.shading = Rgb{250, 250, 0};
    c.rare.mut().border = props::Border{props::BorderStyle::Single, 0.5f, std::nullopt, 1};
    c.vert_align = props::VertAlign::Superscript;
    c.caps = true;
    c.small_caps = false;
    c.hidden = false;
    c.spacing = -0.25f;
    c.rare.mut().scale = 90;
    c.position = 3;
    c.rare.mut().kern = 14;
    c.rare.mut().ligatures = props::Ligatures{true, false, false, true};
    c.rare.mut().outline = c.rare.mut().shadow = c.rare.mut().emboss = c.rare.mut().engrave = false;
    wordart::TextEffects fx;
    fx.glow = wordart::Glow{};
    fx.fill = wordart::TextFill{wordart::SolidTextFill{Rgb{9, 9, 9}, 20}};
    c.rare.mut().text_effects = fx;
    c.lang = "cs-CZ";
    c.rare.mut().no_proof = true;
    c.rtl = false;
    c.rare.mut().cs = true;
    c.rare.mut().font_cs = "Arial";
    c.rare.mut().font_ea = "MS Mincho";
    c.size_cs = 11;
    c.bold_cs = c.italic_cs = true;
    c.rare.mut().lang_bidi = "ar-SA";
    c.rare.mut().lang_ea = "ja-JP";
    props::EastAsianLayout eal;
    eal.id = -3;
    eal.combine = true;
    c.rare.mut().east_asian_layout = eal;
    c.link = "https://example.org/a\"b";
    c.ins = 4294967295u;
    c.del = 0;
    CharProps older;
    older.bold = false;
    older.rare.mut().fmt_change =
        props::PropChange<CharProps>{1, only([](CharProps& o) { o.size = 9; })};
    c.rare.mut().fmt_change = props::PropChange<CharProps>{2, older};
    return c;
}

ParaProps every_para_field() {
    ParaProps p;
    p.style = "Heading1";
    p.align = props::Align::Justify;
    p.indent_left = 36;
    p.indent_right = 0;
    p.indent_first = -18;
    p.indent_left_chars = 2;
    p.indent_right_chars = 0.5f;
    p.indent_first_chars = -1;
    p.space_before = 12;
    p.space_after = 0;
    p.space_before_auto = false;
    p.space_after_auto = true;
    p.line_spacing = props::LineSpacing::multiple(1.15f);
    p.contextual_spacing = p.mirror_indents = p.keep_next = p.keep_lines = true;
    p.page_break_before = false;
    p.widow_control = true;
    p.orphans = 3;
    p.widows = 4;
    p.outline_level = 0;
    p.numbering = props::NumRef{3, 8};
    p.tabs = std::vector<props::TabStop>{{72}, {144, props::TabAlign::Right, props::TabLeader::Dot}};
    p.shading = props::Rgb{0xEE, 0xEE, 0xEE};
    p.borders = props::Borders{};
    p.borders->between = props::Border{props::BorderStyle::Single, 0.5f, props::Rgb{}, 1};
    p.suppress_hyphens = p.suppress_line_numbers = p.bidi = false;
    p.drop_cap = 3;
    p.drop_cap_margin = true;
    p.drop_cap_distance = 2;
    p.drop_cap_font = "Aptos Display";
    props::TextFrame f;
    f.w = 144;
    f.x_align = "center";
    f.h_anchor = "margin";
    f.v_anchor = "page";
    f.wrap = "around";
    p.frame = f;
    p.kinsoku = p.word_wrap = p.overflow_punct = p.top_line_punct = true;
    p.auto_space_de = p.auto_space_dn = false;
    p.num_change = props::NumChange{4, "1."};
    ParaProps before;
    before.align = props::Align::Left;
    p.fmt_change = props::PropChange<ParaProps>{9, before};
    p.snap_to_grid = true;
    return p;
}

Float every_float_field() {
    Float f;
    f.wrap = WrapMode::Through;
    f.wrap_text = WrapText::Largest;
    f.h_rel = RelativeFrom::OutsideMargin;
    f.v_rel = RelativeFrom::Line;
    f.x = -12.5f;
    f.y = 1e-7f;
    f.h_align = FloatAlign::Inside;
    f.v_align = FloatAlign::End;
    f.dist = 9;
    f.dist_top = 0.1f;
    f.dist_bottom = 3e20f;
    f.effect = {1, 2, 3, 4};
    f.rot = 359.5f;
    f.flip_h = f.flip_v = true;
    f.wrap_polygon = WrapPolygon{true, {{0, 0}, {21600, -86400}, {-1, 86400}}};
    f.alt = AltText{"Popis \"obrázku\"", "Titulek", true};
    f.hidden = f.outside_cell = true;
    f.z = 4294967295u;
    return f;
}

ContentControl every_control_field() {
    ContentControl c;
    c.id = -5;
    c.tag = "name";
    c.title = "Jméno \"a\"";
    c.lock = control::ControlLock::SdtContentLocked;
    c.placeholder = "DefaultPlaceholder";
    c.showing_placeholder = true;
    c.temporary = true;
    c.kind.v = ControlKind::CheckBox{true, U'☒', "MS Gothic", U'😀', "Segoe"};
    c.placeholder_text = "Klikněte";
    c.block = true;
    c.rpr_xml = "<w:rPr><w:b/></w:rPr>";
    c.run_props = scribola_doc::props::CharProps{};
    c.run_props->bold = true;
    c.extra = {"<w:dataBinding w:xpath=\"/a\"/>", "<w15:color w:val=\"FF0000\"/>"};
    c.end_pr_xml = "<w:sdtEndPr/>";
    return c;
}

// One node of every kind with every member away from its default, nested.
Math every_math_field() {
    MRun styled;
    styled.text = "sin";
    styled.sty = math::MathSty::BoldItalic;
    styled.scr = math::MathScr::Fraktur;
    styled.nor = styled.lit = true;
    styled.size = 10.5f;
    styled.color = scribola_doc::props::Rgb{1, 2, 255};
    styled.font = "Cambria Math";
    styled.brk = 255;
    MNode::Matrix matrix;
    matrix.rows = {{x(), {}}, {{run("ř")}, x()}};
    matrix.col_jc = {math::ColJc::Left, math::ColJc::Right};
    MNode::BorderBox box;
    box.hide = {true, false, false, true};
    box.strike = {false, true, true, false};
    box.e = x();
    Math m;
    m.nodes = {
        MNode::run(styled),
        MNode::Frac{math::FracKind::NoBar, x(), {}},
        MNode::Script{math::ScriptKind::Pre, x(), {run("i")}, {run("2")}},
        MNode::Rad{x(), true, {MNode::Frac{math::FracKind::Linear, x(), x()}}},
        MNode::Nary{U'∑', math::LimLoc::SubSup, true, true, true, {run("0")}, {run("n")}, x()},
        MNode::Delim{U'[', std::nullopt, U'😀', false, true, {x(), {}, x()}},
        MNode::Func{{run("lim")}, x()},
        MNode::Lim{true, x(), {run("∞")}},
        MNode::Acc{U'\u0303', x()},
        MNode::Bar{true, x()},
        box,
        MNode::Boxed{x()},
        MNode::GroupChr{U'⏞', true, x()},
        MNode::EqArr{{x(), {}}},
        matrix,
        MNode::Phant{false, true, true, true, x()},
    };
    m.omml = "<m:oMath><m:r><m:t>x</m:t></m:r></m:oMath>";
    m.jc = math::MathJc::Right;
    m.linear = true;
    return m;
}

SectionProps every_section_field() {
    SectionProps s;
    s.start = section::SectionStart::OddPage;
    s.page_w = 612.5f;
    s.landscape = true;
    s.margin_left = 90.25f;
    s.gutter = 18;
    s.columns = section::Columns{2, 24, true, {{200, 36}, {250, 0}}};
    s.headers.default_ = 4;
    s.footers.even = 0;
    s.title_page = true;
    s.page_num_start = 0;
    s.page_num_format = section::NumFormat::LowerRoman;
    s.page_num_set = true;
    s.line_numbers = section::LineNumbering{5, 1, 12, section::LineNumberRestart::Section};
    s.valign = section::SectionVAlign::Justify;
    s.form_prot = false;
    s.page_borders = section::PageBorders{};
    s.page_borders->borders.top = props::Border{props::BorderStyle::Double, 1.5f, {}, 24};
    s.rtl = true;
    s.text_direction = props::TextDirection::Up;
    s.text_direction_set = true;
    s.doc_grid = section::DocGrid{section::DocGridType::Lines, 15.6f, -3};
    s.footnote_pr.num_start = 3;
    s.endnote_pr.pos = section::NotePosition::SectEnd;
    SectionProps older = a4();
    older.fmt_change = props::PropChange<SectionProps>{1, SectionProps{}};
    s.fmt_change = props::PropChange<SectionProps>{2, older};
    return s;
}

table::TableProps every_table_field() {
    table::TableProps t;
    t.style = "TableGrid";
    t.width = 432;
    t.width_pct = 50;
    t.align = props::Align::Center;
    t.indent = -5.4f;
    t.borders = props::Borders{};
    t.borders->inside_v = props::Border{props::BorderStyle::Single, 0.5f, props::Rgb{1, 2, 3}, 0};
    t.cell_margins = std::array<float, 4>{0, 5.4f, 0, 5.4f};
    t.fixed = true;
    t.look = table::TableLook{false, true, false, true, true, false};
    t.shading = props::Rgb{0xDD, 0xEE, 0xFF};
    t.caption = "Tržby";
    t.description = "";
    table::TableFloat f;
    f.h_rel = table::AnchorKind::Page;
    f.v_rel = table::AnchorKind::Margin;
    f.x = 10.5f;
    f.v_align = table::PosAlign::Outside;
    f.dist = {9, 0, 9, 0};
    t.float_ = f;
    t.fmt_change = props::PropChange<table::TableProps>{5, file_default()};
    t.bidi_visual = true;
    return t;
}

IO::Shape text_box() {
    IO::Shape s;
    s.kind = scribola_doc::graphic::ShapeKind::TextBox;
    s.w = 120;
    s.h = 40.5f;
    s.fill = solid({255, 0, 0});
    s.stroke = Rgb{0, 0, 255};
    s.stroke_width = 0.75f;
    s.float_.wrap = scribola_doc::wrap::WrapMode::Square;
    s.float_.x = 12;
    s.story = 7;
    scribola_doc::drawing::Freeform ff;
    ff.w = 10;
    ff.h = 10;
    ff.paths.push_back({{{0, 0}, {10, 5}}, true});
    s.freeform = ff;
    s.effects.soft_edge = 2.5f;
    s.effects.glow = scribola_doc::effects::Glow{};
    s.extra.id = 3;
    s.extra.cap = scribola_doc::line_dash::LineCap::Round;
    return s;
}

IO::Group canvas_group() {
    IO::Group inner;
    inner.w = inner.h = inner.ch_w = inner.ch_h = 5;
    inner.children.push_back({1, 2, InlineObject(IO::FieldEnd{})});
    IO::Group g;
    g.w = 100;
    g.h = 50;
    g.ch_w = 200;
    g.ch_h = 100;
    g.children.push_back({10, 20.5f, InlineObject(text_box())});
    g.children.push_back({0, 0, InlineObject(inner)});
    g.canvas = para::CanvasStyle{solid({1, 2, 3}, 25), std::nullopt, 1};
    return g;
}

IO::Graphic chart_graphic() {
    IO::Graphic g;
    g.w = 300;
    g.h = 200;
    g.alt = "sales";
    scribola_doc::graphic::Graphic d;
    d.kind = scribola_doc::graphic::GraphicKind::Chart;
    d.w = 300;
    d.h = 200;
    g.graphic = d;
    return g;
}

IO::Image embedding_image() {
    IO::Image img;
    img.media = "image1.emf";
    img.w = 64;
    img.h = 48;
    img.ole = scribola_doc::drawing::Embedded{"<o:OLEObject r:id=\"rId5\"/>",
                                              {{"rId5", "oleObject", "embeddings/a.bin", false}}};
    return img;
}

std::vector<IO> every_object() {
    std::vector<IO> out;
    IO::Image image = embedding_image();
    image.alt = "logo";
    image.float_ = every_float_field();
    image.crop[0] = 0.25f;
    out.emplace_back(std::move(image));
    out.emplace_back(chart_graphic());
    out.emplace_back(text_box());
    out.emplace_back(canvas_group());
    out.emplace_back(IO::Field{"PAGE \\* Arabic", "3", true, true, false, "<w:ffData/>"});
    out.emplace_back(IO::FieldStart{"HYPERLINK \"https://example.invalid\"", false, true});
    out.emplace_back(IO::FieldEnd{});
    out.emplace_back(IO::ControlStart{every_control_field()});
    out.emplace_back(IO::ControlEnd{});
    out.emplace_back(IO::NoteRef{para::NoteKind::Endnote, 2, "*"});
    out.emplace_back(IO::BookmarkStart{"_Toc1"});
    out.emplace_back(IO::BookmarkEnd{"_Toc1"});
    out.emplace_back(IO::CommentStart{1});
    out.emplace_back(IO::CommentEnd{1});
    out.emplace_back(IO::PermStart{4, "everyone", ""});
    out.emplace_back(IO::PermEnd{4});
    out.emplace_back(IO::Equation{"x^2", true, every_math_field()});
    IO::Ruby ruby;
    ruby.base = "\xE6\xBC\xA2";
    ruby.ruby = "\xE3\x81\x8B\xE3\x82\x93";
    ruby.align = para::RubyAlign::DistributeSpace;
    ruby.size = 5;
    ruby.raise = 10;
    ruby.base_size = 10.5f;
    ruby.lang = "ja-JP";
    ruby.props = only([](CharProps& c) { c.font = "MS Mincho"; });
    out.emplace_back(std::move(ruby));
    out.emplace_back(IO::PositionalTab{para::PTabAlign::Right, para::PTabBase::Indent,
                                       props::TabLeader::Dot});
    out.emplace_back(IO::Opaque{"w", "<w:sym w:char=\"F04A\"/>", "J"});
    return out;
}

namespace {

// A small linear congruential sequence: the same document for a seed.
struct Sequence {
    std::uint64_t state;
    std::uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
};

// Character properties of a run, by turn: plain, a few common ones, and
// every field now and then.
CharProps run_props(Sequence& seq, std::size_t turn) {
    switch (turn % 6) {
    case 0:
        return {};
    case 1:
        return only([](CharProps& c) { c.bold = true; });
    case 2: {
        CharProps c;
        c.size = 10.5f + static_cast<float>(seq.next() % 10);
        c.italic = true;
        c.color = props::TextColor::of(Rgb{0x1F, 0x4E, 0x79});
        return c;
    }
    case 3:
        return only([](CharProps& c) {
            c.underline = props::Underline::Double;
            c.highlight = props::Highlight::Yellow;
        });
    case 4:
        return only([](CharProps& c) { c.font = "Aptos"; });
    default:
        return every_char_field();
    }
}

ParaProps para_props(std::size_t turn) {
    switch (turn % 7) {
    case 0:
        return {};
    case 1: {
        ParaProps p;
        p.space_after = 6;
        p.keep_next = true;
        return p;
    }
    case 2: {
        ParaProps p;
        p.style = "Heading1";
        p.outline_level = 0;
        return p;
    }
    case 3: {
        ParaProps p;
        p.align = props::Align::Justify;
        p.indent_first = 18;
        p.line_spacing = props::LineSpacing::multiple(1.15f);
        return p;
    }
    case 6:
        return every_para_field();
    default: {
        ParaProps p;
        p.space_after = 6;
        return p;
    }
    }
}

// Text in a few scripts, with characters the form escapes.
std::string words(Sequence& seq) {
    return "P\xC5\x99\xC3\xadli\xC5\xa1 \xC5\xbelu\xC5\xa5ou\xC4\x8Dk\xC3\xbd k\xC5\xAF\xC5\x88 "
           "\"\xC3\xBA\xC5\xA1p\xC4\x9Bl\"\t" +
           std::to_string(seq.next()) + " and more words \\ to fill a line of text.";
}

doc::Paragraph paragraph(Sequence& seq, std::size_t turn, const std::vector<IO>& objects) {
    doc::Paragraph p;
    std::string first = words(seq);
    std::string second = words(seq);
    // Every other paragraph holds an inline object between its two runs.
    const bool with_object = turn % 2 == 1;
    if (with_object) {
        second = std::string(para::OBJ) + second;
        p.objects.push_back(objects[(turn / 2) % objects.size()]);
    }
    p.text = first + second;
    p.runs = {doc::Run{first.size(), run_props(seq, turn)},
              doc::Run{second.size(), run_props(seq, turn + 1)}};
    p.props = para_props(turn);
    if (turn % 11 == 5)
        p.mark = only([](CharProps& c) { c.bold = true; });
    if (turn % 50 == 49)
        p.section = turn % 100 == 99 ? every_section_field() : a4();
    return p;
}

doc::Paragraph short_paragraph(std::string text) {
    doc::Paragraph p;
    p.text = std::move(text);
    p.runs = {doc::Run{p.text.size(), {}}};
    return p;
}

doc::Blocks story(std::string text) {
    doc::Blocks b;
    b.push_back(doc::para_block(short_paragraph(std::move(text))));
    return b;
}

// Three columns, three rows: a cell spanning two columns, a cell merged
// down over two rows, and, when `depth` allows, a table nested in a cell.
table::Table merged_table(Sequence& seq, int depth) {
    table::Table t;
    t.props = depth % 2 ? every_table_field() : file_default();
    t.grid = {120.5f, 240.25f, 96};
    for (int r = 0; r < 3; ++r) {
        table::Row row;
        if (r == 0)
            row.props.header = true;
        for (int c = 0; c < 3; ++c) {
            if (r == 1 && c == 1)
                continue; // covered by the span of the cell before
            table::Cell cell;
            cell.props.width = t.grid[static_cast<std::size_t>(c)];
            if (r == 1 && c == 0)
                cell.props.span = 2;
            if (c == 2 && r < 2)
                cell.props.vmerge = r == 0 ? props::VMerge::Restart : props::VMerge::Continue;
            if (r == 2 && c == 2)
                cell.props.shading = Rgb{0xDD, 0xEE, 0xFF};
            cell.blocks.push_back(doc::para_block(
                short_paragraph("Bu\xC5\x88ka " + std::to_string(seq.next() % 1000))));
            if (r == 2 && c == 0 && depth > 0)
                cell.blocks.push_back(doc::table_block(merged_table(seq, depth - 1)));
            row.cells.push_back(std::move(cell));
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

} // namespace

doc::Blocks generated_body(std::size_t blocks, std::uint64_t seed) {
    Sequence seq{seed};
    const std::vector<IO> objects = every_object();
    doc::Blocks out;
    for (std::size_t i = 0; i < blocks; ++i) {
        if (i % 10 == 9)
            out.push_back(doc::table_block(merged_table(seq, i % 30 == 29 ? 2 : 0)));
        else
            out.push_back(doc::para_block(paragraph(seq, i, objects)));
    }
    return out;
}

doc::Document generated_document(std::size_t blocks, std::uint64_t seed) {
    doc::Document d = doc::Document::new_();
    d.body = generated_body(blocks, seed);
    d.last_section = every_section_field();
    d.add_part(doc::PartKind::Header, story("Z\xC3\xA1hlav\xC3\xAD"));
    d.add_part(doc::PartKind::Footer, generated_body(3, seed + 1));
    d.add_part(doc::PartKind::Footnote, story("Pozn\xC3\xA1mka"));
    d.add_part(doc::PartKind::Endnote, story("Vysv\xC4\x9Btlivka"));
    const std::uint32_t comment = d.add_part(doc::PartKind::Comment, story("Koment\xC3\xA1\xC5\x99"));
    const std::uint32_t box = d.add_part(doc::PartKind::TextBox, story("R\xC3\xA1me\xC4\x8D" "ek"));
    doc::Part& text_box_part = d.parts.at(box);
    text_box_part.vert = "vert270";
    text_box_part.anchor = "center";
    text_box_part.inset = std::array<std::uint32_t, 4>{91440, 45720, 91440, 45720};
    text_box_part.auto_fit = true;
    text_box_part.auto_color = Rgb{0, 0, 0};

    doc::styles::Style style;
    style.id = "Quote";
    style.name = "Quote";
    style.based_on = "Normal";
    style.para = para_props(3);
    style.chr = only([](CharProps& c) { c.italic = true; });
    style.priority = 29;
    style.quick = true;
    d.styles.mut().styles.push_back(std::move(style));

    doc::Numbering::Level level;
    level.format = doc::NumFormat::LowerRoman;
    level.text = "%1)";
    level.chr = only([](CharProps& c) { c.bold = true; });
    level.restart_after = 0;
    level.tab = 18;
    doc::Numbering::AbstractNum abstract;
    abstract.id = 1;
    abstract.levels = {level, level};
    abstract.name = "Outline";
    abstract.multi_level_type = "hybridMultilevel";
    d.numbering.mut().abstracts.push_back(abstract);
    doc::Numbering::Num num;
    num.id = 1;
    num.abstract_id = 1;
    num.start_overrides = {{0, 5}};
    num.level_overrides = {{1, level}};
    d.numbering.mut().nums.push_back(num);

    d.comments.mut()[1] = doc::CommentInfo{"Jana Nov\xC3\xA1", "JN", "2024-03-01T10:00:00Z",
                                     std::nullopt, true, comment, "1A2B", std::nullopt};
    d.comments.mut()[2] = doc::CommentInfo{"Petr", "P", "", 1u, false, comment, {}, "2024-03-02"};
    d.revisions = {{doc::Revision::Kind::Insert, "Jana", "2024-03-01", std::nullopt},
                   {doc::Revision::Kind::Delete, "Petr", "", "move1"}};
    auto& settings = d.settings.mut();
    settings.track_changes = true;
    settings.protection = "readOnly";
    settings.protect_formatting = true;
    settings.protect_hash = {{"algorithmName", "SHA-512"}, {"hashValue", "abc="}};
    settings.watermark = doc::Watermark{};
    settings.zoom = doc::Zoom{120, "pageWidth"};
    d.core.mut().title = "Zpr\xC3\xA1va";
    d.core.mut().creator = "Jana";
    d.core.mut().created = "2024-03-01T10:00:00Z";
    d.core.mut().revision = 7;
    doc::Source source;
    source.tag = "Nov24";
    source.kind = "Book";
    source.author = "Nov\xC3\xA1k";
    source.title = "Kniha";
    source.year = "2024";
    d.sources.push_back(source);
    d.custom_props = {{"Client", "text", "ACME"}, {"Pages", "number", "12"}};
    d.footnote_separators.mut().separator = story("");
    d.footnote_separators.mut().continuation_separator = story("");
    d.endnote_separators.mut().continuation_notice = story("pokra\xC4\x8Dov\xC3\xA1n\xC3\xAD");
    d.media["image1.emf"] = doc::Bytes(std::vector<std::uint8_t>{0, 1, 2, 0xFF, 0xFE});
    d.media["chart1.png"] = doc::Bytes(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'});
    d.passthrough["customXml/item1.xml"] =
        doc::Bytes(std::vector<std::uint8_t>{'<', 'a', '/', '>'});
    doc::BuildingBlock block;
    block.name = "Podpis";
    block.gallery = "autoText";
    block.category = "General";
    block.types = {"normal"};
    block.blocks = story("S pozdravem");
    d.glossary.push_back(block);
    return d;
}

} // namespace scribola_engine::json::testing
