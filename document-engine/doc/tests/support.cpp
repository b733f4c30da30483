// The builders of support.hpp, compiled once and shared by the test files.
#include "support.hpp"

namespace support {

CharProps bold() {
    CharProps c;
    c.bold = true;
    return c;
}

Paragraph text_para(std::string_view text, CharProps p) {
    return Paragraph::with_text(text, std::move(p));
}

Table table(std::vector<std::vector<std::string>> cells) {
    // The first row sets the column count for the whole table, and an empty list gives no rows and
    // one column. The width of 468 is shared out, so two columns get 234 each.
    Table t = Table::new_(static_cast<std::uint32_t>(cells.size()),
                          static_cast<std::uint32_t>(cells.empty() ? 1 : cells[0].size()), 468);
    // A row may be shorter than the first, which leaves its last cells as new_ made them, but it
    // must not be longer, since the cells are indexed without a check.
    for (std::size_t r = 0; r < cells.size(); ++r)
        for (std::size_t c = 0; c < cells[r].size(); ++c)
            t.rows[r].cells[c].blocks = {para_block(text_para(cells[r][c]))};
    return t;
}

Table nested(std::size_t levels, std::string_view text) {
    Table t = table({{std::string(text)}});
    // The count starts at 1 because the innermost table is already built: levels 3 wraps it twice,
    // and levels 0 gives the same as 1.
    for (std::size_t i = 1; i < levels; ++i) {
        Table outer = Table::new_(1, 1, 100);
        // An empty paragraph follows the nested table in each outer cell.
        outer.rows[0].cells[0].blocks = {table_block(std::move(t)), para_block(text_para(""))};
        t = std::move(outer);
    }
    return t;
}

Document doc(Blocks blocks) {
    Document d = Document::new_();
    d.body = std::move(blocks);
    return d;
}

Document doc_of(std::initializer_list<std::string_view> texts) {
    Blocks b;
    for (auto t : texts)
        b.push_back(para_block(text_para(t)));
    return doc(std::move(b));
}

InlineObject control_start(bool block, control::ControlLock lock) {
    ContentControl c;
    c.block = block;
    c.lock = lock;
    c.tag = "t";
    return InlineObject::ControlStart{c};
}

InlineObject control_end() {
    return InlineObject::ControlEnd{};
}

Paragraph marked(std::string_view spec, bool block) {
    Paragraph p;
    for (char ch : spec) {
        // The end is taken afresh for each character because a placeholder is longer than one
        // byte. The spec is read byte by byte and should be ASCII. "a[b]" gives a, a start, b and
        // an end, which shown() prints as "a|b|".
        std::size_t at = p.text.size();
        if (ch == '[')
            (void)p.insert_object(at, control_start(block), {});
        else if (ch == ']')
            (void)p.insert_object(at, control_end(), {});
        else if (ch == '#')
            (void)p.insert_object(at, InlineObject::Field{"PAGE", "F"}, {});
        else
            (void)p.insert_text(at, std::string(1, ch), {});
    }
    return p;
}

std::string shown(const Paragraph& p) {
    std::string out;
    for (std::size_t i = 0; i < p.text.size();) {
        // The placeholder takes three bytes in UTF-8. Near the end compare() looks at fewer bytes
        // and finds no match, so it does not read past the text.
        if (p.text.compare(i, 3, para::OBJ) == 0) {
            out += '|';
            i += 3;
        } else {
            out += p.text[i++];
        }
    }
    return out;
}

// The index must be in range and the block must be a paragraph; neither is checked.
const Paragraph& body_para(const Document& d, std::uint32_t i) {
    return *d.body[i]->para();
}

// Built from the inside out: 0 levels give the bare run "x", 1 gives a fraction over "n" and "x",
// and each further level puts the last result in a new numerator. The denominators stay empty.
math::MNode nested_fracs(int levels) {
    math::MNode inner = run("x");
    for (int i = 0; i < levels; ++i) {
        math::MNode::Frac f;
        f.num.push_back(run("n"));
        f.num.push_back(std::move(inner));
        inner = std::move(f);
    }
    return inner;
}

} // namespace support
