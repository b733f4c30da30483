#pragma once
// The sound devices of the call's tests and benchmarks, as a script for a
// private sound server (capture_testing::SoundServer).

namespace sound_world {

// "Mikrofon A" sounds 440 Hz and is the default, "Mikrofon B" 880 Hz,
// "Mikrofon C" 440 Hz at 44100 Hz; "Reproduktory" (48 kHz) is the default
// speaker, "Sluchátka" runs at 44100 Hz; both are stereo. A sine source of
// the server hands out two seconds at a time, nothing like a microphone:
// each microphone here is a sine played into a null sink of its own and
// taken up again from its monitor, in small fragments as a device gives.
// The speakers come first: streams on the first default sink would follow
// the default to another one.
inline const char* const kWorld =
    "load-module module-null-sink sink_name=repro rate=48000 channels=2 "
    "sink_properties=device.description=Reproduktory\n"
    "load-module module-null-sink sink_name=sluch rate=44100 channels=2 "
    "sink_properties=device.description=Sluchátka\n"
    "load-module module-null-sink sink_name=feed_a rate=48000 channels=1\n"
    "load-module module-sine sink=feed_a frequency=440\n"
    "load-module module-remap-source source_name=a440 master=feed_a.monitor channels=1 "
    "source_properties=device.description=\"Mikrofon\\ A\"\n"
    "load-module module-null-sink sink_name=feed_b rate=48000 channels=1\n"
    "load-module module-sine sink=feed_b frequency=880\n"
    "load-module module-remap-source source_name=b880 master=feed_b.monitor channels=1 "
    "source_properties=device.description=\"Mikrofon\\ B\"\n"
    "load-module module-null-sink sink_name=feed_c rate=44100 channels=1\n"
    "load-module module-sine sink=feed_c frequency=440\n"
    "load-module module-remap-source source_name=c440 master=feed_c.monitor channels=1 rate=44100 "
    "source_properties=device.description=\"Mikrofon\\ C\"\n"
    "set-default-source a440\n"
    "set-default-sink repro\n";

} // namespace sound_world
