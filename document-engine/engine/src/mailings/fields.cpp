// Merge fields: reading their codes, their placeholders and their values for
// a record (the rules, the address block and the greeting line), matching
// the address roles to the list's fields, and the refresh that shows either
// placeholders or the previewed record.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core_base/text.hpp"
#include "mailings/handlers.hpp"
#include "scribola_engine/edit.hpp"

namespace scribola_engine::cmd::mailings {

namespace {

namespace tx = core_base::text;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::PartKind;
using scribola_doc::StoryRef;


// Steps by whole UTF-8 characters, so white space outside ASCII also ends the word and no
// character is cut in two. Leading white space would give an empty word, so the callers trim
// first.
std::string_view first_word(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && !tx::is_white_space(tx::utf8_decode(t, i).c))
        i += tx::utf8_decode(t, i).length;
    return t.substr(0, i);
}

std::string keyword(std::string_view code) {
    std::string w(first_word(tx::trim_white_space(code)));
    for (auto& c : w)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return w;
}

// Reads the field from the first pair of braces in a rule: IF { MERGEFIELD City } = "Oslo" gives
// City. If the closing brace is missing the rest of the code is used, and braces around something
// other than a MERGEFIELD give nullopt.
std::optional<std::string> if_field_name(std::string_view code) {
    const auto lb = code.find('{');
    if (lb == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = code.substr(lb + 1);
    rest = rest.substr(0, rest.find('}'));
    return mergefield_name(rest);
}

const std::string& value_of(const Session& s, std::string_view field, std::size_t r) {
    // The function returns a reference, so the empty answer needs storage that outlives the call.
    static const std::string empty;
    const auto& m = s.mail_merge;
    // An index past the last record is expected, not an error: refresh moves there when a NEXT
    // follows the last record, and the fields after it then show nothing. A row shorter than the
    // field list reads as empty in the same way.
    if (r >= m.records.size())
        return empty;
    for (std::size_t i = 0; i < m.fields.size(); ++i)
        if (same_ascii(m.fields[i], field))
            return i < m.records[r].size() ? m.records[r][i] : empty;
    return empty;
}

// Splits a rule into operator, comparison value and remaining texts, and returns whether the
// condition holds together with those texts. For IF they are the true and the false text; NEXTIF
// and SKIPIF use the first part of the pair alone.
std::pair<bool, std::vector<std::string>> rule_condition(const Session& s, std::string_view code, std::size_t r) {
    const std::string field = if_field_name(code).value_or("");
    const std::string& v = value_of(s, field, r);
    const auto rb = code.find('}');
    std::string_view rest = rb == std::string_view::npos ? std::string_view() : code.substr(rb + 1);
    while (!rest.empty() && tx::is_white_space(tx::utf8_decode(rest, 0).c))
        rest.remove_prefix(tx::utf8_decode(rest, 0).length);
    std::size_t n = 0;
    while (n < rest.size() && (rest[n] == '<' || rest[n] == '=' || rest[n] == '>'))
        ++n;
    const std::string op(rest.substr(0, n));
    rest.remove_prefix(n);
    std::vector<std::string> quoted;
    std::size_t piece = 0, from = 0;
    while (true) {
        const auto q = rest.find('"', from);
        const std::string_view part = rest.substr(from, q == std::string_view::npos ? std::string_view::npos : q - from);
        // Cutting at the quotes puts the quoted texts at odd places. From "Oslo" "yes" "no" with
        // spaces between, pieces 1, 3 and 5 are kept and the blanks at 2 and 4 dropped. A text
        // with no closing quote runs to the end of the code.
        if (piece % 2 == 1)
            quoted.emplace_back(part);
        if (q == std::string_view::npos)
            break;
        from = q + 1;
        ++piece;
    }
    // The first quoted text is what the field is compared with. It is taken out of the list so
    // that the caller finds the true text at index 0 and the false text at index 1.
    const std::string c = quoted.empty() ? std::string() : quoted.front();
    if (!quoted.empty())
        quoted.erase(quoted.begin());
    int cmp = 0;
    bool unordered = false;
    const auto nv = decimal_number(v), nc = decimal_number(c);
    // Numbers are compared as such when both sides parse, so 10 is greater than 9; as text it
    // would come first. If one side is no number the comparison goes by bytes, and case counts.
    if (nv && nc) {
        if (std::isnan(*nv) || std::isnan(*nc))
            unordered = true;
        else
            cmp = *nv < *nc ? -1 : *nv > *nc ? 1 : 0;
    } else {
        cmp = v < c ? -1 : v > c ? 1 : 0;
    }
    bool holds;
    if (op == ">")
        holds = !unordered && cmp > 0;
    else if (op == "<")
        holds = !unordered && cmp < 0;
    else if (op == "<>")
        holds = unordered || cmp != 0;
    else if (op == "<=")
        holds = !unordered && cmp <= 0;
    else if (op == ">=")
        holds = !unordered && cmp >= 0;
    else
        holds = !unordered && cmp == 0;
    return {holds, quoted};
}

// An address role and the field names that count as it. The names are written without spaces and
// underscores, since find_field removes both before it compares.
struct Role {
    std::string_view key;
    std::vector<std::string_view> names;
};

const std::vector<Role>& roles() {
    static const std::vector<Role> list = {
        {"firstName", {"FirstName", "First", "GivenName"}},
        {"lastName", {"LastName", "Last", "Surname", "FamilyName"}},
        {"company", {"Company", "Organization", "CompanyName"}},
        {"address", {"Address", "AddressLine1", "Address1", "Street"}},
        {"city", {"City", "Town"}},
        {"state", {"State", "Province", "Region"}},
        {"postal", {"PostalCode", "ZIP", "ZipCode", "Postcode"}},
        {"country", {"Country"}},
        {"title", {"Title", "CourtesyTitle"}},
    };
    return list;
}

std::optional<std::string> find_field(const std::vector<std::string>& fields, const Role& role) {
    // The list's order decides, not the order of the synonyms: the first field that fits any of
    // them is taken. `First_Name` is compared as `FirstName`, but the field's own spelling is
    // returned so that value_of can find it.
    for (const auto& f : fields) {
        std::string bare;
        for (char c : f)
            if (c != ' ' && c != '_')
                bare += c;
        for (auto syn : role.names)
            if (same_ascii(bare, syn))
                return f;
    }
    return std::nullopt;
}

std::string role_value(const Session& s, std::string_view key, std::size_t r) {
    for (const auto& role : roles())
        if (role.key == key)
            if (auto f = find_field(s.mail_merge.fields, role))
                return value_of(s, *f, r);
    return {};
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (const auto& p : parts) {
        // Empty parts are left out together with their separator, so a record with gaps leaves no
        // doubled spaces, stray commas or blank lines in the address.
        if (p.empty())
            continue;
        if (!out.empty())
            out += sep;
        out += p;
    }
    return out;
}

void bump(Session& s) {
    // Stops at the maximum instead of wrapping to 0, so the counter never goes back to a value it
    // had before.
    if (s.generation != std::numeric_limits<std::uint64_t>::max())
        ++s.generation;
    s.modified = true;
}

} // namespace

std::optional<std::string> mergefield_name(std::string_view code) {
    const std::string_view t = tx::trim_white_space(code);
    std::size_t i = 0;
    while (i < t.size()) {
        const auto d = tx::utf8_decode(t, i);
        // A quote ends the keyword as well as white space does, so a name may follow MERGEFIELD
        // without a space.
        if (tx::is_white_space(d.c) || d.c == '"')
            break;
        i += d.length;
    }
    // The keyword is 10 bytes long. Checking the length first keeps a longer word that merely
    // begins with MERGEFIELD from matching, and makes the two substr calls valid.
    if (i != 10 || !same_ascii(t.substr(0, 10), "MERGEFIELD"))
        return std::nullopt;
    std::string_view rest = tx::trim_white_space(t.substr(10));
    if (!rest.empty() && rest[0] == '"') {
        rest.remove_prefix(1);
        // A quoted name may contain spaces and runs to the next quote, or to the end if there is
        // none. An unquoted one is a single word, so switches after it are ignored. MERGEFIELD
        // with nothing behind it gives an empty name, not nullopt.
        return std::string(rest.substr(0, rest.find('"')));
    }
    return std::string(first_word(rest));
}

// The two kinds of empty answer differ: nullopt means the code is no merge field and refresh
// leaves it alone, while an empty string means a rule, whose result is blanked while placeholders
// are shown.
std::optional<std::string> placeholder(std::string_view code) {
    if (auto name = mergefield_name(code))
        return "\xC2\xAB" + *name + "\xC2\xBB";
    const std::string k = keyword(code);
    if (k == "ADDRESSBLOCK")
        return std::string("\xC2\xAB" "AddressBlock" "\xC2\xBB");
    if (k == "GREETINGLINE")
        return std::string("\xC2\xAB" "GreetingLine" "\xC2\xBB");
    // An IF counts as a merge rule when its condition names a MERGEFIELD. Other IF fields are left
    // to the rest of the document.
    if (k == "IF")
        return if_field_name(code) ? std::optional<std::string>(std::string()) : std::nullopt;
    if (k == "NEXT" || k == "NEXTIF" || k == "SKIPIF" || k == "MERGEREC")
        return std::string();
    return std::nullopt;
}

// Works out one field for record `r` without moving on itself: Next and Skip are signals, and the
// caller keeps the record index. A conditional rule that does not hold gives empty text, and
// nullopt means no merge field.
std::optional<FieldValue> field_value(const Session& s, std::string_view code, std::size_t r) {
    using Kind = FieldValue::Kind;
    if (auto name = mergefield_name(code))
        return FieldValue{Kind::Text, value_of(s, *name, r)};
    const std::string k = keyword(code);
    if (k == "IF") {
        if (!if_field_name(code))
            return std::nullopt;
        const auto [holds, texts] = rule_condition(s, code, r);
        // The false text is the second one. If the rule has fewer texts than needed the result is
        // empty, so an IF with no false text shows nothing when it fails.
        const std::size_t i = holds ? 0 : 1;
        return FieldValue{Kind::Text, i < texts.size() ? texts[i] : std::string()};
    }
    if (k == "NEXT")
        return FieldValue{Kind::Next, {}};
    if (k == "NEXTIF")
        return rule_condition(s, code, r).first ? FieldValue{Kind::Next, {}} : FieldValue{Kind::Text, {}};
    if (k == "SKIPIF")
        return rule_condition(s, code, r).first ? FieldValue{Kind::Skip, {}} : FieldValue{Kind::Text, {}};
    if (k == "MERGEREC")
        return FieldValue{Kind::Text, std::to_string(r + 1)};
    if (k == "ADDRESSBLOCK")
        return FieldValue{Kind::Text, address_block(s, r)};
    if (k == "GREETINGLINE")
        return FieldValue{Kind::Text, greeting_line(s, r)};
    return std::nullopt;
}

jsonkit::Value match_address_fields(const std::vector<std::string>& fields) {
    jsonkit::Object o;
    for (const auto& role : roles()) {
        auto f = find_field(fields, role);
        o.push(std::string(role.key), f ? jsonkit::Value(*f) : jsonkit::Value());
    }
    return jsonkit::Value(std::move(o));
}

std::string address_block(const Session& s, std::size_t r) {
    auto v = [&](std::string_view key) { return role_value(s, key, r); };
    const std::string name = join({v("title"), v("firstName"), v("lastName")}, " ");
    const std::string st = join({v("state"), v("postal")}, " ");
    // State and postal code are joined first, so the comma stands between the city and whatever
    // there is of them. City Oslo with postal code 0150 and no state gives `Oslo, 0150`; a city
    // alone gets no comma.
    const std::string place = join({v("city"), st}, ", ");
    return join({name, v("company"), v("address"), place, v("country")}, "\n");
}

std::string greeting_line(const Session& s, std::size_t r) {
    const std::string name = join({role_value(s, "firstName", r), role_value(s, "lastName", r)}, " ");
    return name.empty() ? "Dear Sir or Madam," : "Dear " + name + ",";
}

std::vector<std::uint32_t> header_footer_ids(const scribola_doc::Document& d) {
    std::vector<std::uint32_t> out;
    for (const auto& [id, part] : d.parts)
        if (part.kind == PartKind::Header || part.kind == PartKind::Footer)
            out.push_back(id);
    return out;
}

std::vector<StoryRef> merge_stories(const scribola_doc::Document& d) {
    // The body comes first, then the headers and footers in the order of d.parts. Fields in other
    // stories, such as notes, are not refreshed.
    std::vector<StoryRef> stories{StoryRef::body()};
    for (std::uint32_t id : header_footer_ids(d))
        stories.push_back(StoryRef::part(id));
    return stories;
}

void refresh(Session& s) {
    const auto& m = s.mail_merge;
    // Values need both the preview and at least one record; with an empty list the placeholders
    // stay visible even while previewing.
    const bool values = m.previewing && !m.records.empty();
    for (const StoryRef story : merge_stories(s.document)) {
        // Starts again for each story, so a NEXT in the body does not move the headers. Within a
        // story it carries on from paragraph to paragraph, which is how one page can show several
        // records.
        std::size_t r = m.current;
        for (const auto& path : s.document.para_paths(story)) {
            const auto* b = s.document.block(story, path);
            const Paragraph* p = b ? b->para() : nullptr;
            if (!p)
                continue;
            std::vector<std::pair<std::size_t, std::string>> results;
            for (std::size_t i = 0; i < p->objects.size(); ++i) {
                const auto* f = p->objects[i].as<InlineObject::Field>();
                if (!f)
                    continue;
                auto ph = placeholder(f->instr);
                if (!ph)
                    continue;
                if (!values) {
                    results.emplace_back(i, *ph);
                    continue;
                }
                const auto v = field_value(s, f->instr, r);
                std::string text;
                if (v && v->kind == FieldValue::Kind::Text)
                    text = v->text;
                else if (v && v->kind == FieldValue::Kind::Next)
                    r = std::min(r + 1, m.records.size());
                results.emplace_back(i, std::move(text));
            }
            if (results.empty())
                continue;
            // The results are worked out on the read-only paragraph first, so one without merge
            // fields is never opened for writing. They are kept by object index, which stays right
            // because just the result texts change.
            auto mp = s.document.para_mut(story, path);
            if (!mp)
                continue;
            for (auto& [i, text] : results)
                if (auto* f = mp.value()->objects[i].as<InlineObject::Field>())
                    f->result = std::move(text);
            mp.value()->touch();
        }
    }
    bump(s);
}

CmdResult insert_merge_field(Session& s, const std::string& code, const std::string& result) {
    // Read before the selection is deleted, so the new field takes the formatting in force where
    // the user was typing.
    const auto props = s.typing_props();
    SEVO_TRY(const auto del, cmd::delete_selection(s));
    InlineObject::Field f;
    f.instr = code;
    f.result = result;
    SEVO_TRY(const auto at, s.document.insert_object(del.pos, InlineObject(std::move(f)), props));
    // The caret goes behind the new field before the refresh, which replaces result texts and adds
    // or removes no objects. Together they let the next insertion follow this field.
    s.selection = session::Selection::caret(at);
    refresh(s);
    return sel_result(s);
}

std::string quote_field_name(std::string_view name) {
    // A name with a space must be quoted or mergefield_name would stop at its first word: First
    // Name is written as "First Name", while City stays bare.
    return name.find(' ') != std::string_view::npos ? "\"" + std::string(name) + "\"" : std::string(name);
}

jsonkit::Value go_to_record(Session& s, std::int64_t i) {
    auto& m = s.mail_merge;
    const std::size_t n = std::max<std::size_t>(m.records.size(), 1);
    // Out-of-range indexes are pulled to the nearest record: with 5 records, -1 gives 0 and 7
    // gives 4, reported as record 5. `n` is at least 1, so n - 1 cannot wrap; an empty list
    // therefore reports record 1 of 1.
    m.current = i < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(i), n - 1);
    m.previewing = true;
    refresh(s);
    jsonkit::Object o;
    o.push("record", static_cast<std::uint64_t>(m.current + 1));
    o.push("of", static_cast<std::uint64_t>(n));
    return jsonkit::Value(std::move(o));
}

} // namespace scribola_engine::cmd::mailings
