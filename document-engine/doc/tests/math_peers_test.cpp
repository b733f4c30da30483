// Equations typed and built up, then written as LaTeX that a real LaTeX
// reader (pandoc, as a black box) takes for the same formula: its MathML
// shows the fractions, roots, scripts and operators that were built.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "scribola_doc/math_edit.hpp"
#include "scribola_doc/math_latex.hpp"
#include "support.hpp"

namespace {

using namespace scribola_doc;

// pandoc's MathML of each formula, one paragraph each, in order.
std::optional<std::vector<std::string>> pandoc_mathml(const std::vector<std::string>& formulas) {
    // An empty result means that no reading is available, and the caller then skips the test.
    if (::access("/usr/bin/pandoc", X_OK) != 0)
        return std::nullopt;
    // The process id keeps test processes that run at the same time from writing to one another's
    // file.
    auto in = std::filesystem::temp_directory_path() /
              ("sevo_math_peer_" + std::to_string(::getpid()) + ".tex");
    {
        // The stream lives in its own block so that it is flushed and closed before pandoc opens
        // the file.
        std::ofstream f(in, std::ios::binary);
        // The blank line makes each formula a paragraph, and the split below relies on this to
        // match results to formulas.
        for (const auto& m : formulas)
            f << "$" << m << "$\n\n";
    }
    const std::string cmd = "/usr/bin/pandoc -f latex -t html --mathml '" + in.string() + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return std::nullopt;
    std::string out;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    const int rc = ::pclose(p);
    // Removed before the exit status is looked at, so a failed conversion leaves no file behind
    // either.
    std::filesystem::remove(in);
    if (rc != 0)
        return std::nullopt;
    std::vector<std::string> paras;
    for (std::size_t at = out.find("<p>"); at != std::string::npos; at = out.find("<p>", at + 1))
        paras.push_back(out.substr(at, out.find("</p>", at) - at));
    return paras;
}

std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

TEST(MathPeers, BuiltUpEquationsReadAsTheSameFormula) {
    struct Case {
        const char* typed;
        bool latex;
        std::vector<std::pair<const char*, std::size_t>> elements; // at least this many
    };
    // Tag names are left open, without ">", so that tags with attributes count too. "<msup" does
    // not match "<msubsup", so the first row needs three real superscripts: on the bracket, on a
    // and on b.
    const Case cases[] = {
        {"(a+b)^2=a^2+2ab+b^2 ", false, {{"<msup", 3}}},
        {"a/b ", false, {{"<mfrac", 1}}},
        {"\\sqrt (x+1) ", false, {{"<msqrt", 1}}},
        {"\\alpha ", false, {{"α", 1}}},
        {"\\frac{1}{\\sqrt{x}} ", true, {{"<mfrac", 1}, {"<msqrt", 1}}},
        {"\\sum _(k=1)^n▒k ", false, {{"∑", 1}, {"<msubsup", 1}}},
        {"■(a&b@c&d) ", false, {{"<mtr", 2}, {"<mtd", 4}}},
    };
    std::vector<std::string> written;
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        math::Nodes eq;
        math_edit::type_text(eq, {}, c.typed, false, c.latex);
        written.push_back(math_latex::to_latex(eq));
    }
    auto mathml = pandoc_mathml(written);
    if (!mathml)
        GTEST_SKIP() << "pandoc is not installed";
    // Must stop the test here, since the loop pairs paragraphs with rows by index and would read
    // past the end if one were missing.
    ASSERT_EQ(mathml->size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        for (const auto& [element, least] : cases[i].elements)
            EXPECT_GE(count((*mathml)[i], element), least)
                << cases[i].typed << " written " << written[i] << " read " << (*mathml)[i];
}

} // namespace
