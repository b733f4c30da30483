// What the user sees of the review: the reviewing pane's list of changes,
// markup shown or hidden, and the options that govern how changes and
// comments are drawn (kept by the session, never saved), with the
// document's own setting whether moves are tracked.
#include <array>

#include "review/handlers.hpp"
#include "scribola_doc/fragment.hpp"
#include "scribola_engine/fmt_revisions.hpp"
#include "scribola_engine/protect.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/display.hpp"

namespace scribola_engine::cmd::review {

namespace {

using scribola_doc::props::Rgb;
using scribola_layout::display::DeleteMark;
using scribola_layout::display::InsertMark;

// The mark styles by the names the display list knows them by.
constexpr const auto& INSERT_MARKS = InsertMark::names;
// The mark fields of the tracking options are indexes into these two arrays. The move marks share
// them: a moved-from mark is read as a deletion mark and a moved-to mark as an insertion mark.
constexpr const auto& DELETE_MARKS = DeleteMark::names;
// A name's position in these arrays is the number held in the tracking options: enum_option stores
// it and tracking_json turns it back into a name. Reordering the names would change what an
// already held number means.
constexpr std::array<std::string_view, 3> BALLOONS = {"revisions", "inline",
                                                      "commentsAndFormatting"};
constexpr std::array<std::string_view, 2> COMMENT_DISPLAY = {"margin", "selected"};
constexpr std::array<std::string_view, 4> CHANGED_LINES = {"outside", "left", "right", "none"};

// The result is narrowed to a byte, so an array given here must have no more than 256 names. The
// comparison is exact, with no folding of case.
template <std::size_t N>
std::optional<std::uint8_t> index_of(const std::array<std::string_view, N>& names,
                                     std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name)
            return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

// The reverse of colour_option: no colour is written as the keyword, so a value given out here can
// be passed back in unchanged.
jsonkit::Value colour_json(const std::optional<Rgb>& c, std::string_view keyword) {
    return jsonkit::Value(c ? c->hex() : std::string(keyword));
}

// Absent or not a string: the current value; the keyword: none; else a colour.
core_base::Result<std::optional<Rgb>, CmdError>
colour_option(const jsonkit::Value& args, std::string_view key, std::string_view keyword,
              const std::optional<Rgb>& current) {
    // Three outcomes have to stay apart: an error in the outer Result, an empty optional for the
    // keyword, and a colour. With the keyword "byAuthor", the string "byAuthor" gives the empty
    // optional, a colour that Rgb::parse accepts gives that colour, and any other string is an
    // error.
    const auto v = p::str(args, key);
    if (!v)
        return current;
    if (*v == keyword)
        return std::optional<Rgb>();
    if (auto c = Rgb::parse(*v))
        return std::optional<Rgb>(*c);
    return core_base::err(CmdError::bad_params("`" + std::string(key) + "`: \"" +
                                               std::string(keyword) + "\" or RRGGBB"));
}

// A string key read by its parser (a name to an optional value); a wrong type
// leaves the field alone.
template <class Parse>
core_base::Result<void, CmdError> parsed_option(const jsonkit::Value& args, std::string_view key,
                                                Parse parse, std::string message,
                                                std::uint8_t& field) {
    const auto v = p::str(args, key);
    if (!v)
        return core_base::ok;
    // The field is written only after the name has parsed, so an unknown name leaves it as it was.
    const auto i = parse(*v);
    if (!i)
        return core_base::err(CmdError::bad_params(std::move(message)));
    field = static_cast<std::uint8_t>(*i);
    return core_base::ok;
}

// A string key read against its names.
template <std::size_t N>
core_base::Result<void, CmdError> enum_option(const jsonkit::Value& args, std::string_view key,
                                              const std::array<std::string_view, N>& names,
                                              std::string message, std::uint8_t& field) {
    return parsed_option(
        args, key, [&names](std::string_view name) { return index_of(names, name); },
        std::move(message), field);
}

} // namespace

// Gives the session's options under the same keys that tracking_options reads. The remainder keeps
// each index inside its array whatever number is held: a `balloons` of 4 reads as 4 % 3 = 1,
// "inline". Whether moves are tracked is not included, since that belongs to the document and is
// added by tracking_options.
jsonkit::Value tracking_json(const session::TrackingOptions& t) {
    jsonkit::Object o;
    o.push("comments", jsonkit::Value(t.comments));
    o.push("ink", jsonkit::Value(t.ink));
    o.push("insertionsDeletions", jsonkit::Value(t.insertions_deletions));
    o.push("formatting", jsonkit::Value(t.formatting));
    o.push("balloons", jsonkit::Value(BALLOONS[t.balloons % BALLOONS.size()]));
    o.push("commentDisplay", jsonkit::Value(COMMENT_DISPLAY[t.comment_display % 2]));
    o.push("insertMark", jsonkit::Value(INSERT_MARKS[t.insert_mark % INSERT_MARKS.size()]));
    o.push("insertColor", colour_json(t.insert_color, "byAuthor"));
    o.push("deleteMark", jsonkit::Value(DELETE_MARKS[t.delete_mark % DELETE_MARKS.size()]));
    o.push("deleteColor", colour_json(t.delete_color, "byAuthor"));
    o.push("changedLines", jsonkit::Value(CHANGED_LINES[t.changed_lines % CHANGED_LINES.size()]));
    o.push("changedLinesColor", colour_json(t.changed_lines_color, "auto"));
    o.push("trackFormatting", jsonkit::Value(t.track_formatting));
    o.push("moveFromMark",
           jsonkit::Value(DELETE_MARKS[t.move_from_mark % DELETE_MARKS.size()]));
    o.push("moveFromColor", colour_json(t.move_from_color, "byAuthor"));
    o.push("moveToMark", jsonkit::Value(INSERT_MARKS[t.move_to_mark % INSERT_MARKS.size()]));
    o.push("moveToColor", colour_json(t.move_to_color, "byAuthor"));
    return jsonkit::Value(std::move(o));
}

// Builds one entry per change, in the order change_list gives them, and alters nothing in the
// session.
CmdResult changes_pane(Session& s, const jsonkit::Value&) {
    const auto& revisions = *s.document.revisions;
    jsonkit::Array out;
    for (const ReviewChange& c : change_list(s)) {
        // A change may have no revision, or an index past the end of the list; both give a null
        // pointer here, and the entry then carries null for author and date instead of being
        // dropped.
        const scribola_doc::Revision* rev =
            c.rev && *c.rev < revisions.size() ? &revisions[*c.rev] : nullptr;
        jsonkit::Object o;
        o.push("kind", jsonkit::Value(c.kind));
        o.push("start", pos_json(c.start));
        o.push("end", pos_json(c.end));
        o.push("text", jsonkit::Value(s.document.copy_range(c.start, c.end).plain_text()));
        o.push("author", rev ? jsonkit::Value(rev->author) : jsonkit::Value());
        o.push("date", rev ? jsonkit::Value(rev->date) : jsonkit::Value());
        if (c.kind == "format") {
            o.push("description", jsonkit::Value(fmt_revisions::describe(c.props)));
            // The raw properties go out beside their description, so a caller can use the values
            // without parsing the sentence.
            o.push("props", c.props);
        } else if (rev && rev->move_name && c.kind.starts_with("move")) {
            o.push("move", jsonkit::Value(*rev->move_name));
            o.push("description", jsonkit::Value(c.kind == "moveFrom" ? "Moved from" : "Moved to"));
        }
        out.push_back(jsonkit::Value(std::move(o)));
    }
    return jsonkit::Value(std::move(out));
}

// With a string `value`, "noMarkup" and "original" hide the markup and any other string shows it;
// without one the current state is flipped. It sets the same flag as show_markup, so the two
// commands act on one state.
CmdResult markup(Session& s, const jsonkit::Value& args) {
    if (auto v = p::str(args, "value"))
        s.view.show_markup = !(*v == "noMarkup" || *v == "original");
    else
        s.view.show_markup = !s.view.show_markup;
    // Showing or hiding markup changes what is laid out, so the layout has to be redone after the
    // flag is set.
    s.relayout();
    return jsonkit::Value(jsonkit::Object{{"showMarkup", s.view.show_markup}});
}

// The boolean form of the same switch. Without a boolean `value` it toggles, so calling it twice
// with no arguments restores the first state.
CmdResult show_markup(Session& s, const jsonkit::Value& args) {
    s.view.show_markup = p::boolean(args, "value").value_or(!s.view.show_markup);
    s.relayout();
    return jsonkit::Value(jsonkit::Object{{"value", s.view.show_markup}});
}

CmdResult tracking_options(Session& s, const jsonkit::Value& args) {
    // Everything is read into a copy, and the session takes it over only at the end. An unknown
    // name or a bad colour in a later key therefore returns its error with the earlier keys of the
    // same call not applied either.
    session::TrackingOptions t = s.track_options;
    // The plain on/off options differ only in key and field, so one loop over member pointers
    // handles them. A key that is absent or not a boolean leaves its field alone.
    for (auto [key, field] :
         {std::pair{"comments", &session::TrackingOptions::comments},
          std::pair{"ink", &session::TrackingOptions::ink},
          std::pair{"insertionsDeletions", &session::TrackingOptions::insertions_deletions},
          std::pair{"formatting", &session::TrackingOptions::formatting},
          std::pair{"trackFormatting", &session::TrackingOptions::track_formatting}})
        if (auto b = p::boolean(args, key))
            t.*field = *b;
    SEVO_CHECK(enum_option(args, "balloons", BALLOONS,
                           "`balloons`: revisions|inline|commentsAndFormatting", t.balloons));
    SEVO_CHECK(enum_option(args, "commentDisplay", COMMENT_DISPLAY,
                           "`commentDisplay`: margin|selected", t.comment_display));
    // The marks are read by the parsers of their own types, not by index_of. Since tracking_json
    // uses the stored number as an index into `names`, the number a parser gives must be the
    // position of that name.
    SEVO_CHECK(parsed_option(args, "insertMark", InsertMark::parse, "unknown `insertMark`",
                             t.insert_mark));
    SEVO_CHECK(parsed_option(args, "deleteMark", DeleteMark::parse, "unknown `deleteMark`",
                             t.delete_mark));
    SEVO_CHECK(parsed_option(args, "moveFromMark", DeleteMark::parse, "unknown `moveFromMark`",
                             t.move_from_mark));
    SEVO_CHECK(parsed_option(args, "moveToMark", InsertMark::parse, "unknown `moveToMark`",
                             t.move_to_mark));
    SEVO_CHECK(enum_option(args, "changedLines", CHANGED_LINES, "unknown `changedLines`",
                           t.changed_lines));
    // The current colour is passed in and comes back when the key is absent, so the assignment can
    // be made without a test.
    SEVO_TRY(t.insert_color, colour_option(args, "insertColor", "byAuthor", t.insert_color));
    SEVO_TRY(t.delete_color, colour_option(args, "deleteColor", "byAuthor", t.delete_color));
    SEVO_TRY(t.changed_lines_color,
             colour_option(args, "changedLinesColor", "auto", t.changed_lines_color));
    SEVO_TRY(t.move_from_color,
             colour_option(args, "moveFromColor", "byAuthor", t.move_from_color));
    SEVO_TRY(t.move_to_color, colour_option(args, "moveToColor", "byAuthor", t.move_to_color));

    // This setting lives in the document, so changing it is an edit. It is handled only when the
    // value really differs: sending the current value again passes without a protection check, a
    // checkpoint or a modified flag. It also comes after the options above have been validated, so
    // none of their errors can leave it changed.
    if (auto moves = p::boolean(args, "trackMoves");
        moves && *moves != s.document.settings->track_moves) {
        // Two refusals are possible: the check itself may fail, or it may allow edits in certain
        // regions only. The setting applies to the whole document, so the second case is refused
        // as well.
        SEVO_TRY(const bool regions_only, protect::check(s, "review.trackingOptions", args));
        if (regions_only)
            return core_base::err(CmdError::failed(
                "review.trackingOptions: the document is protected; stop protection to change "
                "whether moves are tracked"));
        (void)s.checkpoint("Track Changes Options");
        // The checkpoint above has to precede this write; taken afterwards it would already hold
        // the new value.
        s.document.settings.mut().track_moves = *moves;
        // The counter stops at its largest value instead of wrapping round to zero.
        if (s.generation != UINT64_MAX)
            ++s.generation;
        s.modified = true;
    }
    // The session's options are compared as a whole, so a call that changes nothing costs no new
    // layout. They are not part of the document, so neither the modified flag nor the generation
    // is touched here.
    if (!(t == s.track_options)) {
        s.track_options = t;
        s.relayout();
    }
    // The answer is built from the state after the change. A call with no arguments thus simply
    // reads all the options.
    jsonkit::Value out = tracking_json(s.track_options);
    out.as_object()->push("trackMoves", jsonkit::Value(s.document.settings->track_moves));
    return out;
}

} // namespace scribola_engine::cmd::review
