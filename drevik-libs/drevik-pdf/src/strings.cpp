// Numbers, strings and compression as the file format writes them; the
// error texts.
#include "internal.hpp"

#include <core_base/text.hpp>
#include <core_base/thread.hpp>

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

namespace drevik_pdf::write {

std::string WriteError::text() const {
    switch (kind) {
    case Config:
    case Finish: return detail;
    case Internal: return "PDF export failed internally: " + detail;
    case FontTooLarge:
        return "font exceeds the " + std::to_string(max_font_bytes) + "-byte embedding limit";
    case BadVariations:
        return "font variation coordinates must be finite and number at most " +
               std::to_string(max_variations);
    case FontAlloc: return "font data could not be allocated";
    case FontUnreadable: return "font could not be read for embedding";
    case PrintProfile: return "the print profile is not a readable CMYK ICC profile";
    }
    return detail;
}

namespace detail {

void append_num(std::string& out, double v) {
    // Fixed point with four decimals; values far beyond a page are clamped.
    if (!std::isfinite(v)) v = 0;
    v = std::clamp(v, -1e12, 1e12);
    long long q = std::llround(v * 10000);
    if (q == 0) {
        out += '0';
        return;
    }
    if (q < 0) {
        out += '-';
        q = -q;
    }
    char buf[32];
    int n = 0;
    unsigned long long whole = static_cast<unsigned long long>(q) / 10000;
    unsigned frac = static_cast<unsigned>(static_cast<unsigned long long>(q) % 10000);
    do {
        buf[n++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (n) out += buf[--n];
    if (frac) {
        char digits[5] = {char('0' + frac / 1000), char('0' + frac / 100 % 10), char('0' + frac / 10 % 10),
                          char('0' + frac % 10), 0};
        int len = 4;
        while (digits[len - 1] == '0') --len;
        out += '.';
        out.append(digits, len);
    }
}

std::string num(double v) {
    std::string s;
    append_num(s, v);
    return s;
}

std::string literal(std::string_view bytes) {
    std::string out = "(";
    for (unsigned char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += ')';
    return out;
}

std::string utf16be(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        auto d = core_base::text::utf8_decode(utf8, i);
        i += d.length ? d.length : 1;
        char32_t c = d.valid ? d.c : core_base::text::kReplacement;
        if (c >= 0xD800 && c <= 0xDFFF) c = core_base::text::kReplacement;
        auto unit = [&](unsigned u) {
            out += static_cast<char>(u >> 8);
            out += static_cast<char>(u & 0xFF);
        };
        if (c >= 0x10000) {
            c -= 0x10000;
            unit(0xD800 + (c >> 10));
            unit(0xDC00 + (c & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

std::string text_string(std::string_view utf8) {
    bool ascii = true;
    for (unsigned char c : utf8)
        if (c < 0x20 || c >= 0x7F) ascii = false;
    if (ascii) return literal(utf8);
    static const char* hex = "0123456789ABCDEF";
    std::string out = "<FEFF";
    for (unsigned char c : utf16be(utf8)) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    out += '>';
    return out;
}

std::string deflate(std::string_view bytes) {
    // A whole-buffer compressor at zlib's default level: the same size of
    // output as zlib's streaming one in about two thirds of the time. Each
    // thread keeps its own, as making one costs more than a small stream.
    struct Compressor {
        libdeflate_compressor* c = libdeflate_alloc_compressor(6);
        ~Compressor() { libdeflate_free_compressor(c); }
    };
    thread_local Compressor z;
    if (!z.c) throw std::bad_alloc();
    std::string out(libdeflate_zlib_compress_bound(z.c, bytes.size()), '\0');
    const size_t n = libdeflate_zlib_compress(z.c, bytes.data(), bytes.size(), out.data(), out.size());
    out.resize(n);
    // The bound is about the input's size and the result a fraction of it;
    // every page's stream is held until the file is written.
    out.shrink_to_fit();
    return out;
}

std::string inflate(std::string_view zlib, size_t size) {
    struct Decompressor {
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        ~Decompressor() { libdeflate_free_decompressor(d); }
    };
    thread_local Decompressor z;
    if (!z.d) throw std::bad_alloc();
    std::string out(size, '\0');
    if (libdeflate_zlib_decompress(z.d, zlib.data(), zlib.size(), out.data(), out.size(), nullptr) !=
        LIBDEFLATE_SUCCESS)
        throw std::logic_error("a page stream handed over does not decompress to its size");
    return out;
}

void deflate_each(std::vector<std::string>& buffers) {
    // Page contents are independent: each is compressed whole by one thread,
    // so the output does not depend on how many threads there were.
    std::atomic<std::size_t> next{0};
    // A failure on a helper (out of memory) reaches the caller as it would
    // have without helpers.
    std::mutex failed_lock;
    std::exception_ptr failed;
    auto work = [&] {
        try {
            for (std::size_t i = next++; i < buffers.size(); i = next++)
                buffers[i] = deflate(buffers[i]);
        } catch (...) {
            std::lock_guard<std::mutex> hold(failed_lock);
            if (!failed) failed = std::current_exception();
        }
    };
    const std::size_t per_thread = 16;
    const std::size_t wanted =
        std::min<std::size_t>({buffers.size() / per_thread, core_base::thread::usable_cores(), 4});
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < wanted; ++t) {
        auto spawned = core_base::thread::try_spawn("pdf-deflate", work);
        if (!spawned) break; // the calling thread does what is left
        helpers.push_back(std::move(spawned).value());
    }
    work();
    for (auto& h : helpers) h.join();
    if (failed) std::rethrow_exception(failed);
}

struct PageDeflater::State {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::pair<size_t, std::string>> waiting;
    struct Done {
        bool ready = false;
        std::string bytes;
        std::exception_ptr failed;
    };
    std::map<size_t, Done> done; // by key, from handing over until taken
    bool stop = false;
    std::vector<std::thread> helpers;

    void work() {
        std::unique_lock<std::mutex> hold(lock);
        while (true) {
            changed.wait(hold, [&] { return stop || !waiting.empty(); });
            if (stop) return;
            deflate_next(hold);
        }
    }

    // Compresses the buffer waiting longest; the lock is held on entry and on
    // return, and not while compressing.
    void deflate_next(std::unique_lock<std::mutex>& hold) {
        auto [key, bytes] = std::move(waiting.front());
        waiting.pop_front();
        hold.unlock();
        Done d;
        try {
            d.bytes = deflate(bytes);
        } catch (...) {
            d.failed = std::current_exception();
        }
        d.ready = true;
        std::string().swap(bytes);
        hold.lock();
        done[key] = std::move(d);
        changed.notify_all();
    }
};

PageDeflater::PageDeflater() : s_(std::make_unique<State>()) {
    const size_t wanted = std::min<size_t>(core_base::thread::usable_cores() - 1, 3);
    for (size_t t = 0; t < wanted; ++t) {
        auto spawned = core_base::thread::try_spawn("pdf-deflate", [st = s_.get()] { st->work(); });
        if (!spawned) break;
        s_->helpers.push_back(std::move(spawned).value());
    }
}

PageDeflater::~PageDeflater() {
    {
        std::lock_guard<std::mutex> hold(s_->lock);
        s_->stop = true;
    }
    s_->changed.notify_all();
    for (auto& h : s_->helpers) h.join();
}

bool PageDeflater::running() const { return !s_->helpers.empty(); }

void PageDeflater::give(size_t key, std::string bytes) {
    {
        std::lock_guard<std::mutex> hold(s_->lock);
        s_->done[key];
        s_->waiting.emplace_back(key, std::move(bytes));
    }
    if (s_->helpers.empty()) {
        // No worker: compressed here and now, so that the page's bytes are
        // not held uncompressed until the end.
        std::unique_lock<std::mutex> hold(s_->lock);
        s_->deflate_next(hold);
        return;
    }
    s_->changed.notify_one();
}

std::string PageDeflater::take(size_t key) {
    std::unique_lock<std::mutex> hold(s_->lock);
    auto it = s_->done.find(key);
    if (it == s_->done.end()) return {};
    // Until it is ready the caller compresses buffers still waiting, as the
    // workers do.
    while (!it->second.ready) {
        if (!s_->waiting.empty()) s_->deflate_next(hold);
        else s_->changed.wait(hold);
    }
    State::Done d = std::move(it->second);
    s_->done.erase(it);
    if (d.failed) std::rethrow_exception(d.failed);
    return std::move(d.bytes);
}

} // namespace detail
} // namespace drevik_pdf::write
