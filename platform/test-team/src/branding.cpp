// The organisation's logo the branding names, and the realtime drop cue.
#include "state.hpp"

#include <cstdint>
#include <string>

namespace test_team {

namespace {

void le(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// A 72 × 24 picture: a blue square beside an orange bar, as a 24-bit BMP
// (rows bottom up, each padded to four bytes).
std::string logo_bmp() {
    constexpr std::uint32_t w = 72, h = 24;
    constexpr std::uint32_t row = (w * 3 + 3) / 4 * 4;
    std::string out = "BM";
    le(out, 54 + row * h, 4);
    le(out, 0, 4);
    le(out, 54, 4);
    le(out, 40, 4);
    le(out, w, 4);
    le(out, h, 4);
    le(out, 1, 2);
    le(out, 24, 2);
    le(out, 0, 4);
    le(out, row * h, 4);
    le(out, 2835, 4);
    le(out, 2835, 4);
    le(out, 0, 4);
    le(out, 0, 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        std::string line;
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint32_t rgb = 0xFFFFFF;
            if (x < 24)
                rgb = 0x2F6FD0;
            else if (x >= 30 && y >= 6 && y < 18)
                rgb = 0xF0902A;
            line += char(rgb & 0xFF);
            line += char((rgb >> 8) & 0xFF);
            line += char((rgb >> 16) & 0xFF);
        }
        line.resize(row, '\0');
        out += line;
    }
    return out;
}

} // namespace

void add_branding_routes(test_peer::Server& http, std::shared_ptr<TeamServer::State>) {
    // The logo is public, as the sign-in screen shows it too.
    http.on("GET", "/core/branding/logo", [](const test_peer::Request&) {
        test_peer::Response r;
        r.headers.push_back({"content-type", "image/bmp"});
        r.body = logo_bmp();
        return r;
    });
}

void TeamServer::drop_live(bool hold_off) {
    std::lock_guard lock(s_->mu);
    ++s_->live_drops;
    s_->live_held = hold_off;
}

void TeamServer::allow_live() {
    std::lock_guard lock(s_->mu);
    s_->live_held = false;
}

} // namespace test_team
