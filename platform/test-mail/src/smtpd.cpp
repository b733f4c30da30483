/*
 * Starts a Python SMTP server script as a child process, with a certificate issued by the test's
 * authority, and learns its three ports from one line the script prints. From then on the two
 * sides talk through files in one temporary folder: messages and their envelopes are read from
 * "out", while replies to give and logs of attempts sit beside it. The constructor does not throw
 * for the failures it checks itself; it leaves the reason in why_. The destructor ends the child.
 */
#include "test_mail/smtpd.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "exec.hpp"
#include "test_peer/support.hpp"

namespace test_mail {

Smtpd::Smtpd(const test_peer::TestCa& ca) {
    const char* script = std::getenv("TEST_MAIL_SMTPD");
    if (!script) {
        why_ = "TEST_MAIL_SMTPD does not name the server script";
        return;
    }
    // mail.example.test: the name the tests' own DNS server gives these ports.
    auto identity = ca.issue({"localhost", "127.0.0.1", "mail.example.test"});
    auto cert = dir_.file("cert.pem", identity.cert_pem);
    auto key = dir_.file("key.pem", identity.key_pem);
    std::filesystem::create_directories(dir_.path() / "out");
    // The script binds its listeners where the system puts them and says
    // which ports they got: ports picked free here could be taken by
    // another test's server before the script bound them.
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) {
        why_ = "no pipe";
        return;
    }
    const std::string errors = (dir_.path() / "stderr").string();
    std::vector<std::string> args = {"/usr/bin/python3", script, (dir_.path() / "out").string(), cert.string(),
                                     key.string()};
    // Taken before the fork, since getpid in the child would give the child's own id.
    const pid_t test = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        test_peer::end_with_parent(test, SIGTERM);
        detail::stderr_to(errors.c_str());
        ::dup2(pipe_fds[1], 1);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        detail::exec_args(args);
    }
    ::close(pipe_fds[1]);
    if (pid < 0) {
        ::close(pipe_fds[0]);
        why_ = "cannot start python3";
        return;
    }
    pid_ = pid;
    std::string said;
    char c;
    // Ends at the newline or at end of file. End of file can come only because the parent closed
    // its own copy of the write end above; otherwise a script that died without printing would
    // leave this read waiting for good.
    while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n')
        said += c;
    ::close(pipe_fds[0]);
    std::istringstream words(said);
    std::string ready;
    unsigned tls = 0, starttls = 0, plain = 0;
    // A line such as "ready 40001 40002 40003" passes. The numbers are read wider than 16 bits so
    // that 70000 is refused here instead of being cut to 4464 by the casts below.
    if (words >> ready >> tls >> starttls >> plain && ready == "ready" && tls && starttls && plain &&
        tls < 65536 && starttls < 65536 && plain < 65536) {
        tls_port_ = static_cast<std::uint16_t>(tls);
        starttls_port_ = static_cast<std::uint16_t>(starttls);
        plain_port_ = static_cast<std::uint16_t>(plain);
        return;
    }
    const int status = test_peer::end_child(pid_);
    // The child has been ended, so its id must not reach the destructor, which would otherwise end
    // the same id a second time.
    pid_ = -1;
    why_ = "the SMTP server did not start (is python3-aiosmtpd there?): " + detail::ended_how(status) + ", " +
           test_peer::read_file(errors);
}

Smtpd::~Smtpd() {
    test_peer::end_child(pid_);
}

std::vector<Smtpd::Received> Smtpd::received() const {
    std::vector<Received> out;
    for (const std::string& name : test_peer::names_in(dir_.path() / "out")) {
        // The length is tested first because size() - 4 would wrap around for a shorter name.
        // "1.eml" gives the base "1", whose envelope is "1.env".
        if (name.size() < 4 || name.substr(name.size() - 4) != ".eml")
            continue;
        auto base = dir_.path() / "out" / name.substr(0, name.size() - 4);
        Received r;
        r.path = (dir_.path() / "out" / name).string();
        r.bytes = test_peer::read_file(r.path);
        // The envelope's first line is the sender and each later line one recipient.
        std::istringstream env(test_peer::read_file(base.string() + ".env"));
        std::getline(env, r.from);
        for (std::string line; std::getline(env, line);)
            r.to.push_back(line);
        out.push_back(std::move(r));
    }
    return out;
}

void Smtpd::answer_switched(const std::vector<std::string>& replies) const {
    const auto control = dir_.path() / "answer";
    // No replies means no control file at all; removing one that is not there is no error.
    if (replies.empty()) {
        std::filesystem::remove(control);
        return;
    }
    std::string text;
    for (const std::string& r : replies)
        text += r + "\n";
    // Written under another name and then renamed, so that a reader finds either the old list or
    // the whole new one. The inner block closes the stream, and so flushes it, before the rename.
    const auto written = dir_.path() / "answer.new";
    { std::ofstream(written, std::ios::trunc) << text; }
    std::filesystem::rename(written, control);
}

std::size_t Smtpd::switched_attempts(const std::string& address) const {
    std::istringstream log(test_peer::read_file(dir_.path() / "answer.log"));
    std::size_t n = 0;
    for (std::string line; std::getline(log, line);)
        n += line == address;
    return n;
}

std::vector<std::string> Smtpd::switched_message_ids(const std::string& address) const {
    std::istringstream log(test_peer::read_file(dir_.path() / "answer.ids"));
    std::vector<std::string> out;
    for (std::string line; std::getline(log, line);)
        if (line.size() > address.size() && line.starts_with(address) && line[address.size()] == ' ')
            out.push_back(line.substr(address.size() + 1));
    return out;
}

std::string calendar_answer(const std::string& path) {
    // Prints one line for each text/calendar part, such as "REPLY uid-1 ACCEPTED", taken from the
    // part's first event; a message without such a part prints nothing. The path travels as an
    // argument, so it needs no quoting inside the Python text.
    const auto read = test_peer::python("import sys, email, icalendar\n"
                                        "msg = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
                                        "for part in msg.walk():\n"
                                        "    if part.get_content_type() == 'text/calendar':\n"
                                        "        cal = icalendar.Calendar.from_ical(part.get_payload(decode=True))\n"
                                        "        e = cal.walk('VEVENT')[0]\n"
                                        "        print(cal['METHOD'], e['UID'], e['ATTENDEE'].params['PARTSTAT'])\n",
                                        {path});
    return read.out;
}

} // namespace test_mail
