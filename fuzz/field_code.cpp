// Field instructions come from any document: taking them apart, finding and
// running their date pictures and applying their case and number switches must
// never crash, and the results must keep their promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core_base/text.hpp"
#include "scribola_engine/date_picture.hpp"
#include "scribola_engine/references.hpp"
#include "scribola_layout/field_switches.hpp"
#include "scribola_layout/fields.hpp"

// Splits the input into an eight-byte header, from which a date, time and day count are made, and
// an instruction text that goes through parsing, date pictures, case switches and number formats
// in turn. Wherever a result has a known property, a mismatch aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace scribola_engine::cmd;
    namespace lf = scribola_layout::fields;
    // The header reads data[0] to data[7], and size - 8 would wrap below that; exactly eight bytes
    // give an empty instruction.
    if (size < 8)
        return 0;
    // Eight bytes pick a moment; the rest is the instruction.
    const std::int64_t year = std::int64_t(data[0] | (data[1] << 8)) - 2000;
    // Month runs 0 to 13 and day 0 to 32, so values just outside the calendar occur on both sides.
    const std::uint32_t month = data[2] % 14, day = data[3] % 33;
    const std::int64_t days = std::int64_t(data[4] | (data[5] << 8)) * (data[6] & 1 ? -1 : 1);
    const insert::TimeOfDay time{std::uint32_t(data[7] % 24), std::uint32_t(data[6] % 60),
                                 std::uint32_t(data[5] % 60)};
    const std::string_view instr(reinterpret_cast<const char *>(data + 8), size - 8);

    const auto code = references::FieldCode::parse(instr);
    for (char c : code.name)
        if (c >= 'a' && c <= 'z')
            std::abort();
    (void)lf::has_p_switch(instr);

    if (auto picture = references::date_picture(instr)) {
        if (picture->empty())
            std::abort();
        (void)insert::format_date_parts(*picture, year, month, day, time, days);
    }
    (void)insert::format_date_parts(instr, year, month, day, time, days);
    if (!insert::format_date_parts("", year, month, day, time, days).empty())
        std::abort();

    const std::string cased = lf::apply_case_switch(instr, std::string(instr));
    if (core_base::text::utf8_valid(instr) && !core_base::text::utf8_valid(cased))
        std::abort();
    // A fixed Upper switch must give the same text as calling upper_text directly.
    if (core_base::text::utf8_valid(instr) &&
        lf::apply_case_switch("X \\* Upper", std::string(instr)) != lf::upper_text(instr))
        std::abort();
    // Without a format switch Decimal is used. The product below wraps modulo 2^32: days = -1
    // gives 4294966319.
    const auto format = lf::format_switch(instr).value_or(scribola_doc::NumFormat::Decimal);
    (void)lf::field_number(instr, format, std::uint32_t(days) * 977u);
    (void)lf::dollar_text(double(days) / 7.0);
    return 0;
}
