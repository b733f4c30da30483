// Fetched pictures decoded in the background and handed to the UI thread.
#include "sevo_app/ui/views/picture.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "gui/headless.hpp"
#include "gui/img.hpp"

namespace {

// A 2 x 1 PNG: opaque red, then blue at half opacity.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00"
    "\x01\x08\x06\x00\x00\x00\xf4\x22\x7f\x8a\x00\x00\x00\x0e\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf"
    "\xc0\x00\x42\x0d\x00\x0f\x7a\x03\x7e\x77\xe9\x7f\x97\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42"
    "\x60\x82",
    71);

TEST(Pictures, DecodedInTheBackgroundAndDeliveredAsBgraOnTheUiThread) {
    gui::TestApp t;
    struct Result {
        std::shared_ptr<const gui::ImageData> image;
        std::thread::id thread;
    };
    std::optional<Result> picture, junk;
    auto a = sevo_app::views::decode_picture(t.app(), kPng, [&](auto image, gui::App &) {
        picture = Result{std::move(image), std::this_thread::get_id()};
    });
    auto b = sevo_app::views::decode_picture(t.app(), "<html>404</html>", [&](auto image, gui::App &) {
        junk = Result{std::move(image), std::this_thread::get_id()};
    });
    EXPECT_FALSE(picture); // nothing arrives before the UI thread runs its work
    ASSERT_TRUE(t.run_until([&] { return picture && junk; }));

    EXPECT_EQ(picture->thread, std::this_thread::get_id());
    ASSERT_TRUE(picture->image);
    EXPECT_EQ(picture->image->format, gui::ImageData::Format::Bgra8);
    EXPECT_EQ(picture->image->pixels,
              (std::vector<uint8_t>{0, 0, 255, 255, 255, 0, 0, 128}));
    EXPECT_FALSE(junk->image);
}

} // namespace
