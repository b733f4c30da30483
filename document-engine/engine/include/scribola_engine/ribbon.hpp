#pragma once
// The user's ribbon and Quick Access Toolbar: an overlay on the built-in tabs
// and the default toolbar, which it does not store. An empty tab list is the
// built-in ribbon; every edit leaves the list empty or in its canonical form.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "jsonkit/value.hpp"
#include "scribola_engine/cmd.hpp"

namespace scribola_engine::ribbon {

struct CustomGroup {
    std::string name;
    std::vector<std::string> commands; // no id twice
    bool operator==(const CustomGroup&) const = default;
};

// The members stand in the order of the saved customisation, which writes a
// tab's name, whether it is the user's own, whether it is hidden, then its groups.
struct TabEntry {
    std::string name;
    bool custom = false;
    bool hidden = false;
    std::vector<CustomGroup> groups;
    bool operator==(const TabEntry&) const = default;
};

// The built-in tabs, uncustomised: no groups, neither custom nor hidden.
std::vector<TabEntry> default_tabs();
// File, the built-in tabs and the contextual tabs, ignoring case.
bool is_reserved_name(std::string_view name);
// Trimmed, without control characters, at most 64 characters, trimmed again.
std::string clean_name(std::string_view name);
// Names compare for uniqueness by their lower-cased forms.
bool same_name(std::string_view a, std::string_view b);
// Moves the item at `k` by `by` places, clamped to the list.
void move_item(std::vector<std::string>& list, std::size_t k, std::int64_t by);

using Error = std::string;

class RibbonLayout {
public:
    static constexpr std::size_t MAX_TABS = 64, MAX_GROUPS = 64, MAX_COMMANDS = 200,
                                 MAX_QAT = 200, MAX_ID_BYTES = 128;

    std::vector<TabEntry> tabs;                   // empty: the built-in tabs
    std::optional<std::vector<std::string>> qat_ids; // absent: the default toolbar

    // Never fails: what does not read is left out.
    static RibbonLayout from_value(const jsonkit::Value& v);
    // The same keys as `from_value` reads.
    jsonkit::Value to_value() const;

    // The toolbar's command ids: the stored list or the default one.
    std::vector<std::string> qat() const;
    core_base::Result<bool, Error> qat_add(const Registry& commands, std::string_view id,
                                           std::optional<std::string_view> after = {});
    bool qat_remove(std::string_view id);
    core_base::Result<void, Error> qat_move(std::string_view id, std::int64_t by);

    core_base::Result<void, Error> set_hidden(std::string_view tab, bool hidden);
    core_base::Result<std::string, Error> new_tab(std::optional<std::string_view> name,
                                                  std::optional<std::string_view> after = {});
    core_base::Result<std::string, Error> new_group(std::string_view tab,
                                                    std::optional<std::string_view> name);
    core_base::Result<bool, Error> add(const Registry& commands, std::string_view tab,
                                       std::string_view group, std::string_view id,
                                       std::optional<std::string_view> after = {});
    core_base::Result<void, Error> remove(std::string_view tab,
                                          std::optional<std::string_view> group = {},
                                          std::optional<std::string_view> id = {});
    core_base::Result<std::string, Error> rename(std::string_view tab,
                                                 std::optional<std::string_view> group,
                                                 std::string_view new_name);
    core_base::Result<void, Error> move_by(std::string_view tab, std::optional<std::string_view> group,
                                           std::optional<std::string_view> id, std::int64_t by);
    // Drops the command ids the table does not know; does not tidy.
    void retain_known(const Registry& commands);
    // The canonical tab list: unfit tabs dropped, missing built-in tabs put
    // back, and an empty list when the result is the built-in ribbon.
    void tidy();

    bool operator==(const RibbonLayout&) const = default;
};

} // namespace scribola_engine::ribbon

namespace scribola_engine::json {

// The tabs as command results show them: "name", then "custom" and "hidden"
// only when set and "groups" only when there are any.
jsonkit::Value ribbon_tabs_to_value(std::span<const ribbon::TabEntry> tabs);

} // namespace scribola_engine::json
