#pragma once
// The spelling and grammar findings of one paragraph, in paragraph offsets.
#include <array>
#include <cstdint>
#include <vector>

#include "scribola_layout/para.hpp"
#include "scribola_proof/proof.hpp"

namespace scribola_layout::para {

// The checker's findings, sorted by (start, end), less those that touch a run
// that must not be proofed. Paragraphs above 100,000 bytes and blank ones are
// not checked.
std::vector<scribola_proof::Issue> paragraph_issues(const scribola_doc::para::Paragraph& p,
                                                    const std::vector<ProofRun>& runs,
                                                    std::array<std::uint8_t, 3> options,
                                                    bool grammar, bool list_item);

} // namespace scribola_layout::para
