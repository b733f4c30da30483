#pragma once
// Background effects on the own camera picture: a person mask from a small
// segmentation network, then the background blurred or painted over.
#include "core_base/result.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sevo_fx::background {

enum class BlurKind : std::uint8_t { Portrait = 0, Standard = 1 };

// The user's choice, kept in the device-choice file by its key.
struct Effect {
    enum class Kind : std::uint8_t { None = 0, Blur = 1, Colour = 2 };
    Kind kind = Kind::None;
    // Blur: the BlurKind; Colour: the colour's number (0, 1, 2 in use).
    std::uint8_t payload = 0;

    static Effect none() { return {}; }
    static Effect blur(BlurKind kind) { return {Kind::Blur, std::uint8_t(kind)}; }
    static Effect colour(std::uint8_t n) { return {Kind::Colour, n}; }

    std::string key() const;
    static Effect from_key(std::string_view key);
    friend bool operator==(const Effect&, const Effect&) = default;
};

// The person-matting network, loaded once; copies share the loaded plan.
// `mask` may run on several threads at once on the same model.
class Model {
public:
    using MaskResult = core_base::Result<std::vector<float>, std::string>;
    using MaskFunction = std::function<MaskResult(std::span<const std::uint8_t> rgb, unsigned width, unsigned height)>;

    // The embedded network, ready to run; an error text ("model pozadí: …")
    // when the inference engine refuses it.
    static core_base::Result<Model, std::string> load();
    // A model whose masks come from the given function instead of the
    // network (for tests of what the masks are used for).
    static Model from_function(MaskFunction masks);
    // The process's model: nothing while it loads (the first ask starts the
    // loader thread "sevo-fx-model"), after a failed load, or when the
    // thread could not start.
    static std::optional<Model> shared();
    // 256 × 144 person weights (row-major) for a packed RGB frame.
    MaskResult mask(std::span<const std::uint8_t> rgb, unsigned width, unsigned height) const;

    // The width and height of the grid the masks are given on.
    static constexpr unsigned MASK_WIDTH = 256, MASK_HEIGHT = 144;
    // The network's licence text, embedded beside it.
    static std::string_view licence();

    struct Plan;

private:
    std::shared_ptr<const Plan> plan_;
};

// The effect processor of one camera stream; keeps masks between frames.
class Background {
public:
    Background();
    ~Background();
    Background(Background&&) noexcept;
    Background& operator=(Background&&) noexcept;
    // Changes the packed RGB frame in place; a frame that cannot be
    // processed is left as it is.
    void apply(Effect effect, const std::optional<Model>& model, std::span<std::uint8_t> rgb, unsigned width,
               unsigned height);

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace sevo_fx::background
