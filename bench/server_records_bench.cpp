// Decoding server replies into records (a conversation page of about
// 10 MiB, an inbox page of 5,000 rows, a drive listing of 5,000 items),
// each beside a well-known fast DOM parser reading the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "heap_kept.hpp"
#include "rapidjson_dom.hpp"

#include "sevo_app/net/decode.hpp"

namespace {

// The text is built on the first call and kept, so both readers of the page get the very same
// bytes.
const std::string& page() {
    static const std::string doc = [] {
        std::uint64_t seed = 7;
        auto next = [&seed] {
            // The multiplication wraps modulo 2^64, which is defined for unsigned numbers. The
            // shift drops the low 33 bits, the least random ones in such a generator, and leaves
            // values below 2^31.
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return seed >> 33;
        };
        auto who = [&](std::uint64_t id) {
            return "{\"id\":" + std::to_string(id) + ",\"name\":\"Petr Dvo\\u0159\\u00e1k\"}";
        };
        // Gives one message object; with_tail adds a list of two short replies, so the objects do
        // not all have the same members.
        auto msg = [&](bool with_tail) {
            // The ids are pseudo-random, neither rising nor promised to be unique.
            std::string m = "{\"id\":" + std::to_string(1'000'000 + next());
            m += ",\"author\":" + who(next() % 5000);
            m += ",\"body\":\"Ahoj t\xc3\xbdme, pos\xc3\xadl\xc3\xa1m **n\xc3\xa1vrh** k bodu " +
                 std::to_string(next() % 100) + "\\n- jedna\\n- dv\xc4\x9b \\\"uvozovky\\\"\"";
            m += ",\"at\":" + std::to_string(1'700'000'000 + next() % 1'000'000);
            m += ",\"edited_at\":null,\"deleted\":false";
            m += ",\"reactions\":[{\"emoji\":\"\xf0\x9f\x91\x8d\",\"count\":2,\"mine\":true,"
                 "\"who\":[" +
                 who(1) + "," + who(2) + "]}]";
            m += ",\"files\":[{\"id\":" + std::to_string(next()) +
                 ",\"name\":\"zprava.pdf\",\"bytes\":" + std::to_string(next() % 100000) + "}]";
            m += ",\"thread\":" + std::to_string(next() % 1000) + ",\"replies\":3,\"repliers\":[" +
                 who(3) + "],\"unread\":1,\"priority\":\"\"";
            if (with_tail) {
                m += ",\"tail\":[";
                for (int i = 0; i < 2; ++i) {
                    if (i)
                        m += ",";
                    m += "{\"id\":" + std::to_string(next()) + ",\"author\":" + who(4) +
                         ",\"body\":\"odpov\xc4\x9b\xc4\x8f\",\"at\":1700000000,\"deleted\":false}";
                }
                m += "]";
            }
            return m + "}";
        };
        std::string out = "{\"space\":12,\"more\":true,\"seen_by\":[" + who(1) + "],\"messages\":[";
        // The size ends the loop, not the count: the message that brings the text to 10,485,760
        // bytes or more is the last, so the page is slightly over 10 MiB.
        for (int i = 0; out.size() < 10 * 1024 * 1024; ++i) {
            if (i)
                out += ",\n";
            // Messages 0, 3, 6 and so on get the tail.
            out += msg(i % 3 == 0);
        }
        return out + "]}";
    }();
    return doc;
}

void BM_DecodeChat(benchmark::State& state) {
    // Fetched before the loop, so that building the page is not timed.
    const std::string& doc = page();
    for (auto _ : state) {
        auto chat = sevo_app::net::decode_chat(doc);
        if (!chat)
            state.SkipWithError(chat.error().c_str());
        benchmark::DoNotOptimize(chat);
    }
    // Total bytes read, from which the library reports a rate that can be compared across
    // documents of different sizes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_DecodeChat)->Unit(benchmark::kMillisecond);

void BM_RapidJsonDomPage(benchmark::State& state) {
    rapidjson_dom(state, page());
}
BENCHMARK(BM_RapidJsonDomPage)->Unit(benchmark::kMillisecond);

// A pseudo-random sequence that does not change between runs.
struct Lcg {
    // The whole state of the sequence. Each document below starts its own with a seed of its own,
    // so changing one does not shift the numbers in the other.
    std::uint64_t seed;
    std::uint64_t operator()() {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 33;
    }
};

// An inbox page: 5,000 rows with Czech titles and previews, escapes among them.
const std::string& inbox() {
    static const std::string doc = [] {
        Lcg next{11};
        std::string out = "[";
        for (int i = 0; i < 5000; ++i) {
            if (i)
                out += ",\n";
            out += "{\"thread\":" + std::to_string(100000 + next() % 900000);
            // Rows whose number divides by three are replies and the others mentions, which gives
            // 1,667 replies in 5,000 rows.
            out += ",\"reason\":\"" + std::string(i % 3 ? "mention" : "reply") + "\"";
            out += ",\"title\":\"P\\u0159\\u00edprava rozpo\\u010dtu na \\u010dtvrtlet\\u00ed " +
                   std::to_string(next() % 12) + "\"";
            // Raw UTF-8 mixed with escaped quotes, a line break and a tab, so the string cannot be
            // taken over as one unchanged piece.
            out += ",\"preview\":\"Ahoj, pos\xc3\xadl\xc3\xa1m \\\"kone\xc4\x8dnou\\\" verzi "
                   "\xc5\xbeluou\xc4\x8dk\xc3\xa9ho n\xc3\xa1vrhu\\n\\t\xe2\x80\x93 pros\xc3\xadm "
                   "o kontrolu \xf0\x9f\x91\x8d\"";
            out += ",\"domain\":" + std::to_string(1 + next() % 5) +
                   ",\"domain_name\":\"\xc5\xa0koda Digit\xc3\xa1l\"";
            // The literal is split after the byte 8d because a hex escape in C++ runs on over
            // every hex digit, and the "e" that follows is one. Joined together, the two parts
            // would no longer mean the same bytes. The name also holds an escaped slash, which
            // JSON allows.
            out += ",\"space\":" + std::to_string(next() % 10000) +
                   ",\"space_name\":\"V\xc3\xbdvoj \\/ \xc3\x9a\xc4\x8d"
                   "etnictv\xc3\xad\"";
            out += ",\"last_at\":" + std::to_string(1'700'000'000 + next() % 1'000'000);
            // The lowest bit is usable for a yes or no only because the generator has shifted its
            // weak bits away; unshifted, it would simply alternate.
            out += ",\"counts\":" + std::string(next() % 2 ? "true" : "false") +
                   ",\"draft\":false,\"call\":" + std::string(i % 7 ? "false" : "true") + "}";
        }
        return out + "]";
    }();
    return doc;
}

// A drive folder of 5,000 items, with its path and an alarm.
const std::string& drive_listing() {
    static const std::string doc = [] {
        Lcg next{23};
        // The path and the folder come before the items. The last name is split after the byte 8d
        // for the same reason as the space name in the inbox.
        std::string out = "{\"folder\":\"f-root-7\",\"top\":\"Moje soubory\",\"path\":["
                          "{\"id\":\"f-root-7\",\"name\":\"Moje soubory\"},"
                          "{\"id\":\"f-2001\",\"name\":\"Projekty \\u2013 2024\"},"
                          "{\"id\":\"f-2002\",\"name\":\"\xc3\x9a\xc4\x8d"
                          "etn\xc3\xad "
                          "z\xc3\xa1v\xc4\x9brky\"}],\"items\":[";
        for (int i = 0; i < 5000; ++i) {
            if (i)
                out += ",\n";
            // Every tenth item is a folder: 500 folders and 4,500 files.
            const bool folder = i % 10 == 0;
            out += "{\"id\":\"it-" + std::to_string(next()) + "\",\"folder\":";
            out += folder ? "true" : "false";
            out += ",\"name\":\"Faktura \\u010d. " + std::to_string(next() % 100000) +
                   " \xe2\x80\x93 \xc5\x99\xc3\xadjen.pdf\"";
            // Folders have no "bytes" member at all, so the decoder meets a missing value here as
            // well as the null ones below. Folders also draw one number fewer from the sequence.
            if (!folder)
                out += ",\"bytes\":" + std::to_string(next() % 50'000'000);
            out += ",\"at\":" + std::to_string(1'700'000'000 + next() % 1'000'000);
            out += ",\"by\":\"Petr Dvo\xc5\x99\xc3\xa1k\"";
            // A name stands where i divides by five, as in items 0 and 5, and null elsewhere.
            out += i % 5 ? ",\"check\":null" : ",\"check\":\"Jana Nov\xc3\xa1kov\xc3\xa1\"";
            // Both branches close the item's object, so a member added later has to go before this
            // line.
            out += i % 3 ? ",\"label\":null}" : ",\"label\":\"D\\u016fv\\u011brn\\u00e9\"}";
        }
        // The alarm follows the long list, so a reader reaches it only after passing all the
        // items.
        return out + "],\"alarm\":{\"id\":\"a-17\",\"since\":1700000000,"
                     "\"who\":\"Petr Dvo\xc5\x99\xc3\xa1k\",\"mine\":false}}";
    }();
    return doc;
}

// Decode is called with the text and must return a value that tests false on failure and then has
// an error with c_str(). The loop is that of BM_DecodeChat, so the figures can be set side by
// side.
template <class Decode>
void decode_records(benchmark::State& state, const std::string& doc, Decode decode) {
    for (auto _ : state) {
        auto v = decode(doc);
        if (!v)
            state.SkipWithError(v.error().c_str());
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

void BM_DecodeInboxRows(benchmark::State& state) {
    // The text is built while the argument is evaluated, before the timed loop starts.
    decode_records(state, inbox(), sevo_app::net::decode_rows);
}
BENCHMARK(BM_DecodeInboxRows)->Unit(benchmark::kMicrosecond);

void BM_RapidJsonDomInbox(benchmark::State& state) {
    // Reads the same kept string as BM_DecodeInboxRows, so the two times differ by the reader
    // alone.
    rapidjson_dom(state, inbox());
}
BENCHMARK(BM_RapidJsonDomInbox)->Unit(benchmark::kMicrosecond);

void BM_DecodeDriveListing(benchmark::State& state) {
    // Failure to decode is reported by the shared loop, so a change in the listing's form shows as
    // an error and not as a fast time.
    decode_records(state, drive_listing(), sevo_app::net::decode_drive);
}
BENCHMARK(BM_DecodeDriveListing)->Unit(benchmark::kMicrosecond);

void BM_RapidJsonDomDrive(benchmark::State& state) {
    rapidjson_dom(state, drive_listing());
}
BENCHMARK(BM_RapidJsonDomDrive)->Unit(benchmark::kMicrosecond);

} // namespace
