// Reads arbitrary bytes as one IMAP server response, gathered the way the
// connection gathers it (each announced literal taken whole): any input
// either reads or fails with a reason, never crashes, and what it reads
// holds no more bytes than came in. A search answer read as numbers straight
// from the text gives the numbers the full reader finds in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core_mail/imap_reader.hpp"
#include "core_mail/imap_text.hpp"

namespace {
std::size_t bytes_in(const core_mail::imap::Value& v) {
    std::size_t n = v.text.size();
    for (const auto& item : v.items)
        n += bytes_in(item);
    return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The literal announcement of the first line is read as the connection
    // reads it; a length past the input only means "wait for more".
    std::size_t lf = bytes.find('\n');
    if (lf != std::string_view::npos)
        (void)core_mail::imap::literal_wanted(bytes.substr(0, lf + 1));
    std::vector<std::uint32_t> numbers;
    const bool quick = core_mail::imap::search_answer(bytes, numbers);
    auto r = core_mail::imap::read_response(bytes);
    if (quick) {
        if (!r || r->data.empty() || r->data.size() != numbers.size() + 1)
            std::abort();
        for (std::size_t i = 0; i < numbers.size(); ++i)
            if (r->data[i + 1].type != core_mail::imap::Value::Type::Atom ||
                std::strtoull(r->data[i + 1].text.c_str(), nullptr, 10) != numbers[i])
                std::abort();
    }
    if (!r) {
        if (r.error().empty())
            std::abort();
        return 0;
    }
    std::size_t held = r->tag.size() + r->status.size() + r->text.size() + (r->code ? r->code->size() : 0);
    for (const auto& v : r->data)
        held += bytes_in(v);
    if (held > size)
        std::abort();
    if (core_mail::imap::is_fetch(*r)) {
        (void)core_mail::imap::fetch_uid(*r);
        (void)core_mail::imap::keywords(core_mail::imap::flags(*r));
        (void)core_mail::imap::received(*r);
    }
    return 0;
}
