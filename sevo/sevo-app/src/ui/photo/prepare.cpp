// The framed square as the JPEG the server takes, and the dialog's two ways
// out.
#include "sevo_app/ui/photo/photo.hpp"
#include "core_base/env.hpp"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "gui/img.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/views/resample.hpp"

namespace sevo_app::ui::photo {

namespace {

constexpr std::uint32_t kSide = 512;
constexpr int kQuality = 88;

struct Failure {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void fail(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<Failure*>(cinfo->err)->jump, 1);
}

// Runs `step` (calls into the codec, holding no object with a destructor of
// its own) and tells whether the codec let it finish. The jump lands in this
// frame alone, which holds nothing the jump could leave stale.
template <class F> [[gnu::noinline]] bool guarded(Failure& failure, F&& step) {
    if (setjmp(failure.jump))
        return false;
    step();
    return true;
}

struct Compress {
    Failure failure;
    jpeg_compress_struct cinfo{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    Compress() {
        cinfo.err = jpeg_std_error(&failure.mgr);
        failure.mgr.error_exit = fail;
        jpeg_create_compress(&cinfo);
    }
    ~Compress() {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
};

} // namespace

std::optional<std::string> encode_jpeg(const std::uint8_t* rgb, std::uint32_t width,
                                       std::uint32_t height) {
    if (width == 0 || height == 0 || width > 65535 || height > 65535)
        return std::nullopt;
    Compress k;
    jpeg_compress_struct& c = k.cinfo;
    const bool done = guarded(k.failure, [&] {
        jpeg_mem_dest(&c, &k.buffer, &k.size);
        c.image_width = width;
        c.image_height = height;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        // The defaults are the standard's Huffman tables, YCbCr with ids 1-3
        // and a JFIF header; the quality scales its quantisation tables.
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, kQuality, TRUE);
        for (int i = 0; i < 3; ++i)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
        c.optimize_coding = FALSE;
        c.restart_interval = 0;
        c.dct_method = JDCT_ISLOW;
        c.write_JFIF_header = TRUE;
        c.write_Adobe_marker = FALSE;
        c.density_unit = 0;
        c.X_density = c.Y_density = 1;
        jpeg_start_compress(&c, TRUE);
        while (c.next_scanline < height) {
            JSAMPROW row = const_cast<JSAMPROW>(rgb + std::size_t(c.next_scanline) * width * 3);
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
    });
    if (!done)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(k.buffer), k.size);
}

std::optional<std::string> upload_jpeg(const Photo& photo) {
    const std::uint32_t w = photo.width(), h = photo.height();
    const float s = float(std::min(w, h)) / photo.zoom;
    const auto left = std::uint32_t(std::max(photo.offset_x - s / 2, 0.0f));
    const auto top = std::uint32_t(std::max(photo.offset_y - s / 2, 0.0f));
    std::vector<std::uint8_t> square;
    if (left < w && top < h) {
        const std::uint32_t side = std::max(1u, std::min({std::uint32_t(s), w - left, h - top}));
        std::vector<std::uint8_t> cut(std::size_t(side) * side * 4);
        const std::uint8_t* src = photo.picture->pixels.data();
        for (std::uint32_t y = 0; y < side; ++y)
            std::copy_n(src + ((std::size_t(top) + y) * w + left) * 4, std::size_t(side) * 4,
                        cut.data() + std::size_t(y) * side * 4);
        square = side == kSide ? std::move(cut)
                               : views::resample_lanczos3(cut, side, side, kSide, kSide);
    } else {
        square.assign(std::size_t(kSide) * kSide * 4, 0);
    }
    // Alpha is dropped as it is: nothing is blended under it.
    std::vector<std::uint8_t> rgb(std::size_t(kSide) * kSide * 3);
    for (std::size_t i = 0, j = 0; i < square.size(); i += 4, j += 3)
        rgb[j] = square[i], rgb[j + 1] = square[i + 1], rgb[j + 2] = square[i + 2];
    square = {};
    return encode_jpeg(rgb.data(), kSide, kSide);
}

void prepare_upload(Target target, Sevo& sevo, gui::Context<Sevo>& cx) {
    auto photo = std::move(sevo.photo_edit.photo);
    if (!photo)
        return;
    auto jpeg = upload_jpeg(*photo);
    photo.reset();
    if (!jpeg) {
        sevo.apply_reply(net::Reply::Notice{"fotku se nepodařilo připravit"}, cx);
    } else if (target.kind == 0) {
        sevo.queue(net::Request::SetPhoto{std::move(*jpeg)});
    } else if (target.kind == 1) {
        sevo.queue(net::Request::SetSpacePicture{target.id, std::move(*jpeg)});
    } else {
        sevo.queue(net::Request::SetTeamPicture{target.id, std::move(*jpeg)});
    }
    sevo.nav.overlay.reset();
    cx.notify();
}

void discard(Sevo& sevo, gui::Context<Sevo>& cx) {
    sevo.photo_edit.photo.reset();
    sevo.nav.overlay.reset();
    cx.notify();
}

void pick_file(Target target, Sevo& sevo, gui::Context<Sevo>& cx) {
    auto weak = cx.weak_entity();
    using Chosen = gui::Latest<std::filesystem::path>::Ticket;
    auto load = [weak, target](std::filesystem::path path, Chosen chosen, gui::App& app) {
        using Outcome = std::variant<Photo, std::string>;
        app.background<Outcome>(
               [target, path = std::move(path)] { return load_photo(target, path); },
               [weak, chosen](Outcome outcome, gui::App& a) {
                   (void)weak.update(a, [&](Sevo& s, gui::Context<Sevo>& c) {
                       if (!s.photo_edit.loading.clear(chosen))
                           return;
                       if (auto* text = std::get_if<std::string>(&outcome)) {
                           s.apply_reply(net::Reply::Failed{std::move(*text)}, c);
                           return;
                       }
                       s.photo_edit.photo =
                           std::make_shared<Photo>(std::move(std::get<Photo>(outcome)));
                       s.nav.overlay = Overlay{OverlayKind::Photo};
                       c.notify();
                   });
               })
            .detach();
    };
    // Only a path to read: the tests' stand-in for the dialog.
    if (const auto pick = core_base::env::get("SEVO_PICK")) {
        const std::filesystem::path path(*pick);
        load(path, sevo.photo_edit.loading.show(path), cx.app);
        return;
    }
    gui::PathPromptOptions options;
    options.files = true;
    options.directories = false;
    options.multiple = false;
    // The chooser stands over the main window, where the photo dialog shows
    // (none yet drawn: it answers as cancelled).
    cx.app.prompt_for_paths(
        sevo.window_sync.window_id.value_or(0), options,
        [load, weak](std::optional<std::vector<std::filesystem::path>> paths, gui::App& app) {
            if (!paths || paths->empty())
                return;
            std::optional<Chosen> chosen;
            (void)weak.update(app, [&](Sevo& s, gui::Context<Sevo>&) {
                chosen = s.photo_edit.loading.show(paths->front());
            });
            if (chosen)
                load(std::move(paths->front()), *chosen, app);
        });
}

} // namespace sevo_app::ui::photo
