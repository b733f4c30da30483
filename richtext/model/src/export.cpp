/*
 * Converts the editor's document into the block model that the file formats and the HTML writer
 * work from. Mentions are held as objects in a paragraph, so export_doc first rewrites the
 * paragraphs of the body that contain one, turning each mention into linked text, and then hands
 * the changed copy to from_doc. para_list works on the converted blocks and flattens them, tables
 * included, into one list in document order.
 */
#include "richtext_model/export.hpp"

#include "richtext_model/mention.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_formats/model.hpp"

namespace richtext_model {

namespace {

using scribola_doc::Paragraph;
using scribola_doc::props::CharProps;

// Adds text and its run together, so the run lengths keep adding up to the text's size in bytes.
// Text with the same properties as the last run extends that run, and empty text adds none.
void append_run(Paragraph &p, std::string_view text, const CharProps &props) {
    if (text.empty())
        return;
    p.text.append(text);
    if (!p.runs.empty() && p.runs.back().props == props)
        p.runs.back().len += text.size();
    else
        p.runs.push_back(scribola_doc::Run{text.size(), props});
}

bool has_mention(const Paragraph &p) {
    for (const auto &o : p.objects)
        if (mention::Mention::from_object(o))
            return true;
    return false;
}

// The paragraph with each mention object spelled out as linked text.
Paragraph spell_out_mentions(const Paragraph &old) {
    // The copy keeps the paragraph's other properties, while text, runs and objects are rebuilt
    // side by side. For "Hi " followed by a mention of Ann and a picture, the result is "Hi @Ann"
    // plus one object character, with the picture as the only object.
    Paragraph p = old;
    p.text.clear();
    p.runs.clear();
    p.objects.clear();
    const std::string_view obj = scribola_doc::para::OBJ;
    // Counts across runs, because objects are listed in the order of their characters in the whole
    // paragraph.
    std::size_t next_obj = 0;
    std::size_t off = 0;
    for (const auto &run : old.runs) {
        std::string_view slice = std::string_view(old.text).substr(off, run.len);
        off += run.len;
        while (!slice.empty()) {
            // When no object character is left, the npos passed to substr takes the whole rest of
            // the slice.
            auto at = slice.find(obj);
            append_run(p, slice.substr(0, at), run.props);
            if (at == std::string_view::npos)
                break;
            slice.remove_prefix(at + obj.size());
            // An object character without an entry in the list stays in the text as it is.
            if (next_obj >= old.objects.size()) {
                append_run(p, obj, run.props);
                continue;
            }
            const auto &o = old.objects[next_obj++];
            if (auto m = mention::Mention::from_object(o)) {
                // The link is added to a copy of the run's properties, so the mention keeps its
                // font and colour and the text after it is not linked.
                CharProps linked = run.props;
                linked.link = mention::link_for(m->id);
                append_run(p, "@" + m->name, linked);
            } else {
                append_run(p, obj, run.props);
                p.objects.push_back(o);
            }
        }
    }
    p.touch();
    return p;
}

// Goes into cells depth first, so paragraphs of nested tables appear where they stand. Covered
// cells are passed over.
void collect(const std::vector<scribola_formats::model::FBlock> &blocks,
             std::vector<const scribola_formats::model::Para *> &out) {
    for (const auto &b : blocks) {
        if (const auto *p = b.para()) {
            out.push_back(p);
            continue;
        }
        for (const auto &row : b.table()->rows)
            for (const auto &cell : row)
                if (!cell.covered)
                    collect(cell.blocks, out);
    }
}

} // namespace

scribola_formats::model::FDoc export_doc(const scribola_doc::Document &doc) {
    // Blocks are shared between copies; only rewritten paragraphs are copied.
    scribola_doc::Document clone = doc;
    for (std::size_t i = 0; i < clone.body.size(); ++i) {
        const auto *p = std::as_const(clone.body)[i]->para();
        if (!p || !has_mention(*p))
            continue;
        Paragraph rewritten = spell_out_mentions(*p);
        clone.body[i] = scribola_doc::para_block(std::move(rewritten));
    }
    return scribola_formats::model::from_doc(clone, false);
}

// The pointers refer into the given blocks and hold only as long as those are neither changed nor
// destroyed.
std::vector<const scribola_formats::model::Para *>
para_list(const std::vector<scribola_formats::model::FBlock> &blocks) {
    std::vector<const scribola_formats::model::Para *> out;
    collect(blocks, out);
    return out;
}

} // namespace richtext_model
