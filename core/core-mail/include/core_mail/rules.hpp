#pragma once
// Mail rules: when a message's sender or subject holds a text, it is moved
// to a folder, marked read or flagged. A rule is kept per account in the
// cache as compact JSON; `decide` tells which actions apply to one message.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/records.hpp"

namespace core_search::sql {
class Statement;
}

namespace core_mail::rules {

struct FromContains {
    std::string text;
    bool operator==(const FromContains&) const = default;
};
struct SubjectContains {
    std::string text;
    bool operator==(const SubjectContains&) const = default;
};
using Condition = std::variant<FromContains, SubjectContains>;

struct MoveTo {
    std::string mailbox;
    bool operator==(const MoveTo&) const = default;
};
struct MarkRead {
    bool operator==(const MarkRead&) const = default;
};
struct Flag {
    bool operator==(const Flag&) const = default;
};
using Action = std::variant<MoveTo, MarkRead, Flag>;

struct Rule {
    std::string id;
    std::string name;
    bool enabled = true;
    std::vector<Condition> conditions;
    std::vector<Action> actions;
    bool operator==(const Rule&) const = default;
};

// The stored form: {"id":…,"name":…,"enabled":…,"conditions":[{"FromContains":…}],
// "actions":[{"MoveTo":…},"MarkRead"]}.
std::string stored_form(const Rule& rule);
// Reading failures are the JSON reader's texts.
core_base::Result<Rule, std::string> read_rule(std::string_view json);

// The actions of every enabled rule with conditions that all hold for the
// message, rule after rule, each rule's in its order. A condition holds when
// the folded subject (or one folded "name address" of the senders) holds
// its folded, trimmed text; an empty text never holds.
std::vector<const Action*> decide(const std::vector<Rule>& rules, const mail::Summary& message);

// The next rule, and the next entry, of cache rows whose first column is a
// body, read in place; rows whose body does not read are passed over, and
// nothing comes after the last row. Failures are the database's texts.
core_base::Result<std::optional<Rule>, std::string> next_rule(core_search::sql::Statement& rows);
core_base::Result<std::optional<mail::Summary>, std::string> next_message(core_search::sql::Statement& rows);

} // namespace core_mail::rules
