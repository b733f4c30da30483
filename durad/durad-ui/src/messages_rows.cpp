// The message list as the kit's sectioned list draws it: the date headings,
// one three-line row per message, and the empty state.
#include <algorithm>

#include <kit/kit.hpp>

#include "core_base/text.hpp"
#include "core_mail/arrange.hpp"
#include "core_search/fold.hpp"
#include "core_search/query.hpp"
#include "durad_ui/categories.hpp"
#include "durad_ui/messages.hpp"
#include "gui/div.hpp"
#include "gui/interactivity.hpp"
#include "gui/svg.hpp"
#include "gui/text_element.hpp"
#include "kit/list.hpp"
#include "kit/theme.hpp"

namespace durad_ui::messages {

namespace mail = core_mail::mail;

namespace {

// The rows of a list a little taller than three lines with their padding.
constexpr float kRowHeight = 76;
// Both header_height and render_header read this, so a change moves the space the list reserves
// and the bar that is drawn together.
constexpr float kHeaderHeight = 26;
// The next page is asked for once a row this close to the end is drawn.
constexpr std::size_t kRowsAhead = 20;

// Changes the element in place and returns nothing, so it stands as its own statement and cannot
// sit inside a builder chain.
template <class E> void pad_x(E& e, float rem) { e.st().padding.left = e.st().padding.right = gui::rems(rem); }
template <class E> void pad_y(E& e, float rem) { e.st().padding.top = e.st().padding.bottom = gui::rems(rem); }

// Rows in these folders name whom the mail goes to. A folder without a role, or with another one,
// shows the sender.
bool names_recipients(const std::optional<std::string>& role) {
    return role && (*role == "sent" || *role == "drafts" || *role == "outbox");
}

// The separator goes in only once some text is there, so two addresses shown as "Eva" and "Jan"
// give "Eva; Jan" and a single one stands alone.
std::string joined(const std::vector<mail::Address>& addresses) {
    std::string out;
    for (const mail::Address& a : addresses) {
        if (!out.empty())
            out += "; ";
        out += a.shown();
    }
    return out;
}

} // namespace

// All recipients are listed, but only the first sender. A missing list and an empty one are
// treated alike, so front() is never called on an empty list.
std::string who(const mail::Summary& s, const std::optional<std::string>& role) {
    if (names_recipients(role))
        return s.to && !s.to->empty() ? joined(*s.to) : "(bez příjemce)";
    return s.from && !s.from->empty() ? s.from->front().shown() : "(bez odesílatele)";
}

// Trimming only decides whether anything visible is there; a subject that passes is returned with
// its own white space intact.
std::string subject_line(const mail::Summary& s) {
    if (s.subject && !core_base::text::trim_white_space(*s.subject).empty())
        return *s.subject;
    return "(bez předmětu)";
}

// Folds each run of white space, line breaks included, into one space and drops it at both ends: "
// a \n b " becomes "a b".
std::string preview_line(std::string_view preview) {
    std::string out;
    bool gap = false;
    for (std::size_t i = 0; i < preview.size();) {
        const auto d = core_base::text::utf8_decode(preview, i);
        // A step of at least one byte keeps the loop moving even when the decoder reports a length
        // of zero.
        const std::size_t step = std::max<std::size_t>(d.length, 1);
        if (core_base::text::is_white_space(d.c)) {
            // The gap is only remembered here and written before the next visible character, which
            // is why trailing white space leaves nothing behind.
            gap = true;
        } else {
            if (gap && !out.empty())
                out += ' ';
            gap = false;
            // The source bytes are copied as they stand rather than encoded again from the decoded
            // character.
            out.append(preview.substr(i, step));
        }
        i += step;
    }
    return out;
}

// The ranges are offsets into the very text passed in, so a caller must hand over the string as it
// will be shown; row passes the folded preview for this reason, not the raw one.
gui::AnyElement highlighted(std::string text, const std::optional<std::string>& query, gui::App& app) {
    if (!query)
        return gui::AnyElement(gui::text(std::move(text)));
    // Has to run before text is moved into the element below. The query is parsed on every call,
    // up to three times for one row.
    const auto ranges = core_search::fold::highlight(text, core_search::query::Query::parse(*query));
    if (ranges.empty())
        return gui::AnyElement(gui::text(std::move(text)));
    const gui::Hsla mark = kit::col(kit::colors(app).yellow).opacity(0.35f);
    std::vector<gui::Text::Highlight> marks;
    for (const auto& [start, end] : ranges) {
        gui::Text::Highlight h{start, end, {}};
        h.style.rare_mut().background = mark;
        marks.push_back(std::move(h));
    }
    return gui::AnyElement(gui::text(std::move(text)).with_highlights(std::move(marks)));
}

namespace {

// Takes the bare name, so "flag" loads icons/flag.svg. flex_none keeps the icon at its size when
// the line gets tight.
gui::AnyElement icon(const char* name, gui::Hsla colour) {
    return gui::AnyElement(gui::svg().path(std::string("icons/") + name + ".svg").color(colour).size(kit::scaled(14)).flex_none());
}

// Builds one row from three stacked lines: name with marks and time, subject, then preview or
// queue notice. Each element id ends in the message's id, which keeps ids of different rows apart.
gui::AnyElement row(const MessageList& l, const mail::Summary& s, gui::App& app) {
    const auto& c = kit::colors(app);
    const gui::Hsla muted = kit::col(c.muted_foreground);
    const gui::Hsla emphasis = kit::col(c.link);
    const bool unread = !s.seen();
    // Without a folder there is no role, and who falls back to showing senders.
    const std::optional<std::string> role = l.folder ? l.folder->role : std::nullopt;

    // A flex child does not shrink below its content by default. The zero minimum width lets a
    // long name be cut off, so the icons and the time after it keep their place.
    auto name = gui::div().flex_1().min_w(0).truncate().child(highlighted(who(s, role), l.query, app));
    if (unread)
        name.font_weight(600);
    auto first = gui::div().id("who-" + s.id).flex().flex_row().w_full().items_center().gap(gui::rems(0.5f));
    first.child(std::move(name));
    if (s.has_attachment)
        first.child(gui::div().id("clip-" + s.id).flex_none().child(icon("paperclip", muted)));
    // The swatches take plain byte codes, so the kinds are converted first; a message without any
    // gets no element and no extra gap.
    if (auto kinds = core_mail::labels::Category::of(s); !kinds.empty()) {
        std::vector<std::uint8_t> codes;
        for (const auto& k : kinds)
            codes.push_back(static_cast<std::uint8_t>(k.value));
        first.child(gui::div().id("categories-" + s.id).flex_none().child(categories::swatches(codes, app)));
    }
    if (s.keywords.count("$flagged"))
        first.child(gui::div().id("flag-" + s.id).flex_none().child(icon("flag", kit::col(c.red))));
    if (s.keywords.count("$completed"))
        first.child(gui::div().id("done-" + s.id).flex_none().child(icon("check", muted)));
    // A date that cannot be parsed makes when return an empty string, and the line simply ends
    // without a time.
    first.child(gui::div()
                    .id("time-" + s.id)
                    .flex_none()
                    .text_size(gui::rems(0.75f))
                    .text_color(unread ? emphasis : muted)
                    .child(gui::text(when(s.received_at))));

    auto subject = gui::div().id("subject-" + s.id).w_full().text_size(gui::rems(0.875f)).truncate().child(
        highlighted(subject_line(s), l.query, app));
    if (unread)
        subject.font_weight(600).text_color(emphasis);
    // A queued message its server refused, or asked to have later, says so
    // in place of its preview.
    const auto refused = l.refusals.find(s.id);
    const auto held = l.holds.find(s.id);
    // A refusal wins over a hold when a message has both. Neither notice goes through highlighted,
    // since the search text is matched against the message and not against these words.
    auto preview = refused != l.refusals.end()
                       ? gui::div()
                             .id("refusal-" + s.id)
                             .w_full()
                             .text_size(gui::rems(0.75f))
                             .text_color(kit::col(c.red))
                             .truncate()
                             .child(gui::text(refused->second))
                   : held != l.holds.end()
                       ? gui::div()
                             .id("held-" + s.id)
                             .w_full()
                             .text_size(gui::rems(0.75f))
                             .text_color(muted)
                             .truncate()
                             .child(gui::text(held->second))
                       : gui::div()
                             .id("preview-" + s.id)
                             .w_full()
                             .text_size(gui::rems(0.75f))
                             .text_color(muted)
                             .truncate()
                             .child(highlighted(preview_line(s.preview), l.query, app));

    // The padding sits on this inner box, leaving the outer msg- element without any of its own.
    auto face = gui::div().id("face-" + s.id).w_full();
    pad_y(face, 0.5f);
    face.child(gui::div()
                   .flex()
                   .flex_col()
                   .w_full()
                   .gap(gui::rems(0.125f))
                   .child(std::move(first))
                   .child(std::move(subject))
                   .child(std::move(preview)));
    return gui::AnyElement(gui::div().id("msg-" + s.id).w_full().min_w(0).child(std::move(face)));
}

// What the kit's list asks of the message list in one frame: the counts
// come from a copy of the sections, rows are read from the list itself.
class Rows final : public kit::ListDelegate {
public:
    // The counts and context_menu are asked for without an App, so they cannot read the entity;
    // what they need is copied here. The reference must be the value behind the handle, as render
    // passes it.
    Rows(gui::Entity<MessageList> list, const MessageList& l)
        : list_(std::move(list)), loading_(l.loading), has_menu_(l.context_menu != nullptr) {
        for (const Section& s : l.sections)
            spans_.push_back({s.start, s.end});
    }

    std::size_t sections_count() const override { return std::max<std::size_t>(spans_.size(), 1); }
    // Spans are half open: one from 10 to 14 holds four rows.
    std::size_t items_count(std::size_t section) const override {
        return section < spans_.size() ? spans_[section].second - spans_[section].first : 0;
    }
    bool has_header(std::size_t section) const override { return section < spans_.size(); }
    std::optional<float> header_height(std::size_t) const override { return kHeaderHeight; }
    bool loading() const override { return loading_; }

    // Reads the live list, which may have fewer sections than the copied spans; a section that is
    // gone draws as an empty box.
    std::optional<gui::AnyElement> render_header(std::size_t section, gui::Window&, gui::App& app) override {
        const MessageList& l = list_.read(app);
        if (section >= l.sections.size())
            return gui::AnyElement(gui::div());
        auto header = gui::div()
                          .flex()
                          .flex_row()
                          .items_center()
                          .h(kit::scaled(kHeaderHeight))
                          .gap(gui::rems(0.25f))
                          .text_size(gui::rems(0.75f))
                          .font_weight(600)
                          .text_color(kit::col(kit::colors(app).muted_foreground));
        pad_x(header, 0.75f);
        header.child(gui::svg().path("icons/chev-down.svg").size(kit::scaled(12)).flex_none())
            .child(gui::text(l.sections[section].name));
        return gui::AnyElement(std::move(header));
    }

    // The path is checked against the live list for the same reason as in render_header.
    gui::AnyElement render_item(kit::IndexPath ix, bool, gui::Window&, gui::App& app) override {
        const MessageList& l = list_.read(app);
        const auto at = index_of(l, ix);
        if (!at)
            return gui::AnyElement(gui::div());
        // With 100 rows loaded, drawing row 80 or a later one asks for more. The update is
        // deferred because l is still being read here, and the weak handle does not keep the list
        // alive until then. Every such row queues its own call, so more can be called several
        // times for one frame.
        if (*at + kRowsAhead >= l.rows.size() && l.wants_more())
            app.defer([list = list_.downgrade()](gui::App& a) {
                (void)list.update(a, [](MessageList& ml, gui::Context<MessageList>& cx) { ml.more(cx); });
            });
        return row(l, l.rows[*at], app);
    }

    // A note comes before everything else. Otherwise a finished load says that nothing is there,
    // and a folder still loading says so. A search in progress, or no folder at all, leaves the
    // box blank.
    gui::AnyElement render_empty(gui::Window&, gui::App& app) override {
        const MessageList& l = list_.read(app);
        auto box = gui::div()
                       .id("message-list-empty")
                       .size_full()
                       .flex()
                       .items_center()
                       .justify_center()
                       .text_size(gui::rems(0.875f))
                       .text_color(kit::col(kit::colors(app).muted_foreground));
        if (l.note) {
            auto inner = gui::div().id("message-list-note").w_full().flex().justify_center();
            pad_x(inner, 1.5f);
            box.child(std::move(inner).child(gui::text(*l.note)));
        } else if (!l.loading && l.folder) {
            box.child(gui::text(l.query ? "Nic nenalezeno" : "Žádné zprávy"));
        } else if (l.folder && !l.query) {
            // A page the server holds can take a minute: an empty list under
            // the thin loading bar alone reads as a folder with nothing in it.
            box.child(gui::text("Načítání zpráv…"));
        }
        return gui::AnyElement(std::move(box));
    }

    // A cleared selection is ignored, so selected keeps its last row. With 50 rows loaded,
    // choosing row 49 leaves to_end as it was, while choosing any other row ends it.
    void selection_changed(std::optional<kit::IndexPath> ix, gui::Window&, gui::App& app) override {
        if (!ix)
            return;
        list_.update(app, [&](MessageList& l, gui::Context<MessageList>& cx) {
            if (auto at = index_of(l, *ix)) {
                // End's own selection of the last row keeps it going.
                l.to_end = l.to_end && *at + 1 == l.rows.size();
                // Stored as an index into rows across all sections; render turns it back into a
                // section and row.
                l.selected = at;
                cx.emit(ListEvent{ListEvent::Kind::Select});
                cx.notify();
            }
        });
    }

    // The list selects one row at a time; a click with Ctrl or Shift held
    // selects it without opening it, so that nothing is marked read.
    void selected_by_modified_click(kit::IndexPath ix, gui::Window&, gui::App& app) override {
        // Emits no Select event, which is the difference from selection_changed, and leaves to_end
        // alone.
        list_.update(app, [&](MessageList& l, gui::Context<MessageList>& cx) {
            if (auto at = index_of(l, ix)) {
                l.selected = at;
                cx.notify();
            }
        });
    }

    // Ignores the path and leaves selected unchanged; the event is built from its kind alone.
    void confirm(kit::IndexPath, gui::Window&, gui::App& app) override {
        list_.update(app, [](MessageList&, gui::Context<MessageList>& cx) {
            cx.emit(ListEvent{ListEvent::Kind::Confirm});
        });
    }

    kit::MenuBuilder context_menu(kit::IndexPath ix) override {
        // Without a menu of the list's owner, rows have none.
        if (!has_menu_)
            return {};
        // The path is resolved when the builder runs, not when it is made, so a row that has since
        // gone adds nothing to the menu. The owner's callback gets the message id, which does not
        // depend on the row's position.
        return [list = list_, ix](kit::PopupMenu& menu, gui::Window& window, gui::App& app) {
            const MessageList& l = list.read(app);
            const auto at = index_of(l, ix);
            if (at && l.context_menu)
                (*l.context_menu)(l.rows[*at].id, menu, window, app);
        };
    }

private:
    // Turns a section and row into an index into rows. In a section from 10 to 14, row 3 gives 13,
    // while row 4 gives 14 and is rejected. The second bound covers a section that reaches past
    // the rows held.
    static std::optional<std::size_t> index_of(const MessageList& l, kit::IndexPath ix) {
        if (ix.section >= l.sections.size())
            return std::nullopt;
        const Section& s = l.sections[ix.section];
        const std::size_t at = s.start + ix.row;
        if (at >= s.end || at >= l.rows.size())
            return std::nullopt;
        return at;
    }

    gui::Entity<MessageList> list_;
    // Start and end of each section, end excluded, as they were when this delegate was built.
    std::vector<std::pair<std::size_t, std::size_t>> spans_;
    bool loading_ = false;
    bool has_menu_ = false;
};

} // namespace

gui::AnyElement MessageList::render(gui::Window&, gui::Context<MessageList>& cx) {
    // Created on the first render and then kept, so the kit's list works with the same selection
    // object from frame to frame although Rows is built anew.
    if (!selection)
        selection = std::make_shared<kit::ListSelection>();
    // The view's selection follows the list's, which the window's steps change too.
    std::optional<kit::IndexPath> place;
    // The inverse of index_of: selected 13 in a section from 10 to 14 becomes row 3 of it. An
    // index that no section covers leaves place empty.
    if (selected)
        for (std::size_t i = 0; i < sections.size(); ++i)
            if (*selected >= sections[i].start && *selected < sections[i].end) {
                place = kit::IndexPath{i, *selected - sections[i].start};
                break;
            }
    // Written on every render, so selected decides and a clear of the view's selection alone does
    // not last.
    selection->selected = place;
    auto rows_view = kit::ListView("message-list-rows", std::make_shared<Rows>(cx.entity(), *this))
                         .row_height(kRowHeight)
                         .selection(selection)
                         .track_scroll(scroll);
    // End goes to the end of the folder, not of the rows loaded so far: it
    // is seen before the list takes it to its last row.
    auto column = gui::div().id("message-list").flex().flex_col().size_full().capture_action<kit::SelectLast>(
        [list = cx.weak_entity()](const gui::Action&, gui::DispatchPhase phase, gui::Window&, gui::App& app) {
            // The action is not stopped here, so the list still goes to its last loaded row;
            // selection_changed lets to_end survive exactly that selection.
            if (phase != gui::DispatchPhase::Capture)
                return;
            (void)list.update(app, [](MessageList& l, gui::Context<MessageList>& lcx) {
                // Set before more is called, and only while a page is under way or more is wanted;
                // otherwise the last loaded row is already the end.
                l.to_end = l.paging || l.wants_more();
                l.more(lcx);
            });
        });
    // A search says what it reached: mail that only the server holds is
    // missed by a search of the cache alone, and the server matches the text
    // exactly, so a hit that is not there must not read as no such mail.
    std::optional<const char*> said;
    // The outbox lists its queue whatever is searched for.
    const bool searched = query && !(folder && folder->id == "outbox");
    // The cache notice takes precedence when both flags are set, and both wait until loading is
    // over.
    if (searched && cache_only && !loading)
        said = "Prohledána byla jen pošta uložená v počítači.";
    else if (searched && server_as_typed && !loading)
        said = "Pošta uložená jen na serveru byla prohledána přesně tak, jak je text napsaný.";
    // A folder shown without what its server would not deliver, or without
    // messages that do not read, says so.
    std::string missing;
    // During a search that is still loading said is empty, so searched is tested as well to keep
    // the folder notice out. If both counts are above zero, the two sentences are joined by a
    // space.
    if (!said && (undelivered > 0 || unreadable > 0) && !searched) {
        if (undelivered > 0)
            missing = "Server některé zprávy této složky nedoručil (" + std::to_string(undelivered) +
                      "), seznam je bez nich.";
        if (unreadable > 0)
            missing += std::string(missing.empty() ? "" : " ") + "Některé zprávy této složky se nepodařilo přečíst (" +
                       std::to_string(unreadable) + "), seznam je bez nich.";
        // Points into missing, which therefore has to stay alive and unchanged until the text
        // element is built from it below.
        said = missing.c_str();
    }
    // Added to the column before the rows, so the notice stands above them; flex_none keeps the
    // rows from squeezing it.
    if (said) {
        auto scope = gui::div()
                         .id("message-list-scope")
                         .flex_none()
                         .w_full()
                         .text_size(gui::rems(0.75f))
                         .text_color(kit::col(kit::colors(cx.app).muted_foreground))
                         .child(gui::text(*said));
        pad_x(scope, 0.75f);
        pad_y(scope, 0.25f);
        column.child(std::move(scope));
    }
    return gui::AnyElement(std::move(column).child(std::move(rows_view)));
}

} // namespace durad_ui::messages
