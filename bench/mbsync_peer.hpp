#pragma once
// A Dovecot on loopback over TLS for the user "jana", and mbsync set up to
// pull its inbox into a Maildir of a scratch folder: for the benchmarks that
// time our IMAP client against mbsync on the same server.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "child_process.hpp"
#include "core_mail/imap.hpp"
#include "http/tls_testing.hpp"
#include "scratch_dir.hpp"
#include "test_mail/dovecot.hpp"

// A connected TCP socket to `port` on loopback, for the benchmarks' own
// plain clients; `who` names the client in the error.
inline int connect_loopback(std::uint16_t port, const std::string& who) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error(who + " could not connect");
    }
    return fd;
}

struct MbsyncPeer {
    test_peer::TestCa ca = test_peer::TestCa::make();
    std::unique_ptr<test_mail::Dovecot> dovecot;
    ScratchDir scratch;
    std::filesystem::path rc;

    explicit MbsyncPeer(const std::string& prefix) : scratch(prefix) {
        http::tls::testing::trust_for_tests(ca.cert_pem);
        dovecot = std::make_unique<test_mail::Dovecot>(ca);
        if (!dovecot->running())
            throw std::runtime_error(dovecot->why());
        std::ofstream(scratch.dir / "ca.pem") << ca.cert_pem;
        rc = scratch.dir / "mbsyncrc";
        // Without a sync to disk after every message: the comparison is of
        // the two clients' work, not of the disk.
        std::ofstream(rc) << "FSync no\n\nIMAPAccount bench\nHost localhost\nPort " << dovecot->tls_port()
                          << "\nUser jana\nPass " << test_mail::Dovecot::kPassword
                          << "\nSSLType IMAPS\nCertificateFile " << (scratch.dir / "ca.pem").string()
                          << "\n\nIMAPStore remote\nAccount bench\n\n"
                          << "MaildirStore local\nPath " << (scratch.dir / "maildir").string() << "/\nInbox "
                          << (scratch.dir / "maildir" / "INBOX").string() << "\n\n"
                          << "Channel inbox\nFar :remote:INBOX\nNear :local:INBOX\nSync Pull\nCreate Near\n"
                          << "SyncState *\n";
    }

    // `count` messages of a few kilobytes each, as mail mostly is, appended
    // to the inbox in pipelined batches of non-synchronising literals.
    void fill_inbox(int count) const {
        auto filled = dovecot->python(
            "jana",
            "body = ('Dobry den, posilam prehled. ' * 40 + '\\r\\n') * 3\n"
            "parts = []\n"
            "for i in range(" + std::to_string(count) + "):\n"
            "    m = ('From: Eva Mala <eva@example.org>\\r\\nTo: jana@example.org\\r\\n'\n"
            "         'Subject: zprava cislo %d\\r\\nMessage-ID: <m%d@example.org>\\r\\n'\n"
            "         'Date: Mon, 1 Jan 2024 10:00:00 +0100\\r\\nMIME-Version: 1.0\\r\\n'\n"
            "         'Content-Type: text/plain; charset=utf-8\\r\\n\\r\\n' % (i, i) + body).encode()\n"
            "    parts.append(b'P%d APPEND INBOX {%d+}\\r\\n' % (i, len(m)) + m + b'\\r\\n')\n"
            // In batches: the server stops reading while its answers wait.
            "for start in range(0, len(parts), 250):\n"
            "    batch = parts[start:start + 250]\n"
            "    imap.send(b''.join(batch))\n"
            "    last = b'P%d ' % (start + len(batch) - 1)\n"
            "    while not imap.readline().startswith(last):\n"
            "        pass\n"
            "print('ok')\n");
        if (!filled)
            throw std::runtime_error(dovecot->why());
    }

    core_mail::imap::Imap backend() const {
        core_mail::account::ImapSettings s;
        s.address = "jana@example.org";
        s.imap = {"localhost", dovecot->tls_port(), core_mail::account::Security::Tls, "jana"};
        return core_mail::imap::Imap(s, test_mail::Dovecot::kPassword);
    }

    bench_child::Ran mbsync() const { return bench_child::run({"/usr/bin/mbsync", "-q", "-c", rc.string(), "inbox"}); }
    // mbsync makes the folders, not the store's own.
    void empty_maildir() const {
        std::filesystem::remove_all(scratch.dir / "maildir");
        std::filesystem::create_directories(scratch.dir / "maildir");
    }
};
