// The clipboard history: recording copies within the entry, size and count
// bounds, the one-line preview of an entry, and the Clipboard pane commands.
#include <algorithm>
#include <cmath>
#include <limits>

#include "clipboard/handlers.hpp"
#include "core_base/text.hpp"
#include "scribola_engine/clipboard.hpp"
#include "scribola_engine/paste.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd {

namespace {

using core_base::text::utf8_decode;

// Counted in decoded characters, not bytes; the ellipsis comes on top.
constexpr std::size_t PREVIEW_CHARS = 120;
constexpr char32_t OBJECT_CHAR = 0xFFFC;

// The test subtracts from the maximum rather than adding first, so it can't itself wrap; a sum
// that doesn't fit becomes the maximum.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

// The check for zero keeps the division defined; a product that doesn't fit becomes the maximum.
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b
               ? std::numeric_limits<std::uint64_t>::max()
               : a * b;
}

// An estimate of the entry's weight, not its memory: two per text byte and 256 for each line
// break, block and part, plus one more 256. "ab\ncd" in two blocks without parts gives 2*5 +
// 256*(1+2+0+1) = 1034. Saturation makes a huge entry fail the size limit instead of wrapping to a
// small number.
std::uint64_t clip_size(const scribola_doc::Fragment& f, const std::string& text) {
    const auto lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    std::uint64_t units = sat_add(lines, f.blocks.size());
    units = sat_add(sat_add(units, f.parts.size()), 1);
    return sat_add(sat_mul(2, text.size()), sat_mul(256, units));
}

// Characters and objects of the entry's text.
std::pair<std::size_t, std::size_t> count_chars(std::string_view text) {
    std::size_t chars = 0, objects = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto d = utf8_decode(text, i);
        // Steps at least one byte even when the decoder reports length 0, or the loop would never
        // end.
        i += d.length ? d.length : 1;
        ++chars;
        // An object is counted in chars as well, so objects is never larger than chars.
        objects += d.valid && d.c == OBJECT_CHAR;
    }
    return {chars, objects};
}

jsonkit::Value entry_list(const Session& s) {
    jsonkit::Array out;
    for (std::size_t i = 0; i < s.clip_history.size(); ++i) {
        const edit::ClipItem& item = s.clip_history[i];
        const auto [chars, objects] = count_chars(item.text);
        out.push_back(jsonkit::Object{
            {"index", i}, {"preview", item.preview()}, {"chars", chars}, {"objects", objects}});
    }
    return out;
}

// The "index" argument: a number, negative ones refused, fractions truncated.
core_base::Result<std::size_t, CmdError> history_index(const Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* v = args.get("index");
    const jsonkit::Number* n = v ? v->as_number() : nullptr;
    const auto required = [] {
        return core_base::err(CmdError::bad_params("`index` (number, 0 = newest) is required"));
    };
    // A missing index and one that isn't a number get the same refusal.
    if (!n)
        return required();
    std::uint64_t index = 0;
    if (n->is_u64()) {
        index = n->u64();
    } else {
        const double f = n->f64();
        // Written as a negation so that NaN is refused too. The test comes before truncation, so
        // -0.5 is refused and doesn't become 0.
        if (!(f >= 0))
            return required();
        // Converting a double of 2^64 or more to an integer is undefined, so it is pinned to the
        // maximum, which the range check below then refuses. 2.9 becomes 2.
        index = f >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max()
                                            : static_cast<std::uint64_t>(std::trunc(f));
    }
    // An empty history refuses every index. Past this check the index fits std::size_t and can be
    // used on clip_history directly.
    if (index >= s.clip_history.size())
        return core_base::err(
            CmdError::bad_params("no clipboard item " + std::to_string(index) + " (there are " +
                                 std::to_string(s.clip_history.size()) + ")"));
    return static_cast<std::size_t>(index);
}

} // namespace

namespace edit {

// Joins the runs of visible characters with single spaces: white space and object characters only
// end a piece, so "a\n\n b" gives "a b" and leading or trailing gaps vanish.
std::string ClipItem::preview() const {
    std::string out;
    std::size_t count = 0;
    // in_piece tells whether the last character was visible; any tells whether a piece has been
    // written, which keeps a space from starting the preview.
    bool in_piece = false, any = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto d = utf8_decode(text, i);
        const std::size_t len = d.length ? d.length : 1;
        const char32_t c = d.valid ? d.c : 0xFFFD;
        i += len;
        if (c == OBJECT_CHAR || core_base::text::is_white_space(c)) {
            in_piece = false;
            continue;
        }
        // The space between two pieces is counted but never cut: a cut right
        // after a piece leaves it standing before the ellipsis.
        if (!in_piece && any) {
            out += ' ';
            ++count;
        }
        in_piece = any = true;
        // Tested only when another visible character is waiting, so a preview of exactly 120
        // characters gets no ellipsis.
        if (count >= PREVIEW_CHARS) {
            out += "\u2026";
            return out;
        }
        core_base::text::utf8_append(out, c);
        ++count;
    }
    return out;
}

// Puts the copy at the front, then drops entries from the back until the count and byte limits
// hold. A fragment without blocks or an entry over the size limit is skipped silently, leaving the
// history as it was.
void record_copy(Session& s, const scribola_doc::Fragment& fragment, const std::string& text) {
    if (fragment.blocks.empty())
        return;
    const std::uint64_t size = clip_size(fragment, text);
    if (size > CLIP_ENTRY_BYTES)
        return;
    auto& history = s.clip_history;
    // Only the newest entry is compared: copying A twice keeps one A, but A, B, A keeps both.
    if (!history.empty() && history.front().text == text && history.front().fragment == fragment)
        return;
    // The size is stored with the entry so that the trimming below can subtract exactly what it
    // added.
    history.insert(history.begin(), ClipItem{fragment, text, size});
    if (history.size() > CLIP_HISTORY_ENTRIES)
        history.resize(CLIP_HISTORY_ENTRIES);
    std::uint64_t total = 0;
    for (const ClipItem& item : history)
        total = sat_add(total, item.size);
    // The last remaining entry, the copy just recorded, is never dropped here.
    while (total > CLIP_HISTORY_BYTES && history.size() > 1) {
        total -= history.back().size;
        history.pop_back();
    }
}

} // namespace edit

namespace handlers {

CmdResult edit_clipboard_pane(Session& s, const jsonkit::Value& args) {
    // With no boolean "value" the command toggles the pane.
    if (auto v = p::boolean(args, "value"))
        s.view.clipboard_pane = *v;
    else
        s.view.clipboard_pane = !s.view.clipboard_pane;
    return jsonkit::Value(
        jsonkit::Object{{"value", s.view.clipboard_pane}, {"count", s.clip_history.size()}});
}

CmdResult edit_clipboard_items(Session& s, const jsonkit::Value&) {
    return entry_list(s);
}

CmdResult edit_paste_clipboard_item(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(std::size_t index, history_index(s, args));
    SEVO_CHECK(paste::insert(s, s.clip_history[index].fragment));
    return sel_result(s);
}

CmdResult edit_paste_all_clipboard(Session& s, const jsonkit::Value&) {
    // Oldest first, so the newest entry ends up last; one command, one undo step.
    for (std::size_t i = s.clip_history.size(); i-- > 0;)
        SEVO_CHECK(paste::insert(s, s.clip_history[i].fragment));
    return sel_result(s);
}

// Answers with the new list because every entry behind the erased one moves down by one index.
CmdResult edit_delete_clipboard_item(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(std::size_t index, history_index(s, args));
    s.clip_history.erase(s.clip_history.begin() + static_cast<std::ptrdiff_t>(index));
    return entry_list(s);
}

// Only the history is emptied: s.clipboard and s.clipboard_text stay, so the last copy remains the
// internal clipboard.
CmdResult edit_clear_clipboard(Session& s, const jsonkit::Value&) {
    s.clip_history.clear();
    return jsonkit::Value(jsonkit::Array{});
}

} // namespace handlers

} // namespace scribola_engine::cmd
