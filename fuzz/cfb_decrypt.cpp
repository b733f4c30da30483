// Opens arbitrary bytes as a compound file and as an encrypted package. Bytes
// without the compound-file signature become the two streams of one (the
// first two bytes give the length of "EncryptionInfo"), so that the
// encryption description is reached without the container in the way.
// Whatever the container reads must write again and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core_cfb/cfb.hpp"
#include "scribola_docx/crypt.hpp"

namespace {

// A password is tried only where the description asks for few rounds, so
// that one input stays fast.
bool cheap(std::string_view info) {
    auto at = info.find("spinCount=\"");
    if (at == std::string_view::npos)
        return info.size() >= 2 && info[2] == 2; // Standard: a fixed 50,000 rounds
    std::uint64_t n = 0;
    for (std::size_t i = at + 11; i < info.size() && info[i] >= '0' && info[i] <= '9' && n < 1'000'000; ++i)
        n = n * 10 + static_cast<std::uint64_t>(info[i] - '0');
    return n <= 2000 && info.find("spinCount=\"", at + 1) == std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string built;
    if (!in.starts_with(core_cfb::SIGNATURE)) {
        if (in.size() < 2)
            return 0;
        std::size_t n = std::min<std::size_t>(in.size() - 2, std::uint8_t(in[0]) | std::uint8_t(in[1]) << 8);
        core_cfb::Writer w;
        if (!w.add_stream("EncryptionInfo", in.substr(2, n)) || !w.add_stream("EncryptedPackage", in.substr(2 + n)))
            std::abort();
        auto out = w.finish();
        if (!out)
            std::abort();
        built = std::move(*out);
        in = built;
    }
    if (auto f = core_cfb::File::open(in)) {
        core_cfb::Writer again;
        for (const auto& e : f->entries()) {
            if (e.kind == core_cfb::Kind::Storage) {
                (void)again.add_storage(e.path);
                continue;
            }
            auto r = f->read(e.path, in.size());
            if (r && r->size() != e.size)
                std::abort();
            if (r)
                (void)again.add_stream(e.path, *r);
        }
        auto copy = again.finish();
        if (copy && !core_cfb::File::open(*copy))
            std::abort();
    }
    const bool encrypted = scribola_docx::crypt::is_encrypted(in);
    auto none = scribola_docx::crypt::decrypt(in, std::nullopt);
    if (none)
        std::abort(); // nothing decrypts without a password
    if (!encrypted)
        return 0;
    auto f = core_cfb::File::open(in);
    auto info = f ? f->read("EncryptionInfo", 1 << 20) : core_cfb::Result<std::string>(std::string());
    if (info && cheap(*info)) {
        (void)scribola_docx::crypt::decrypt(in, "heslo");
        if (info->find("spinCount") != std::string::npos)
            (void)scribola_docx::crypt::decrypt(in, "");
    }
    return 0;
}
