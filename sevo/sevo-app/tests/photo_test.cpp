// Framing a picture: the loader's outcomes, the editor's rules, the JPEG
// that is sent, and the road through the main window's photo dialog.
#include "sevo_app/ui/photo/photo.hpp"

#include "main_window_harness.hpp"

#include "gui/img.hpp"

namespace {

using namespace main_window_harness;
namespace photo = sevo_app::ui::photo;

// RGB with a different colour in every 8 × 8 cell, so a misplaced cut shows.
std::vector<std::uint8_t> cells(std::uint32_t w, std::uint32_t h) {
    // Widening before the multiplication keeps the product from wrapping in 32 bits. Three bytes
    // per pixel, rows without padding.
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            auto* p = &rgb[(std::size_t(y) * w + x) * 3];
            // Pixel (16, 8) lies in cell (2, 1) and gets red 74, green 53. The products wrap at
            // 256: cell 7 gives 259, stored as 3. Blue stays at 128 everywhere, which the decoding
            // test below relies on.
            p[0] = std::uint8_t(x / 8 * 37), p[1] = std::uint8_t(y / 8 * 53), p[2] = 128;
        }
    return rgb;
}

std::string jpeg_of(std::uint32_t w, std::uint32_t h) {
    // The pixel vector is a temporary that lives to the end of the full expression, so the pointer
    // stays valid throughout the encoding.
    return *photo::encode_jpeg(cells(w, h).data(), w, h);
}

// A picture of one even value, built without the loader, so no preview has been drawn yet. The
// fill goes into all four channels, alpha included. The offset is the frame's centre in picture
// pixels, here the middle of the picture.
photo::Photo photo_of(std::uint32_t w, std::uint32_t h, std::uint8_t fill = 90) {
    auto image = std::make_shared<gui::ImageData>();
    image->width = w, image->height = h;
    image->pixels.assign(std::size_t(w) * h * 4, fill);
    photo::Photo p;
    p.picture = std::move(image);
    p.offset_x = float(w) / 2, p.offset_y = float(h) / 2;
    return p;
}

// The markers of a JPEG up to its scan.
std::vector<int> markers(const std::string& jpeg) {
    std::vector<int> out;
    // Starts past the two bytes of the start marker. The bound guarantees that the marker and both
    // length bytes can be read, so a truncated file ends the walk instead of running over.
    for (std::size_t i = 2; i + 4 <= jpeg.size() && std::uint8_t(jpeg[i]) == 0xFF;) {
        out.push_back(std::uint8_t(jpeg[i + 1]));
        // Compressed data follows the scan header and is not divided into segments with lengths,
        // so the walk cannot go on beyond it.
        if (out.back() == 0xDA)
            break;
        // The length is big-endian and counts its own two bytes but not the marker's. A JFIF
        // segment of length 16 at position 2 puts the next marker at 2 + 2 + 16 = 20.
        i += 2 + (std::size_t(std::uint8_t(jpeg[i + 2])) << 8 | std::uint8_t(jpeg[i + 3]));
    }
    return out;
}

TEST(PhotoLoading, TellsWhyAFileDoesNotOpen) {
    test_peer::TempDir dir("photo");
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;
    };
    // The size is given because the bytes contain zeros, which would end a plain C string. The
    // literal is split after \x18 because the f of "ftyp" is a hex digit and would be read as part
    // of the escape.
    const std::string heic("\0\0\0\x18"
                           "ftypheic\0\0\0\0",
                           16);
    for (const Case& c : {
             Case{"chybi.jpg", {}, "soubor se nedá přečíst"},
             Case{"slozka.jpg", {}, "soubor se nedá přečíst"},
             Case{"text.jpg", "just some words", "tento soubor se jako obrázek otevřít nedá"},
             Case{"fotka.heic", heic, "fotku ve formátu HEIC zatím neumíme, uložte ji jako JPEG"},
             // Twelve bytes are too few to count as a HEIC container.
             Case{"kratky.heic", heic.substr(0, 12), "tento soubor se jako obrázek otevřít nedá"},
             Case{"useknuty.jpg", jpeg_of(64, 64).substr(0, 300),
                  "tento soubor se jako obrázek otevřít nedá"},
         }) {
        SCOPED_TRACE(c.name);
        // Empty bytes mean that no file is written: the first case stays a missing path, and the
        // second becomes a directory just below.
        const auto path = c.bytes.empty() ? dir.path() / c.name : dir.file(c.name, c.bytes);
        if (std::string_view(c.name) == "slozka.jpg")
            std::filesystem::create_directory(path);
        auto out = photo::load_photo({1, 5}, path);
        ASSERT_TRUE(std::holds_alternative<std::string>(out));
        EXPECT_EQ(std::get<std::string>(out), c.text);
    }
}

TEST(PhotoLoading, FitsTheLongerSideAndCentresTheFrame) {
    test_peer::TempDir dir("photo");
    struct Case {
        std::uint32_t w, h, fw, fh;
    };
    // 4000 × 3000 shrinks by 0.4 to 1600 × 1200, and 1600 × 900 already fits and keeps its size.
    // At 20000 × 10 the factor is 0.08 and the height would be 0.8, so the last case checks that a
    // side never drops to zero.
    for (const Case c : {Case{4000, 3000, 1600, 1200}, Case{3000, 4000, 1200, 1600},
                         Case{1600, 900, 1600, 900}, Case{20000, 10, 1600, 1}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        auto out = photo::load_photo({2, 9}, dir.file("p.jpg", jpeg_of(c.w, c.h)));
        ASSERT_TRUE(std::holds_alternative<photo::Photo>(out));
        const auto& p = std::get<photo::Photo>(out);
        EXPECT_EQ(p.target, (photo::Target{2, 9}));
        EXPECT_EQ(p.width(), c.fw);
        EXPECT_EQ(p.height(), c.fh);
        EXPECT_EQ(p.picture->pixels.size(), std::size_t(c.fw) * c.fh * 4);
        EXPECT_EQ(p.offset_x, float(c.fw) / 2);
        EXPECT_EQ(p.offset_y, float(c.fh) / 2);
        EXPECT_EQ(p.zoom, 1.0f);
        // The loader draws the first preview itself, so the dialog has something to show before
        // any drag or zoom.
        ASSERT_TRUE(p.preview);
        EXPECT_EQ(p.preview->width, 300u);
    }
}

TEST(PhotoLoading, AFittedJpegIsCappedByWhatItsDecodeAllocates) {
    // 800 × 600 fitted into 100 × 100 decodes at an eighth: 100 × 75 pixels.
    const std::string jpeg = jpeg_of(800, 600);
    // The cap is the exact pixel count of the reduced result, 100 × 75 = 7500, far below the
    // 480000 pixels of the source.
    gui::DecodeOptions fitted{7500, gui::Size{100, 100}};
    auto image = gui::decode_image(jpeg, fitted);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 100u);
    EXPECT_EQ(image->height, 75u);
    // The colours survive the reduced decode and the fit.
    EXPECT_NEAR(image->pixels[(37 * 100 + 50) * 4 + 2], 128, 6);
    EXPECT_EQ(image->pixels[3], 255);
    // One pixel below what is needed, which together with the success above shows that the cap is
    // inclusive.
    fitted.max_pixels = 7499;
    EXPECT_FALSE(gui::decode_image(jpeg, fitted));
    // Unfitted, the whole picture counts.
    EXPECT_FALSE(gui::decode_image(jpeg, gui::DecodeOptions{7500, std::nullopt}));
}

TEST(PhotoEditor, PointerRulesKeepTheFrameInThePicture) {
    struct Case {
        const char* what;
        std::function<void(photo::Photo&)> act;
        float zoom, x, y;
    };
    // A press at (100, 100) and a move by (dx, dy) at a UI scale.
    auto drag = [](float dx, float dy, float scale) {
        // Captures by value, because the returned function runs in the loop below, long after the
        // parameters of this call are gone.
        return [=](photo::Photo& p) {
            p.press(100, 100);
            p.drag_to(100 + dx, 100 + dy, scale);
        };
    };
    // A 1600 × 900 picture: the frame's side is 900 / zoom; 3.75 picture
    // pixels per preview pixel at zoom 1. The slider of a 1000-wide window
    // starts at 500 - 124 × scale.
    for (const Case& c : {
             // The track is 248 × scale wide and covers zoom 1 to 4, so its middle is 2.5 at
             // either scale. Scrolling adds 1 per 400 px, divided by the scale. Dragging right
             // moves the frame left: 800 - 40 × 3.75 = 650, or 800 - 20 × 3.75 = 725 at 200 %. The
             // frame fills the height at zoom 1, so y stays 450 whatever the drag.
             Case{"slider at its left end", [](auto& p) { p.zoom_at_slider(376, 1000, 1); }, 1, 800,
                  450},
             Case{"slider in the middle", [](auto& p) { p.zoom_at_slider(500, 1000, 1); }, 2.5, 800,
                  450},
             Case{"slider past its end", [](auto& p) { p.zoom_at_slider(900, 1000, 1); }, 4, 800,
                  450},
             Case{"slider at 150 %", [](auto& p) { p.zoom_at_slider(500, 1000, 1.5); }, 2.5, 800,
                  450},
             Case{"scroll of 400 px", [](auto& p) { p.zoom_by_scroll(400, 1); }, 2, 800, 450},
             Case{"scroll of 400 px at 200 %", [](auto& p) { p.zoom_by_scroll(400, 2); }, 1.5, 800,
                  450},
             Case{"scroll back past zoom 1", [](auto& p) { p.zoom_by_scroll(-800, 1); }, 1, 800,
                  450},
             Case{"drag right by 40", drag(40, 30, 1), 1, 650, 450},
             Case{"drag right by 40 at 200 %", drag(40, 0, 2), 1, 725, 450},
             Case{"drag far left stops at the edge", drag(800, 0, 1), 1, 450, 450},
             Case{"zoom 4 frees the height",
                  [](auto& p) {
                      // 624 is the right end of the track, zoom 4. The frame's side is then 900 /
                      // 4 = 225, so its centre can go down to 900 - 112.5 = 787.5, where the long
                      // drag stops.
                      p.zoom_at_slider(624, 1000, 1);
                      p.press(0, 0);
                      p.drag_to(0, -1000, 1);
                  },
                  4, 800, 787.5},
             Case{"a move after the release does nothing",
                  [](auto& p) {
                      // Press and release without a move between them: the later move has to find
                      // the drag over and leave the offset at the middle.
                      p.press(100, 100);
                      p.release();
                      p.drag_to(140, 100, 1);
                  },
                  1, 800, 450},
         }) {
        SCOPED_TRACE(c.what);
        auto p = photo_of(1600, 900);
        // Each case acts on a fresh picture, so no zoom or offset carries over from the one
        // before.
        c.act(p);
        EXPECT_FLOAT_EQ(p.zoom, c.zoom);
        EXPECT_FLOAT_EQ(p.offset_x, c.x);
        EXPECT_FLOAT_EQ(p.offset_y, c.y);
    }
}

TEST(PhotoEditor, PreviewShowsTheFrameRingAndDarkensTheRest) {
    // At zoom 1 the 400-pixel frame covers 240 of the preview's 300 pixels, from 30 to 270. The
    // picture fills that same square, and the 30 pixels around it lie past its edge.
    auto p = photo_of(400, 400, 200);
    p.render_crop();
    ASSERT_TRUE(p.preview);
    ASSERT_EQ(p.preview->format, gui::ImageData::Format::Bgra8);
    auto at = [&](int j, int i) {
        // Takes the column first and the row second; rows are 300 pixels of four bytes.
        const auto* d = &p.preview->pixels[(std::size_t(i) * 300 + std::size_t(j)) * 4];
        return std::vector<int>{d[0], d[1], d[2], d[3]};
    };
    // The source alpha is 200 as well, yet the preview comes out opaque.
    EXPECT_EQ(at(150, 150), (std::vector<int>{200, 200, 200, 255})); // inside: the picture
    // The ring has its centre at (150, 150) and a radius of 120, so its rightmost point is at
    // column 270.
    EXPECT_EQ(at(270, 150), (std::vector<int>{255, 255, 255, 255})); // the ring
    // About 140 pixels from the centre, so beyond the ring but still on the picture: 200 is
    // darkened to 70, which is 35 %.
    EXPECT_EQ(at(249, 249), (std::vector<int>{70, 70, 70, 255}));    // outside, darkened
    // The preview shows more than the frame: past the picture it is black.
    EXPECT_EQ(at(1, 1), (std::vector<int>{0, 0, 0, 255}));
}

TEST(PhotoUpload, IsA512BaselineJpegOfTheFramedSquare) {
    // The frame is the 600-pixel square in the middle, so this case has to cut and shrink as well
    // as encode.
    auto p = photo_of(1000, 600);
    auto jpeg = photo::upload_jpeg(p);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->substr(0, 4), "\xFF\xD8\xFF\xE0");
    // The length is given so that the zero that ends the identifier is compared too.
    EXPECT_EQ(jpeg->substr(6, 5), std::string("JFIF\0", 5));
    const auto m = markers(*jpeg);
    // Two quantization tables and four Huffman tables, one DC and one AC each for brightness and
    // for colour.
    EXPECT_EQ(std::count(m.begin(), m.end(), 0xDB), 2);
    EXPECT_EQ(std::count(m.begin(), m.end(), 0xC4), 4);
    // Exif data travels in the first of these segments and colour profiles in the second; neither
    // may be in what is sent.
    EXPECT_EQ(std::count(m.begin(), m.end(), 0xE1) + std::count(m.begin(), m.end(), 0xE2), 0);
    // 0xC0 is the frame header of a baseline JPEG; a progressive one has 0xC2 and would not be
    // found here. The comparison below skips four bytes, the marker and the segment's length, to
    // start at the sample precision.
    const auto sof = jpeg->find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // Height, width, three components each sampled 1 × 1.
    EXPECT_EQ(jpeg->substr(sof + 4, 15),
              std::string("\x08\x02\x00\x02\x00\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01", 15));

    // A square of exactly 512 is sent as it is; one outside the picture is black.
    struct Case {
        const char* what;
        float x, y, zoom;
        int value;
    };
    for (const Case c :
         {Case{"a 512 square", 256, 256, 1, 90}, Case{"off the picture", 5000, 5000, 1, 0}}) {
        SCOPED_TRACE(c.what);
        auto q = photo_of(512, 512);
        // Set directly and not by dragging, so that the drag's limits do not pull the frame back
        // and the square really lies outside the picture.
        q.offset_x = c.x, q.offset_y = c.y, q.zoom = c.zoom;
        auto out = gui::decode_image(*photo::upload_jpeg(q));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->width, 512u);
        // First channel of the pixel at column 300, row 100. The tolerance leaves room for the
        // loss in JPEG coding.
        EXPECT_NEAR(out->pixels[(100 * 512 + 300) * 4], c.value, 2);
    }
}

TEST(PhotoUpload, TheImagingLibraryReadsItAsItsOwnCutAndScale) {
    // The variable holds the path of a checking script. Without it, or without the Python imaging
    // module, there is nothing to compare against and the test is skipped.
    const char* check = std::getenv("SEVO_PHOTO_CHECK");
    if (!check || std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-pil is not installed";
    test_peer::TempDir dir("photo");
    const auto fixture = dir.path() / "fixture.jpg";
    const std::string py = std::string("/usr/bin/python3 ") + check + " ";
    ASSERT_EQ(std::system((py + "fixture " + fixture.string() + " 900 700").c_str()), 0);
    // At 900 × 700 the picture is below the limit of 1600 and is not scaled, so the script can be
    // given the same size for the reference pixels.
    auto loaded = photo::load_photo({1, 42}, fixture);
    ASSERT_TRUE(std::holds_alternative<photo::Photo>(loaded));
    auto& p = std::get<photo::Photo>(loaded);
    // Zoomed and moved: the frame is a 437-pixel square at (331, 150), the
    // kind of frame a user leaves, shrunk by a ratio that is not whole.
    p.zoom = 1.6f;
    // The side is 700 / 1.6 = 437.5, half of it 218.75. The corner is therefore 550 - 218.75 =
    // 331.25 and 369 - 218.75 = 150.25, cut to the 331, 150 and 437 handed to the script.
    p.offset_x = 550, p.offset_y = 369;
    p.clamp_offset();
    std::string rgb;
    // Drops every fourth byte, the alpha, because the reference file is plain RGB.
    for (std::size_t i = 0; i < p.picture->pixels.size(); i += 4)
        rgb.append(reinterpret_cast<const char*>(&p.picture->pixels[i]), 3);
    const auto ref = dir.file("ref.raw", rgb);
    const auto out = dir.file("out.jpg", *photo::upload_jpeg(p));
    const std::string cmd =
        py + "upload " + out.string() + " " + ref.string() + " 900 700 331 150 437";
    // The script's verdict is its exit status; the command is printed on failure so that it can be
    // run again by hand.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// ---- the road through the window ----

struct PhotoWindow : Offline {
    test_peer::TempDir dir{"photo"};
    test_peer::EnvGuard env;
    // Goes through the window's own entry point and returns once a photo or an error has arrived.
    // A failed assertion leaves just this helper, not the calling test, so callers check the photo
    // before they use it.
    void pick(std::uint8_t kind, std::int64_t id, const std::filesystem::path& path) {
        // Has to be set before the pick, which takes its file from here in place of the system
        // prompt.
        env.set("SEVO_PICK", path.string());
        edit([&](Sevo& s, auto& cx) { s.pick_picture(kind, id, cx); });
        // Loading ends in one of two ways; waiting for the photo alone would run to the time limit
        // on a file that does not open.
        ASSERT_TRUE(t.run_until([&] { return s().photo_edit.photo || s().loaded.error_text; }));
        // Lays out the dialog that has just opened, so that its elements can be found and clicked.
        draw();
    }
};

TEST(PhotoDialog, SaveSendsThePictureForItsTargetAndCloses) {
    struct Case {
        // Selects whose picture is set: 0 the user's own, 1 a space's, 2 a team's, as the expected
        // requests show. The id 42 matters for the last two.
        std::uint8_t kind;
        std::function<bool(const net::Request&)> sent;
    };
    for (const Case& c : {
             Case{1,
                  [](const net::Request& r) {
                      // The cast gives null for a request of another kind, hence the test of q
                      // before its fields. FF D8 is how a JPEG starts.
                      auto* q = r.as<net::Request::SetSpacePicture>();
                      return q && q->space == 42 && q->picture.substr(0, 2) == "\xFF\xD8";
                  }},
             Case{0, [](const net::Request& r) { return is<net::Request::SetPhoto>(r); }},
             Case{2,
                  [](const net::Request& r) {
                      auto* q = r.as<net::Request::SetTeamPicture>();
                      return q && q->team == 42;
                  }},
         }) {
        SCOPED_TRACE(int(c.kind));
        // A new window for each case, so requests and dialog state from one target cannot count
        // for the next.
        PhotoWindow w;
        w.me();
        w.pick(c.kind, 42, w.dir.file("p.jpg", jpeg_of(700, 500)));
        ASSERT_TRUE(w.s().nav.overlay);
        EXPECT_EQ(w.s().nav.overlay->kind, sevo_app::ui::OverlayKind::Photo);
        ASSERT_TRUE(w.w->find("photo-stage"));
        EXPECT_TRUE(w.w->find("photo-zoom"));
        ASSERT_TRUE(w.w->click("photo-save"));
        // Lets the work started by the click finish, so that its request is in the queue before it
        // is drained.
        w.t.run_until_parked();
        const auto sent = w.drain();
        // Counts matches instead of comparing the whole list, so other requests in the queue do
        // not disturb it, while a second upload would fail.
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(), c.sent), 1);
        EXPECT_FALSE(w.s().photo_edit.photo);
        EXPECT_FALSE(w.s().nav.overlay);
    }
}

TEST(PhotoDialog, DragAndSliderMoveTheFrameAndCancelSendsNothing) {
    PhotoWindow w;
    w.me();
    w.pick(1, 42, w.dir.file("p.jpg", jpeg_of(900, 600)));
    ASSERT_TRUE(w.s().photo_edit.photo);
    const auto stage = w.w->bounds("photo-stage");
    // The stage shows the 300-pixel preview, so 150 in each direction is its centre.
    const gui::Point mid{stage.origin.x + 150, stage.origin.y + 150};
    w.w->mouse_down(mid);
    w.w->mouse_move({mid.x + 40, mid.y}, gui::MouseButton::Left);
    w.w->mouse_up({mid.x + 40, mid.y});
    w.t.run_until_parked();
    // Left by 40 preview pixels of 2.5 picture pixels each, from the middle.
    EXPECT_FLOAT_EQ(w.s().photo_edit.photo->offset_x, 350);
    EXPECT_FALSE(w.s().photo_edit.photo->dragging);
    // Only the left button pans: a move with another one held ends the drag
    // where it was.
    w.w->mouse_down(mid);
    // Stands for a left release that the window never saw: the next move reports another button,
    // and that alone has to end the drag.
    w.w->mouse_move({mid.x + 20, mid.y}, gui::MouseButton::Right);
    w.t.run_until_parked();
    EXPECT_FLOAT_EQ(w.s().photo_edit.photo->offset_x, 350);
    EXPECT_FALSE(w.s().photo_edit.photo->dragging);
    w.w->mouse_up({mid.x + 20, mid.y});
    w.t.run_until_parked();

    const auto zoom = w.w->bounds("photo-zoom");
    // The slider sits in the middle of the window: its middle is zoom 2.5,
    // and dragging along it keeps setting the zoom.
    w.w->mouse_down({zoom.origin.x + zoom.size.width / 2, zoom.origin.y + 10});
    w.t.run_until_parked();
    // One pixel along the slider is about 0.012 of zoom, so the tolerance allows for a few pixels
    // of rounding in the layout.
    EXPECT_NEAR(w.s().photo_edit.photo->zoom, 2.5, 0.05);
    // The last pixel still inside the element, which is why the result is close to 4 and not
    // exactly 4.
    w.w->mouse_move({zoom.origin.x + zoom.size.width - 1, zoom.origin.y + 10},
                    gui::MouseButton::Left);
    w.w->mouse_up({zoom.origin.x + zoom.size.width - 1, zoom.origin.y + 10});
    w.t.run_until_parked();
    EXPECT_NEAR(w.s().photo_edit.photo->zoom, 4, 0.05);

    // Empties the queue first, so that whatever is found after the click was caused by the cancel.
    w.drain();
    ASSERT_TRUE(w.w->click("photo-cancel"));
    w.t.run_until_parked();
    EXPECT_TRUE(w.drain().empty());
    EXPECT_FALSE(w.s().photo_edit.photo);
    EXPECT_FALSE(w.s().nav.overlay);
    // "Uložit" with no photo left does nothing.
    w.edit([](Sevo& s, auto& cx) { photo::prepare_upload({1, 42}, s, cx); });
    EXPECT_TRUE(w.drain().empty());
}

TEST(PhotoDialog, WithoutSevoPickTheSystemPromptChoosesOneFile) {
    PhotoWindow w;
    w.me();
    // With the variable unset the pick has to go through the system prompt, which the test
    // platform answers below.
    w.env.unset("SEVO_PICK");
    std::optional<gui::PathPromptOptions> asked;
    std::optional<std::vector<std::filesystem::path>> answer;
    // Captures by reference: the options come out through asked, and changing answer later changes
    // what the same callback returns. An empty answer is a cancelled prompt.
    w.t.platform().answer_paths = [&](const gui::PathPromptOptions& o) {
        asked = o;
        return answer;
    };
    // A cancelled prompt leaves the window as it was.
    w.edit([](Sevo& s, auto& cx) { s.pick_picture(1, 42, cx); });
    // Fatal, because the options are read through the optional on the next lines.
    ASSERT_TRUE(asked);
    EXPECT_TRUE(asked->files);
    EXPECT_FALSE(asked->directories);
    EXPECT_FALSE(asked->multiple);
    EXPECT_FALSE(w.s().nav.overlay);
    EXPECT_FALSE(w.s().loaded.notice);
    // A chosen file opens the dialog; only the first of several counts.
    answer = std::vector<std::filesystem::path>{w.dir.file("a.jpg", jpeg_of(640, 480)),
                                                w.dir.path() / "chybi.jpg"};
    // The second path was never created. Had it been opened as well, there would be a failure to
    // report, so the test also checks that no notice appeared.
    w.edit([](Sevo& s, auto& cx) { s.pick_picture(1, 42, cx); });
    ASSERT_TRUE(w.t.run_until([&] { return w.s().photo_edit.photo != nullptr; }));
    EXPECT_EQ(w.s().photo_edit.photo->width(), 640u);
    EXPECT_EQ(w.s().nav.overlay->kind, sevo_app::ui::OverlayKind::Photo);
    EXPECT_FALSE(w.s().loaded.notice);
}

TEST(PhotoDialog, AFileThatDoesNotOpenIsTheErrorBannerForEightSeconds) {
    PhotoWindow w;
    w.me();
    const std::string heic("\0\0\0\x18"
                           "ftypheic\0\0\0\0",
                           16);
    // The same 16-byte container start as in the loader's test, enough to be recognised as HEIC
    // without being a real picture.
    w.pick(1, 42, w.dir.file("fotka.heic", heic));
    EXPECT_FALSE(w.s().photo_edit.photo);
    EXPECT_FALSE(w.s().nav.overlay);
    // The notice and the error text are separate fields; the failure must show in the second and
    // leave the first empty.
    EXPECT_FALSE(w.s().loaded.notice);
    EXPECT_EQ(w.s().loaded.error_text.get(),
              std::optional<std::string>("fotku ve formátu HEIC zatím neumíme, uložte ji jako JPEG"));
    // Moves the test's clock instead of waiting; the run that follows lets the expired timer clear
    // the text.
    w.t.advance_clock(8s);
    w.t.run_until_parked();
    EXPECT_FALSE(w.s().loaded.error_text);
}

} // namespace
