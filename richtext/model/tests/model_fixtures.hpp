#pragma once
// Models over real engine sessions for the model tests: documents stated
// through the side-format model, positions, a recorder of the commands the
// model sends, and short looks at the session's document.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "richtext_model/model.hpp"
#include "rt_fixtures.hpp"
#include "scribola_engine/session.hpp"
#include "jsonkit/write.hpp"

namespace rtm {

using richtext_model::Model;
using scribola_doc::Path;
using scribola_doc::Pos;
namespace fm = scribola_formats::model;

inline Model model_of(scribola_doc::Document doc) {
    Model m;
    m.load(std::move(doc));
    return m;
}
inline Model model_of(std::vector<fm::FBlock> blocks) {
    return model_of(rtfx::doc_of(std::move(blocks)));
}

inline Pos at(std::initializer_list<std::uint32_t> path, std::size_t off) {
    return Pos{scribola_doc::StoryRef::body(), Path(path), off};
}

inline const scribola_doc::Paragraph &para(const Model &m,
                                           std::initializer_list<std::uint32_t> path) {
    const auto *p = m.session().document.para_at(at(path, 0));
    EXPECT_NE(p, nullptr);
    static const scribola_doc::Paragraph none;
    return p ? *p : none;
}
inline std::string text_of(const Model &m, std::initializer_list<std::uint32_t> path = {0}) {
    return para(m, path).text;
}
inline void caret(Model &m, const Pos &p) {
    m.set_selection(p, p);
}

inline std::size_t undo_depth(const Model &m) {
    return m.session().undo_stack.size();
}
inline void undo(Model &m) {
    ASSERT_TRUE(m.command(richtext_model::EditCommand::Kind::Undo).ok());
}

// The commands the session runs from now on, as "id args" lines.
struct Recorder {
    Model &m;
    explicit Recorder(Model &model) : m(model) { m.session().macro_recording.emplace(); }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto &[id, a] : m.session().macro_recording->steps)
            out.push_back(id + " " + jsonkit::to_string(a));
        return out;
    }
    // The last recorded command that is not a caret or selection step.
    std::string last_change() const {
        const auto l = lines();
        for (auto it = l.rbegin(); it != l.rend(); ++it)
            if (it->rfind("select.", 0) != 0 && it->rfind("caret.", 0) != 0)
                return *it;
        return "";
    }
};

inline fm::Fmt font(std::string name, fm::Fmt f = {}) {
    f.font = std::move(name);
    return f;
}

// A PNG picture of one pixel.
inline std::vector<std::uint8_t> png_bytes() {
    static const unsigned char PNG[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
        0xDA, 0x63, 0x64, 0x60, 0xF8, 0x5F, 0x0F, 0x00, 0x02, 0x87, 0x01, 0x80, 0xEB, 0x47,
        0xBA, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    return {std::begin(PNG), std::end(PNG)};
}

inline fm::Picture picture(float w = 40, float h = 30) {
    fm::Picture pic;
    pic.format = "png";
    pic.data = png_bytes();
    pic.width = w;
    pic.height = h;
    return pic;
}

} // namespace rtm

namespace rtm {

// A table of one paragraph per cell.
inline fm::FTable table(std::vector<std::vector<std::string>> rows) {
    fm::FTable t;
    for (auto &r : rows) {
        std::vector<fm::Cell> cells;
        for (auto &s : r) {
            fm::Cell c;
            c.blocks.emplace_back(rtfx::text(s));
            cells.push_back(std::move(c));
        }
        t.rows.push_back(std::move(cells));
    }
    return t;
}

} // namespace rtm
