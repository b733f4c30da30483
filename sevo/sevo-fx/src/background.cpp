#include "sevo_fx/background.hpp"

#include "core_base/text.hpp"

namespace sevo_fx::background {

std::string Effect::key() const {
    switch (kind) {
    case Kind::Blur: return payload == std::uint8_t(BlurKind::Portrait) ? "blur-portrait" : "blur-standard";
    case Kind::Colour: return "colour-" + std::to_string(unsigned(payload));
    case Kind::None: break;
    }
    return "none";
}

Effect Effect::from_key(std::string_view key) {
    if (key == "blur" || key == "blur-standard")
        return blur(BlurKind::Standard);
    if (key == "blur-portrait")
        return blur(BlurKind::Portrait);
    constexpr std::string_view colour_prefix = "colour-";
    if (key.substr(0, colour_prefix.size()) == colour_prefix) {
        auto n = core_base::text::plus_digits(key.substr(colour_prefix.size()));
        if (n && *n < 3)
            return colour(std::uint8_t(*n));
    }
    return {};
}

// Placeholders until the segmentation network is built in: no model, and
// the picture passes unchanged.
struct Model::Plan {};
struct Background::State {};

core_base::Result<Model, std::string> Model::load() {
    return core_base::err(std::string("the background model is not built in"));
}

std::optional<Model> Model::shared() {
    return std::nullopt;
}

core_base::Result<std::vector<float>, std::string> Model::mask(std::span<const std::uint8_t>, unsigned,
                                                               unsigned) const {
    return core_base::err(std::string("the background model is not built in"));
}

Background::Background() : state_(std::make_unique<State>()) {}
Background::~Background() = default;
Background::Background(Background&&) noexcept = default;
Background& Background::operator=(Background&&) noexcept = default;
void Background::apply(Effect, const std::optional<Model>&, std::span<std::uint8_t>, unsigned, unsigned) {}

} // namespace sevo_fx::background
