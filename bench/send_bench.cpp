// Sending a message with a 5 MB attachment to aiosmtpd over STARTTLS with
// sign-in: the file read when sent, the MIME message written and sent (as
// an IMAP account's send does it, without the Sent copy), against msmtp
// sending the same MIME text to the same server, timed as a whole process.
#include <benchmark/benchmark.h>
#include "core_base/env.hpp"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include "child_process.hpp"
#include "core_mail/files.hpp"
#include "core_mail/outbox.hpp"
#include "core_mail/outgoing.hpp"
#include "core_mail/smtp.hpp"
#include "http/tls_testing.hpp"
#include "scratch_dir.hpp"
#include "test_mail/smtpd.hpp"

namespace {

// The member order matters: the three paths are built from the scratch folder, and the server is
// made from the certificate authority. On destruction the server goes first, while the folder and
// the authority still exist.
struct Peer {
    test_peer::TestCa ca = test_peer::TestCa::make();
    ScratchDir scratch{"sevo-send-bench"};
    std::filesystem::path file = scratch.dir / "zprava.pdf";
    std::filesystem::path mime = scratch.dir / "message.eml";
    std::filesystem::path config = scratch.dir / "msmtprc";
    std::unique_ptr<test_mail::Smtpd> smtpd;
    core_mail::mail::Identity identity{"i1", "Jana", "jana@example.org"};
    core_mail::mail::Draft draft;

    Peer() {
        // A script path already set in the environment is kept; the one from the source tree is
        // only the default.
        if (!core_base::env::has("TEST_MAIL_SMTPD"))
            core_base::env::set("TEST_MAIL_SMTPD", SEVO_SOURCE_DIR "/platform/test-mail/scripts/smtpd.py");
        // Our client has to accept the certificate of the test server; msmtp is given the same
        // authority through ca.pem below.
        http::tls::testing::trust_for_tests(ca.cert_pem);
        smtpd = std::make_unique<test_mail::Smtpd>(ca);
        if (!smtpd->running())
            throw std::runtime_error(smtpd->why());
        // The fixed seed gives the same 5,242,880 bytes on every run. The cast to char keeps the
        // low eight bits of each number.
        std::mt19937 random(7);
        std::string bytes(5 * 1024 * 1024, '\0');
        for (char& c : bytes) c = char(random());
        // The unnamed stream closes at the end of this statement, so the file is complete on disk
        // before attached() reads it.
        std::ofstream(file, std::ios::binary) << bytes;
        draft.to = {{"petr@example.test", "Petr"}};
        draft.subject = "Podklady";
        draft.text = "Dobrý den, posílám podklady.";
        draft.html = "<p>Dobrý den, posílám <b>podklady</b>.</p>";
        // The same MIME text for the peer, as our writer makes it.
        auto written = core_mail::smtp::write(identity, draft, {attached()});
        if (!written) throw std::runtime_error(written.error().text());
        std::ofstream(mime, std::ios::binary) << written->message.bytes;
        const auto ca_file = scratch.dir / "ca.pem";
        std::ofstream(ca_file) << ca.cert_pem;
        // Written only now because the port is known once the server runs. Host, port, STARTTLS
        // and sign-in match what ours_send uses, so both sides do the same work.
        std::ofstream(config) << "account default\nhost localhost\nport " << smtpd->starttls_port()
                              << "\ntls on\ntls_starttls on\ntls_trust_file " << ca_file.string()
                              << "\nauth on\nuser jana\npassword heslo\nfrom jana@example.org\n";
        // msmtp refuses a configuration file that holds a password and is open to other users.
        std::filesystem::permissions(config, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    // Reads the file from disk on each call. ours_send calls it inside its loop, so the reading is
    // part of the measured time.
    core_mail::smtp::File attached() const {
        auto picked = core_mail::files::pick(file.string());
        auto read = core_mail::files::read(file.string());
        if (!picked || !read) throw std::runtime_error("the file cannot be read");
        core_mail::mail::Attachment a;
        a.name = picked->name;
        a.kind = picked->kind;
        a.size = picked->size;
        return {a, std::move(*read)};
    }
};

// Made on first use and shared by both benchmarks. If the constructor throws, nothing is kept and
// the next call tries again.
Peer& peer() {
    static Peer made;
    return made;
}

void ours_send(benchmark::State& state) {
    Peer& p = peer();
    core_mail::account::Server server{"localhost", p.smtpd->starttls_port(), core_mail::account::Security::StartTls, "jana"};
    for (auto _ : state) {
        // A new transport for each message, as msmtp also starts afresh each time.
        auto transport = core_mail::smtp::transport(server, "heslo");
        if (!transport) {
            state.SkipWithError(transport.error().text().c_str());
            // SkipWithError does not leave a range-based loop by itself, hence the return.
            return;
        }
        auto written = core_mail::smtp::write(p.identity, p.draft, {p.attached()});
        if (!written) {
            state.SkipWithError(written.error().text().c_str());
            return;
        }
        auto sent = core_mail::smtp::send(*transport, written->message.from, written->message.recipients,
                                          written->message.bytes);
        if (!sent) {
            state.SkipWithError(sent.error().text().c_str());
            return;
        }
    }
    state.counters["received"] = double(p.smtpd->received().size());
}

void msmtp_send(benchmark::State& state) {
    Peer& p = peer();
    for (auto _ : state) {
        // The recipient is given as an argument, since msmtp takes the envelope from its command
        // line here and not from the message headers.
        const auto ran = bench_child::run({"msmtp", "-C", p.config.string(), "petr@example.test"}, {}, false, {}, p.mime);
        if (!ran.ok) {
            state.SkipWithError("msmtp did not send");
            return;
        }
        // The time is the one measured for the child process, so the work around the call is left
        // out. It takes effect only with UseManualTime in the registration below.
        state.SetIterationTime(ran.seconds);
    }
}

} // namespace

// A fixed count, so that the library does not choose how many 5 MB messages are sent.
BENCHMARK(ours_send)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(msmtp_send)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
