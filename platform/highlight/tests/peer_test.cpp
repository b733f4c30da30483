// Every token of a table of fixtures must carry the same scopes as the
// reference tokenizer (npm's vscode-textmate on vscode-oniguruma, run as a
// black box by tests/peer.mjs) gives over the same grammars.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "highlight/highlight.hpp"
#include "jsonkit/read.hpp"
#include "test_peer/support.hpp"

namespace {

using PerByte = std::vector<std::vector<std::string>>;

// An empty variable counts as unset, so callers have a single null check for both.
const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each line keeps its newline, which the tokenizer is fed too. "a\n\nb" gives "a\n", "\n" and "b";
// a final newline adds no empty line after it, and empty text gives no lines at all.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        const std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

// Length without the closing newline, so "ab\n" gives 2. Both sides size their per-byte tables
// with it, which leaves the newline's own scopes out of the comparison.
std::size_t visible(const std::string& line) {
    return !line.empty() && line.back() == '\n' ? line.size() - 1 : line.size();
}

// Turns scope operations into one scope list per visible byte. The parse state and the stack live
// across the whole loop, because a comment or string opened on one line must still be in force on
// the next; lines therefore have to come in file order. A line that fails to parse still adds an
// entry, so the result is as long as the input.
std::vector<PerByte> ours(const highlight::Syntax& syntax, const std::vector<std::string>& lines) {
    std::vector<PerByte> out;
    highlight::ParseState state(syntax);
    highlight::ScopeStack stack;
    for (const std::string& line : lines) {
        PerByte bytes(visible(line));
        auto ops = state.parse_line(line);
        EXPECT_TRUE(ops.ok()) << line;
        std::size_t prev = 0;
        // The upper bound is clamped because an operation may sit at or past the newline, beyond
        // the last visible byte.
        auto fill = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < std::min(to, bytes.size()); ++i)
                bytes[i] = stack.scopes();
        };
        if (ops.ok())
            for (const highlight::ScopeOp& op : *ops) {
                // Bytes before an operation belong to the stack as it stood until then, so filling
                // comes before applying. With operations at 0 and 3 on a five-byte line, the first
                // fills nothing, the second fills bytes 0 to 2, and the call after the loop fills
                // 3 and 4.
                fill(prev, op.offset);
                prev = op.offset;
                stack.apply(op);
            }
        fill(prev, bytes.size());
        out.push_back(std::move(bytes));
    }
    return out;
}

// Runs the reference tokenizer once over every fixture: per fixture, one
// JSON row of tokens per line.
std::map<std::string, std::vector<std::string>> peer_rows(const std::string& scopes_file,
                                                          const std::vector<std::string>& jobs) {
    std::string cmd = std::string("'") + env("HIGHLIGHT_NODE") + "' '" + env("HIGHLIGHT_PEER") + "' '" +
                      scopes_file + "' '" + env("HIGHLIGHT_GRAMMARS") + "/grammars' '" +
                      env("HIGHLIGHT_POWERSHELL") + "'";
    for (const std::string& j : jobs)
        cmd += " '" + j + "'";
    std::string output;
    // If the process can't be started, the output stays empty and so does the map; the caller then
    // fails when it looks up the first fixture.
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[65536];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            output.append(buf, n);
        EXPECT_EQ(pclose(p), 0) << cmd;
    }
    std::map<std::string, std::vector<std::string>> rows;
    std::istringstream in(output);
    std::string row;
    // Points into the map while more keys are added, which works because std::map never moves its
    // elements on insertion.
    std::vector<std::string>* current = nullptr;
    while (std::getline(in, row)) {
        // A row such as "# dir/sample.py" opens the section for that path; rows before the first
        // such heading are dropped. The key must equal the path the test built for the job,
        // character for character.
        if (row.rfind("# ", 0) == 0)
            current = &rows[row.substr(2)];
        else if (current)
            current->push_back(row);
    }
    return rows;
}

// Stops early when rows run out or one doesn't parse, so a short result is the sign of failure
// that the caller's size check catches.
std::vector<PerByte> peer(const std::vector<std::string>& rows, const std::vector<std::string>& lines) {
    std::vector<PerByte> out;
    for (std::size_t i = 0; i < lines.size() && i < rows.size(); ++i) {
        PerByte bytes(visible(lines[i]));
        auto tokens = jsonkit::parse(rows[i]);
        if (!tokens.ok())
            break;
        for (const jsonkit::Value& t : tokens->get_array()) {
            // A token is an array of start, end (exclusive) and scopes: [0,2,["source.js"]] sets
            // bytes 0 and 1. Bytes that no token covers keep an empty list.
            const auto& a = t.get_array();
            std::vector<std::string> scopes;
            for (const jsonkit::Value& s : a[2].get_array())
                scopes.push_back(s.get_string());
            for (auto b = a[0].get_number().u64(); b < a[1].get_number().u64() && b < bytes.size(); ++b)
                bytes[b] = scopes;
        }
        out.push_back(std::move(bytes));
    }
    return out;
}

std::string joined(const std::vector<std::string>& scopes) {
    std::string s;
    for (const auto& x : scopes)
        s += (s.empty() ? "" : " ") + x;
    return s;
}

struct PeerCase {
    const char* fixture;
    const char* scope;
};

TEST(HighlightPeer, EveryTokenCarriesTheReferenceScopes) {
    if (!env("HIGHLIGHT_PEER") || !env("HIGHLIGHT_NODE") || !env("HIGHLIGHT_FIXTURES"))
        GTEST_SKIP() << "run through ctest: the reference tokenizer's paths come from its environment";
    const highlight::SyntaxSet set = [] {
        // Inside a lambda that returns a value only the EXPECT macros compile, since a failing
        // ASSERT returns without one.
        auto b = highlight::SyntaxSetBuilder::builtin();
        EXPECT_TRUE(b.add(highlight::own_powershell_grammar()).ok());
        return std::move(b).build();
    }();
    // The reference loads exactly the grammars we embed.
    const test_peer::TempDir scratch("highlight-peer");
    const std::string scopes_file = (scratch.path() / "highlight_scopes.txt").string();
    {
        // The inner block closes the stream, and so flushes the file, before the reference process
        // reads it.
        std::ofstream out(scopes_file);
        for (std::size_t i = 0; i < set.size(); ++i)
            out << set.at(i).scope() << '\n';
    }
    // Between them: back-references into end patterns (raw strings, here
    // documents), \G, begin/while (quotes and lists), captures with their
    // own patterns, and other grammars included by scope ($base and $self
    // inside them): style and script in HTML, fenced code in Markdown.
    const PeerCase cases[] = {
        {"sample.cpp", "source.cpp"},        {"sample.py", "source.python"},
        {"sample.js", "source.js"},          {"sample.rs", "source.rust"},
        {"sample.json", "source.json"},      {"sample.sh", "source.shell"},
        {"sample.html", "text.html.basic"},  {"sample.ps1", "source.powershell"},
        {"sample.md", "text.html.markdown"}, {"sample.ts", "source.ts"},
        {"sample.go", "source.go"},          {"sample.sql", "source.sql"},
        {"sample.cs", "source.cs"},          {"sample.css", "source.css"},
    };
    const std::string dir = env("HIGHLIGHT_FIXTURES");
    std::vector<std::string> jobs;
    for (const PeerCase& c : cases)
        jobs.push_back(std::string(c.scope) + "=" + dir + "/" + c.fixture);
    const auto rows = peer_rows(scopes_file, jobs);

    for (const PeerCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        const highlight::Syntax* syntax = set.find_by_scope(c.scope);
        ASSERT_NE(syntax, nullptr);
        const std::string path = dir + "/" + c.fixture;
        const std::vector<std::string> lines = split_lines(read_file(path));
        ASSERT_FALSE(lines.empty());
        const std::vector<PerByte> mine = ours(*syntax, lines);
        const auto it = rows.find(path);
        ASSERT_NE(it, rows.end());
        const std::vector<PerByte> theirs = peer(it->second, lines);
        // Guards the indexing below: with equal line counts, the byte counts agree as well, both
        // coming from the same lines.
        ASSERT_EQ(theirs.size(), lines.size());
        bool same = true;
        for (std::size_t l = 0; l < lines.size() && same; ++l)
            for (std::size_t b = 0; b < mine[l].size() && same; ++b)
                if (mine[l][b] != theirs[l][b]) {
                    // Ends both loops at the first difference, so a fixture reports one mismatch
                    // rather than all that follow from it; the next fixture is still compared.
                    same = false;
                    ADD_FAILURE() << "line " << l + 1 << " byte " << b << ": " << lines[l]
                                  << "  ours: " << joined(mine[l][b])
                                  << "\n  reference: " << joined(theirs[l][b]);
                }
    }
}

} // namespace
