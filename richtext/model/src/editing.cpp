// Plain editing outside the key actions: inserting and pasting text, deleting
// the selection, pictures from bytes, the selected picture and its size, and
// a picture's file type.
#include <cmath>

#include "model_util.hpp"
#include "richtext_model/model.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_formats/model.hpp"

namespace richtext_model {

using detail::args;
using scribola_doc::Paragraph;

// Empty text replaces the selection with nothing, which is a plain deletion and succeeds when
// nothing is selected.
Status Model::insert_text(std::string_view text) {
    if (text.empty())
        return delete_selection();
    // The command's result value is dropped; only its error is passed on.
    auto r = run("text.insert", args({{"text", jsonkit::Value(text)}}));
    if (!r)
        return std::move(r).take_err();
    return {};
}

Status Model::paste_text(std::string_view text) {
    return exec("edit.pasteText", args({{"text", jsonkit::Value(text)}}));
}

// A collapsed selection is success without running any command.
Status Model::delete_selection() {
    if (made().selection.collapsed())
        return {};
    return exec("text.delete", detail::no_args());
}

// The bytes travel as base64 because the command takes its arguments as JSON.
Status Model::insert_image(const std::vector<std::uint8_t> &bytes) {
    const std::string data = scribola_engine::cmd::insert::base64_encode(
        std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    return exec("insert.picture", args({{"data", jsonkit::Value(data)}}));
}

// A picture counts as selected when the selection covers exactly one object character, U+FFFC,
// which is 3 bytes in UTF-8. Any other selection, or an object that is no image, gives nothing.
std::optional<SelectedPicture> Model::selected_picture() const {
    const auto [start, end] = made().selection.ordered();
    if (start.path != end.path || end.off != start.off + 3)
        return std::nullopt;
    const auto *b = made().document.block(start.story, start.path);
    const Paragraph *p = b ? b->para() : nullptr;
    if (!p || !p->is_boundary(start.off) || !p->is_boundary(end.off) ||
        std::string_view(p->text).substr(start.off, 3) != "\xEF\xBF\xBC")
        return std::nullopt;
    std::size_t index = 0;
    // The nth object character in the text belongs to objects[n], so the ones before the selection
    // are counted. With characters at offsets 0 and 5 and the selection at 5, the index is 1. The
    // loop ends because the check above found one at start.off.
    for (std::size_t i = 0; (i = p->text.find("\xEF\xBF\xBC", i)) < start.off; i += 3)
        ++index;
    if (index >= p->objects.size())
        return std::nullopt;
    const auto *img = p->objects[index].as<scribola_doc::para::InlineObject::Image>();
    if (!img)
        return std::nullopt;
    return SelectedPicture{start, img->w, img->h};
}

// Without a selected picture this succeeds and changes nothing. Widths are held to 1 to 4000; NaN
// is tested first because clamp would let it through.
Status Model::resize_picture(float width) {
    if (!selected_picture())
        return {};
    jsonkit::Value w; // a width that is no number goes as null
    if (!std::isnan(width))
        w = jsonkit::Value(std::clamp(width, 1.0f, 4000.0f));
    return exec("picture.size", args({{"width", w}}));
}

// The content decides before the name does. Otherwise the part after the last dot is returned in
// its own case, so "a.PNG" gives "PNG", and a name without a dot comes back whole.
std::string image_ext(std::string_view name, const std::vector<std::uint8_t> &bytes) {
    if (auto sniffed = scribola_formats::model::sniff_image(bytes))
        return std::string(*sniffed);
    const auto dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

} // namespace richtext_model
