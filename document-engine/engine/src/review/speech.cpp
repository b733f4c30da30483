// The read-aloud controller and its worker: control operations change one
// record under a lock and bump its generation; the worker speaks the
// sentence at the index through the speech program (espeak-ng, the text on
// its standard input, never an argument), and within 30 ms of a new
// generation kills the program by its pid and reaps it.
#include <cerrno>
#include "core_base/env.hpp"
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core_base/system_error.hpp"
#include "core_base/text.hpp"
#include "core_base/thread.hpp"
#include "jsonkit/value.hpp"
#include "scribola_engine/cmd.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/speech.hpp"

extern char** environ;

namespace scribola_engine::speech {

namespace {

// A bare name, so posix_spawnp looks it up in PATH.
constexpr const char* SPEECH_PROGRAM = "espeak-ng";
// Words a minute at the normal rate (1).
constexpr float NORMAL_WPM = 180.0f;
// The pause between two looks at the running program; speak checks for its exit and for a new
// generation once in each round.
constexpr auto POLL = std::chrono::milliseconds(30);

std::string_view trim_ws(std::string_view s) { return core_base::text::trim_white_space(s); }

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Starts the program with standard input from `in_fd` and standard output
// to `out_fd` (the null device where either is -1; standard error always);
// posix_spawnp's answer, `pid` set when it is 0.
int spawn_program(const std::vector<std::string>& argv, int in_fd, int out_fd, pid_t& pid) {
    // The pipes are opened with O_CLOEXEC, and dup2 gives the child copies without that flag. The
    // child thus keeps just its standard streams; if it also held the write end of its own input,
    // it would never see the end of the text.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (in_fd >= 0)
        posix_spawn_file_actions_adddup2(&fa, in_fd, 0);
    else
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (out_fd >= 0)
        posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The argument array must end in a null pointer. The other pointers refer to the strings in
    // argv, which outlive the call.
    args.push_back(nullptr);
    const int rc = ::posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc;
}

// Runs the program with the arguments; its standard output, or none when it
// cannot be started.
std::optional<std::string> capture_output(const std::vector<std::string>& argv) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    pid_t pid = 0;
    const int rc = spawn_program(argv, -1, out[1], pid);
    ::close(out[1]);
    // The parent's write end has to be closed by now, otherwise the read loop below would wait for
    // an end of file that never comes.
    if (rc != 0) {
        ::close(out[0]);
        return std::nullopt;
    }
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    // Reaps the child so that no zombie stays behind. Its exit status is not looked at: whatever
    // it printed is returned.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return core_base::text::utf8_lossy(text);
}

// Runs the program once, on the first call, and keeps the answer for the life of the process. A
// failed start is kept too, as an empty listing, and then no voice is chosen.
const std::string& voice_list() {
    static const std::string listing =
        capture_output({SPEECH_PROGRAM, "--voices"}).value_or(std::string());
    return listing;
}

// Read once; a later change of the environment has no effect.
const std::string& system_language() {
    static const std::string lang = language_from_environment();
    return lang;
}

// Calls f for each line without its line ending, "\r\n" included. A last line without a newline is
// passed on, and so are blank lines.
template <class F> void each_line(std::string_view text, F&& f) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos)
            nl = text.size();
        std::string_view line = text.substr(at, nl - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        f(line);
        at = nl + 1;
    }
}

// Done means that the program ended by itself, with any exit status; exit_ok tells whether that
// status was 0. worker_loop combines exit_ok with used_voice to decide on a second try.
struct SpeakOutcome {
    enum class Kind : std::uint8_t { Done, Interrupted, Failed } kind = Kind::Done;
    bool used_voice = false, exit_ok = false;
    std::string message;
};

// Takes the lock itself, so the worker must have released its own before calling speak.
std::uint64_t generation_of(SharedPair& sp) {
    std::lock_guard lock(sp.mutex);
    return sp.shared.generation;
}

// Speaks one text and blocks until the program ends, fails or is interrupted. g is the generation
// the text was taken under; any other value means that a control operation has made it out of
// date.
SpeakOutcome speak(float rate, const std::string& text, const std::optional<std::string>& lang,
              SharedPair& sp, std::uint64_t g) {
    SpeakOutcome out;
    std::optional<std::string> voice;
    if (lang)
        voice = choose_voice(*lang);
    out.used_voice = voice.has_value();
    std::vector<std::string> argv{SPEECH_PROGRAM};
    for (auto& a : speak_arguments(rate, voice))
        argv.push_back(std::move(a));
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
        out.kind = SpeakOutcome::Kind::Failed;
        out.message = "Read Aloud couldn't start the speech program: " + core_base::system_error_text(errno);
        return out;
    }
    pid_t pid = 0;
    const int rc = spawn_program(argv, in[0], -1, pid);
    ::close(in[0]);
    if (rc != 0) {
        ::close(in[1]);
        out.kind = SpeakOutcome::Kind::Failed;
        // posix_spawnp returns its error number instead of setting errno, hence rc here and errno
        // above.
        out.message = "Read Aloud couldn't start the speech program: " + core_base::system_error_text(rc);
        return out;
    }
    {
        std::lock_guard lock(sp.mutex);
        sp.shared.child = pid;
    }
    auto forget_child = [&] {
        std::lock_guard lock(sp.mutex);
        sp.shared.child = 0;
    };
    // A program that ends early must not kill this thread with SIGPIPE.
    sigset_t pipe_set, old_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    // With the signal blocked, writing to a program that has gone returns an error, and that ends
    // the loop below.
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(in[1], text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::close(in[1]);
    // Drop a SIGPIPE that a failed write left pending before unblocking.
    timespec zero{0, 0};
    while (sigtimedwait(&pipe_set, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
    // The input is closed at this point, so the program knows the text is complete and will exit
    // when it has spoken it. WNOHANG makes waitpid return 0 while it still runs.
    for (;;) {
        int status = 0;
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) {
            forget_child();
            out.kind = SpeakOutcome::Kind::Done;
            out.exit_ok = status == 0;
            return out;
        }
        if (w < 0 && errno != EINTR) {
            forget_child();
            out.kind = SpeakOutcome::Kind::Failed;
            out.message = core_base::system_error_text(errno);
            return out;
        }
        // The child has not been reaped yet here, so its pid still belongs to it and the signal
        // reaches the right process.
        if (generation_of(sp) != g) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            forget_child();
            out.kind = SpeakOutcome::Kind::Interrupted;
            return out;
        }
        std::this_thread::sleep_for(POLL);
    }
}

// The worker's life: wait while paused, speak the sentence at the index, advance, and leave when
// stopped or at the end. The lock is held except while speaking or waiting. `running` is cleared
// under the same lock before a return, so ensure_worker knows when a new thread is needed.
void worker_loop(std::shared_ptr<SharedPair> sp, bool speech_off) {
    std::unique_lock lock(sp->mutex);
    for (;;) {
        Shared& sh = sp->shared;
        sp->cv.wait(lock, [&] { return sh.state != PlayState::Paused; });
        if (sh.state == PlayState::Stopped) {
            sh.running = false;
            return;
        }
        if (sh.index >= sh.utterances.size()) {
            sh.state = PlayState::Stopped;
            sh.running = false;
            return;
        }
        // Copies, because start may replace the queue while the lock is released for speaking.
        const std::string text = sh.utterances[sh.index].text;
        const std::optional<std::string> lang = sh.utterances[sh.index].lang;
        const std::uint64_t g = sh.generation;
        const float rate = sh.rate;
        SpeakOutcome outcome;
        if (!speech_off) {
            lock.unlock();
            outcome = speak(rate, text, lang, *sp, g);
            // A chosen voice may be listed and still not work. The sentence is then tried once
            // more with the program's default voice, and the result of that try counts whatever
            // its exit status.
            if (outcome.kind == SpeakOutcome::Kind::Done && outcome.used_voice && !outcome.exit_ok)
                outcome = speak(rate, text, std::nullopt, *sp, g);
            lock.lock();
        } else {
            // With speech off the sentence stays current until a control operation comes; the
            // index does not move by itself.
            sp->cv.wait(lock, [&] { return sh.generation != g; });
            outcome.kind = SpeakOutcome::Kind::Interrupted;
        }
        // A control operation ran meanwhile and its state and index stand. If skip has set the
        // index to 4, advancing it here would lose sentence 4.
        if (sh.generation != g)
            continue;
        switch (outcome.kind) {
        case SpeakOutcome::Kind::Done:
            ++sh.index;
            if (sh.index >= sh.utterances.size()) {
                sh.state = PlayState::Stopped;
                sh.running = false;
                return;
            }
            break;
        case SpeakOutcome::Kind::Interrupted: break;
        case SpeakOutcome::Kind::Failed:
            sh.state = PlayState::Stopped;
            sh.error = outcome.message;
            sh.running = false;
            return;
        }
    }
}

} // namespace

// ---- voices and language ----

std::optional<std::string> valid_tag(std::string_view text) {
    // Accepts 1 to 12 letters, digits and hyphens, starting with a letter, after trimming. " en-GB
    // " gives "en-GB"; "en_GB" gives nothing because of the underscore.
    const std::string_view t = trim_ws(text);
    if (t.empty() || t.size() > 12 || !ascii_letter(t[0]))
        return std::nullopt;
    for (char c : t)
        if (!ascii_letter(c) && !(c >= '0' && c <= '9') && c != '-')
            return std::nullopt;
    return std::string(t);
}

// The language part in lower case: "en-GB" gives "en". It must have two or three letters, so the
// locale name "C" gives nothing.
std::optional<std::string> primary_subtag(std::string_view text) {
    const auto tag = valid_tag(text);
    if (!tag)
        return std::nullopt;
    const std::string head = tag->substr(0, tag->find('-'));
    if (head.size() < 2 || head.size() > 3)
        return std::nullopt;
    for (char c : head)
        if (!ascii_letter(c))
            return std::nullopt;
    return core_base::text::ascii_lower(head);
}

std::optional<std::pair<std::string, std::string>> parse_voice_line(std::string_view line) {
    // " 5  en-gb  --/M  English_(Great_Britain)  gmw/en  (en 2)": priority,
    // language, age and gender, name, file, other languages.
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end;
    }
    // The listing's heading line fails here, since its first word is not a number.
    if (words.size() < 4 || words[0].empty() || words[0].find_first_not_of("0123456789") !=
                                                     std::string_view::npos)
        return std::nullopt;
    const std::string_view lang = words[1];
    const std::string_view head = lang.substr(0, lang.find('-'));
    if (head.size() < 2 || head.size() > 3)
        return std::nullopt;
    for (char c : head)
        if (c < 'a' || c > 'z')
            return std::nullopt;
    // The first spelling is passed to the program, the lower-case one is for comparing.
    return std::pair{std::string(lang), core_base::text::ascii_lower(lang)};
}

std::string language_from_environment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const auto v = core_base::env::get(name);
        if (!v || v->empty())
            continue;
        const std::string_view locale(*v);
        // "de_AT.UTF-8" is cut to "de". "C.UTF-8" leaves "C", which is no language, so the result
        // is "en".
        const std::string_view prefix = locale.substr(0, locale.find_first_of("-._@"));
        if (auto code = primary_subtag(prefix))
            return *code;
        // The first variable that is set decides, as the C library does.
        break;
    }
    return "en";
}

// Picks the voice for a tag from the listing. An exact match wins over the first voice of the same
// language: with "pt" and "pt-br" listed in that order, "pt-BR" gives "pt-br" and "pt-PT" gives
// "pt".
std::optional<std::string> choose_voice_in(std::string_view listing, std::string_view system_lang,
                                           std::string_view tag) {
    const auto p = primary_subtag(tag);
    // No voice is named for the system's own language, whatever the region, so the program's
    // default speaks it.
    if (!p || core_base::text::ascii_lower(system_lang) == *p)
        return std::nullopt;
    // valid_tag has a value here, as primary_subtag succeeded on the same tag.
    const std::string want = core_base::text::ascii_lower(*valid_tag(tag));
    std::optional<std::string> exact, first;
    each_line(listing, [&](std::string_view line) {
        if (exact)
            return;
        auto v = parse_voice_line(line);
        if (!v || v->second.substr(0, v->second.find('-')) != *p)
            return;
        if (v->second == want)
            exact = v->first;
        else if (!first)
            first = v->first;
    });
    return exact ? exact : first;
}

std::optional<std::string> choose_voice(std::string_view tag) {
    const std::string& listing = voice_list();
    return choose_voice_in(listing, system_language(), tag);
}

// Rate 1.5 becomes "-s 270". The range that set_rate allows, 0.5 to 3, gives 90 to 540 words a
// minute.
std::vector<std::string> speak_arguments(float rate, const std::optional<std::string>& voice) {
    const long wpm = std::lround(rate * NORMAL_WPM);
    std::vector<std::string> out{"-s", std::to_string(wpm)};
    if (voice) {
        out.push_back("-v");
        out.push_back(*voice);
    }
    out.push_back("--stdin");
    return out;
}

// ---- the controller ----

ReadAloud::ReadAloud() : shared_(std::make_shared<SharedPair>()) {
    speech_off = core_base::env::get("SCRIBOLA_SPEECH") == "off";
}

// Does not wait for the worker. The thread holds its own reference to the shared record, finds the
// new generation and the stopped state there, and ends by itself.
ReadAloud::~ReadAloud() {
    std::lock_guard lock(shared_->mutex);
    shared_->shared.state = PlayState::Stopped;
    ++shared_->shared.generation;
    shared_->cv.notify_all();
}

// Starts a worker if something should play and none is running. It takes the lock itself, so the
// control operations call it after releasing theirs.
void ReadAloud::ensure_worker() {
    std::lock_guard lock(shared_->mutex);
    Shared& sh = shared_->shared;
    if (sh.state != PlayState::Playing || sh.running)
        return;
    // Set before the thread exists and under the lock, so two calls cannot start two workers. The
    // new thread waits for this lock before it reads the record.
    sh.running = true;
    auto sp = shared_;
    const bool off = speech_off;
    auto t = core_base::thread::try_spawn("read-aloud", [sp, off] {
        // The thread is detached: a failure the loop does not expect (memory,
        // the lock) stops reading with its text instead of ending the program.
        try {
            worker_loop(sp, off);
        } catch (const std::exception& e) {
            std::lock_guard held(sp->mutex);
            sp->shared.state = PlayState::Stopped;
            sp->shared.running = false;
            sp->shared.error = e.what();
        }
    });
    if (!t.ok()) {
        sh.running = false;
        sh.state = PlayState::Stopped;
        sh.error = "couldn't start Read Aloud: " + core_base::system_error_text(t.error().code);
        return;
    }
    t.value().detach();
}

// Replaces the queue and plays it from the first sentence; an empty list leaves the controller
// stopped. The new generation makes a worker still busy with the old queue drop its sentence.
void ReadAloud::start(std::vector<Utterance> list) {
    open = true;
    {
        std::lock_guard lock(shared_->mutex);
        Shared& sh = shared_->shared;
        sh.state = list.empty() ? PlayState::Stopped : PlayState::Playing;
        sh.utterances = std::move(list);
        sh.index = 0;
        sh.error.reset();
        ++sh.generation;
        shared_->cv.notify_all();
    }
    ensure_worker();
}

// Pausing raises the generation, which ends the speech program without advancing the index.
// Resuming therefore speaks the current sentence from its beginning.
void ReadAloud::play_pause() {
    {
        std::lock_guard lock(shared_->mutex);
        Shared& sh = shared_->shared;
        if (sh.state == PlayState::Playing) {
            sh.state = PlayState::Paused;
        } else if (sh.utterances.empty()) {
            sh.state = PlayState::Stopped;
        } else {
            // After the last sentence the index equals the size, so playing again starts from the
            // top.
            if (sh.index >= sh.utterances.size())
                sh.index = 0;
            sh.state = PlayState::Playing;
        }
        ++sh.generation;
        shared_->cv.notify_all();
    }
    ensure_worker();
}

// Moves by step within the queue. With 5 sentences, a step of +1 from index 4 stays at 4 and
// speaks that sentence again; after the end (index 5) a step of -1 gives 4.
void ReadAloud::skip(long step) {
    {
        std::lock_guard lock(shared_->mutex);
        Shared& sh = shared_->shared;
        const std::size_t n = sh.utterances.size();
        const long base = static_cast<long>(std::min(sh.index, n));
        long next = base + step;
        if (n == 0 || next < 0)
            next = 0;
        else if (static_cast<std::size_t>(next) > n - 1)
            next = static_cast<long>(n - 1);
        sh.index = static_cast<std::size_t>(next);
        // Skipping starts a stopped reading, while a paused one stays paused at its new index.
        if (n > 0 && sh.state == PlayState::Stopped)
            sh.state = PlayState::Playing;
        ++sh.generation;
        shared_->cv.notify_all();
    }
    ensure_worker();
}

// Keeps the queue and the index, so play_pause can pick the reading up at the same sentence.
void ReadAloud::stop() {
    open = false;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->shared.state = PlayState::Stopped;
        ++shared_->shared.generation;
        shared_->cv.notify_all();
    }
    ensure_worker();
}

void ReadAloud::set_rate(float value) {
    // Tested before the clamp, because std::clamp would let a NaN through.
    if (!std::isfinite(value))
        value = 1.0f;
    value = std::clamp(value, 0.5f, 3.0f);
    bool playing = false;
    {
        std::lock_guard lock(shared_->mutex);
        playing = shared_->shared.state == PlayState::Playing;
        // While nothing plays, storing the rate is enough: the worker reads it before each
        // sentence. During playback the new generation makes the current sentence start over at
        // the new rate.
        if (!playing)
            shared_->shared.rate = value;
    }
    if (!playing)
        return;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->shared.rate = value;
        ++shared_->shared.generation;
        shared_->cv.notify_all();
    }
    ensure_worker();
}

jsonkit::Value ReadAloud::status() const {
    std::lock_guard lock(shared_->mutex);
    const Shared& sh = shared_->shared;
    // Indexed by the numeric value of PlayState, so the order must follow that enum.
    static constexpr const char* NAMES[] = {"stopped", "playing", "paused"};
    jsonkit::Object o;
    o.push("state", jsonkit::Value(NAMES[static_cast<int>(sh.state)]));
    o.push("open", jsonkit::Value(open));
    o.push("index", jsonkit::Value(static_cast<std::uint64_t>(sh.index)));
    o.push("count", jsonkit::Value(static_cast<std::uint64_t>(sh.utterances.size())));
    o.push("rate", std::isfinite(sh.rate) ? jsonkit::Value(static_cast<double>(sh.rate))
                                          : jsonkit::Value());
    o.push("skipCitations", jsonkit::Value(skip_citations));
    // Null when stopped, although index and count still describe the kept queue.
    o.push("current", sh.state != PlayState::Stopped && sh.index < sh.utterances.size()
                          ? sh.utterances[sh.index].to_json()
                          : jsonkit::Value());
    o.push("error", sh.error ? jsonkit::Value(*sh.error) : jsonkit::Value());
    return jsonkit::Value(std::move(o));
}

// Returns a copy, since the queue may be replaced as soon as the lock is released.
std::optional<Utterance> ReadAloud::current() const {
    std::lock_guard lock(shared_->mutex);
    const Shared& sh = shared_->shared;
    if (sh.state == PlayState::Stopped || sh.index >= sh.utterances.size())
        return std::nullopt;
    return sh.utterances[sh.index];
}

std::pair<std::size_t, std::size_t> ReadAloud::progress() const {
    std::lock_guard lock(shared_->mutex);
    return {shared_->shared.index, shared_->shared.utterances.size()};
}

PlayState ReadAloud::state() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->shared.state;
}

// 0 while no speech program is running.
int ReadAloud::child_pid() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->shared.child;
}

ReadAloud& controller(Session& s) { return *s.read_aloud; }

jsonkit::Value Utterance::to_json() const {
    jsonkit::Object o;
    o.push("text", jsonkit::Value(text));
    o.push("start", cmd::pos_json(start));
    o.push("end", cmd::pos_json(end));
    return jsonkit::Value(std::move(o));
}

} // namespace scribola_engine::speech
