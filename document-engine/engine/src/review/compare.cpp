// Compare and combine: the session's main story becomes the revised
// document's, every difference from the original shown as a tracked change
// (deleted original text kept in place, revised text inserted, formatting
// changes of equal paragraphs as formatting revisions).
#include "core_base/case_map.hpp"
#include "core_base/text.hpp"
#include "review/compare.hpp"
#include "review/tools.hpp"
#include "scribola_engine/diff.hpp"
#include "scribola_engine/fmt_revisions.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/session.hpp"
#include "shared/host_files.hpp"

namespace scribola_engine::cmd::tools {

using scribola_doc::Block;
using scribola_doc::BlockRef;
using scribola_doc::Document;
using scribola_doc::Paragraph;
using scribola_doc::Table;

namespace {

constexpr std::size_t TABLE_DEPTH = 16;
// Measured in characters on the longer of the two paragraphs. At 2000 the character tokens are
// still used; at 2001 merged_paragraph falls back to words, because the diff pays for its table by
// the product of the two token counts.
constexpr std::size_t CHAR_LEVEL_LIMIT = 2000;

// Declared ahead because the two functions call each other: a table's cells hold blocks, and a
// block may be another table.
void table_text(const Table& t, std::size_t depth, std::string& out, bool& first);

// The caller owns `first`, and it carries over from cell to cell, so the tab also falls between
// cells. An empty paragraph clears it too: cells "a", "" and "b" give "a\t\tb", which keeps the
// empty cell visible in the key.
void blocks_text_into(const scribola_doc::Blocks& blocks, std::size_t depth, std::string& out,
                      bool& first) {
    for (const BlockRef& b : blocks) {
        if (const Paragraph* p = b->para()) {
            if (!first)
                out += '\t';
            first = false;
            out += p->plain_text();
        } else if (const Table* t = b->table()) {
            if (!first)
                out += '\t';
            first = false;
            // The nested table gets its own buffer and flag, since the separator before it is
            // already written. A paragraph "x" followed by a nested table of "y" and "z" gives
            // "x\ty\tz"; sharing the flag would put two tabs before "y".
            std::string inner;
            bool f = true;
            table_text(*t, depth + 1, inner, f);
            out += inner;
        }
    }
}

void table_text(const Table& t, std::size_t depth, std::string& out, bool& first) {
    // The top table is depth 0, so levels 0 to 15 contribute text. A deeper table adds nothing but
    // the tab its caller wrote.
    if (depth >= TABLE_DEPTH)
        return;
    for (const auto& row : t.rows)
        for (const auto& cell : row.cells)
            blocks_text_into(cell.blocks, depth, out, first);
}

// Marks the whole text of a paragraph, or of every paragraph of a table, as
// inserted or deleted under the revision.
Block mark_block(const Block& b, std::uint32_t rev, bool insert, std::size_t depth = 0) {
    // Works on a copy, so the source block stays as it was. `rev` is an index into the session's
    // revision list, not into the list of the document the block came from.
    Block copy = b;
    if (Paragraph* p = copy.para()) {
        (void)p->format(0, p->text.size(), [&](scribola_doc::CharProps& c) {
            (insert ? c.ins : c.del) = rev;
        });
    } else if (Table* t = copy.table(); t && depth < TABLE_DEPTH) {
        for (auto& row : t->rows)
            for (auto& cell : row.cells) {
                // The cell's blocks are rebuilt from marked copies rather than changed through
                // their references, and replace the old list once the whole cell is done.
                scribola_doc::Blocks marked;
                for (const BlockRef& inner : cell.blocks)
                    marked.push_back(BlockRef(mark_block(*inner, rev, insert, depth + 1)));
                cell.blocks = std::move(marked);
            }
    }
    return copy;
}

// Every token keeps its trailing space; in character mode each character is one.
std::vector<std::string> compare_tokens(std::string_view text, bool chars) {
    // Joining the tokens gives the text back byte for byte. Words are cut just after U+0020, so "a
    // b" becomes "a ", " " and "b", while a tab stays inside its word.
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (chars) {
            const auto d = core_base::text::utf8_decode(text, i);
            // A decode length of zero still advances one byte; otherwise the loop would never end.
            const std::size_t n = d.length ? d.length : 1;
            out.emplace_back(text.substr(i, n));
            i += n;
            continue;
        }
        const std::size_t sp = text.find(' ', i);
        const std::size_t end = sp == std::string_view::npos ? text.size() : sp + 1;
        out.emplace_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

// Single unchanged characters between changes join the change around them.
std::vector<Op> absorb_single_equals(const std::vector<Op>& ops) {
    struct Run {
        Op op;
        std::size_t len;
    };
    // The operations are folded into runs first, so neighbouring runs always differ in kind and an
    // inner Equal run has a change on both sides.
    std::vector<Run> runs;
    for (Op o : ops) {
        if (!runs.empty() && runs.back().op == o)
            ++runs.back().len;
        else
            runs.push_back({o, 1});
    }
    auto absorbable = [&](std::size_t i) {
        // The first and last runs are excluded because they have a change on one side at most.
        // From "cat" to "cut", the single "c" and "t" therefore stay unchanged.
        return runs[i].op == Op::Equal && runs[i].len == 1 && i != 0 && i + 1 != runs.size();
    };
    std::vector<Op> out;
    std::size_t i = 0;
    while (i < runs.size()) {
        if (runs[i].op == Op::Equal && !absorbable(i)) {
            out.insert(out.end(), runs[i].len, Op::Equal);
            ++i;
            continue;
        }
        // Collects the longest stretch from i that holds changes and absorbable characters, ending
        // at an Equal run that has to stay or at the end.
        std::size_t j = i;
        bool any = false;
        std::size_t dels = 0, ins = 0;
        while (j < runs.size() && (runs[j].op != Op::Equal || absorbable(j))) {
            if (absorbable(j)) {
                any = true;
                // An unchanged character uses up one token of both texts, so it must count as one
                // deletion and one insertion. Counting it on one side would shift the token
                // indexes in merged_paragraph.
                dels += 1;
                ins += 1;
            } else if (runs[j].op == Op::Delete) {
                dels += runs[j].len;
            } else {
                ins += runs[j].len;
            }
            ++j;
        }
        if (any) {
            // From "abcd" to "axcy" the "c" is absorbed: after the equal "a" come three deletions
            // (bcd) and three insertions (xcy), instead of two small changes around one letter.
            out.insert(out.end(), dels, Op::Delete);
            out.insert(out.end(), ins, Op::Insert);
        } else {
            // With nothing absorbed the runs are copied in their own order, so an insertion that
            // came before a deletion stays there.
            for (std::size_t k = i; k < j; ++k)
                out.insert(out.end(), runs[k].len, runs[k].op);
        }
        i = j;
    }
    return out;
}

} // namespace

std::string normalize_text(std::string_view text, const CompareSwitches& sw) {
    std::string spaced;
    if (!sw.white_space) {
        std::size_t i = 0;
        // A space is owed rather than written at once, and is paid when the next visible character
        // arrives. Leading white space owes nothing and trailing white space is never paid: " A  b
        // " becomes "A b", and a text of white space alone becomes empty.
        bool pending = false;
        while (i < text.size()) {
            const auto d = core_base::text::utf8_decode(text, i);
            const std::size_t n = d.length ? d.length : 1;
            if (core_base::text::is_white_space(d.c)) {
                pending = !spaced.empty();
            } else {
                if (pending)
                    spaced += ' ';
                pending = false;
                spaced.append(text.substr(i, n));
            }
            i += n;
        }
    } else {
        spaced.assign(text);
    }
    // A switch that is true means the difference counts, so the text keeps its case here.
    if (sw.case_changes)
        return spaced;
    std::string out;
    out.reserve(spaced.size());
    std::size_t i = 0;
    while (i < spaced.size()) {
        const unsigned char b = static_cast<unsigned char>(spaced[i]);
        if (b < 0x80) {
            out += core_base::text::ascii_lower(static_cast<char>(b));
            ++i;
            continue;
        }
        const auto d = core_base::text::utf8_decode(spaced, i);
        const std::size_t n = d.length ? d.length : 1;
        // Bytes that do not decode are copied unchanged, so malformed text still takes part in the
        // comparison.
        if (d.valid)
            core_base::text::append_case_mapped(out, d.c, core_base::text::Case::Lower);
        else
            out.append(spaced, i, n);
        i += n;
    }
    return out;
}

std::string compare_block_text(const Table& t) {
    std::string out;
    bool first = true;
    table_text(t, 0, out, first);
    return out;
}

std::vector<std::string> compare_keys(const scribola_doc::Blocks& blocks,
                                      const CompareSwitches& sw) {
    std::vector<std::string> keys;
    keys.reserve(blocks.size());
    for (const BlockRef& b : blocks) {
        if (const Paragraph* p = b->para()) {
            keys.push_back(normalize_text(p->plain_text(), sw));
        } else if (const Table* t = b->table()) {
            // The length is given because the literal starts with a NUL, at which a plain C string
            // would end. The prefix keeps a table from matching a paragraph with the same text.
            std::string k("\0table\0", 7);
            k += normalize_text(compare_block_text(*t), sw);
            keys.push_back(std::move(k));
        } else {
            // A block of another kind still gets a key, an empty one, because the keys must line
            // up with the blocks by index. Such a key equals that of an empty paragraph, so
            // compare() checks the kinds again on equal pairs.
            keys.emplace_back();
        }
    }
    return keys;
}

Paragraph merged_paragraph(const Paragraph& a, const Paragraph& b, const CompareSwitches& sw,
                           std::uint32_t ins, std::uint32_t del, std::uint64_t& budget) {
    // For "the red car" and "the blue car" the word tokens give Equal, Delete, Insert, Equal. The
    // result reads "the red blue car", with "red " marked deleted and "blue " marked inserted.
    const std::string ta = a.plain_text(), tb = b.plain_text();
    const bool chars = sw.char_level && std::max(core_base::text::utf8_count(ta),
                                                 core_base::text::utf8_count(tb)) <= CHAR_LEVEL_LIMIT;
    const auto toks_a = compare_tokens(ta, chars), toks_b = compare_tokens(tb, chars);
    // The diff sees normalised tokens while the output is built from the untouched ones. With
    // white space ignored, "car " and a final "car" share a key, so a trailing space alone makes
    // no change.
    std::vector<std::string> ka, kb;
    ka.reserve(toks_a.size());
    kb.reserve(toks_b.size());
    for (const auto& t : toks_a)
        ka.push_back(normalize_text(t, sw));
    for (const auto& t : toks_b)
        kb.push_back(normalize_text(t, sw));
    std::vector<Op> ops = diff_ops(ka, kb, budget);
    // Restricted to character mode: a single unchanged word between two changes is worth keeping,
    // a single letter is not.
    if (chars)
        ops = absorb_single_equals(ops);
    Paragraph out;
    out.props = b.props;
    // Inserted, deleted and unchanged text alike starts from the character formatting of the
    // original's first run, or from the defaults if the original has no runs. The paragraph
    // properties come from the revised side.
    const scribola_doc::CharProps base = a.runs.empty() ? scribola_doc::CharProps{} : a.runs.front().props;
    std::size_t i = 0, j = 0;
    auto token = [](const std::vector<std::string>& list, std::size_t k) -> std::string_view {
        return k < list.size() ? std::string_view(list[k]) : std::string_view();
    };
    for (Op op : ops) {
        scribola_doc::CharProps props = base;
        std::string_view text;
        if (op == Op::Delete) {
            props.del = del;
            text = token(toks_a, i++);
        } else if (op == Op::Insert) {
            props.ins = ins;
            text = token(toks_b, j++);
        } else {
            // Equal tokens may still differ in case or spacing when those are ignored. The revised
            // spelling is the one kept, without a mark.
            text = token(toks_b, j);
            ++i;
            ++j;
        }
        if (!text.empty())
            (void)out.insert_text(out.text.size(), text, props);
    }
    return out;
}

// `text` wins over `path` when both are given. The error returns all come before replace_document,
// so a bad argument or an unreadable document leaves the session's document alone.
CmdResult compare(Session& s, const jsonkit::Value& args) {
    // The revised document.
    Document revised;
    if (auto text = p::str(args, "text")) {
        revised = Document::from_text(*text);
    } else if (auto path = p::str(args, "path")) {
        SEVO_CHECK(host_files::path_allowed(s));
        auto opened = io::open_path(std::string(*path));
        if (!opened.ok())
            return core_base::err(CmdError::failed(opened.error()));
        revised = std::move(opened).value();
    } else {
        return core_base::err(
            CmdError::bad_params("`path` or `text` of the revised document is required"));
    }
    std::string_view show_in = p::str(args, "showIn").value_or("original");
    if (show_in != "original" && show_in != "revised" && show_in != "new")
        return core_base::err(
            CmdError::bad_params("`showIn` is \"original\", \"revised\" or \"new\""));
    const auto original_path = p::str(args, "original");
    if (original_path) {
        SEVO_CHECK(host_files::path_allowed(s));
        auto opened = io::open_path(std::string(*original_path));
        if (!opened.ok())
            return core_base::err(CmdError::failed(opened.error()));
        Document d = std::move(opened).value();
        d.ensure_nonempty();
        tools::replace_document(s, std::move(d));
    }
    CompareSwitches sw;
    if (auto level = p::str(args, "level"))
        sw.char_level = *level == "char" || *level == "character";
    sw.case_changes = p::boolean(args, "caseChanges").value_or(true);
    sw.white_space = p::boolean(args, "whiteSpace").value_or(true);
    sw.formatting = p::boolean(args, "formatting").value_or(true);
    jsonkit::Array not_honoured;
    // These options have no effect on the comparison; those present in the arguments are named in
    // the reply so the caller can tell.
    for (const char* key : {"moves", "comments", "headersFooters", "footnotes", "textBoxes", "fields"})
        if (args.is_object() && args.get(key))
            not_honoured.push_back(jsonkit::Value(key));
    std::string author(core_base::text::trim_white_space(p::str(args, "author").value_or("")));
    if (author.empty())
        author = s.author();

    // One date serves the whole command. format_revision() finds its record by author and date, so
    // formatting changes of different paragraphs end up sharing one revision.
    const std::string date = iso_from_unix_secs(now_secs());
    auto& revs = s.document.revisions.mut();
    revs.push_back(scribola_doc::Revision{scribola_doc::Revision::Kind::Insert, author, date, {}});
    revs.push_back(scribola_doc::Revision{scribola_doc::Revision::Kind::Delete, author, date, {}});
    // Taken from the size right after the two pushes, with the insertion first. If five revisions
    // existed, the size is now 7, `ins` is 5 and `del` is 6. Formatting revisions added later go
    // behind them and leave both indexes valid.
    const auto ins = static_cast<std::uint32_t>(revs.size() - 2), del = ins + 1;

    // The block diff draws on this budget first and the paragraph merges share what is left. Once
    // it is too small, a merge shows the differing middle as one deletion and one insertion.
    std::uint64_t budget = COMPARE_BUDGET;
    const scribola_doc::Blocks& A = s.document.body;
    const scribola_doc::Blocks& B = revised.body;
    const std::vector<Op> ops = diff_ops(compare_keys(A, sw), compare_keys(B, sw), budget);
    scribola_doc::Blocks out;
    std::uint64_t changes = 0;
    // `k` walks the operations, `o` the original blocks and `r` the revised ones. A deletion uses
    // up an original block, an insertion a revised one, an Equal both.
    std::size_t k = 0, o = 0, r = 0;
    while (k < ops.size()) {
        if (ops[k] != Op::Equal) {
            std::size_t n = 0, d = 0;
            while (k + n < ops.size() && ops[k + n] != Op::Equal) {
                d += ops[k + n] == Op::Delete;
                ++n;
            }
            // The q-th deleted block of a stretch is paired with its q-th inserted one, and a pair
            // counts as one change. Three deletions and one insertion give one pair and two lone
            // deletions, so three changes.
            const std::size_t a = n - d, m = std::max(d, a);
            changes += m;
            for (std::size_t q = 0; q < m; ++q) {
                const Paragraph* pa = q < d ? A[o + q]->para() : nullptr;
                const Paragraph* pb = q < a ? B[r + q]->para() : nullptr;
                if (pa && pb) {
                    out.push_back(scribola_doc::para_block(
                        merged_paragraph(*pa, *pb, sw, ins, del, budget)));
                    continue;
                }
                // Reached when one side has run out or one of the pair is no paragraph. The
                // deleted block goes before the inserted one.
                if (q < d)
                    out.push_back(BlockRef(mark_block(*A[o + q], del, false)));
                if (q < a)
                    out.push_back(BlockRef(mark_block(*B[r + q], ins, true)));
            }
            k += n;
            o += d;
            r += a;
            continue;
        }
        const Paragraph* pa = A[o]->para();
        const Paragraph* pb = B[r]->para();
        if (!pa || !pb) {
            // Tables pair up by their text alone, so the revised table is taken as it stands and
            // its formatting is not compared.
            out.push_back(B[r]);
        } else {
            Paragraph copy = *pb;
            const std::size_t before = s.document.revisions->size();
            // Equal keys are not enough here: with case or white space ignored the texts may
            // differ, and the tracker lines up runs by byte offset.
            if (sw.formatting && pa->text == pb->text) {
                fmt_revisions::Tracker t;
                t.author = author;
                t.date = date;
                // With an empty list no change record of the original counts as the author's own,
                // so the baseline is the formatting the original shows now.
                static const std::vector<scribola_doc::Revision> none;
                t.before_revisions = &none;
                t.live = &s.document;
                fmt_revisions::track_paragraph(t, *pa, copy);
            }
            // The list grows when the shared formatting revision is first created; later
            // paragraphs reuse it and are noticed by the copy differing from the revised
            // paragraph.
            if (s.document.revisions->size() > before || !(copy == *pb))
                ++changes;
            out.push_back(scribola_doc::para_block(std::move(copy)));
        }
        ++k;
        ++o;
        ++r;
    }
    // The body is replaced after the loop because `A` refers to it until then.
    s.document.body = std::move(out);
    s.document.ensure_nonempty();
    if (show_in != "original" || original_path) {
        s.file_path.reset();
        s.document_name.reset();
        s.versions.clear();
    }
    // The old selection pointed into the body that has just been replaced.
    s.selection = session::Selection::caret(s.document.start_of(scribola_doc::StoryRef::body()));
    jsonkit::Object res;
    res.push("changes", jsonkit::Value(changes));
    res.push("author", jsonkit::Value(author));
    res.push("notHonoured", jsonkit::Value(std::move(not_honoured)));
    return jsonkit::Value(std::move(res));
}

} // namespace scribola_engine::cmd::tools
