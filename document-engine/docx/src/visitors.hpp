#pragma once
// Small operations the reader and the writer hand to the model's visitors:
// the equation colour rule, the text-box test and the fingerprint sink.
#include <cstdint>
#include <optional>
#include <string_view>

#include "scribola_doc/document.hpp"

namespace scribola_docx::visit {

// The colour all runs of an equation share, found run by run.
struct CommonColor {
    bool seen = false;
    std::optional<scribola_doc::props::Rgb> color;
    bool agree = true;
};
void equation_color_fold(CommonColor& state, const scribola_doc::math::MRun& run);
void clear_run_color(scribola_doc::math::MRun& run);
// A run without a colour of its own takes `color`.
void fill_run_color(scribola_doc::math::MRun& run, const scribola_doc::props::Rgb& color);
// When every run has the same set colour: the runs lose it and it is returned,
// to be kept once for the whole equation.
std::optional<scribola_doc::props::Rgb> hoist_color(scribola_doc::math::Nodes& nodes);

// A shape with a drawing id, or a group with such a shape among its direct
// children: the objects whose ids the reader checks once a read is done.
bool has_drawing_id(const scribola_doc::InlineObject& obj);

// A shape whose text box has a story, or a group with such a shape among its
// direct children.
bool has_text_box_story(const scribola_doc::InlineObject& obj);

// A place the canonical text of model records is written to, piece by piece.
class TextSink {
public:
    virtual void write_str(std::string_view text) = 0;
    virtual void write_char(char32_t c);

protected:
    ~TextSink() = default;
};

// Folds every byte written into a 64-bit FNV-1a state; never fails.
class FnvWriter final : public TextSink {
public:
    static constexpr std::uint64_t OFFSET_BASIS = 0xcbf29ce484222325ull;
    static constexpr std::uint64_t PRIME = 0x100000001b3ull;
    void write_str(std::string_view text) override {
        for (unsigned char b : text)
            state_ = (state_ ^ b) * PRIME;
    }
    std::uint64_t state() const { return state_; }

private:
    std::uint64_t state_ = OFFSET_BASIS;
};

} // namespace scribola_docx::visit
