// The tools commands: repeating the last command, recording, defining and
// replaying macros (every step an engine command through `Session::run`, so
// its checks and undo step apply; nothing runs outside the session), the
// version history, AutoSave, compatibility and share, command search,
// header and footer navigation and a few entry points that hand over to
// other commands.
#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "review/tools.hpp"
#include "scribola_engine/para_cmds.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_doc/fragment.hpp"
#include "scribola_doc/numbering.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_engine/edit.hpp"
#include "file/user_templates.hpp"
#include "scribola_engine/io.hpp"
#include "shared/command_helpers.hpp"
#include "shared/host_files.hpp"
#include "mailings/handlers.hpp"
#include "tables/ops.hpp"

namespace scribola_engine::cmd::tools {

namespace {

// Caps how many steps one replay in `macros` runs; steps past the first 10000 aren't reached.
constexpr std::size_t REPLAY_LIMIT = 10000;
// When 50 versions are held, saving another drops the one at index 0, so every later index moves
// down by one.
constexpr std::size_t VERSION_LIMIT = 50;
constexpr std::size_t SEARCH_LIMIT = 50;

// Gives a macro as an array of {"command", "params"} objects in step order; `macros` uses it to
// list what the session holds.
jsonkit::Value steps_json(const std::vector<std::pair<std::string, jsonkit::Value>>& steps) {
    jsonkit::Array a;
    for (const auto& [id, params] : steps) {
        jsonkit::Object o;
        o.push("command", jsonkit::Value(id));
        o.push("params", params);
        a.push_back(jsonkit::Value(std::move(o)));
    }
    return jsonkit::Value(std::move(a));
}

} // namespace

// Runs the stored command again with the parameters it was stored with; with nothing stored it
// fails and changes nothing.
CmdResult repeat(Session& s, const jsonkit::Value&) {
    if (!s.last_command)
        return core_base::err(CmdError::failed("nothing to repeat"));
    // Copied out of the session rather than bound by reference, so the id and arguments stay valid
    // even if `last_command` is replaced while the command runs.
    const auto [id, args] = *s.last_command;
    return s.run(id, args);
}

// One command both starts and stops a recording, judged by whether `macro_recording` is set. The
// stopping call ignores its arguments: the macro is stored under the name given at the start, and
// a macro already there under that name is replaced.
CmdResult record_macro(Session& s, const jsonkit::Value& args) {
    if (s.macro_recording) {
        session::MacroRecording rec = std::move(*s.macro_recording);
        // Moving the value out leaves the optional engaged, so it has to be reset; otherwise the
        // next call would take the stop branch again.
        s.macro_recording.reset();
        // Counted before the steps are moved into the map on the next line.
        const std::size_t n = rec.steps.size();
        s.macros[rec.name] = std::move(rec.steps);
        jsonkit::Object o;
        o.push("recording", jsonkit::Value(false));
        o.push("saved", jsonkit::Value(rec.name));
        o.push("steps", jsonkit::Value(static_cast<std::uint64_t>(n)));
        return jsonkit::Value(std::move(o));
    }
    session::MacroRecording rec;
    rec.name = std::string(p::str(args, "name").value_or("Macro1"));
    // Kept for the reply, since `rec` is moved into the session before the reply is built.
    const std::string name = rec.name;
    s.macro_recording = std::move(rec);
    jsonkit::Object o;
    o.push("recording", jsonkit::Value(true));
    o.push("name", jsonkit::Value(name));
    return jsonkit::Value(std::move(o));
}

// Handles "define", "delete" and "run" in that order, so one call can define a macro and run it at
// once. Without "run" the reply lists every macro with its steps; with it, the reply names the
// macro that ran.
CmdResult macros(Session& s, const jsonkit::Value& args) {
    if (const jsonkit::Value* def = args.is_object() ? args.get("define") : nullptr) {
        const auto name = p::str(*def, "name");
        const jsonkit::Value* steps = def->is_object() ? def->get("steps") : nullptr;
        // Stays empty when "steps" is missing or isn't an array, so such a definition stores a
        // macro without steps, replacing one of the same name.
        std::vector<std::pair<std::string, jsonkit::Value>> list;
        if (steps && steps->is_array())
            list = helpers::macro_steps(*steps);
        s.macros[std::string(name.value_or("Macro"))] = std::move(list);
    }
    if (auto del = p::str(args, "delete"))
        s.macros.erase(std::string(*del));
    if (auto run = p::str(args, "run")) {
        const auto it = s.macros.find(std::string(*run));
        if (it == s.macros.end())
            return core_base::err(CmdError::failed("no macro `" + std::string(*run) + "`"));
        // Copied for the same reason as the steps below: `it` may no longer be valid once a step
        // has erased this macro.
        const std::string name = it->first;
        // A copy: a step may define or delete macros.
        const auto steps = it->second;
        for (std::size_t i = 0; i < steps.size() && i < REPLAY_LIMIT; ++i) {
            // A step that is this very command is passed over, so a macro can't call itself
            // through it and recurse without end.
            if (steps[i].first == "tools.macros")
                continue;
            // The first failing step ends the replay and its error is returned; the steps before
            // it have already been applied and aren't taken back here.
            auto r = s.run(steps[i].first, steps[i].second);
            if (!r.ok())
                return r;
        }
        jsonkit::Object o;
        o.push("ran", jsonkit::Value(name));
        o.push("steps", jsonkit::Value(static_cast<std::uint64_t>(steps.size())));
        return jsonkit::Value(std::move(o));
    }
    jsonkit::Object all;
    for (const auto& [name, steps] : s.macros)
        all.push(name, steps_json(steps));
    return jsonkit::Value(std::move(all));
}

// Swaps in another document while keeping the session. State tied to the old content is put right
// afterwards: pending typing properties are dropped, the generation moves on, and the selection is
// clamped before the layout is rebuilt, since its positions may not exist in the new text. It
// takes no checkpoint, so a caller that wants an undo step takes one first, as `versions` does.
void replace_document(Session& s, scribola_doc::Document doc) {
    s.document = std::move(doc);
    s.pending_typing_props.reset();
    // The counter stops at its maximum instead of wrapping to 0, so it never goes backwards.
    if (s.generation != UINT64_MAX)
        ++s.generation;
    s.clamp_selection();
    s.relayout();
}

// Can save the current document, restore an older one, or do both in one call, and then lists the
// versions by index, label and date. All checks on "restore" come before the save, so a bad index
// or a protected document leaves the history as it was.
CmdResult versions(Session& s, const jsonkit::Value& args) {
    // Holds a copy of the chosen version, taken before the save step. With 50 versions, a call
    // with "restore" 0 and a "save" label drops index 0 from the history, yet the copy still holds
    // the document that was asked for.
    std::optional<session::SavedVersion> restore;
    if (const jsonkit::Value* r = args.is_object() ? args.get("restore") : nullptr; r && !r->is_null()) {
        // A fraction is dropped; a number past every version saturates.
        const auto read = p::u64(args, "restore");
        if (!read)
            return core_base::err(
                CmdError::bad_params("restore (non-negative integer) is required"));
        const std::uint64_t index = *read;
        // The valid range is 0 to size - 1, so with an empty history every index is refused.
        if (index >= s.versions.size())
            return core_base::err(CmdError::bad_params("no such version"));
        if (s.document.settings->protection)
            return core_base::err(
                CmdError(CmdError::Kind::Unavailable, "file.versions: stop protection before restoring a version"));
        restore = s.versions[index];
    }
    if (auto label = p::str(args, "save")) {
        if (s.versions.size() >= VERSION_LIMIT)
            s.versions.erase(s.versions.begin());
        // Stores the document as it is before any restore below, so a call that does both keeps
        // the state being left behind.
        s.versions.push_back({std::string(*label), iso_from_unix_secs(now_secs()), s.document});
    }
    if (restore) {
        (void)s.checkpoint("Restore Version");
        // Moves from the local copy only; the entry in `s.versions` stays whole and can be
        // restored again.
        scribola_doc::Document doc = std::move(restore->document);
        auto& st = doc.settings.mut();
        // Protection settings follow the current document and not the saved one, so restoring a
        // version can't bring back protection that was in force when it was saved.
        st.protection = s.document.settings->protection;
        st.protect_formatting = s.document.settings->protect_formatting;
        // The password's verifier goes with the protection it checks.
        st.protect_hash = s.document.settings->protect_hash;
        // The allowed styles belong to the restriction settings too.
        for (auto& style : doc.styles.mut().styles) {
            const auto* now = s.document.styles->get(style.id);
            // A style takes its lock from the style with the same id in the current document; one
            // that no longer exists there comes back unlocked.
            style.locked = now && now->locked;
        }
        replace_document(s, std::move(doc));
        s.modified = true;
    }
    jsonkit::Array out;
    for (std::size_t i = 0; i < s.versions.size(); ++i) {
        jsonkit::Object o;
        o.push("index", jsonkit::Value(static_cast<std::uint64_t>(i)));
        o.push("label", jsonkit::Value(s.versions[i].label));
        o.push("date", jsonkit::Value(s.versions[i].date));
        out.push_back(jsonkit::Value(std::move(o)));
    }
    return jsonkit::Value(std::move(out));
}

// Sets the flag to "value" when it is given and flips it otherwise; the reply holds the resulting
// state.
CmdResult autosave(Session& s, const jsonkit::Value& args) {
    s.autosave = p::boolean(args, "value").value_or(!s.autosave);
    return jsonkit::Value(jsonkit::Object{{"value", s.autosave}});
}

// Looks through the body story for opaque inline objects, the kind shown as text only. The scan
// stops at the first paragraph that holds one, so the message appears at most once however many
// there are.
CmdResult compatibility(Session& s, const jsonkit::Value&) {
    jsonkit::Array issues;
    for (const auto& path : s.document.para_paths(scribola_doc::StoryRef::body())) {
        const auto* b = s.document.block(scribola_doc::StoryRef::body(), path);
        const auto* p = b ? b->para() : nullptr;
        if (p && std::any_of(p->objects.begin(), p->objects.end(), [](const auto& o) {
                return o.template is<scribola_doc::InlineObject::Opaque>();
            })) {
            issues.push_back(
                jsonkit::Value("Some embedded objects from the original file are shown as text only."));
            break;
        }
    }
    return jsonkit::Value(jsonkit::Object{{"issues", jsonkit::Value(std::move(issues))}});
}

// Changes nothing in the document: it asks the interface to open its share view and returns a
// hint.
CmdResult share(Session& s, const jsonkit::Value&) {
    s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "share"}}));
    return jsonkit::Value(
        jsonkit::Object{{"hint", "Save or export a copy (PDF, Word document) to share it."}});
}

// Opens the file at "path" as a new document. The access check comes before the file is read, and
// the session's document is replaced only once opening has succeeded, so a failure leaves the
// current one in place.
CmdResult new_from_template(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(std::string_view path, p::req_str(args, "path"));
    SEVO_CHECK(host_files::path_allowed(s));
    auto opened = io::open_path(std::string(path));
    if (!opened.ok())
        return core_base::err(CmdError::failed(opened.error()));
    scribola_doc::Document doc = std::move(opened).value();
    doc.settings.mut().attached_template = std::string(path);
    s.set_document(std::move(doc));
    // The new document has no file of its own yet: without this it could stay tied to an earlier
    // path. It counts as modified because its content hasn't been saved anywhere.
    s.file_path.reset();
    s.modified = true;
    return sel_result(s);
}

CmdResult save_template(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(std::string_view given, p::req_str(args, "path"));
    SEVO_CHECK(host_files::path_allowed(s));
    // A name that isn't recognised as a template name gets ".dotx" added at its end, so "letter"
    // would be written as "letter.dotx". The reply carries the final path, which may differ from
    // the one given.
    const std::string path = user_templates::is_template_name(given) ? std::string(given)
                                                                     : std::string(given) + ".dotx";
    auto saved = io::save_path_with(path, s.document, std::nullopt, {});
    if (!saved.ok())
        return core_base::err(CmdError::failed(saved.error()));
    return jsonkit::Value(jsonkit::Object{{"path", path}});
}

// Inserts a field that shows a core document property, replacing the selection. The name is
// matched in lower case and defaults to the title; an unknown name is refused before anything is
// deleted.
CmdResult doc_property(Session& s, const jsonkit::Value& args) {
    const std::string name = core_base::text::ascii_lower(p::str(args, "name").value_or("Title"));
    const auto& core = *s.document.core;
    std::string value;
    if (name == "title")
        value = core.title;
    else if (name == "author" || name == "creator")
        value = core.creator;
    else if (name == "subject")
        value = core.subject;
    else if (name == "keywords")
        value = core.keywords;
    else if (name == "comments" || name == "description")
        value = core.description;
    else if (name == "category")
        value = core.category;
    else
        return core_base::err(CmdError::bad_params("unknown property"));
    // Title and author have field codes of their own; the others go through DOCPROPERTY with the
    // lower-cased name. "Creator" gives AUTHOR, and "Subject" gives "DOCPROPERTY subject".
    const std::string code = name == "title"                          ? "TITLE"
                             : (name == "author" || name == "creator") ? "AUTHOR"
                                                                       : "DOCPROPERTY " + name;
    // Read before the selection is deleted, so the field takes the formatting that typing would
    // have had at that point.
    const scribola_doc::CharProps props = s.typing_props();
    SEVO_TRY(const DeleteOutcome gone, delete_selection(s));
    scribola_doc::InlineObject::Field field;
    field.instr = code;
    // The property's present value is stored as the field's result, so the field has text to show
    // from the start.
    field.result = value;
    SEVO_TRY(const scribola_doc::Pos after,
             s.document.insert_object(gone.pos, scribola_doc::InlineObject(std::move(field)), props));
    s.selection = session::Selection::caret(after);
    return sel_result(s);
}

// Replaces the selection with one to three paragraphs: the line to sign on, then the signer and
// the title. A missing or empty entry gets no paragraph, so no blank line is left for it.
CmdResult signature_line(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(const DeleteOutcome gone, delete_selection(s));
    scribola_doc::Fragment lines;
    auto add = [&](std::string_view text) {
        lines.blocks.push_back(scribola_doc::Block(
            scribola_doc::Paragraph::styled(scribola_doc::Paragraph::with_text(text, {}), "NoSpacing")));
    };
    add("X ______________________________");
    for (const char* key : {"signer", "title"})
        if (auto v = p::str(args, key); v && !v->empty())
            add(*v);
    SEVO_TRY(const scribola_doc::Pos end, s.document.insert_fragment(gone.pos, lines));
    s.selection = session::Selection::caret(end);
    return sel_result(s);
}

// Checks that a path is given and hands it to the text-from-file command; any other argument is
// left out.
CmdResult insert_object(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(std::string_view path, p::req_str(args, "path"));
    return s.run("insert.textFromFile", jsonkit::Value(jsonkit::Object{{"path", std::string(path)}}));
}

CmdResult editor(Session& s, const jsonkit::Value& args) {
    return s.run("review.spelling", args);
}

// F8: the word at a caret, then the sentence, then the paragraph, then the
// whole story.
CmdResult extend_selection(Session& s, const jsonkit::Value&) {
    const jsonkit::Value none(jsonkit::Object{});
    const auto [a, b] = s.selection.ordered();
    // An empty selection is the first rung of the ladder.
    if (a == b)
        return s.run("select.word", none);
    if (a.story == b.story && a.path == b.path) {
        const scribola_doc::Paragraph* p = s.document.para_at(a);
        // True while the selection leaves part of the paragraph uncovered. Once it covers the
        // whole paragraph, or spans several, control falls through to selecting everything.
        if (p && (a.off > 0 || b.off < p->text.size())) {
            // Takes the sentence around the selection's start. In a paragraph of length 20 with a
            // sentence at 0 to 12, a selection of 4 to 8 grows to the sentence, 0 to 12 then grows
            // to the paragraph, and 0 to 20 goes on to the whole story. If the paragraph is a
            // single sentence, selecting it already covers 0 to 20, so the paragraph rung is
            // skipped.
            const auto [x, y] = p->sentence_at(a.off);
            return s.run(x == a.off && y == b.off ? "select.paragraph" : "select.sentence", none);
        }
    }
    return s.run("select.all", jsonkit::Value(jsonkit::Object{{"whole", true}}));
}

namespace {

// The commands whose title, place and id, joined with spaces and lower-cased,
// hold every one of the lower-cased `words`, the first `limit` of them.
jsonkit::Array command_matches(const std::vector<CommandSpec>& specs, const std::vector<std::string>& words,
                               std::size_t limit) {
    jsonkit::Array matches;
    for (const CommandSpec& spec : specs) {
        if (matches.size() >= limit)
            break;
        // Each word is sought as a substring, in any order and in any of the three parts, so
        // "able" finds a label with "Table". The words from `search` hold no white space, so no
        // match can run across the joins.
        const std::string hay =
            io::unicode_lower(std::string(spec.label) + " " + std::string(spec.location) + " " + std::string(spec.id));
        if (!std::all_of(words.begin(), words.end(),
                         [&](const std::string& w) { return hay.find(w) != std::string::npos; }))
            continue;
        jsonkit::Object o;
        o.push("id", jsonkit::Value(spec.id));
        o.push("label", jsonkit::Value(spec.label));
        o.push("location", jsonkit::Value(spec.location));
        o.push("shortcut", jsonkit::Value(spec.shortcut));
        matches.push_back(jsonkit::Value(std::move(o)));
    }
    return matches;
}

} // namespace

// Finds commands by words. Without a "query" it asks the interface to open its command list and
// returns no matches; a query that is empty or all white space also returns none, but opens
// nothing.
CmdResult search(Session& s, const jsonkit::Value& args) {
    const auto query = p::str(args, "query");
    if (!query) {
        s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "commands"}}));
        return jsonkit::Value(jsonkit::Object{{"matches", jsonkit::Value(jsonkit::Array{})}});
    }
    // Words between runs of white space (any Unicode space), lower-cased.
    std::vector<std::string> words;
    const std::string_view q = *query;
    std::size_t from = 0;
    // `i` is the byte being read and `from` the start of the current word. The loop runs one place
    // past the last byte so that the end counts as a gap and closes the last word. For "go  to",
    // the gap at 2 stores "go", the one at 3 stores nothing as no word has begun, and the end at 6
    // stores "to".
    for (std::size_t i = 0; i <= q.size();) {
        const auto d = i < q.size() ? core_base::text::utf8_decode(q, i) : core_base::text::Decoded{};
        // Bytes that don't decode as UTF-8 are never a gap; they stay part of the word around
        // them.
        const bool gap = i == q.size() || (d.valid && core_base::text::is_white_space(d.c));
        if (gap) {
            if (i > from)
                words.push_back(io::unicode_lower(q.substr(from, i - from)));
            if (i == q.size())
                break;
            from = i + d.length;
        }
        // Moves on by at least one byte, since a decoded length of 0 would otherwise keep the loop
        // in place forever.
        i += std::max<std::size_t>(d.length, 1);
    }
    jsonkit::Array matches;
    // The test for empty `words` matters: `std::all_of` is true on an empty range, so without it
    // every command would match, up to the limit.
    if (!words.empty() && s.registry)
        matches = command_matches(s.registry->specs(), words, SEARCH_LIMIT);
    return jsonkit::Value(jsonkit::Object{{"matches", jsonkit::Value(std::move(matches))}});
}


CmdResult define_bullet(Session& s, const jsonkit::Value& args) {
    // The bullet list takes its character as its kind.
    return s.run("para.bullets",
                 jsonkit::Value(jsonkit::Object{{"kind", std::string(p::str(args, "char").value_or("★"))}}));
}

// Creates a numbered list with its own first level and applies it to the selected paragraphs. The
// list comes first because the paragraphs refer to it by id.
CmdResult define_number(Session& s, const jsonkit::Value& args) {
    const scribola_doc::section::NumFormat format =
        scribola_doc::section::num_format_from_ooxml(p::str(args, "format").value_or("decimal"));
    // In a level's text "%1" stands for the number of the first level, so the default "%1." shows
    // "1.", "2." and so on in decimal.
    std::string text(p::str(args, "text").value_or("%1."));
    // Capped while still 64 bits wide, so a huge number becomes 100000 instead of wrapping in the
    // cast to 32 bits.
    const auto start = static_cast<std::uint32_t>(std::min<std::uint64_t>(p::u64(args, "start").value_or(1), 100000));
    namespace numbering = scribola_doc::numbering;
    auto& lists = s.document.numbering.mut();
    SEVO_TRY(const std::uint32_t id,
             lists.try_add_levels(std::nullopt, numbering::levels_for(numbering::ListKind(numbering::ListKind::Numbered))));
    // A list id leads to its definition in two steps: the entry in `nums` names an abstract list,
    // and that one holds the levels. Only level 0 is changed; the deeper ones keep what
    // `levels_for` gave them.
    for (const auto& num : lists.nums) {
        if (num.id != id)
            continue;
        for (auto& def : lists.abstracts)
            if (def.id == num.abstract_id && !def.levels.empty()) {
                def.levels[0].format = format;
                def.levels[0].text = std::move(text);
                def.levels[0].start = start;
            }
        break;
    }
    // The new list from its first level, whatever list or level the
    // paragraphs had, in the list paragraph style.
    return para::fmt(s, [id](scribola_doc::props::ParaProps& pp) {
        pp.numbering = scribola_doc::props::NumRef{id, 0};
        pp.style = std::string("ListParagraph");
    });
}

// Makes the numbering at the caret continue from a chosen value. It creates a fresh list from the
// old one, gives it a start override, and moves the paragraphs from the caret onwards to it; those
// before the caret keep the old list and their numbers.
CmdResult set_numbering_value(Session& s, const jsonkit::Value& args) {
    const auto value = static_cast<std::uint32_t>(std::min<std::uint64_t>(p::u64(args, "value").value_or(1), 100000));
    const scribola_doc::Pos focus = s.selection.focus;
    const scribola_doc::Paragraph* here = s.document.para_at(focus);
    // List id 0 means no numbering, so it is refused just like a paragraph without a numbering
    // property.
    if (!here || !here->props.numbering || here->props.numbering->num == 0)
        return core_base::err(CmdError::failed("not in a numbered list"));
    // The id and level are copied out here because the loop below changes the paragraphs, this one
    // included: comparing with the paragraph's own id after that would compare with the new list.
    const std::uint32_t old = here->props.numbering->num;
    const std::uint8_t level = here->props.numbering->level;
    auto& numbering = s.document.numbering.mut();
    const auto fresh = numbering.restart(old);
    if (!fresh)
        return core_base::err(CmdError::failed("bad list"));
    for (auto& num : numbering.nums)
        if (num.id == *fresh)
            num.start_overrides = {{level, value}};
    // Only the run of the list that the caret stands in moves: the first
    // paragraph of another list, or of none, ends it.
    for (const scribola_doc::Path& path : s.document.para_paths(focus.story)) {
        if (path < focus.path)
            continue;
        const scribola_doc::Paragraph* para = s.document.para_at(scribola_doc::Pos{focus.story, path, 0});
        if (!para || !para->props.numbering || para->props.numbering->num != old)
            break;
        SEVO_TRY(auto pm, s.document.para_mut(focus.story, path));
        pm->props.numbering->num = *fresh;
        pm->touch();
    }
    s.relayout();
    return sel_result(s);
}

// Turns CSV text into a table at the caret: the table command builds the empty grid, then the
// cells are filled in directly. Without "csv" a small sample of three rows by three columns is
// used.
CmdResult insert_spreadsheet(Session& s, const jsonkit::Value& args) {
    const std::string csv(p::str(args, "csv").value_or("A,B,C\n1,2,3\n4,5,6"));
    const std::vector<mailings::Record> rows = mailings::parse_csv(csv);
    // The widest row sets the number of columns, starting from 1, and the row count below is also
    // at least 1, so empty input still gives a table of one cell.
    std::size_t cols = 1;
    for (const auto& r : rows)
        cols = std::max(cols, r.size());
    // A table is at most 63 columns wide; the cells past it are dropped below.
    cols = std::min<std::size_t>(cols, 63);
    SEVO_TRY(jsonkit::Value done,
             s.run("insert.table", jsonkit::Value(jsonkit::Object{{"rows", std::uint64_t(std::max<std::size_t>(rows.size(), 1))},
                                                                   {"cols", std::uint64_t(cols)},
                                                                   {"style", "GridTable1Light"}})));
    // The new table is looked up through the caret, which the table command must therefore have
    // left inside it.
    const auto at = table::caret_place(s);
    if (!at)
        return core_base::err(CmdError::failed("the spreadsheet's table is not at the caret"));
    SEVO_TRY(scribola_doc::Table * t, table::borrow_table(s, *at));
    // Bounded by both the data and the table, so cells past the column limit are dropped, and
    // short rows or empty values leave the table's own cells untouched.
    for (std::size_t r = 0; r < rows.size() && r < t->rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size() && c < t->rows[r].cells.size(); ++c)
            if (!rows[r][c].empty())
                t->rows[r].cells[c].blocks = {
                    scribola_doc::para_block(scribola_doc::Paragraph::with_text(rows[r][c], {}))};
    // The cells were filled without going through a command, so the layout has to be rebuilt here.
    s.relayout();
    return sel_result(s);
}

// Keeps the effects choice in brackets after the theme name. The old suffix is cut first so that
// they don't pile up: "Office (Subtle)" with "Glossy" becomes "Office (Glossy)".
CmdResult design_effects(Session& s, const jsonkit::Value& args) {
    std::string theme = s.document.settings->theme_name;
    if (const auto cut = theme.find(" ("); cut != std::string::npos)
        theme.resize(cut);
    const std::string effects(p::str(args, "name").value_or("Subtle"));
    s.document.settings.mut().theme_name = theme + " (" + effects + ")";
    return sel_result(s);
}

CmdResult immersive(Session& s, const jsonkit::Value&) {
    s.immersive = !s.immersive;
    return jsonkit::Value(jsonkit::Object{{"value", s.immersive}});
}

// Undoes what `side_to_side` sets: the flag, the fit mode and the multi-page view change together,
// and the layout follows.
CmdResult vertical(Session& s, const jsonkit::Value&) {
    s.side_to_side = false;
    // Back to a plain percentage: the pages no longer sit side by side.
    s.view.fit.clear();
    s.view.multi_page = false;
    s.relayout();
    return jsonkit::Value(jsonkit::Object{{"pageMovement", "vertical"}});
}

CmdResult side_to_side(Session& s, const jsonkit::Value&) {
    s.side_to_side = true;
    s.view.fit = "multiplePages";
    s.view.multi_page = true;
    s.relayout();
    return jsonkit::Value(jsonkit::Object{{"pageMovement", "sideToSide"}});
}

// Shared by `quick_parts` and `auto_text`, which differ only in the gallery. Parts live in two
// stores: the session's map, keyed by name alone, and the document's glossary, where name and
// gallery count. "save", "delete" and "insert" are handled in that order, and a call that succeeds
// ends by listing the parts.
CmdResult building_blocks(Session& s, const jsonkit::Value& args, std::string_view gallery) {
    // True only when "in" is exactly "document"; a missing value compares as unequal and means the
    // session's store.
    const bool in_document = p::str(args, "in") == std::optional<std::string_view>("document");
    auto& glossary = s.document.glossary;
    // Looks for the name in the wanted gallery first and only then in any other, so an entry of
    // the right gallery wins over an earlier one of the same name. Gives -1 when there is none.
    auto find_doc = [&](std::string_view name) -> std::ptrdiff_t {
        for (std::size_t i = 0; i < glossary.size(); ++i)
            if (glossary[i].name == name && glossary[i].gallery == gallery)
                return static_cast<std::ptrdiff_t>(i);
        for (std::size_t i = 0; i < glossary.size(); ++i)
            if (glossary[i].name == name)
                return static_cast<std::ptrdiff_t>(i);
        return -1;
    };
    if (auto name = p::str(args, "save")) {
        const auto [a, b] = s.selection.ordered();
        if (a == b)
            return core_base::err(CmdError::failed("select the content to save"));
        scribola_doc::Fragment copy = s.document.copy_range(a, b);
        if (!in_document) {
            s.building_blocks[std::string(*name)] = std::move(copy);
        } else {
            if (core_base::text::trim_white_space(*name).empty())
                return core_base::err(CmdError::failed("a building block needs a name"));
            scribola_doc::Blocks blocks;
            for (auto& blk : copy.blocks)
                blocks.push_back(scribola_doc::BlockRef(std::move(blk)));
            auto it = std::find_if(glossary.begin(), glossary.end(), [&](const auto& e) {
                return e.name == *name && e.gallery == gallery;
            });
            // Saving over an entry with the same name and gallery replaces only its blocks,
            // keeping its place and category; a new one is filed under "General".
            if (it != glossary.end()) {
                it->blocks = std::move(blocks);
            } else {
                scribola_doc::BuildingBlock e;
                e.name = std::string(*name);
                e.gallery = std::string(gallery);
                e.category = "General";
                e.blocks = std::move(blocks);
                glossary.push_back(std::move(e));
            }
        }
    }
    if (auto name = p::str(args, "delete")) {
        const std::string key(*name);
        // With "in" set to "document" only the glossary is touched. Otherwise the session's part
        // goes first, and the glossary is tried only if the session had none by that name. A name
        // found in neither is not an error.
        if (in_document || !s.building_blocks.erase(key))
            if (const auto i = find_doc(key); i >= 0)
                glossary.erase(glossary.begin() + i);
    }
    if (auto name = p::str(args, "insert")) {
        const std::string key(*name);
        scribola_doc::Fragment content;
        // The session's part wins over a glossary entry of the same name, whatever "in" says. The
        // content is gathered before the selection is deleted, so an unknown name fails with the
        // text still in place.
        if (auto it = s.building_blocks.find(key); it != s.building_blocks.end()) {
            content = it->second;
        } else if (const auto i = find_doc(key); i >= 0) {
            for (const auto& ref : glossary[static_cast<std::size_t>(i)].blocks)
                content.blocks.push_back(*ref);
        } else {
            return core_base::err(CmdError::failed("no Quick Part `" + key + "`"));
        }
        SEVO_TRY(const DeleteOutcome gone, delete_selection(s));
        SEVO_TRY(const scribola_doc::Pos end, s.document.insert_fragment(gone.pos, content));
        s.selection = session::Selection::caret(end);
    }
    jsonkit::Array doc_names, parts;
    // Names already in `parts`, so that one held in both stores appears there once. "document"
    // still lists each glossary entry of this gallery, and session parts show up under either
    // gallery because they carry none.
    std::vector<std::string> listed;
    for (const auto& [name, f] : s.building_blocks) {
        parts.push_back(jsonkit::Value(name));
        listed.push_back(name);
    }
    for (const auto& e : glossary)
        if (e.gallery == gallery) {
            doc_names.push_back(jsonkit::Value(e.name));
            if (std::find(listed.begin(), listed.end(), e.name) == listed.end()) {
                parts.push_back(jsonkit::Value(e.name));
                listed.push_back(e.name);
            }
        }
    jsonkit::Object o;
    o.push("parts", jsonkit::Value(std::move(parts)));
    o.push("document", jsonkit::Value(std::move(doc_names)));
    return jsonkit::Value(std::move(o));
}

CmdResult quick_parts(Session& s, const jsonkit::Value& args) {
    return building_blocks(s, args, "docParts");
}
CmdResult auto_text(Session& s, const jsonkit::Value& args) {
    return building_blocks(s, args, "autoTxt");
}

} // namespace scribola_engine::cmd::tools
