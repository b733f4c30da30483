// Mail rules: their stored JSON form and the actions that apply to a message.
#include "core_mail/rules.hpp"

#include "core_base/text.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/mail.hpp"
#include "core_search/fold.hpp"
#include "json_choice.hpp"
#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/record.hpp"
#include "jsonkit/write.hpp"

namespace core_mail::rules {
namespace {

// Rules are turned from JSON into structs and back, and matched against a message. read_rule
// parses through the Record below, whose list codecs hand each element to condition_from or
// action_from. stored_form writes the same shape by hand, so a new field or variant has to be
// added on both sides. decide tests the rules against one message summary and returns pointers to
// the actions that apply. next_rule and next_message put stored rows through the same kind of
// parsers.
constexpr std::string_view kConditions[] = {"FromContains", "SubjectContains"};
constexpr std::string_view kActions[] = {"MoveTo", "MarkRead", "Flag"};

// One member of an externally tagged choice: its name and value.
bool one_member(jsonkit::Tree& t, const jsonkit::Value& v, std::string_view what, std::string& name,
                const jsonkit::Value*& value) {
    const jsonkit::Object* o = v.as_object();
    // The member's name selects the variant, so an empty object names none and two members would
    // be ambiguous; both are refused.
    if (!o || o->size() != 1)
        return t.fail("invalid type: expected enum " + std::string(what));
    name = o->begin()->first;
    value = &o->begin()->second;
    return true;
}

// Reads the tagged form, for example {"FromContains":"anna"}, which gives a FromContains whose
// text is anna. A bare string is refused because a condition cannot do without its text.
bool condition_from(jsonkit::Tree& t, const jsonkit::Value& v, Condition& out) {
    if (v.is_string())
        return t.fail("invalid type: unit variant, expected newtype variant");
    std::string name;
    const jsonkit::Value* value = nullptr;
    if (!one_member(t, v, "Condition", name, value))
        return false;
    std::string text;
    // The name is checked before the value, so an unknown variant is reported as such even when
    // its value is not a string.
    if (name != kConditions[0] && name != kConditions[1])
        return t.fail(jsonkit::unknown_variant(name, kConditions, 2));
    if (!jsonkit::Codec<std::string>::read(t, *value, text))
        return false;
    // The variant is chosen by position in kConditions, so reordering that array would read one
    // condition as the other.
    if (name == kConditions[0])
        out = FromContains{std::move(text)};
    else
        out = SubjectContains{std::move(text)};
    return true;
}

// Accepts two shapes: a bare string such as "Flag", or an object with one member such as
// {"MoveTo":"Archive"}. For the bare string value stays null, and the checks below rely on that to
// tell the shapes apart.
bool action_from(jsonkit::Tree& t, const jsonkit::Value& v, Action& out) {
    std::string name;
    const jsonkit::Value* value = nullptr;
    if (const std::string* bare = v.as_string()) {
        name = *bare;
    } else if (!one_member(t, v, "Action", name, value)) {
        return false;
    }
    if (name == "MoveTo") {
        if (!value)
            return t.fail("invalid type: unit variant, expected newtype variant");
        std::string mailbox;
        if (!jsonkit::Codec<std::string>::read(t, *value, mailbox))
            return false;
        out = MoveTo{std::move(mailbox)};
        return true;
    }
    if (name != "MarkRead" && name != "Flag")
        return t.fail(jsonkit::unknown_variant(name, kActions, 3));
    // {"Flag":null} reads the same as "Flag", while {"Flag":true} is an error.
    if (value && !value->is_null())
        return t.fail("invalid type: expected unit");
    if (name == "MarkRead")
        out = MarkRead{};
    else
        out = Flag{};
    return true;
}

using ConditionCodec = json::TreeCodec<Condition, condition_from>;
using ActionCodec = json::TreeCodec<Action, action_from>;

// The lists read element by element through the codecs above.
template <class T, class C> bool list_from(jsonkit::Tree& t, const jsonkit::Value& v, std::vector<T>& out) {
    // Stops at the first element that fails. The elements before it are then left in out, so the
    // list counts only when true is returned.
    const jsonkit::Array* a = v.as_array();
    if (!a)
        return t.fail("invalid type: expected a sequence");
    out.clear();
    for (const jsonkit::Value& e : *a) {
        T item;
        if (!C::read(t, e, item))
            return false;
        out.push_back(std::move(item));
    }
    return true;
}
template <class T, class C> using ListCodec = json::TreeCodec<std::vector<T>, list_from<T, C>>;

} // namespace
} // namespace core_mail::rules

// The specialization has to stand outside core_mail::rules, in a scope that encloses jsonkit. It
// can still name the codecs of the unnamed namespace above, as they belong to the same source
// file.
template <> struct jsonkit::Record<core_mail::rules::Rule> {
    using T = core_mail::rules::Rule;
    static constexpr std::string_view name = "Rule";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &T::id), jsonkit::required("name", &T::name),
        jsonkit::required("enabled", &T::enabled),
        jsonkit::required<core_mail::rules::ListCodec<core_mail::rules::Condition, core_mail::rules::ConditionCodec>>(
            "conditions", &T::conditions),
        jsonkit::required<core_mail::rules::ListCodec<core_mail::rules::Action, core_mail::rules::ActionCodec>>(
            "actions", &T::actions));
};
JSON_READERS(core_mail::rules::Rule);

namespace core_mail::rules {

// Members are written in a fixed order. An enabled rule could end as
// "conditions":[{"FromContains":"anna"}],"actions":[{"MoveTo":"Archive"},"Flag"]}, which read_rule
// takes back. Strings go through write_string so that quotes inside them cannot break the JSON.
std::string stored_form(const Rule& rule) {
    std::string out = "{\"id\":";
    jsonkit::write_string(out, rule.id);
    out += ",\"name\":";
    jsonkit::write_string(out, rule.name);
    out += rule.enabled ? ",\"enabled\":true,\"conditions\":[" : ",\"enabled\":false,\"conditions\":[";
    for (std::size_t i = 0; i < rule.conditions.size(); ++i) {
        if (i)
            out += ',';
        const Condition& c = rule.conditions[i];
        // Whatever is not FromContains is written as SubjectContains, so a third condition type
        // would need its own branch here. The actions below treat Flag as the remaining case in
        // the same way.
        out += std::holds_alternative<FromContains>(c) ? "{\"FromContains\":" : "{\"SubjectContains\":";
        jsonkit::write_string(out, std::visit([](const auto& x) -> const std::string& { return x.text; }, c));
        out += '}';
    }
    out += "],\"actions\":[";
    for (std::size_t i = 0; i < rule.actions.size(); ++i) {
        if (i)
            out += ',';
        const Action& a = rule.actions[i];
        if (const MoveTo* m = std::get_if<MoveTo>(&a)) {
            out += "{\"MoveTo\":";
            jsonkit::write_string(out, m->mailbox);
            out += '}';
        } else {
            out += std::holds_alternative<MarkRead>(a) ? "\"MarkRead\"" : "\"Flag\"";
        }
    }
    out += "]}";
    return out;
}

core_base::Result<Rule, std::string> read_rule(std::string_view json) {
    auto r = jsonkit::from_text<Rule>(json);
    if (!r)
        return core_base::err(r.error().text());
    return std::move(*r);
}

// The pointers lead into the given rules, which must outlive the result and stay unchanged while
// it is used. Actions come in rule order, then in their order within the rule, and repeats are
// kept: two matching rules that both flag give two Flag entries.
std::vector<const Action*> decide(const std::vector<Rule>& rules, const mail::Summary& message) {
    std::vector<const Action*> out;
    std::string subject;
    std::vector<std::string> senders;
    bool prepared = false;
    for (const Rule& rule : rules) {
        // A rule without conditions must be skipped here: all starts as true, so its actions would
        // otherwise apply to every message.
        if (!rule.enabled || rule.conditions.empty())
            continue;
        if (!prepared) {
            // Folded once per message, and only when some rule may match.
            subject = core_search::fold::fold(message.subject.value_or(""));
            // Name and address are joined into one string per sender, so a condition can match
            // either of them. Without a sender the list stays empty and no FromContains holds.
            if (message.from)
                for (const mail::Address& a : *message.from)
                    senders.push_back(core_search::fold::fold(a.name.value_or("") + " " + a.email));
            prepared = true;
        }
        bool all = true;
        for (const Condition& c : rule.conditions) {
            const std::string& text = std::visit([](const auto& x) -> const std::string& { return x.text; }, c);
            // The wanted text is folded like the subject and senders, as the search compares plain
            // bytes. It is trimmed first, so " news " looks for "news".
            std::string wanted = core_search::fold::fold(core_base::text::trim_white_space(text));
            bool holds = false;
            // An empty text would be found in any string, so a blank condition counts as not
            // holding and keeps its whole rule from applying.
            if (!wanted.empty()) {
                if (std::holds_alternative<SubjectContains>(c))
                    holds = subject.find(wanted) != std::string::npos;
                else
                    holds = std::any_of(senders.begin(), senders.end(),
                                        [&](const std::string& s) { return s.find(wanted) != std::string::npos; });
            }
            if (!holds) {
                all = false;
                break;
            }
        }
        if (all)
            for (const Action& a : rule.actions)
                out.push_back(&a);
    }
    return out;
}

// Stored rows are parsed by read_rule, so they meet the same checks as a rule read from text
// directly.
core_base::Result<std::optional<Rule>, std::string> next_rule(core_search::sql::Statement& rows) {
    return cache::next_body<Rule>(rows, [](std::string_view body) { return read_rule(body); });
}

core_base::Result<std::optional<mail::Summary>, std::string> next_message(core_search::sql::Statement& rows) {
    return cache::next_body<mail::Summary>(rows, [](std::string_view body) { return mail::summary_from_json(body); });
}

} // namespace core_mail::rules
