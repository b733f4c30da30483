// Reply bodies of the server's listings from arbitrary bytes: the first byte
// chooses the decoder, the rest is the body. Every body gives a value or a
// failure text, never a crash, and decoding it twice gives the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sevo_app/net/decode.hpp"

namespace {

using namespace sevo_app::net;

template <class T> void check(Decoded<T> (*decode)(std::string_view), std::string_view body) {
    auto first = decode(body);
    auto second = decode(body);
    if (first.ok() != second.ok())
        std::abort();
    if (first && !(*first == *second))
        std::abort();
    if (!first && (first.error().empty() || first.error() != second.error()))
        std::abort();
}

using Check = void (*)(std::string_view);

template <class T, Decoded<T> (*D)(std::string_view)> void run(std::string_view body) {
    check(D, body);
}

constexpr Check kDecoders[] = {
    run<std::vector<Row>, decode_rows>,
    run<std::vector<Hit>, decode_hits>,
    run<std::vector<Place>, decode_places>,
    run<FileHits, decode_file_hits>,
    run<std::vector<Pinned>, decode_pins>,
    run<std::vector<Filed>, decode_space_files>,
    run<std::vector<Tab>, decode_tabs>,
    run<std::vector<Hook>, decode_hooks>,
    run<std::vector<Member>, decode_members>,
    run<std::vector<Channel>, decode_channels>,
    run<std::vector<TeamChannel>, decode_team_channels>,
    run<std::vector<TeamListing>, decode_team_listings>,
    run<std::vector<ChannelWeeks>, decode_channel_weeks>,
    run<std::vector<DeletedChannel>, decode_deleted_channels>,
    run<Activity, decode_activity>,
    run<std::vector<CallRecord>, decode_call_records>,
    run<Agenda, decode_agenda>,
    run<std::vector<BusyOf>, decode_busy>,
    run<std::vector<DriveVersion>, decode_drive_versions>,
    run<std::vector<Story>, decode_drive_history>,
    run<std::vector<Binned>, decode_drive_trash>,
    run<Places, decode_drive_places>,
    run<Policy, decode_policy>,
    run<Devices, decode_devices>,
    run<DriveHome, decode_drive_home>,
    run<Drive, decode_drive>,
    run<std::vector<DriveLink>, decode_drive_links>,
    run<Keeping, decode_keeping>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    kDecoders[data[0] % std::size(kDecoders)](body);
    // The weather, booking kinds and slots are read from a parsed value.
    if (auto v = decode_value(body)) {
        (void)read_sky(*v);
        (void)read_kind(*v);
        (void)read_slots(*v);
    }
    return 0;
}
