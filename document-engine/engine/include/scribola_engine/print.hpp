#pragma once
// Printing to a PDF print job: which pages go into the job and in which order
// (page range, odd or even pages, copies, collation), the paper every page is
// scaled onto, and the "file.printPdf" command. Nothing here talks to a printer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "scribola_engine/cmd.hpp"
#include "scribola_geom/paper.hpp"

namespace scribola_engine::session {
struct DocLayout;
}

namespace scribola_engine::print {

inline constexpr std::size_t JOB_LIMIT = 5000;

struct PrintPlan {
    std::vector<std::uint32_t> order; // 0-based page indices in output order
    std::uint64_t chosen = 0;
    std::uint32_t copies = 1;
};

using Paper = scribola_geom::Paper;

// "1-3, 5" into ascending 0-based page indices.
core_base::Result<std::vector<std::uint32_t>, std::string> parse_page_range(std::string_view text,
                                                                            std::size_t count);
core_base::Result<std::uint64_t, std::string> page_number(std::string_view part,
                                                          std::string_view digits,
                                                          std::size_t count);
core_base::Result<PrintPlan, cmd::CmdError> plan(const jsonkit::Value& args, std::size_t count,
                                                 std::size_t first, std::size_t last);
core_base::Result<std::optional<Paper>, cmd::CmdError> paper(const jsonkit::Value& args);

// "file.printPdf".
cmd::CmdResult print_pdf_command(Session& s, const jsonkit::Value& args);

} // namespace scribola_engine::print
