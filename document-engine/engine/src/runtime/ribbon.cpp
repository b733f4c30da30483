// The ribbon overlay: reading, the canonical tab list and the edits. Every
// tab edit works on a copy of the tab list (the built-in tabs when none is
// stored) that replaces the list only when the edit succeeds.
#include "scribola_engine/ribbon.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>

#include "core_base/case_map.hpp"
#include "core_base/text.hpp"

namespace scribola_engine::ribbon {

namespace {

namespace text = core_base::text;

// The order here is the default tab order, and tidy also uses it to place a built-in tab that a
// stored list lacks. The spelling matters too: a stored tab that isn't custom is kept only when
// its name equals one of these exactly, so "home" without the custom flag is dropped.
constexpr std::array<std::string_view, 12> BUILTIN{"Home",       "Insert",   "Draw",   "Design",
                                                   "Layout",     "References", "Mailings", "Review",
                                                   "View",       "Developer", "Zotero", "Help"};
// Names that no custom tab may take, in any letter case. They aren't built-in entries of the tab
// list either, so tidy drops a stored tab with one of these names whether it is marked custom or
// not.
constexpr std::array<std::string_view, 8> CONTEXTUAL{"File",           "Table Design",
                                                     "Table Layout",   "Picture Format",
                                                     "Shape Format",   "Equation",
                                                     "Chart Design",   "SmartArt Design"};
// The toolbar shown while qat_ids is unset. A toolbar that was stored empty stays empty and
// doesn't fall back to these.
constexpr std::string_view DEFAULT_QAT[] = {"file.save", "edit.undo", "edit.redo"};

core_base::Err<Error> fail(std::string message) {
    return core_base::err(std::move(message));
}

// The pieces one after the other; the messages are built so, never with
// operator+ on a literal (g++ -O3 warns falsely about that inlined copy).
std::string cat(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (std::string_view p : pieces)
        out.append(p);
    return out;
}

std::string quoted(std::string_view s) {
    return cat({"`", s, "`"});
}

bool builtin_name(std::string_view name) {
    return std::find(BUILTIN.begin(), BUILTIN.end(), name) != BUILTIN.end();
}

// Moves the item at k by a signed number of places and shifts the ones between, stopping at either
// end of the list. With A B C D E, k = 1 and by = 2 give A C D B E, while k = 3 and by = -10 clamp
// to place 0 and give D A B C E. An index past the end changes nothing.
template <class T> void move_in(std::vector<T>& list, std::size_t k, std::int64_t by) {
    if (list.empty() || k >= list.size())
        return;
    const std::int64_t n = static_cast<std::int64_t>(list.size());
    const std::int64_t from = static_cast<std::int64_t>(k);
    std::int64_t to;
    // The sum can't be formed first and clamped later, because signed overflow is undefined. With
    // from = 1 and by at the 64-bit maximum, the target becomes that maximum and the clamp below
    // then turns it into the last index.
    if (__builtin_add_overflow(from, by, &to))
        to = by > 0 ? std::numeric_limits<std::int64_t>::max()
                    : std::numeric_limits<std::int64_t>::min();
    to = std::clamp<std::int64_t>(to, 0, n - 1);
    // Each rotate covers only the span between the two places, so items outside it keep their
    // index. Equal places need no work.
    if (to < from)
        std::rotate(list.begin() + to, list.begin() + from, list.begin() + from + 1);
    else if (to > from)
        std::rotate(list.begin() + from, list.begin() + from + 1, list.begin() + to + 1);
}

// Matches the exact spelling, unlike same_name: an edit that asks for "home" doesn't find "Home".
// The pointer goes into the vector itself, so it holds only until that vector grows, shrinks or is
// moved about. The edits rely on this to change their working copy in place and to get an index by
// subtracting data().
template <class T> T* find_named(std::vector<T>& list, std::string_view name) {
    for (T& x : list)
        if (x.name == name)
            return &x;
    return nullptr;
}

// Gives list.size() when the id is absent, which callers test as "not found" before they use the
// index.
std::size_t index_of(const std::vector<std::string>& list, std::string_view id) {
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), id) - list.begin());
}

// Puts the id right behind `after`, or at the end when `after` is absent or isn't in the list.
// With a, b and after = a, the new id lands at index 1. An unknown `after` is no error here,
// whereas new_tab refuses one.
void insert_after(std::vector<std::string>& list, std::string id, std::optional<std::string_view> after) {
    std::size_t at = list.size();
    if (after)
        if (std::size_t i = index_of(list, *after); i < list.size())
            at = i + 1;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(id));
}

// Command ids of a JSON list: 1 to 128 bytes, each once, of the first `cap`.
std::vector<std::string> id_list(const jsonkit::Value* v, std::size_t cap) {
    // A value that is null or no array gives an empty list. Skipped entries still count towards
    // the cap, because the loop counts array positions and not accepted ids: with a cap of 3 and
    // one bad entry among the first three, two ids at most come out.
    std::vector<std::string> out;
    const jsonkit::Array* a = v ? v->as_array() : nullptr;
    if (!a)
        return out;
    for (std::size_t i = 0; i < a->size() && i < cap; ++i) {
        const std::string* s = (*a)[i].as_string();
        if (!s || s->empty() || s->size() > RibbonLayout::MAX_ID_BYTES)
            continue;
        if (std::find(out.begin(), out.end(), *s) == out.end())
            out.push_back(*s);
    }
    return out;
}

// Empty when the name is missing, isn't a string, or has nothing left after cleaning, so
// from_value can skip the entry with one test.
std::optional<std::string> name_of(const jsonkit::Value& v) {
    const jsonkit::Value* n = v.get("name");
    const std::string* s = n ? n->as_string() : nullptr;
    if (!s)
        return std::nullopt;
    std::string c = clean_name(*s);
    if (c.empty())
        return std::nullopt;
    return c;
}

// The base name itself, else the base with 2, 3, ... 999 after it.
template <class Taken> std::string unique_name(const std::string& base, const Taken& taken) {
    if (!taken(base))
        return base;
    for (int i = 2; i <= 999; ++i) {
        std::string candidate = cat({base, " ", std::to_string(i)});
        if (!taken(candidate))
            return candidate;
    }
    return cat({base, " 999"});
}

} // namespace

// Each built-in tab is visible and has no custom groups. tidy compares against exactly this list
// to tell whether anything differs from the defaults.
std::vector<TabEntry> default_tabs() {
    std::vector<TabEntry> out;
    out.reserve(BUILTIN.size());
    for (std::string_view name : BUILTIN)
        out.push_back(TabEntry{std::string(name), false, false, {}});
    return out;
}

// Compares through same_name, so "HOME" is reserved as well as "Home". builtin_name is the strict
// counterpart, for entries that claim to be the built-in tab itself.
bool is_reserved_name(std::string_view name) {
    for (std::string_view r : CONTEXTUAL)
        if (same_name(r, name))
            return true;
    for (std::string_view r : BUILTIN)
        if (same_name(r, name))
            return true;
    return false;
}

// Trims white space, drops control characters and keeps at most 64 characters, counted as code
// points and not bytes. The result can be empty, and every caller has to check for that.
std::string clean_name(std::string_view name) {
    const std::string_view trimmed = text::trim_white_space(name);
    std::string out;
    std::size_t chars = 0, i = 0;
    while (i < trimmed.size() && chars < 64) {
        const auto d = text::utf8_decode(trimmed, i);
        const std::string_view one = trimmed.substr(i, d.length);
        i += d.length;
        // Leaves out the control ranges 0x00 to 0x1F and 0x7F to 0x9F. They don't use up any of
        // the 64 characters, since the count grows only for what is kept.
        if (d.c <= 0x1F || (d.c >= 0x7F && d.c <= 0x9F))
            continue;
        out += one;
        ++chars;
    }
    // The second trim is needed because dropping a control character can expose a space that the
    // first trim couldn't reach, as in a name that starts with a control character and then a
    // space. The cut at 64 characters can also leave a space at the end.
    return std::string(text::trim_white_space(out));
}

namespace {

// Maps one code point at a time and not one byte at a time, so letters outside ASCII are lowered
// too.
std::string lowered(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto d = text::utf8_decode(s, i);
        text::append_case_mapped(out, d.c, text::Case::Lower);
        i += d.length;
    }
    return out;
}

} // namespace

// The rule for when two tab or group names clash: letter case doesn't count. Equal strings are
// settled first, without building the two lowered copies.
bool same_name(std::string_view a, std::string_view b) {
    return a == b || lowered(a) == lowered(b);
}

void move_item(std::vector<std::string>& list, std::size_t k, std::int64_t by) {
    move_in(list, k, by);
}

// ---- reading and writing ----

RibbonLayout RibbonLayout::from_value(const jsonkit::Value& v) {
    RibbonLayout out;
    // Anything that isn't an object gives an empty layout, which means the built-in tabs and the
    // default toolbar.
    if (!v.as_object())
        return out;
    if (const jsonkit::Value* tabs = v.get("tabs"); tabs && tabs->as_array()) {
        const jsonkit::Array& list = *tabs->as_array();
        for (std::size_t i = 0; i < list.size() && i < MAX_TABS; ++i) {
            const jsonkit::Value& t = list[i];
            auto name = t.as_object() ? name_of(t) : std::nullopt;
            // A bad entry is skipped alone and the rest of the list is still read. The same holds
            // for groups further down.
            if (!name)
                continue;
            TabEntry tab{std::move(*name), p::boolean(t, "custom").value_or(false),
                         p::boolean(t, "hidden").value_or(false), {}};
            if (const jsonkit::Value* groups = t.get("groups"); groups && groups->as_array()) {
                const jsonkit::Array& gl = *groups->as_array();
                for (std::size_t j = 0; j < gl.size() && j < MAX_GROUPS; ++j) {
                    auto gname = gl[j].as_object() ? name_of(gl[j]) : std::nullopt;
                    // Within a tab the first group of a name wins and later ones are dropped with
                    // their commands. Repeated tab names are left to tidy, which runs at the end.
                    if (!gname || std::any_of(tab.groups.begin(), tab.groups.end(),
                                              [&](const CustomGroup& g) {
                                                  return same_name(g.name, *gname);
                                              }))
                        continue;
                    tab.groups.push_back({std::move(*gname), id_list(gl[j].get("commands"), MAX_COMMANDS)});
                }
            }
            out.tabs.push_back(std::move(tab));
        }
    }
    // Only an array sets qat_ids. A missing "qat" leaves the default toolbar in force, while an
    // empty array means the user's toolbar is empty.
    if (const jsonkit::Value* q = v.get("qat"); q && q->as_array())
        out.qat_ids = id_list(q, MAX_QAT);
    // Stored tabs may be incomplete, repeated or wrongly named, so the list must pass through tidy
    // before any other code uses it.
    out.tidy();
    return out;
}

// Writes the shape that from_value reads. Untouched tabs are written as an empty array, which
// reads back as the built-in ones.
jsonkit::Value RibbonLayout::to_value() const {
    jsonkit::Array tab_list;
    for (const TabEntry& t : tabs) {
        jsonkit::Array groups;
        for (const CustomGroup& g : t.groups) {
            jsonkit::Array ids;
            for (const std::string& id : g.commands)
                ids.push_back(jsonkit::Value(id));
            groups.push_back(jsonkit::Value(jsonkit::Object{{"name", g.name}, {"commands", std::move(ids)}}));
        }
        tab_list.push_back(jsonkit::Value(jsonkit::Object{{"name", t.name},
                                                          {"custom", t.custom},
                                                          {"hidden", t.hidden},
                                                          {"groups", std::move(groups)}}));
    }
    jsonkit::Object o{{"tabs", std::move(tab_list)}};
    // Written only when set, so that a default toolbar stays a default one after reading back and
    // isn't frozen as a list of ids.
    if (qat_ids) {
        jsonkit::Array ids;
        for (const std::string& id : *qat_ids)
            ids.push_back(jsonkit::Value(id));
        o.push("qat", std::move(ids));
    }
    return jsonkit::Value(std::move(o));
}

// Brings the tab list to its canonical form: either empty, meaning exactly the defaults, or a list
// that holds every built-in tab once, with custom tabs whose names clash with nothing. from_value
// and every successful tab edit end with this call. The order of the entries it keeps is not
// changed.
void RibbonLayout::tidy() {
    if (tabs.empty())
        return;
    std::vector<TabEntry> kept;
    for (TabEntry& t : tabs) {
        // A custom tab may not use a reserved name, and a tab that isn't custom must be a built-in
        // one by exact name.
        if (t.custom ? is_reserved_name(t.name) : !builtin_name(t.name))
            continue;
        if (std::any_of(kept.begin(), kept.end(),
                        [&](const TabEntry& k) { return same_name(k.name, t.name); }))
            continue;
        kept.push_back(std::move(t));
    }
    auto builtin_at = [&kept](std::string_view name) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (!kept[i].custom && kept[i].name == name)
                return i;
        return std::nullopt;
    };
    // Puts back each missing built-in tab right after the nearest earlier built-in one, or at the
    // front when there is none. If only a custom tab "Mine" is stored, Home goes to index 0,
    // Insert to 1 and so on, and "Mine" ends up last. Going through BUILTIN in order matters,
    // since each tab put back is the anchor for the next.
    for (std::size_t b = 0; b < BUILTIN.size(); ++b) {
        if (builtin_at(BUILTIN[b]))
            continue;
        std::size_t at = 0;
        for (std::size_t prev = b; prev-- > 0;)
            if (auto i = builtin_at(BUILTIN[prev])) {
                at = *i + 1;
                break;
            }
        kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at),
                    TabEntry{std::string(BUILTIN[b]), false, false, {}});
    }
    // A list equal to the defaults is stored as empty. Hiding a tab and showing it again therefore
    // leads back to the unset state, which working() expands when the next edit comes.
    if (kept == default_tabs())
        kept.clear();
    tabs = std::move(kept);
}

// Drops command ids that the registry doesn't know, from the groups and the toolbar. Groups left
// empty stay, and a stored toolbar that loses all its ids stays stored as empty and doesn't return
// to the default.
void RibbonLayout::retain_known(const Registry& commands) {
    auto keep = [&commands](std::vector<std::string>& ids) {
        std::erase_if(ids, [&commands](const std::string& id) { return !commands.get(id); });
    };
    for (TabEntry& t : tabs)
        for (CustomGroup& g : t.groups)
            keep(g.commands);
    if (qat_ids)
        keep(*qat_ids);
}

// ---- the toolbar ----

std::vector<std::string> RibbonLayout::qat() const {
    if (qat_ids)
        return *qat_ids;
    return {std::begin(DEFAULT_QAT), std::end(DEFAULT_QAT)};
}

// The result is true when the id was added and false when it was already there; in the second case
// `after` has no effect and nothing is stored. An unknown command or a full toolbar is an error.
core_base::Result<bool, Error> RibbonLayout::qat_add(const Registry& commands, std::string_view id,
                                                     std::optional<std::string_view> after) {
    if (!commands.get(id))
        return fail(cat({"unknown command ", quoted(id)}));
    std::vector<std::string> list = qat();
    if (index_of(list, id) < list.size())
        return false;
    if (list.size() >= MAX_QAT)
        return fail("the Quick Access Toolbar is full");
    insert_after(list, std::string(id), after);
    qat_ids = std::move(list);
    return true;
}

// Starts from the toolbar in force, so the first removal also stores the defaults as the user's
// own list: removing "edit.undo" stores "file.save" and "edit.redo". An absent id gives false and
// stores nothing.
bool RibbonLayout::qat_remove(std::string_view id) {
    std::vector<std::string> list = qat();
    const std::size_t i = index_of(list, id);
    if (i >= list.size())
        return false;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    qat_ids = std::move(list);
    return true;
}

core_base::Result<void, Error> RibbonLayout::qat_move(std::string_view id, std::int64_t by) {
    std::vector<std::string> list = qat();
    const std::size_t i = index_of(list, id);
    if (i >= list.size())
        return fail(cat({quoted(id), " isn't on the Quick Access Toolbar"}));
    move_in(list, i, by);
    qat_ids = std::move(list);
    return core_base::ok;
}

// ---- the tabs ----

namespace {

// Every tab edit starts here, since an empty list stands for the built-in tabs and a lookup in it
// would find nothing. The result is a copy, so an edit can return an error halfway and leave
// `tabs` as it was.
std::vector<TabEntry> working(const std::vector<TabEntry>& tabs) {
    return tabs.empty() ? default_tabs() : tabs;
}

Error no_tab(std::string_view tab) {
    return cat({"no tab ", quoted(tab)});
}

Error no_group(std::string_view tab, std::string_view group) {
    return cat({"tab ", quoted(tab), " has no custom group ", quoted(group)});
}

} // namespace

core_base::Result<void, Error> RibbonLayout::set_hidden(std::string_view tab, bool hidden) {
    std::vector<TabEntry> copy = working(tabs);
    TabEntry* t = find_named(copy, tab);
    if (!t)
        return fail(no_tab(tab));
    t->hidden = hidden;
    tabs = std::move(copy);
    // Showing the last hidden tab can make the list equal to the defaults again, and tidy then
    // empties it.
    tidy();
    return core_base::ok;
}

// Adds a visible custom tab with one empty group and returns the name it really got, which may
// differ from the one asked for.
core_base::Result<std::string, Error> RibbonLayout::new_tab(std::optional<std::string_view> name,
                                                            std::optional<std::string_view> after) {
    std::string base = "New Tab";
    if (name) {
        base = clean_name(*name);
        if (base.empty())
            return fail("a tab needs a name");
    }
    std::vector<TabEntry> copy = working(tabs);
    if (copy.size() >= MAX_TABS)
        return fail("too many tabs");
    // Reserved names count as taken because tidy would drop a custom tab that has one. Asking for
    // "Home" therefore gives "Home 2".
    const std::string chosen = unique_name(base, [&copy](const std::string& c) {
        return is_reserved_name(c) || std::any_of(copy.begin(), copy.end(), [&](const TabEntry& t) {
                   return same_name(t.name, c);
               });
    });
    std::size_t at = copy.size();
    if (after) {
        auto it = std::find_if(copy.begin(), copy.end(), [&](const TabEntry& t) { return t.name == *after; });
        if (it == copy.end())
            return fail(no_tab(*after));
        at = static_cast<std::size_t>(it - copy.begin()) + 1;
    }
    copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(at),
                TabEntry{chosen, true, false, {CustomGroup{"New Group", {}}}});
    tabs = std::move(copy);
    tidy();
    return chosen;
}

core_base::Result<std::string, Error> RibbonLayout::new_group(std::string_view tab,
                                                              std::optional<std::string_view> name) {
    std::string base = "New Group";
    if (name) {
        base = clean_name(*name);
        if (base.empty())
            return fail("a group needs a name");
    }
    std::vector<TabEntry> copy = working(tabs);
    TabEntry* t = find_named(copy, tab);
    if (!t)
        return fail(no_tab(tab));
    if (t->groups.size() >= MAX_GROUPS)
        return fail("too many groups on this tab");
    // Group names need to be unique only within their own tab, and reserved tab names are allowed
    // for them.
    const std::string chosen = unique_name(base, [t](const std::string& c) {
        return std::any_of(t->groups.begin(), t->groups.end(),
                           [&](const CustomGroup& g) { return same_name(g.name, c); });
    });
    t->groups.push_back({chosen, {}});
    tabs = std::move(copy);
    tidy();
    return chosen;
}

// The group must exist already, on a built-in or a custom tab. The result is false when that group
// already holds the command; the same command may sit in several groups.
core_base::Result<bool, Error> RibbonLayout::add(const Registry& commands, std::string_view tab,
                                                 std::string_view group, std::string_view id,
                                                 std::optional<std::string_view> after) {
    if (!commands.get(id))
        return fail(cat({"unknown command ", quoted(id)}));
    std::vector<TabEntry> copy = working(tabs);
    TabEntry* t = find_named(copy, tab);
    if (!t)
        return fail(no_tab(tab));
    CustomGroup* g = find_named(t->groups, group);
    if (!g)
        return fail(no_group(tab, group));
    if (index_of(g->commands, id) < g->commands.size())
        return false;
    if (g->commands.size() >= MAX_COMMANDS)
        return fail("too many commands in this group");
    insert_after(g->commands, std::string(id), after);
    tabs = std::move(copy);
    tidy();
    return true;
}

// The arguments choose what goes: a tab and group with an id remove one command, a tab and group
// alone remove the whole group, and a tab alone removes the tab.
core_base::Result<void, Error> RibbonLayout::remove(std::string_view tab,
                                                    std::optional<std::string_view> group,
                                                    std::optional<std::string_view> id) {
    std::vector<TabEntry> copy = working(tabs);
    TabEntry* t = find_named(copy, tab);
    if (!t)
        return fail(no_tab(tab));
    if (group) {
        CustomGroup* g = find_named(t->groups, *group);
        if (!g)
            return fail(no_group(tab, *group));
        if (id) {
            const std::size_t i = index_of(g->commands, *id);
            if (i >= g->commands.size())
                return fail(cat({quoted(*group), " doesn't have ", quoted(*id)}));
            g->commands.erase(g->commands.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            t->groups.erase(t->groups.begin() + (g - t->groups.data()));
        }
    } else {
        // A built-in tab can't really be deleted, because tidy would put it back at once. Hiding
        // is the way to get it out of sight.
        if (!t->custom)
            return fail(cat({quoted(tab), " is a built-in tab: hide it instead"}));
        copy.erase(copy.begin() + (t - copy.data()));
    }
    tabs = std::move(copy);
    tidy();
    return core_base::ok;
}

core_base::Result<std::string, Error> RibbonLayout::rename(std::string_view tab,
                                                           std::optional<std::string_view> group,
                                                           std::string_view new_name) {
    std::string name = clean_name(new_name);
    if (name.empty())
        return fail("the new name is empty");
    std::vector<TabEntry> copy = working(tabs);
    TabEntry* t = find_named(copy, tab);
    if (!t)
        return fail(no_tab(tab));
    if (group) {
        CustomGroup* g = find_named(t->groups, *group);
        if (!g)
            return fail(no_group(tab, *group));
        // The group itself is left out of the check, so a rename that changes only letter case,
        // such as "tools" to "Tools", goes through.
        for (const CustomGroup& other : t->groups)
            if (&other != g && same_name(other.name, name))
                return fail(cat({quoted(tab), " already has a group named ", quoted(name)}));
        g->name = name;
    } else {
        if (!t->custom)
            return fail(cat({quoted(tab), " is a built-in tab and keeps its name"}));
        bool taken = is_reserved_name(name);
        for (const TabEntry& other : copy)
            if (&other != t && same_name(other.name, name))
                taken = true;
        // Refused here, before the list is replaced: with a clashing name, tidy would silently
        // drop one of the tabs together with its groups.
        if (taken)
            return fail(cat({"there is already a tab named ", quoted(name)}));
        t->name = name;
    }
    tabs = std::move(copy);
    tidy();
    return name;
}

core_base::Result<void, Error> RibbonLayout::move_by(std::string_view tab,
                                                     std::optional<std::string_view> group,
                                                     std::optional<std::string_view> id,
                                                     std::int64_t by) {
    std::vector<TabEntry> copy = working(tabs);
    TabEntry* t = find_named(copy, tab);
    if (!t)
        return fail(no_tab(tab));
    // Without a group the tab itself moves, built-in or custom. Hidden tabs count as places too,
    // so a move by 1 past a hidden tab shows no change on screen.
    if (!group) {
        move_in(copy, static_cast<std::size_t>(t - copy.data()), by);
    } else {
        CustomGroup* g = find_named(t->groups, *group);
        if (!g)
            return fail(no_group(tab, *group));
        if (!id) {
            move_in(t->groups, static_cast<std::size_t>(g - t->groups.data()), by);
        } else {
            const std::size_t i = index_of(g->commands, *id);
            if (i >= g->commands.size())
                return fail(cat({quoted(*group), " doesn't have ", quoted(*id)}));
            move_item(g->commands, i, by);
        }
    }
    tabs = std::move(copy);
    tidy();
    return core_base::ok;
}

} // namespace scribola_engine::ribbon
