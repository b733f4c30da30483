// How good each peer's link is, and the video target that follows the
// worst of them: one lossy or slow peer lowers the picture for everyone.
#include "peer/engine.hpp"

#include "core_base/number.hpp"
#include "core_base/text.hpp"

#include <algorithm>
#include <cstdio>

namespace sevo_app::call::peer {

// Keeps the worst value found: reports of 0.01 and 0.06 lost give a loss of 0.06. The loss is what
// the peer reports of our media. A value nobody reported stays empty, which is not the same as
// zero.
Measure measure(const rtc::Stats& stats) {
    Measure m;
    auto larger = [](std::optional<double>& into, double v) { into = into ? std::max(*into, v) : v; };
    for (const auto& e : stats) {
        if (e.type == "remote-inbound-rtp") {
            if (const double* lost = e.number("fractionLost"))
                larger(m.loss, *lost);
            if (const double* rtt = e.number("roundTripTime"))
                larger(m.rtt, *rtt);
        } else if (e.type == "candidate-pair") {
            const bool* nominated = e.flag("nominated");
            const double* rtt = e.number("currentRoundTripTime");
            // A round trip of zero is taken as not measured; counting it would make a link without
            // any figures look like a perfect one.
            if (nominated && *nominated && rtt && *rtt > 0)
                larger(m.rtt, *rtt);
        }
    }
    return m;
}

// From 0, good, to 2, bad, with the worse of the two values deciding: loss 0.03 with a round trip
// of 0.1 s gives 1. One missing value counts as zero; with both missing there is no grade.
std::optional<std::uint8_t> quality_class(const Measure& m) {
    if (!m.loss && !m.rtt)
        return std::nullopt;
    const double loss = m.loss.value_or(0);
    const double rtt = m.rtt.value_or(0);
    if (rtt >= 0.5 || loss >= 0.08)
        return 2;
    if (loss >= 0.02 || rtt >= 0.25)
        return 1;
    return 0;
}

// Falls by a third and climbs by a tenth: from 1000000, a loss of 0.06 gives 670000 and a loss of
// 0.01 gives 1100000, before the limits. A loss from 0.02 to 0.05 holds the rate, unless the round
// trip is over 0.4 s, which lowers it whatever the loss.
std::uint32_t next_bitrate(std::uint32_t current, double loss, std::optional<double> rtt) {
    double next = current;
    if (loss > 0.05 || (rtt && *rtt > 0.4))
        next = static_cast<double>(static_cast<std::uint64_t>(current * 0.67));
    else if (loss < 0.02)
        next = static_cast<double>(static_cast<std::uint64_t>(current * 1.1));
    // The limits are compared as doubles, before the value is narrowed to 32 bits.
    if (next <= kLowestBitrate)
        return kLowestBitrate;
    if (next >= kHighestBitrate)
        return kHighestBitrate;
    return static_cast<std::uint32_t>(next);
}

void quality_check(const PeerTable& peers, const EventSender& events, std::atomic<std::uint32_t>& target) {
    event::Quality quality;
    bool counted = false;
    double worst_loss = 0;
    std::optional<double> worst_rtt;
    for (const auto& [id, entry] : peers) {
        if (entry.connection->state() != rtc::State::Connected)
            continue;
        auto stats = entry.connection->stats();
        if (!stats)
            continue;
        Measure m = measure(*stats);
        auto grade = quality_class(m);
        if (!grade)
            continue;
        quality.peers.emplace_back(id, *grade);
        counted = true;
        // The two maxima may come from different peers: one with loss and another with a slow link
        // are judged together as a single bad link.
        worst_loss = std::max(worst_loss, m.loss.value_or(0));
        if (m.rtt)
            worst_rtt = worst_rtt ? std::max(*worst_rtt, *m.rtt) : *m.rtt;
    }
    // Sent even when empty, so the user interface hears of every check.
    events->send(std::move(quality));
    // Without a measured peer the loss would still stand at 0, and the rate would climb on no
    // evidence.
    if (!counted)
        return;
    const std::uint32_t current = target.load();
    const std::uint32_t next = next_bitrate(current, worst_loss, worst_rtt);
    if (next == current)
        return;
    log(core_base::text::fill(
        "bitrate {} → {} kbit/s (loss {} %, rtt {} ms)",
        {std::to_string(current / 1000), std::to_string(next / 1000),
         core_base::number::text(worst_loss * 100, {core_base::number::Format::Form::Fixed, 1}),
         std::to_string(static_cast<unsigned long long>(worst_rtt ? *worst_rtt * 1000 : 0))}));
    // The picture thread holds the same atomic, so the new target reaches it without a message.
    target.store(next);
}

// The counts run from the start of each stream, so a number that stays the same from one log to
// the next means that stream has stopped.
void stats_log(const PeerTable& peers) {
    for (const auto& [id, entry] : peers) {
        auto stats = entry.connection->stats();
        std::vector<std::string> texts;
        if (stats) {
            for (const auto& e : *stats) {
                const bool in = e.type == "inbound-rtp";
                if (!in && e.type != "outbound-rtp")
                    continue;
                const std::string* kind = e.text("kind");
                const double* count = e.number(in ? "packetsReceived" : "packetsSent");
                texts.push_back((kind ? *kind : std::string("?")) + (in ? " in " : " out ") +
                                std::to_string(count ? static_cast<std::uint64_t>(*count) : 0));
            }
        }
        // Sorted so that the lines of successive logs compare easily, whatever order the entries
        // come in.
        std::sort(texts.begin(), texts.end());
        std::string carries;
        for (const auto& t : texts)
            carries += (carries.empty() ? "" : ", ") + t;
        log("peer " + std::to_string(id) + " carries " + (carries.empty() ? "nothing" : carries));
    }
}

} // namespace sevo_app::call::peer
