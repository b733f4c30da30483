// The Mailings tab's commands around the recipient list and the merge
// fields: the merge kind, editing, filtering and sorting the list, inserting
// fields and rules, the preview and its record steps, finding a recipient,
// the check for unknown fields and printing.
#include <algorithm>

#include "core_base/text.hpp"
#include "mailings/handlers.hpp"
#include "scribola_engine/io.hpp"

namespace scribola_engine::cmd::mailings {

namespace {

namespace tx = core_base::text;

// Turns a list of strings into a JSON array in the same order; an empty list becomes an empty
// array, not null.
jsonkit::Value strings(const std::vector<std::string>& list) {
    jsonkit::Array a;
    for (const auto& x : list)
        a.push_back(jsonkit::Value(x));
    return jsonkit::Value(std::move(a));
}


} // namespace

CmdResult start(Session& s, const jsonkit::Value& args) {
    // Case and outer white space do not matter: ` Labels ` is stored as `labels`. A missing `kind`
    // means letters, and an unknown one is refused before the session is touched.
    const std::string kind = tx::ascii_lower(tx::trim_white_space(p::str(args, "kind").value_or("letters")));
    static constexpr std::string_view KINDS[] = {"letters", "emails", "envelopes", "labels", "directory", "normal"};
    if (std::find(std::begin(KINDS), std::end(KINDS), kind) == std::end(KINDS))
        return core_base::err(
            CmdError::bad_params("`kind` must be one of letters, emails, envelopes, labels, directory, normal"));
    s.mail_merge.kind = kind;
    jsonkit::Object o;
    o.push("kind", kind);
    return jsonkit::Value(std::move(o));
}

CmdResult edit_recipients(Session& s, const jsonkit::Value& args) {
    auto& m = s.mail_merge;
    // The command has two uses. With an array in `rows` it replaces the list, and otherwise it
    // changes nothing and returns the list for editing, so a `rows` of another type counts as a
    // request to read.
    if (const auto* rows = args.is_object() ? args.get("rows") : nullptr; rows && rows->is_array()) {
        // Copies, not references: they are put back after load_recipients has run, so that editing
        // the rows does not lose the user's filter and sort order. The records are chosen again
        // afterwards, because they depend on both.
        const auto rules = m.rules;
        const auto sort = m.sort;
        jsonkit::Object a;
        a.push("rows", *rows);
        a.push("fields", args.get("fields") ? *args.get("fields") : jsonkit::Value());
        SEVO_TRY(auto loaded, load_recipients(s, jsonkit::Value(std::move(a))));
        m.rules = rules;
        m.sort = sort;
        reselect(s);
        jsonkit::Object o;
        o.push("fields", loaded.get("fields") ? *loaded.get("fields") : jsonkit::Value());
        // `records` counts the entries the merge will go through and `of` the whole source list,
        // so the two differ while a filter leaves rows out.
        o.push("records", static_cast<std::uint64_t>(m.records.size()));
        o.push("of", static_cast<std::uint64_t>(m.source.size()));
        return jsonkit::Value(std::move(o));
    }
    jsonkit::Array rows;
    // The rows come from the full source and not from the filtered records. An editor that sends
    // them back through `rows` therefore does not drop the recipients hidden by a filter.
    for (const auto& r : m.source)
        rows.push_back(strings(r));
    jsonkit::Object o;
    o.push("headers", strings(m.fields));
    o.push("rows", jsonkit::Value(std::move(rows)));
    o.push("records", static_cast<std::uint64_t>(m.records.size()));
    o.push("rules", rules_json(m.rules));
    o.push("sort", sort_json(m.sort));
    return jsonkit::Value(std::move(o));
}

CmdResult filter_recipients(Session& s, const jsonkit::Value& args) {
    auto& m = s.mail_merge;
    // The new rules are built on the side and put into the session after everything has parsed, so
    // an error in the last rule leaves the old filter and sort in force. A missing or null `rules`
    // gives an empty set, which removes the filter.
    std::vector<session::FilterRule> rules;
    const auto* given = args.is_object() ? args.get("rules") : nullptr;
    if (given && !given->is_null()) {
        const auto* arr = given->as_array();
        if (!arr)
            return core_base::err(CmdError::bad_params("`rules` must be an array of {field, op, value, join}"));
        if (arr->size() > 64)
            return core_base::err(CmdError::bad_params("at most 64 filter rules"));
        for (const auto& el : *arr) {
            const auto field = el.is_object() ? p::str(el, "field") : std::nullopt;
            if (!field)
                return core_base::err(CmdError::bad_params("each rule needs a `field`"));
            // `comparison` is accepted as a second name for `op`, and with neither the rule tests
            // for equality.
            const std::string op_text(p::str(el, "op") ? *p::str(el, "op") : p::str(el, "comparison").value_or("equal"));
            const auto op = parse_op(op_text);
            if (!op)
                return core_base::err(CmdError::bad_params(
                    "unknown `op` `" + op_text +
                    "`; one of equal, notEqual, less, greater, lessOrEqual, greaterOrEqual, blank, notBlank, contains, "
                    "notContains"));
            // A rule without `join` is joined by and. The word may be in any case and have white
            // space around it, but anything except and/or is an error.
            bool or_join = false;
            if (const auto j = p::str(el, "join")) {
                const std::string jt = tx::ascii_lower(tx::trim_white_space(*j));
                if (jt == "or")
                    or_join = true;
                else if (jt != "and")
                    return core_base::err(CmdError::bad_params("`join` must be \"and\" or \"or\""));
            }
            // A missing value becomes an empty string rather than an error, since operators such
            // as `blank` need none.
            const auto* v = el.get("value");
            std::string value = v ? field_text(*v) : std::string();
            const std::string_view want = tx::trim_white_space(*field);
            // The name is matched without its outer white space through same_ascii, but the rule
            // stores the list's own spelling of the field. A name that is not in the list stops
            // the command here.
            auto it = std::find_if(m.fields.begin(), m.fields.end(), [&](const std::string& f) { return same_ascii(f, want); });
            if (it == m.fields.end())
                return core_base::err(
                    CmdError::bad_params("no field named `" + std::string(*field) + "` in the recipient list"));
            rules.push_back(session::FilterRule{*it, std::move(value), or_join, *op});
        }
    }
    // The sort follows three cases: a `sort` key replaces it, `rules` without `sort` keeps it, and
    // neither key clears it. A call with empty arguments thus resets filter and sort together,
    // while a null `rules` removes the filter and keeps the sort.
    auto sort = m.sort;
    if (const auto* sv = args.is_object() ? args.get("sort") : nullptr) {
        auto parsed = parse_sort(m.fields, sv);
        if (!parsed)
            return core_base::err(CmdError::bad_params(parsed.error()));
        sort = std::move(parsed).value();
    } else if (!given) {
        sort.clear();
    }
    m.rules = std::move(rules);
    m.sort = std::move(sort);
    reselect(s);
    return filter_summary(s);
}

CmdResult sort_recipients(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* v = nullptr;
    // Accepts a full `sort` value or the short form with `field` at the top level, where the
    // arguments themselves serve as the one sort key. If both are there, `sort` wins; with
    // neither, parse_sort gets a null pointer.
    if (args.is_object())
        v = args.get("sort") ? args.get("sort") : args.get("field") ? &args : nullptr;
    auto parsed = parse_sort(s.mail_merge.fields, v);
    if (!parsed)
        return core_base::err(CmdError::bad_params(parsed.error()));
    s.mail_merge.sort = std::move(parsed).value();
    reselect(s);
    return filter_summary(s);
}

CmdResult insert_field(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(const auto field, p::req_str(args, "field"));
    // The bytes C2 AB and C2 BB are the UTF-8 guillemets around a placeholder. The result given
    // here is a first value: insert_merge_field ends with a refresh, which replaces it by the
    // placeholder or by the previewed record's value.
    return insert_merge_field(s, "MERGEFIELD " + quote_field_name(field), "\xC2\xAB" + std::string(field) + "\xC2\xBB");
}

CmdResult insert_address_block(Session& s, const jsonkit::Value&) {
    // The literal is split after the escape on purpose. A hex escape takes in all hex digits that
    // follow, so the A of AddressBlock would otherwise become part of it.
    return insert_merge_field(s, "ADDRESSBLOCK", "\xC2\xAB" "AddressBlock" "\xC2\xBB");
}

CmdResult insert_greeting_line(Session& s, const jsonkit::Value&) {
    return insert_merge_field(s, "GREETINGLINE", "\xC2\xAB" "GreetingLine" "\xC2\xBB");
}

CmdResult rules(Session& s, const jsonkit::Value& args) {
    std::string rule(p::str(args, "rule").value_or("NEXT"));
    // Makes the rule name upper case in ASCII for the comparisons below. A name that matches none
    // of them inserts NEXT, the same as no name at all.
    for (auto& c : rule)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    const std::string field = quote_field_name(p::str(args, "field").value_or("Field"));
    const std::string value(p::str(args, "value").value_or(""));
    std::string code;
    if (rule == "MERGEREC")
        code = "MERGEREC";
    else if (rule == "SKIPIF" || rule == "NEXTIF")
        code = rule + " { MERGEFIELD " + field + " } = \"" + value + "\"";
    else if (rule == "IF")
        code = "IF { MERGEFIELD " + field + " } = \"" + value + "\" \"" + std::string(p::str(args, "then").value_or("")) +
               "\" \"" + std::string(p::str(args, "else").value_or("")) + "\"";
    else
        code = "NEXT";
    return insert_merge_field(s, code, "");
}

CmdResult match_fields_cmd(Session& s, const jsonkit::Value&) {
    jsonkit::Object o;
    o.push("fields", strings(s.mail_merge.fields));
    o.push("address", match_address_fields(s.mail_merge.fields));
    return jsonkit::Value(std::move(o));
}

CmdResult highlight_fields(Session& s, const jsonkit::Value& args) {
    // Without `value` the command works as a toggle. It just sets the flag and returns it, with no
    // refresh, as the field results do not depend on it.
    s.mail_merge.highlight = p::boolean(args, "value").value_or(!s.mail_merge.highlight);
    jsonkit::Object o;
    o.push("value", s.mail_merge.highlight);
    return jsonkit::Value(std::move(o));
}

CmdResult preview(Session& s, const jsonkit::Value& args) {
    s.mail_merge.previewing = p::boolean(args, "value").value_or(!s.mail_merge.previewing);
    // The flag has to be set before the refresh, which reads it to choose between placeholders and
    // values. The record number sent back counts from 1, while `current` counts from 0.
    refresh(s);
    jsonkit::Object o;
    o.push("preview", s.mail_merge.previewing);
    o.push("record", static_cast<std::uint64_t>(s.mail_merge.current + 1));
    return jsonkit::Value(std::move(o));
}

CmdResult next(Session& s, const jsonkit::Value&) {
    return go_to_record(s, static_cast<std::int64_t>(s.mail_merge.current) + 1);
}
CmdResult previous(Session& s, const jsonkit::Value&) {
    // The cast to a signed type comes before the subtraction. From record 0 this gives -1, which
    // go_to_record turns back into 0; unsigned arithmetic would wrap to a huge index and land on
    // the last record.
    return go_to_record(s, static_cast<std::int64_t>(s.mail_merge.current) - 1);
}
CmdResult first(Session& s, const jsonkit::Value&) { return go_to_record(s, 0); }
CmdResult last(Session& s, const jsonkit::Value&) {
    // The maximum with 1 keeps an empty list from computing 0 - 1 in an unsigned type; the result
    // is then index 0.
    return go_to_record(s, static_cast<std::int64_t>(std::max<std::size_t>(s.mail_merge.records.size(), 1) - 1));
}

CmdResult go_to(Session& s, const jsonkit::Value& args) {
    const auto bad = CmdError::bad_params("`record` must be a record number (1 = the first)");
    const auto* v = args.is_object() ? args.get("record") : nullptr;
    std::optional<std::int64_t> n;
    if (v && v->is_number() && v->get_number().is_integer()) {
        const auto& num = v->get_number();
        if (num.is_u64()) {
            // A number above INT64_MAX leaves `n` empty and ends in the error below, as the cast
            // could not hold it.
            if (num.u64() <= static_cast<std::uint64_t>(INT64_MAX))
                n = static_cast<std::int64_t>(num.u64());
        } else {
            n = num.i64();
        }
    } else if (v && v->is_string()) {
        std::string_view t = tx::trim_white_space(v->get_string());
        bool neg = false;
        if (!t.empty() && (t[0] == '+' || t[0] == '-'))
            neg = t[0] == '-', t.remove_prefix(1);
        // One sign has been taken off already, and the test for `+` refuses a second one, as in
        // `-+5`. The value is read without its sign, so the lowest number needs the branch of its
        // own below: its size is one more than INT64_MAX.
        if (auto d = tx::plus_digits(t); d && !t.empty() && t[0] != '+') {
            if (*d <= static_cast<std::uint64_t>(INT64_MAX))
                n = neg ? -static_cast<std::int64_t>(*d) : static_cast<std::int64_t>(*d);
            else if (neg && *d == static_cast<std::uint64_t>(INT64_MAX) + 1)
                n = INT64_MIN; // as low as a JSON number may go
        }
    }
    if (!n)
        return core_base::err(bad);
    // Record numbers start at 1 and indexes at 0, so 3 becomes 2. INT64_MIN is passed on as it is,
    // because subtracting 1 would overflow; go_to_record takes any negative index to the first
    // record anyway.
    return go_to_record(s, *n == INT64_MIN ? *n : *n - 1);
}

CmdResult find_recipient(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(const auto text, p::req_str(args, "text"));
    // Both sides are lowered, so case does not matter, and a match inside a field's text is
    // enough. The search runs over the selected records from the first one, wherever the preview
    // stands.
    const std::string want = io::unicode_lower(text);
    auto& m = s.mail_merge;
    for (std::size_t i = 0; i < m.records.size(); ++i)
        for (const auto& v : m.records[i])
            if (io::unicode_lower(v).find(want) != std::string::npos) {
                // A hit also turns the preview on, so the refresh shows the record found. Without
                // a hit the function ends in an error and leaves the current record and the
                // preview alone.
                m.current = i;
                m.previewing = true;
                refresh(s);
                jsonkit::Object o;
                o.push("record", static_cast<std::uint64_t>(i + 1));
                return jsonkit::Value(std::move(o));
            }
    return core_base::err(CmdError::failed("no matching recipient"));
}

CmdResult check_errors(Session& s, const jsonkit::Value&) {
    std::vector<std::string> names;
    // Every story, not only the merged ones: a misnamed field in a note or a
    // text box is still an error to show.
    for (const auto story : s.document.all_stories())
        for (const auto& path : s.document.para_paths(story)) {
            const auto* b = s.document.block(story, path);
            const scribola_doc::Paragraph* p = b ? b->para() : nullptr;
            if (!p)
                continue;
            for (const auto& o : p->objects)
                if (const auto* f = o.as<scribola_doc::InlineObject::Field>())
                    if (auto name = mergefield_name(f->instr);
                        name && std::find(names.begin(), names.end(), *name) == names.end())
                        names.push_back(*name);
        }
    std::vector<std::string> unknown;
    // Field names are compared by same_ascii, as in value_of, so a name reported here is one that
    // would find no value in the merge. A document without merge fields is `ok`.
    for (const auto& n : names)
        if (std::none_of(s.mail_merge.fields.begin(), s.mail_merge.fields.end(),
                         [&](const std::string& f) { return same_ascii(f, n); }))
            unknown.push_back(n);
    jsonkit::Object o;
    o.push("ok", unknown.empty());
    o.push("unknownFields", strings(unknown));
    o.push("records", static_cast<std::uint64_t>(s.mail_merge.records.size()));
    return jsonkit::Value(std::move(o));
}

CmdResult print_documents(Session& s, const jsonkit::Value& args) {
    jsonkit::Value copy = args;
    if (auto* obj = copy.as_object()) {
        jsonkit::Object kept;
        // Copies all keys but `path`, so finish runs as if no output path had been given.
        // Arguments that are not an object go through unchanged.
        for (const auto& [k, v] : *obj)
            if (k != "path")
                kept.push(k, v);
        copy = jsonkit::Value(std::move(kept));
    }
    // The print dialog is asked for after the merge has succeeded; on an error this returns at
    // once and no request is queued.
    SEVO_TRY(auto result, finish(s, copy));
    jsonkit::Object req;
    req.push("open", std::string("print"));
    s.push_ui_request(jsonkit::Value(std::move(req)));
    return result;
}

} // namespace scribola_engine::cmd::mailings
