// The equations road: LibreOffice makes a .docx with a formula from a
// committed flat ODF document; it is opened, two equations are typed into it
// character by character (one in the linear form, numbered, one in LaTeX) and
// saved; LibreOffice reads the save back as formulas, python-docx counts the
// equations, and our own reader gets the same trees again. pandoc writes
// LaTeX formulas as .docx for our reader and reads our equations back as
// LaTeX. Every peer runs as a black box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core_base/text.hpp"
#include "file_support.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/json/equations.hpp"
#include "scribola_doc/math_latex.hpp"
#include "scribola_doc/math_linear.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace equations_road {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Pos;
using scribola_doc::math::Nodes;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

jsonkit::Value ok(Session& s, std::string_view id, const jsonkit::Value& args) {
    auto r = s.run(id, args);
    EXPECT_TRUE(r.ok()) << id << " " << jsonkit::to_string(args) << ": "
                        << (r.ok() ? "" : r.error().text());
    return r.ok() ? r.value() : jsonkit::Value();
}

jsonkit::Value ok(Session& s, std::string_view id, const char* args = "{}") {
    return ok(s, id, support::J(args));
}

jsonkit::Value path_arg(const fs::path& p) {
    return file_support::path_args(p);
}

// The trees of the document's equations, in body order.
std::vector<Nodes> equations(const Session& s) {
    std::vector<Nodes> out;
    for (const scribola_doc::Path& path : s.document.para_paths(scribola_doc::StoryRef::body())) {
        const auto* p = s.document.block(scribola_doc::StoryRef::body(), path)->para();
        for (std::size_t off : p->object_offsets())
            if (const auto* e = p->object_at(off)->as<InlineObject::Equation>())
                out.push_back(e->math ? e->math->nodes : scribola_doc::math_linear::parse(e->linear));
    }
    return out;
}

// Each character through "equation.type", as a keyboard sends them.
void type_chars(Session& s, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t n = core_base::text::utf8_decode(text, i).length;
        ok(s, "equation.type", jsonkit::Value(jsonkit::Object{{"text", text.substr(i, n)}}));
        i += n;
    }
}

// A new equation in a new paragraph at the end of the body.
void new_equation_at_end(Session& s) {
    const auto last = static_cast<std::uint32_t>(s.document.body.size() - 1);
    const auto* p = s.document.body[last]->para();
    ASSERT_TRUE(p);
    s.selection = Selection::caret(Pos::body(last, p->text.size()));
    ok(s, "text.newParagraph");
    ok(s, "insert.equation");
    ASSERT_TRUE(s.equation_edit);
}

// The MathML of every formula object of an .odt, one line each: the element
// names in document order with the text of the token elements.
constexpr const char* READ_ODT_MATH = R"PY(
import sys, zipfile, xml.etree.ElementTree as ET
M = '{http://www.w3.org/1998/Math/MathML}'
z = zipfile.ZipFile(sys.argv[1])
names = sorted(n for n in z.namelist() if n.endswith('content.xml') and '/' in n)
for n in names:
    root = ET.fromstring(z.read(n))
    if not root.tag.startswith(M):
        continue
    parts = []
    for el in root.iter():
        if not el.tag.startswith(M) or el.tag == M + 'annotation':
            continue
        t = el.tag[len(M):]
        if t in ('mi', 'mn', 'mo', 'mtext'):
            parts.append(t + ':' + (el.text or '').strip())
        else:
            parts.append(t)
    print(' '.join(parts))
)PY";

// The paragraphs (by index) that hold an "m:oMath", as python-docx reads the body.
constexpr const char* COUNT_OMATH = R"PY(
import sys, docx
M = '{http://schemas.openxmlformats.org/officeDocument/2006/math}oMath'
d = docx.Document(sys.argv[1])
places = []
for i, p in enumerate(d.paragraphs):
    places += [i] * len(list(p._p.iter(M)))
print(len(places), places)
)PY";

} // namespace equations_road

TEST(EquationsRoadPeer, TypedEquationsSurviveTheOfficeSuiteAndPythonDocx) {
    using namespace equations_road;
    if (!file_support::has("soffice") || !test_peer::python("import docx", {}).ok)
        GTEST_SKIP() << "LibreOffice and python3-docx check the saves";
    test_peer::TempDir dir("equations-road");
    const fs::path fodt = dir.path() / "equations.fodt";
    fs::copy_file(SCRIBOLA_ENGINE_TEST_DATA "/equations.fodt", fodt);
    ASSERT_TRUE(file_support::soffice_convert(dir.path(), {fodt}, "docx", dir.path()));
    const fs::path office = dir.path() / "equations.docx";

    Session s(Document::from_text(""));
    s.allow_host_paths = true;
    ok(s, "file.open", path_arg(office));
    const std::vector<Nodes> opened = equations(s);
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_EQ(opened[0].size(), 1u);
    EXPECT_TRUE(opened[0][0].is<scribola_doc::math::MNode::Nary>());

    // Linear form: each word builds up as it ends, Enter turns the mark into a number.
    new_equation_at_end(s);
    type_chars(s, "(a+b)^2=a^2+2ab+b^2#(1)");
    ok(s, "equation.enter");
    ok(s, "equation.exit");
    // LaTeX input.
    new_equation_at_end(s);
    ok(s, "equation.inputFormat", R"({"format": "latex"})");
    type_chars(s, "\\frac{1}{\\sqrt{x}}");
    ok(s, "equation.enter");
    ok(s, "equation.exit");

    const std::vector<Nodes> typed = equations(s);
    ASSERT_EQ(typed.size(), 3u);
    using scribola_doc::math::MNode;
    ASSERT_EQ(typed[1].size(), 1u);
    const auto* arr = typed[1][0].as<MNode::EqArr>();
    ASSERT_TRUE(arr) << scribola_doc::math_latex::to_latex(typed[1]);
    EXPECT_EQ(typed[1], scribola_doc::math_linear::parse("(a+b)^2=a^2+2ab+b^2#(1)"))
        << scribola_doc::math_latex::to_latex(typed[1]);
    EXPECT_EQ(typed[2], scribola_doc::math_latex::parse_latex("\\frac{1}{\\sqrt{x}}"));

    const fs::path saved = dir.path() / "typed.docx";
    ok(s, "file.saveAs", path_arg(saved));

    // Our own reader: the same trees.
    Session again(Document::from_text(""));
    again.allow_host_paths = true;
    ok(again, "file.open", path_arg(saved));
    const std::vector<Nodes> reread = equations(again);
    ASSERT_EQ(reread.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(reread[i], typed[i]) << "equation " << i << ": "
                                       << scribola_doc::math_latex::to_latex(reread[i]) << " against "
                                       << scribola_doc::math_latex::to_latex(typed[i]);

    // python-docx: three equations, in the second, third and fourth paragraphs.
    auto count = test_peer::python(COUNT_OMATH, {saved.string()});
    ASSERT_TRUE(count.ok) << count.out;
    EXPECT_EQ(count.out, "3 [1, 2, 3]\n");

    // LibreOffice: the formulas as MathML.
    const fs::path odt_dir = dir.path() / "odt";
    ASSERT_TRUE(file_support::soffice_convert(dir.path(), {saved}, "odt", odt_dir));
    auto math = test_peer::python(READ_ODT_MATH, {(odt_dir / "typed.odt").string()});
    ASSERT_TRUE(math.ok) << math.out;
    std::vector<std::string> lines;
    std::istringstream in(math.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << math.out;
    EXPECT_NE(lines[0].find("munderover"), std::string::npos) << lines[0];
    for (const char* fact : {"msup", "mi:a", "mi:b", "mn:2", "mo:=", "mn:1"})
        EXPECT_NE(lines[1].find(fact), std::string::npos) << fact << " in " << lines[1];
    // The equation number: a 1 in parentheses.
    EXPECT_TRUE(std::regex_search(lines[1], std::regex(R"(mo:\( (mrow )*mn:1 (mrow )*mo:\))")))
        << lines[1];
    for (const char* fact : {"mfrac", "msqrt", "mn:1", "mi:x"})
        EXPECT_NE(lines[2].find(fact), std::string::npos) << fact << " in " << lines[2];
}

namespace equations_road {

// A tree as a formula, whatever the writer chose for its looks: run styles
// dropped, the minus sign as LaTeX writes it ("-"), runs merged, an n-ary operator's unset limit location as the
// one it is shown with (beside an integral, under and over the others).
Nodes canonical(Nodes nodes) {
    using scribola_doc::math::MNode;
    for (MNode& n : nodes) {
        if (auto* r = n.as<MNode::Run>()) {
            r->run.sty.reset();
            for (std::size_t at; (at = r->run.text.find("\u2212")) != std::string::npos;)
                r->run.text.replace(at, 3, "-");
            continue;
        }
        if (auto* nary = n.as<MNode::Nary>(); nary && !nary->lim_loc) {
            const bool integral = (nary->chr >= U'\u222B' && nary->chr <= U'\u2233') ||
                                  nary->chr == U'\u2A0C';
            nary->lim_loc = integral ? scribola_doc::math::LimLoc::SubSup
                                     : scribola_doc::math::LimLoc::UndOvr;
        }
        for (std::size_t slot = 0; slot < n.slot_count(); ++slot)
            if (Nodes* child = n.child_mut(slot))
                *child = canonical(std::move(*child));
    }
    return scribola_doc::math::merge_runs(std::move(nodes));
}

std::string dump(const Nodes& nodes) {
    return jsonkit::to_string(scribola_engine::json::math_nodes_to_value(nodes));
}

// Formulas in the linear form, each read by pandoc through LaTeX.
constexpr const char* LINEAR_FIXTURES[] = {
    "a/b", "x^2+y^2", "√(x+1)", "∑_(k=1)^n▒k", "α+β=γ", "x_i^2", "e^(iπ)+1=0", "(a+b)/(c−d)",
};

// The TeX math of pandoc's JSON, one formula a line.
constexpr const char* PANDOC_MATH = R"PY(
import sys, json
def walk(x):
    if isinstance(x, dict):
        if x.get('t') == 'Math':
            print(x['c'][1].replace('\n', ' '))
            return
        for v in x.values(): walk(v)
    elif isinstance(x, list):
        for v in x: walk(v)
walk(json.load(open(sys.argv[1])))
)PY";

} // namespace equations_road

TEST(EquationsRoadPeer, PandocAndOurReaderAgreeOnLatex) {
    using namespace equations_road;
    if (!file_support::has("pandoc"))
        GTEST_SKIP() << "pandoc reads and writes the formulas";
    test_peer::TempDir dir("equations-pandoc");

    // Our LaTeX, made into .docx by pandoc, reads as the tree the LaTeX reads as.
    std::string md;
    std::vector<std::string> latex;
    for (const char* f : LINEAR_FIXTURES) {
        latex.push_back(scribola_doc::math_latex::to_latex(scribola_doc::math_linear::parse(f)));
        md += "$" + latex.back() + "$\n\n";
    }
    {
        std::ofstream(dir.path() / "formulas.md") << md;
    }
    const fs::path from_pandoc = dir.path() / "pandoc.docx";
    ASSERT_EQ(std::system(("pandoc -f markdown -t docx -o " + file_support::quoted(from_pandoc) + " " +
                           file_support::quoted(dir.path() / "formulas.md"))
                              .c_str()),
              0);
    Session s(Document::from_text(""));
    s.allow_host_paths = true;
    ok(s, "file.open", path_arg(from_pandoc));
    const std::vector<Nodes> read = equations(s);
    ASSERT_EQ(read.size(), latex.size());
    for (std::size_t i = 0; i < latex.size(); ++i)
        EXPECT_EQ(canonical(read[i]), canonical(scribola_doc::math_latex::parse_latex(latex[i])))
            << latex[i] << " read back as " << dump(read[i]);

    // Our .docx of the linear formulas, read by pandoc as LaTeX: the same trees.
    Session ours(Document::from_text(""));
    ours.allow_host_paths = true;
    for (const char* f : LINEAR_FIXTURES) {
        ok(ours, "insert.equation", jsonkit::Value(jsonkit::Object{{"linear", f}, {"edit", false}}));
        ok(ours, "text.newParagraph");
    }
    const fs::path saved = dir.path() / "ours.docx";
    ok(ours, "file.saveAs", path_arg(saved));
    const fs::path json = dir.path() / "ours.json";
    ASSERT_EQ(std::system(("pandoc -f docx -t json -o " + file_support::quoted(json) + " " +
                           file_support::quoted(saved))
                              .c_str()),
              0);
    auto printed = test_peer::python(PANDOC_MATH, {json.string()});
    ASSERT_TRUE(printed.ok) << printed.out;
    const std::string& tex = printed.out;
    std::vector<std::string> back;
    std::istringstream in(tex);
    for (std::string line; std::getline(in, line);)
        back.push_back(line);
    const std::vector<Nodes> mine = equations(ours);
    ASSERT_EQ(back.size(), mine.size()) << tex;
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_EQ(canonical(scribola_doc::math_latex::parse_latex(back[i])), canonical(mine[i]))
            << LINEAR_FIXTURES[i] << ": pandoc wrote " << back[i] << ", ours " << dump(mine[i]);
}
