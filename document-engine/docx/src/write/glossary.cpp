// The glossary document: the building blocks with their galleries and
// categories, in a part of their own with its styles and numbering parts.
// A glossary unchanged since it was read goes back as the kept part instead.
#include <cstdio>

#include "canonical.hpp"
#include "core_base/text.hpp"
#include "scribola_docx/helpers.hpp"
#include "scribola_docx/xml.hpp"
#include "write/ctx.hpp"

namespace scribola_docx::write {

namespace {

// Used in two ways: to recognise the received glossary among the root relationships, and as the
// type of the relationship from the main document to the new part.
constexpr std::string_view GLOSSARY_TYPE =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/glossaryDocument";

// Writes one inner element per accepted value, in the order of `values`, repeats included. Values
// match by exact case, and when none is accepted the outer element is left out too. For behaviors
// {"p", "x", "p"} the result is a w:behaviors with two w:behavior elements, both "p".
void write_filtered_list(std::string& out, std::string_view outer, std::string_view inner,
                         const std::vector<std::string>& values, std::initializer_list<std::string_view> accepted) {
    // Holds pointers into `values`, which stays unchanged for the whole call, so no string is
    // copied.
    std::vector<const std::string*> kept;
    for (const auto& v : values)
        for (auto a : accepted)
            if (v == a) {
                kept.push_back(&v);
                break;
            }
    if (kept.empty())
        return;
    xml::write_start(out, outer);
    for (const auto* v : kept)
        xml::write_empty(out, inner, {{"w:val", *v}});
    xml::write_end(out, outer);
}

// The docParts element of the building blocks, with the relationships their
// stories add.
std::string doc_parts(WriteCtx& ctx, PartRels& rels) {
    std::string out;
    xml::write_start(out, "w:docParts");
    for (const auto& b : ctx.doc->glossary) {
        xml::write_start(out, "w:docPart");
        xml::write_start(out, "w:docPartPr");
        // The name is written even when it is empty, unlike the style, description and guid, which
        // are left out then.
        xml::write_empty(out, "w:name", {{"w:val", b.name}});
        if (!b.style.empty())
            xml::write_empty(out, "w:style", {{"w:val", b.style}});
        xml::write_start(out, "w:category");
        // Category and gallery are both written for every block. An empty category becomes
        // "General" and an empty gallery "docParts".
        xml::write_empty(out, "w:name", {{"w:val", b.category.empty() ? std::string("General") : b.category}});
        xml::write_empty(out, "w:gallery", {{"w:val", b.gallery.empty() ? std::string("docParts") : b.gallery}});
        xml::write_end(out, "w:category");
        write_filtered_list(out, "w:types", "w:type", b.types,
                            {"none", "normal", "autoExp", "toolbar", "speller", "formFld", "bbPlcHdr"});
        write_filtered_list(out, "w:behaviors", "w:behavior", b.behaviors, {"content", "p", "pg"});
        if (!b.description.empty())
            xml::write_empty(out, "w:description", {{"w:val", b.description}});
        if (!b.guid.empty())
            xml::write_empty(out, "w:guid", {{"w:val", b.guid}});
        xml::write_end(out, "w:docPartPr");
        xml::write_start(out, "w:docPartBody");
        // A body without blocks still gets one empty paragraph, so w:docPartBody is never left
        // without content.
        if (b.blocks.empty())
            xml::write_empty(out, "w:p");
        else
            write_blocks(ctx, out, b.blocks, rels, false, 0);
        xml::write_end(out, "w:docPartBody");
        xml::write_end(out, "w:docPart");
    }
    xml::write_end(out, "w:docParts");
    return out;
}

} // namespace

// Finds one number that is free for all the prefixes together, so related parts share it. If
// "word/glossarystyles1.xml" is taken, the three glossary parts become glossary2.xml,
// glossaryStyles2.xml and glossaryNumbering2.xml, even if the other two names with 1 were free.
// Names are compared and recorded in lower case but returned in the case of the prefix, so `used`
// must hold lower case names.
std::vector<std::string> allocate_part_names(std::set<std::string>& used, const std::vector<std::string>& prefixes) {
    for (std::uint32_t n = 1;; n = n == UINT32_MAX ? n : n + 1) {
        std::vector<std::string> names;
        bool free = true;
        for (const auto& p : prefixes) {
            names.push_back(p + std::to_string(n) + ".xml");
            std::string lower = core_base::text::ascii_lower(names.back());
            free = free && !embed::is_reserved_name(lower) && !used.count(lower);
        }
        if (free) {
            // Recorded only once the whole group fits, so a number that failed leaves nothing
            // behind in `used`.
            for (const auto& name : names)
                used.insert(core_base::text::ascii_lower(name));
            return names;
        }
        // With every number taken the last one would be tried forever: an
        // empty list instead, and the caller writes no parts.
        if (n == UINT32_MAX)
            return {};
    }
}

// All in lower case, to match the lower case lookups in `allocate_part_names`. A part written as
// commentsExtended.xml is therefore listed here as commentsextended.xml.
std::set<std::string> reserved_part_names() {
    return {"word/document.xml",         "word/styles.xml",       "word/numbering.xml",
            "word/settings.xml",         "word/theme/theme1.xml", "word/footnotes.xml",
            "word/endnotes.xml",         "word/comments.xml",     "word/commentsextended.xml",
            "word/commentsids.xml",      "word/commentsextensible.xml", "[content_types].xml"};
}

std::string glossary_fingerprint(const scribola_doc::Document& doc) { return canon::glossary_fingerprint(doc.glossary); }

// Compares the glossary's fingerprint with the one stored at reading. If they match and the
// received part is still kept, nothing is written; otherwise up to three parts are made anew. The
// media names should already be in `ctx.taken_names`, because the part names are chosen against
// that set.
void write_glossary(WriteCtx& ctx, Assembly& a, PartRels& main_rels) {
    const auto& doc = *ctx.doc;
    std::string print = glossary_fingerprint(doc);
    // Without the reader's fingerprint the glossary read counts as an empty list.
    auto read = doc.passthrough.find(std::string(canon::GLOSSARY_READ_KEY));
    // With no stored fingerprint, a document counts as unchanged only while its glossary is empty,
    // so building blocks added to a new document do get written.
    bool unchanged = read != doc.passthrough.end() && read->second
                         ? std::string(read->second->begin(), read->second->end()) == print
                         : print == canon::glossary_fingerprint({});
    if (unchanged) {
        if (doc.glossary.empty())
            return;
        // The received glossary travels on as a kept part when it can.
        if (auto roots = doc.passthrough.find("scribola:unmodelled.roots");
            roots != doc.passthrough.end() && roots->second) {
            std::string text = core_base::text::utf8_lossy(std::string(roots->second->begin(), roots->second->end()));
            std::size_t start = 0;
            // Each line holds three fields parted by tabs: a kind, a relationship type and a
            // target. At most 2048 lines are looked at.
            for (int line = 0; line < 2048 && start < text.size(); ++line) {
                auto nl = text.find('\n', start);
                std::string l = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
                if (!l.empty() && l.back() == '\r')
                    l.pop_back();
                auto t1 = l.find('\t');
                auto t2 = t1 == std::string::npos ? t1 : l.find('\t', t1 + 1);
                // A line counts only with exactly two tabs, the kind "D" and the glossary
                // relationship type. When the first tab is missing, `t2` is npos as well, so the
                // later substr calls never run on a bad position.
                if (t2 != std::string::npos && l.find('\t', t2 + 1) == std::string::npos && l.substr(0, t1) == "D" &&
                    util::names_match(l.substr(t1 + 1, t2 - t1 - 1), GLOSSARY_TYPE)) {
                    std::string target = l.substr(t2 + 1);
                    // Only a target that is still kept ends the search. If none is, control falls
                    // through and the glossary is written from the model even though it did not
                    // change.
                    if (ctx.kept_names.count(target) || embed::has_kept_part(ctx, target))
                        return;
                }
                if (nl == std::string::npos)
                    break;
                start = nl + 1;
            }
        }
    }
    // Also set when the glossary was emptied since reading, a case that writes no part. The two
    // returns above leave the flag as it was.
    ctx.glossary_written = true;
    if (doc.glossary.empty())
        return;
    auto names = allocate_part_names(ctx.taken_names, {"word/glossary", "word/glossaryStyles", "word/glossaryNumbering"});
    if (names.size() < 3)
        return;
    // Relationship targets are relative to the folder of the part that holds them. The main
    // document and the glossary both lie in word/, so "word/glossary1.xml" becomes
    // "glossary1.xml".
    auto shortened = [](const std::string& n) { return n.starts_with("word/") ? n.substr(5) : n; };
    PartRels rels;
    std::string out;
    start_root(out, "w:glossaryDocument");
    // Fills `rels` as the block bodies are written, so it has to run before `rels` is moved into
    // the registered part.
    out += doc_parts(ctx, rels);
    xml::write_end(out, "w:glossaryDocument");
    package::add_relationship(rels, std::string(REL_BASE) + "styles", shortened(names[1]), false);
    const auto& numbering = doc.numbering.get();
    // The numbering part and its relationship depend on this same flag, so neither is written
    // without the other.
    bool numbered = !numbering.abstracts.empty() || !numbering.nums.empty();
    if (numbered)
        package::add_relationship(rels, std::string(REL_BASE) + "numbering", shortened(names[2]), false);
    package::add_relationship(main_rels, GLOSSARY_TYPE, shortened(names[0]), false);
    register_part(a, names[0], std::move(out), std::string(WML_TYPE) + "document.glossary+xml", std::move(rels));
    // The glossary's styles and numbering come from the document's own tables, written a second
    // time under the glossary's part names.
    register_part(a, names[1], write_styles(doc.styles.get()), std::string(WML_TYPE) + "styles+xml", {});
    if (numbered)
        register_part(a, names[2], write_numbering(doc), std::string(WML_TYPE) + "numbering+xml", {});
}

} // namespace scribola_docx::write
