#pragma once
// The sounds around calls, computed sample by sample: the ring of an
// incoming call, the ringback of one's own call, a rising pair of notes when
// somebody joins, a falling pair when somebody leaves, and one low note when
// the user leaves. The call engine's tone output calls it for every frame.
#include <cstdint>

namespace sevo_app::call::media {

// 0 ring, 1 ringback, 2 joined, 3 left, 4 the user left; any other kind
// sounds like 3.
using ToneKind = std::uint8_t;

// One mono sample `t` seconds after the tone's start, within about ±0.3.
// Pure, so the audio thread may call it.
float tone_sample(ToneKind kind, float t);

// What the output plays at frame `n` of a tone at `rate` frames a second:
// the ring and ringback repeat (every 3 and 5 s), the others sound once and
// then stay silent.
float tone_frame(ToneKind kind, std::uint64_t n, std::uint32_t rate);

// The speaker test's chime at frame `n`: three rising notes 0.35 s apart,
// each with a 5 ms attack and a slow decay, fading out without end.
float chime_frame(std::uint64_t n, std::uint32_t rate);

} // namespace sevo_app::call::media
