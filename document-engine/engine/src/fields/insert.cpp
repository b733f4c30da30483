// Inserting dates, symbols and fields; drop caps and the horizontal line as
// paragraph formatting; the text of another document.
#include <cmath>

#include "core_base/text.hpp"
#include "fields/handlers.hpp"
#include "jsonkit/value.hpp"
#include "scribola_doc/symbol_fonts.hpp"
#include "scribola_engine/date_picture.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/para_cmds.hpp"
#include "scribola_engine/paste.hpp"
#include "scribola_engine/references.hpp"
#include "scribola_engine/session.hpp"
#include "shared/host_files.hpp"

namespace scribola_engine::cmd::field_handlers {

namespace {

namespace tx = core_base::text;
using scribola_doc::InlineObject;
using scribola_doc::Revision;
using session::Selection;

// Puts a field where the selection was, with the typing properties; the caret
// goes after it. It goes in as typed text does: through the content-control
// guard (a locked control stays locked), without the direction and revision
// marks of the formatting it was handed, and as a tracked insertion while
// changes are tracked.
core_base::Result<void, CmdError> put_field(Session& s, std::string instr, std::string result) {
    scribola_doc::props::CharProps props = s.typing_props();
    SEVO_TRY(auto handed, s.services.prepare_edit(s));
    if (handed)
        props = *handed;
    SEVO_TRY(auto deleted, delete_selection(s));
    if (props.rare->fmt_change)
        props.rare.mut().fmt_change.reset();
    props.rtl.reset();
    props.del.reset();
    props.ins.reset();
    if (s.track_changes())
        props.ins = new_revision(s, Revision::Kind::Insert);
    InlineObject::Field f;
    f.instr = std::move(instr);
    f.result = std::move(result);
    SEVO_TRY(auto after, s.document.insert_object(deleted.pos, std::move(f), props));
    s.selection = Selection::caret(after);
    return core_base::ok;
}

CmdResult insert_field(Session& s, std::string_view raw, std::string result) {
    const std::string_view instr = core_base::text::trim_white_space(raw);
    if (instr.empty() || instr.size() > 4096)
        return core_base::err(CmdError::bad_params("bad field code"));
    SEVO_CHECK(put_field(s, std::string(instr), std::move(result)));
    // The new field and its neighbours show their values at once; a failed
    // update leaves the inserted field as it is.
    (void)references::update_fields_in(s, false);
    return sel_result(s);
}

std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n)
        i += tx::utf8_decode(text, i).length;
    return n;
}

std::optional<double> number_arg(const jsonkit::Value& args, std::string_view key) {
    const jsonkit::Value* v = args.get(key);
    const jsonkit::Number* n = v ? v->as_number() : nullptr;
    if (!n || !std::isfinite(n->f64()))
        return std::nullopt;
    return n->f64();
}

// The file opened as a document in any format the file road reads; the
// road's own text is the command's error.
core_base::Result<scribola_doc::Document, CmdError> open_document_file(std::string_view path) {
    auto opened = io::open_path(std::string(path));
    if (!opened)
        return core_base::err(CmdError::failed(std::move(opened.error())));
    return std::move(opened).value();
}

} // namespace

CmdResult date_time(Session& s, const jsonkit::Value& args) {
    const std::string picture(p::str(args, "format").value_or("M/d/yyyy"));
    std::string text = insert::format_date(picture);
    const jsonkit::Value* update = args.get("update");
    if (update && update->is_bool() && update->get_bool()) {
        SEVO_CHECK(put_field(s, "DATE \\@ \"" + picture + "\"", std::move(text)));
        return sel_result(s);
    }
    SEVO_CHECK(insert_text(s, text, true));
    return sel_result(s);
}

CmdResult symbol(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(std::string_view chars, p::req_str(args, "char"));
    const std::size_t n = char_count(chars);
    if (n == 0 || n > 64)
        return core_base::err(CmdError::bad_params("char: 1\u201364 characters"));
    const std::string_view font =
        core_base::text::trim_white_space(p::str(args, "font").value_or(""));
    if (font.empty()) {
        SEVO_CHECK(insert_text(s, chars, true));
        return sel_result(s);
    }
    if (font.size() > 256)
        return core_base::err(CmdError::bad_params("font: a family name"));
    const bool symbol_font = scribola_doc::symbol_fonts::font_table(font) != nullptr;
    const scribola_doc::props::CharProps base = s.typing_props();
    std::optional<CmdError> failed;
    for (std::size_t i = 0; i < chars.size();) {
        const auto d = tx::utf8_decode(chars, i);
        scribola_doc::props::CharProps props = base;
        const bool private_code = d.c >= 0xF020 && d.c <= 0xF0FF;
        if (d.c > 0xFFFF || (!symbol_font && !private_code))
            props.font = std::string(font);
        else
            props.rare.mut().sym_font = std::string(font);
        s.pending_typing_props = std::move(props);
        auto r = insert_text(s, chars.substr(i, d.length), true);
        i += d.length;
        if (!r) {
            failed = std::move(r).error();
            break;
        }
    }
    s.pending_typing_props = base;
    if (failed)
        return core_base::err(std::move(*failed));
    return sel_result(s);
}

CmdResult field(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(std::string_view instr, p::req_str(args, "instr"));
    return insert_field(s, instr, std::string(p::str(args, "result").value_or("")));
}

CmdResult date_field(Session& s, const jsonkit::Value&) { return insert_field(s, "DATE", ""); }
CmdResult time_field(Session& s, const jsonkit::Value&) { return insert_field(s, "TIME", ""); }
CmdResult page_field(Session& s, const jsonkit::Value&) { return insert_field(s, "PAGE", ""); }

CmdResult drop_cap(Session& s, const jsonkit::Value& args) {
    const std::optional<double> lines_arg = number_arg(args, "lines");
    const std::string_view position = p::str(args, "position").value_or("");
    const bool remove = position == "none" || (lines_arg && *lines_arg == 0);
    const auto lines = static_cast<std::uint8_t>(
        lines_arg ? std::clamp(std::round(*lines_arg), 1.0, 10.0) : 3.0);
    const bool margin = position == "margin";
    const double distance = std::clamp(number_arg(args, "distance").value_or(0.0), 0.0, 1584.0);
    std::optional<std::string> font;
    if (auto f = p::str(args, "font"); f && !core_base::text::trim_white_space(*f).empty()) {
        std::size_t end = 0;
        for (std::size_t k = 0; k < 64 && end < f->size(); ++k)
            end += tx::utf8_decode(*f, end).length;
        font = std::string(f->substr(0, end));
    }
    return para::fmt(s, [&](scribola_doc::props::ParaProps& pp) {
        if (remove) {
            pp.drop_cap.reset();
            pp.drop_cap_margin.reset();
            pp.drop_cap_distance.reset();
            pp.drop_cap_font.reset();
            return;
        }
        pp.drop_cap = lines;
        pp.drop_cap_margin = margin ? std::optional<bool>(true) : std::nullopt;
        pp.drop_cap_distance =
            distance > 0 ? std::optional<float>(static_cast<float>(distance)) : std::nullopt;
        pp.drop_cap_font = font;
    });
}

CmdResult horizontal_line(Session& s, const jsonkit::Value&) {
    return para::fmt(s, [](scribola_doc::props::ParaProps& pp) {
        scribola_doc::props::Borders b;
        b.bottom = scribola_doc::props::Border{scribola_doc::props::BorderStyle::Single, 1.5f,
                                               std::nullopt, 0};
        pp.borders = b;
    });
}

CmdResult text_from_file(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(std::string_view path, p::req_str(args, "path"));
    // Commands reach the files of the host only where the host allows it.
    SEVO_CHECK(host_files::path_allowed(s));
    SEVO_TRY(scribola_doc::Document source, open_document_file(path));
    // The file's body comes in as a paste does: its pictures, lists, styles
    // and revisions move along with the text that points at them, and the
    // guard and change tracking apply. Its pictures keep their size.
    scribola_doc::edit::Fragment fragment = paste::fragment_from_doc(s, std::move(source), false);
    SEVO_CHECK(paste::insert(s, std::move(fragment)));
    return sel_result(s);
}

} // namespace scribola_engine::cmd::field_handlers
