// The compact form of equation trees the equation tests compare against.
#include <string>

#include "core_base/text.hpp"
#include "support.hpp"

namespace support {

namespace {

using math::MNode;

// An absent character prints as ".", so an opening bracket with no closing fence shows as
// delim[(.].
std::string chr(std::optional<char32_t> c) {
    return c ? core_base::text::utf8_encode(*c) : std::string(".");
}

// Declared ahead because node and list call each other: a node prints its slots through list, and
// list prints its entries through node.
void list(std::string& out, const math::Nodes& nodes);

void node(std::string& out, const MNode& n) {
    // The slots come in as pointers, so no subtree is copied. An empty slot prints nothing but
    // keeps its ";", so nary∫-^(;;"f") still shows that only the third slot is filled.
    auto args = [&](std::string_view name, std::initializer_list<const math::Nodes*> slots) {
        out += name;
        out += '(';
        bool first = true;
        for (const auto* l : slots) {
            if (!first)
                out += ';';
            first = false;
            list(out, *l);
        }
        out += ')';
    };
    // The marks after the closing quote follow a fixed order: "x"'@doubleStruck is a Plain run in
    // the doubleStruck alphabet. Break, size, colour and styles other than Plain and Bold leave no
    // mark, so two unequal trees can share one shape.
    if (auto* r = n.as<MNode::Run>()) {
        out += '"' + r->run.text + '"';
        if (r->run.sty == math::MathSty::Plain)
            out += '\'';
        if (r->run.sty == math::MathSty::Bold)
            out += 'b';
        if (r->run.scr != math::MathScr::Roman)
            out += '@' + std::string(math::name(r->run.scr));
        if (r->run.nor)
            out += '~';
        if (r->run.lit)
            out += '!';
    } else if (auto* f = n.as<MNode::Frac>()) {
        std::string name = "frac";
        if (f->kind != math::FracKind::Bar)
            name += "." + std::string(math::name(f->kind));
        args(name, {&f->num, &f->den});
    } else if (auto* s = n.as<MNode::Script>()) {
        // Only the slots the kind uses are printed. Pre puts the scripts before the base, giving
        // pre("a";"b";"c") for a base of c.
        switch (s->kind) {
        case math::ScriptKind::Sup:
            args("sup", {&s->base, &s->sup});
            break;
        case math::ScriptKind::Sub:
            args("sub", {&s->base, &s->sub});
            break;
        case math::ScriptKind::SubSup:
            args("subsup", {&s->base, &s->sub, &s->sup});
            break;
        case math::ScriptKind::Pre:
            args("pre", {&s->sub, &s->sup, &s->base});
            break;
        }
    } else if (auto* r = n.as<MNode::Rad>()) {
        args(r->deg_hide ? "rad!" : "rad", {&r->deg, &r->e});
    } else if (auto* na = n.as<MNode::Nary>()) {
        // The hide flags change the name, not the slots: a hidden limit that still has content is
        // printed as well.
        std::string name = "nary" + chr(na->chr);
        if (na->sub_hide)
            name += '-';
        if (na->sup_hide)
            name += '^';
        if (na->lim_loc)
            name += "." + std::string(math::name(*na->lim_loc));
        args(name, {&na->sub, &na->sup, &na->e});
    } else if (auto* d = n.as<MNode::Delim>()) {
        // The separator shows only when it is set, as in delim[()|]("a"|"b"). The "|" between
        // elements is this notation's own and does not depend on it.
        out += "delim[" + chr(d->beg) + chr(d->end);
        if (d->sep)
            out += chr(d->sep);
        out += "](";
        for (std::size_t i = 0; i < d->elems.size(); ++i) {
            if (i)
                out += '|';
            list(out, d->elems[i]);
        }
        out += ')';
    } else if (auto* fn = n.as<MNode::Func>()) {
        args("func", {&fn->name, &fn->e});
    } else if (auto* l = n.as<MNode::Lim>()) {
        args(l->upper ? "lim^" : "lim_", {&l->e, &l->lim});
    } else if (auto* a = n.as<MNode::Acc>()) {
        args("acc" + chr(a->chr), {&a->e});
    } else if (auto* b = n.as<MNode::Bar>()) {
        args(b->top ? "overbar" : "underbar", {&b->e});
    } else if (auto* g = n.as<MNode::GroupChr>()) {
        args("group" + chr(g->chr) + (g->top ? "^" : "_"), {&g->e});
    } else if (auto* e = n.as<MNode::EqArr>()) {
        out += "eqarr(";
        for (std::size_t i = 0; i < e->rows.size(); ++i) {
            if (i)
                out += '@';
            list(out, e->rows[i]);
        }
        out += ')';
    } else if (auto* m = n.as<MNode::Matrix>()) {
        // Column alignment is not printed, so a test that cares about it has to read col_jc
        // itself.
        out += "matrix(";
        for (std::size_t i = 0; i < m->rows.size(); ++i) {
            if (i)
                out += '@';
            for (std::size_t j = 0; j < m->rows[i].size(); ++j) {
                if (j)
                    out += '&';
                list(out, m->rows[i][j]);
            }
        }
        out += ')';
    } else if (auto* bb = n.as<MNode::BorderBox>()) {
        args("borderBox", {&bb->e});
    } else if (auto* bx = n.as<MNode::Boxed>()) {
        args("boxed", {&bx->e});
    } else if (auto* p = n.as<MNode::Phant>()) {
        args("phant", {&p->e});
    }
}

// Siblings are parted by one space, which keeps two neighbouring runs "a" "b" distinct from a
// joined "ab".
void list(std::string& out, const math::Nodes& nodes) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (i)
            out += ' ';
        node(out, nodes[i]);
    }
}

} // namespace

// An empty list gives an empty string.
std::string shape(const math::Nodes& nodes) {
    std::string out;
    list(out, nodes);
    return out;
}

} // namespace support
