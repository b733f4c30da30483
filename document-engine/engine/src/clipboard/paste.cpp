// The paste engine: what a paste inserts (the session's own fragment, the
// host's HTML or RTF read into a fragment, or plain text), and inserting it at
// the caret, marked as an insertion or a move's destination under tracked
// changes; merge formatting restyles a fragment to the text at the caret.
#include <string>

#include "scribola_engine/edit.hpp"
#include "scribola_engine/moves.hpp"
#include "scribola_engine/paste.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_formats/rtf.hpp"

namespace scribola_engine::cmd::paste {

namespace {

using scribola_doc::Block;
using scribola_doc::Document;
using scribola_doc::Fragment;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using scribola_doc::Revision;

// Scans from left to right and never looks again at text it has put in, so a replacement that
// contains `from` is not replaced once more. `from` must not be empty: it would be found at i each
// time, i would not move on, and the loop would not end.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0;;) {
        const std::size_t hit = text.find(from, i);
        if (hit == std::string_view::npos) {
            out.append(text.substr(i));
            return out;
        }
        out.append(text.substr(i, hit - i));
        out.append(to);
        i = hit + from.size();
    }
}

// A flavour that the automatic choice reads: a string within the size bound
// that is not only white space.
std::optional<std::string_view> flavour(const jsonkit::Value& args, std::string_view key) {
    // A flavour that is missing, not a string, too large or blank counts as absent, so
    // rich_fragment moves on to the next one instead of reporting an error.
    auto v = p::str(args, key);
    if (!v || v->size() > MAX_FLAVOUR_BYTES || trim_unicode(*v).empty())
        return std::nullopt;
    return v;
}

// Whether a document read from the clipboard holds anything worth pasting.
bool usable(const Document& d) {
    // One hit is enough. A block that is not a paragraph counts even when its cells are empty; a
    // paragraph needs visible text, or an object in a document that also carries media.
    for (const scribola_doc::BlockRef& b : d.body) {
        const Paragraph* p = b->para();
        if (!p)
            return true;
        if (!trim_unicode(p->plain_text()).empty())
            return true;
        if (!d.media.empty() && !p->objects.empty())
            return true;
    }
    return false;
}

// Puts the runs under the revision but leaves the paragraph mark without one. Which marks are new
// depends on where the fragment lands, so mark_new_paragraph_marks sets those after the insertion.
void mark_inserted(Paragraph& p, std::uint32_t rev) {
    for (auto& run : p.runs) {
        run.props.ins = rev;
        if (run.props.rare->fmt_change)
            run.props.rare.mut().fmt_change.reset();
    }
    p.mark.ins.reset();
    p.mark.del.reset();
    p.touch();
}

// The paragraph marks that the paste created: those from the start up to the
// paragraph before the one the paste ends in, when both share a block list.
void mark_new_paragraph_marks(Session& s, const Pos& from, const Pos& end, std::uint32_t rev) {
    // The paths must agree in all but the last index, and the end must lie further on. From {4} to
    // {7}, the marks of blocks 4, 5 and 6 get the revision and 7 is left alone; a paste that stays
    // within one paragraph returns here.
    if (!(from.story == end.story) || from.path.size() != end.path.size() || from.path.empty() ||
        !std::equal(from.path.ix.begin(), from.path.ix.end() - 1, end.path.ix.begin()) ||
        from.path.last() >= end.path.last())
        return;
    for (std::uint32_t i = from.path.last(); i < end.path.last(); ++i) {
        const scribola_doc::Path path = from.path.with_last(i);
        const Block* b = s.document.block(from.story, path);
        if (!b || !b->is_para())
            continue;
        auto p = s.document.para_mut(from.story, path);
        if (!p)
            continue;
        (*p)->mark.ins = rev;
        (*p)->mark.del.reset();
        (*p)->touch();
    }
}

} // namespace

// The pair goes first: "a\r\nb\nc" becomes "a\rb\nc" and then "a\rb\rc". Replacing the single \n
// first would turn \r\n into \r\r, two breaks for one.
std::string paragraph_breaks(std::string_view text) {
    return replace_all(replace_all(text, "\r\n", "\r"), "\n", "\r");
}

core_base::Result<PasteContent, CmdError> paste_content(Session& s, const jsonkit::Value& args) {
    std::optional<std::string> text;
    if (auto t = p::str(args, "text"))
        text = replace_all(*t, "\r\n", "\n");
    // The session's fragment is used only if the host's text equals its clipboard_text, or if the
    // host sent no text, HTML or RTF at all. If the text differs, the host's flavours decide.
    if (s.clipboard) {
        if (text) {
            if (s.clipboard->clipboard_text() == *text)
                return PasteContent{Rich{*s.clipboard}};
        } else if (!p::str(args, "html") && !p::str(args, "rtf")) {
            return PasteContent{Rich{*s.clipboard}};
        }
    }
    if (auto f = rich_fragment(s, args))
        return PasteContent{Rich{std::move(*f)}};
    if (text && !text->empty())
        return PasteContent{Text{std::move(*text)}};
    return core_base::err(CmdError::failed("the clipboard is empty"));
}

std::optional<Fragment> rich_fragment(Session& s, const jsonkit::Value& args) {
    if (!args.is_object())
        return std::nullopt;
    // HTML is tried before RTF. HTML that yields nothing usable does not end the search; RTF still
    // gets its turn.
    if (auto html = flavour(args, "html")) {
        Document d = html_document(s, *html);
        if (usable(d))
            return fragment_from_doc(s, std::move(d));
    }
    if (auto rtf = flavour(args, "rtf")) {
        const std::string_view body = trim_unicode(*rtf);
        if (body.size() >= 5 && body.substr(0, 5) == "{\\rtf") {
            // A read error passes the flavour over.
            if (auto d = scribola_formats::rtf::import(*rtf); d.ok() && usable(d.value()))
                return fragment_from_doc(s, std::move(d).value());
        }
    }
    return std::nullopt;
}

core_base::Result<void, CmdError> insert(Session& s, Fragment fragment) {
    if (s.services.prepare_edit) {
        SEVO_TRY(auto handed, s.services.prepare_edit(s));
        (void)handed; // pasted content keeps its own formatting
    }
    SEVO_TRY(DeleteOutcome deleted, delete_selection(s));
    const Pos at = deleted.pos;
    std::optional<std::uint32_t> rev;
    if (s.track_changes()) {
        // take_paste comes first, and a new insertion revision is made only when it returns none.
        // The runs are marked in the fragment, so this must happen before insert_fragment; the
        // paragraph marks need the end position and follow it.
        rev = moves::take_paste(s, fragment);
        if (!rev)
            rev = new_revision(s, Revision::Kind::Insert);
        for (Block& b : fragment.blocks)
            visit_paras_mut(b, 0, [&](Paragraph& p) { mark_inserted(p, *rev); });
    }
    SEVO_TRY(auto end, s.document.insert_fragment(at, fragment));
    if (rev)
        mark_new_paragraph_marks(s, at, end, *rev);
    s.selection = session::Selection::caret(end);
    return core_base::ok;
}

core_base::Result<void, CmdError> insert_text(Session& s, std::string_view text) {
    // Plain text does not go through take_paste, so a pending move is given up here.
    s.pending_move.reset();
    SEVO_CHECK(cmd::insert_text(s, paragraph_breaks(text), false));
    return core_base::ok;
}

void merge_formatting(const Session& s, Fragment& fragment) {
    scribola_doc::props::CharProps chars = s.typing_props();
    // The revision marks and format change at the caret must not spread to the pasted text, so
    // they are cleared from the copy.
    chars.ins.reset();
    chars.del.reset();
    if (chars.rare->fmt_change)
        chars.rare.mut().fmt_change.reset();
    scribola_doc::props::ParaProps paras;
    const Pos start = s.selection.ordered().first;
    if (const Block* b = s.document.block(start.story, start.path); b && b->para())
        paras = b->para()->props;
    for (Block& b : fragment.blocks)
        visit_paras_mut(b, 0, [&](Paragraph& p) {
            p.props = paras;
            for (auto& run : p.runs) {
                // The run's own props are moved out before being overwritten, because the lines
                // below still read them. Emphasis is only added: a bold run stays bold in plain
                // surroundings, but a plain run pasted into bold text becomes bold.
                scribola_doc::props::CharProps own = std::move(run.props);
                run.props = chars;
                if (own.bold == true)
                    run.props.bold = true;
                if (own.italic == true)
                    run.props.italic = true;
                if (own.strike == true)
                    run.props.strike = true;
                if (own.underline && *own.underline != scribola_doc::props::Underline::None)
                    run.props.underline = own.underline;
                // Link and revision marks come from the fragment even when unset, so a link at the
                // caret does not extend over the paste.
                run.props.link = std::move(own.link);
                run.props.ins = own.ins;
                run.props.del = own.del;
            }
            p.normalize();
            p.touch();
        });
}

} // namespace scribola_engine::cmd::paste
