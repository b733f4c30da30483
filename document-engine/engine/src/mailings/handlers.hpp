#pragma once
// Mail merge: the recipient list and its filter, merge fields and their
// preview, Finish & Merge, envelopes and labels, and the commands of the
// Mailings tab (internal).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scribola_engine/cmd.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::mailings {

using Record = std::vector<std::string>;

// Equal texts when ASCII letters are folded.
bool same_ascii(std::string_view a, std::string_view b);

// ---- the recipient list (recipients.cpp) ----
std::vector<Record> parse_csv(std::string_view text);
// The workbook's sheet of the name: exactly the same, else the same with
// white space trimmed from the request and ASCII letters compared in either case.
std::optional<std::string> find_sheet(const std::vector<std::string>& names, std::string_view wanted);
std::optional<std::string> file_extension(std::string_view path);
std::string field_text(const jsonkit::Value& v);
std::optional<session::FilterOp> parse_op(std::string_view text);
std::string_view op_name(session::FilterOp op);
core_base::Result<std::vector<session::RecipientSort>, std::string> parse_sort(const std::vector<std::string>& fields,
                                                                                     const jsonkit::Value* value);
int compare_values(std::string_view a, std::string_view b);
// A decimal number with optional sign, fraction and exponent, or "inf",
// "infinity" or "nan" in either case, white space around it trimmed; nothing
// for any other text (hexadecimal among them).
std::optional<double> decimal_number(std::string_view t);
std::vector<std::size_t> select_records(const session::RecipientList& m);
void reselect(Session& s);
jsonkit::Value filter_summary(const Session& s);
jsonkit::Value rules_json(const std::vector<session::FilterRule>& rules);
jsonkit::Value sort_json(const std::vector<session::RecipientSort>& sort);
CmdResult load_recipients(Session& s, const jsonkit::Value& args);

// ---- merge fields (fields.cpp) ----
struct FieldValue {
    enum class Kind : std::uint8_t { Text, Next, Skip };
    Kind kind = Kind::Text;
    std::string text;
};
std::optional<std::string> mergefield_name(std::string_view code);
std::optional<std::string> placeholder(std::string_view code);
std::optional<FieldValue> field_value(const Session& s, std::string_view code, std::size_t record);
jsonkit::Value match_address_fields(const std::vector<std::string>& fields);
std::string address_block(const Session& s, std::size_t record);
std::string greeting_line(const Session& s, std::size_t record);
std::vector<std::uint32_t> header_footer_ids(const scribola_doc::Document& d);
// The stories a merge fills: the body, then the header and footer parts.
std::vector<scribola_doc::StoryRef> merge_stories(const scribola_doc::Document& d);
void refresh(Session& s);
CmdResult insert_merge_field(Session& s, const std::string& code, const std::string& result);
std::string quote_field_name(std::string_view name);
jsonkit::Value go_to_record(Session& s, std::int64_t index);

// ---- Finish & Merge, envelopes and labels (finish.cpp) ----
CmdResult finish(Session& s, const jsonkit::Value& args);
CmdResult envelopes(Session& s, const jsonkit::Value& args);
CmdResult labels(Session& s, const jsonkit::Value& args);

// ---- the other commands (commands.cpp) ----
CmdResult start(Session& s, const jsonkit::Value& args);
CmdResult edit_recipients(Session& s, const jsonkit::Value& args);
CmdResult filter_recipients(Session& s, const jsonkit::Value& args);
CmdResult sort_recipients(Session& s, const jsonkit::Value& args);
CmdResult insert_field(Session& s, const jsonkit::Value& args);
CmdResult insert_address_block(Session& s, const jsonkit::Value& args);
CmdResult insert_greeting_line(Session& s, const jsonkit::Value& args);
CmdResult rules(Session& s, const jsonkit::Value& args);
CmdResult match_fields_cmd(Session& s, const jsonkit::Value& args);
CmdResult highlight_fields(Session& s, const jsonkit::Value& args);
CmdResult preview(Session& s, const jsonkit::Value& args);
CmdResult next(Session& s, const jsonkit::Value& args);
CmdResult previous(Session& s, const jsonkit::Value& args);
CmdResult first(Session& s, const jsonkit::Value& args);
CmdResult last(Session& s, const jsonkit::Value& args);
CmdResult go_to(Session& s, const jsonkit::Value& args);
CmdResult find_recipient(Session& s, const jsonkit::Value& args);
CmdResult check_errors(Session& s, const jsonkit::Value& args);
CmdResult print_documents(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::cmd::mailings
