#pragma once
// Reading aloud: the controller a session owns, its worker thread that
// speaks one sentence at a time through the speech program, the sentences
// made from the document, and the voice and language choice.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_doc/forward.hpp"
#include "scribola_doc/pos.hpp"
#include "scribola_engine/forward.hpp"

namespace scribola_engine::speech {

// The byte range of the word that ends at `off` (letters, digits, U+2019 and
// "-" are word characters), when the part before `off` holds a letter or digit.
std::optional<std::pair<std::size_t, std::size_t>> word_span(std::string_view text,
                                                             std::size_t off);

// ---- sentences ----

struct Utterance {
    std::string text;
    scribola_doc::Pos start, end;
    std::optional<std::string> lang;
    // {"text", "start", "end"}.
    jsonkit::Value to_json() const;
};

inline constexpr std::size_t MAX_UTTERANCES = 20000;

// The sentences of `from`'s story from `from` (to `to` when given).
std::vector<Utterance> sentences(const scribola_doc::Document& d, const scribola_doc::Pos& from,
                                 const std::optional<scribola_doc::Pos>& to, bool skip_citations);
bool is_citation_code(std::string_view code);
// A two-letter code of the script most of the letters are written in.
std::optional<std::string> detect_language(std::string_view text);
std::optional<std::string> speech_language(std::string_view text,
                                           const std::optional<std::string>& tag,
                                           const std::optional<std::string>& cs_tag);

// ---- voices and the system language ----

std::optional<std::string> valid_tag(std::string_view text);
std::optional<std::string> primary_subtag(std::string_view text);
// (voice to pass with -v, lower-case language) of one line of the voice listing.
std::optional<std::pair<std::string, std::string>> parse_voice_line(std::string_view line);
// The language code of LC_ALL, LC_MESSAGES or LANG (the first one set), else "en".
std::string language_from_environment();
// The voice for the tag out of a listing, none for the system language's.
std::optional<std::string> choose_voice_in(std::string_view listing, std::string_view system_lang,
                                           std::string_view tag);
// The same with the installed voices and the process's language (both read once).
std::optional<std::string> choose_voice(std::string_view tag);
// The speech program's arguments for one sentence (the text goes on standard input).
std::vector<std::string> speak_arguments(float rate, const std::optional<std::string>& voice);

// ---- the controller ----

enum class PlayState : std::uint8_t { Stopped = 0, Playing = 1, Paused = 2 };

struct Shared {
    std::vector<Utterance> utterances;
    std::size_t index = 0;
    PlayState state = PlayState::Stopped;
    bool running = false;
    std::uint64_t generation = 0;
    float rate = 1.0f;
    std::optional<std::string> error;
    // The speech program now speaking, for tests and the interrupt.
    int child = 0;
};

struct SharedPair {
    std::mutex mutex;
    std::condition_variable cv;
    Shared shared;
};

class ReadAloud {
public:
    ReadAloud();
    ~ReadAloud();
    ReadAloud(const ReadAloud&) = delete;
    ReadAloud& operator=(const ReadAloud&) = delete;

    void start(std::vector<Utterance> list);
    void play_pause();
    void skip(long step);
    void stop();
    void set_rate(float value);
    jsonkit::Value status() const;
    std::optional<Utterance> current() const;
    std::pair<std::size_t, std::size_t> progress() const;
    PlayState state() const;
    // The pid of the speech program now running, 0 when none.
    int child_pid() const;

    bool speech_off = false;
    bool skip_citations = true;
    bool open = false;

private:
    void ensure_worker();
    std::shared_ptr<SharedPair> shared_;
};

// The session's controller, made with the session.
ReadAloud& controller(Session& s);

} // namespace scribola_engine::speech
