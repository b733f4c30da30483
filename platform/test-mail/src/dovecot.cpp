#include "test_mail/dovecot.hpp"
#include "test_mail/smtpd.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "exec.hpp"
#include "test_peer/support.hpp"

namespace test_mail {

std::uint16_t free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

namespace {

bool answers(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

std::string user_name() {
    passwd* pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_name : "nobody";
}

} // namespace

Dovecot::Dovecot(const test_peer::TestCa& ca, Options options) {
    namespace fs = std::filesystem;
    const fs::path& d = dir_.path();
    // The login processes run as another user: they must reach the folder.
    ::chmod(d.c_str(), 0755);
    // mail.example.test: the name the tests' own DNS server gives these ports.
    auto identity = ca.issue({"localhost", "127.0.0.1", "mail.example.test"});
    dir_.file("cert.pem", identity.cert_pem);
    dir_.file("key.pem", identity.key_pem);
    ::chmod((d / "key.pem").c_str(), 0600);
    std::string users;
    for (const char* name : kUsers)
        users += std::string(name) + ":{PLAIN}heslo::::::\n";
    dir_.file("users", users);
    // Its authentication process reads the users as an unprivileged user
    // when the test runs as root: under an owner-only umask (077) the file
    // would be root's alone, and every sign-in would get "[UNAVAILABLE]
    // Temporary authentication failure".
    ::chmod((d / "users").c_str(), 0644);
    fs::create_directories(d / "mail");
    bool root = ::geteuid() == 0;
    // As root, Dovecot runs its login processes unprivileged and keeps the
    // mail as "nobody"; as a user it runs everything as that user.
    uid_t mail_uid = root ? 65534 : ::geteuid();
    gid_t mail_gid = root ? 65534 : ::getegid();
    if (root && ::chown((d / "mail").c_str(), mail_uid, mail_gid) != 0)
        why_ = "cannot hand the mail folder over";
    std::string login_user = root ? "dovenull" : user_name();
    std::string internal_user = root ? "dovecot" : user_name();
    std::string conf;
    conf += "base_dir = " + (d / "run").string() + "\n";
    conf += "state_dir = " + (d / "state").string() + "\n";
    conf += "log_path = " + (d / "dovecot.log").string() + "\n";
    conf += "protocols = imap\nlisten = 127.0.0.1\n";
    conf += "default_login_user = " + login_user + "\ndefault_internal_user = " + internal_user + "\n";
    conf += "first_valid_uid = " + std::string(root ? "100" : "0") + "\n";
    conf += "ssl = yes\nssl_cert = <" + (d / "cert.pem").string() + "\nssl_key = <" + (d / "key.pem").string() + "\n";
    conf += "ssl_min_protocol = TLSv1.2\n";
    conf += "auth_mechanisms = plain login\ndisable_plaintext_auth = no\nauth_failure_delay = 0\n";
    conf += "mail_location = maildir:" + (d / "mail").string() + "/%u\n";
    conf += "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " + (d / "users").string() +
            "\n}\n";
    conf += "userdb {\n  driver = static\n  args = uid=" + std::to_string(mail_uid) +
            " gid=" + std::to_string(mail_gid) + " home=" + (d / "mail").string() + "/%u\n}\n";
    conf += "namespace inbox {\n  inbox = yes\n  separator = /\n"
            "  mailbox Sent {\n    special_use = \\Sent\n    auto = create\n  }\n"
            "  mailbox Drafts {\n    special_use = \\Drafts\n    auto = create\n  }\n"
            "  mailbox Trash {\n    special_use = \\Trash\n    auto = create\n  }\n"
            "  mailbox Junk {\n    auto = create\n  }\n}\n";
    if (!options.capabilities.empty())
        conf += "protocol imap {\n  imap_capability = " + options.capabilities + "\n}\n";
    // Repeated failures from one address would otherwise wait longer each
    // time: the tests fail on purpose, so the penalty has no way in.
    conf += "service anvil {\n  chroot =\n  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n";
    if (!why_.empty())
        return;

    // Its ports are picked free and then given to Dovecot, which binds them
    // a moment later: on a busy machine another test's server can take one
    // meanwhile, and this one ends at once. Such a start is tried again on
    // new ports; one that fails each time says how every attempt ended.
    const std::string config = (d / "dovecot.conf").string();
    const std::string errors = (d / "stderr").string();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::string ended;
    for (int attempt = 1; attempt <= 3 && pid_ < 0; ++attempt) {
        tls_port_ = free_port();
        starttls_port_ = free_port();
        plain_port_ = free_port();
        std::string listeners;
        listeners += "service imap-login {\n"
                     "  inet_listener imap {\n    address = 127.0.0.1\n    port = " + std::to_string(starttls_port_) + "\n  }\n"
                     "  inet_listener imaps {\n    address = 127.0.0.1\n    port = " + std::to_string(tls_port_) +
                     "\n    ssl = yes\n  }\n"
                     "  inet_listener plain {\n    address = 127.0.0.1\n    port = " + std::to_string(plain_port_) + "\n  }\n"
                     "  chroot =\n}\n";
        dir_.file("dovecot.conf", conf + listeners);
        std::filesystem::remove(d / "dovecot.log");
        const pid_t test = ::getpid();
        pid_t pid = ::fork();
        if (pid == 0) {
            test_peer::end_with_parent(test, SIGTERM); // its own processes end with it
            detail::stderr_to(errors.c_str());
            ::execlp("dovecot", "dovecot", "-F", "-c", config.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid < 0) {
            why_ = "cannot start dovecot";
            return;
        }
        // A second on an idle machine; a loaded one has needed far longer.
        const detail::Start start = detail::await_start(
            pid, [&] { return answers(tls_port_) && answers(starttls_port_) && answers(plain_port_); }, until);
        if (start.kind == detail::Start::Kind::Ended) {
            ended += "; attempt " + std::to_string(attempt) + ": dovecot ended (" + detail::ended_how(start.status) +
                     "): " + test_peer::read_file(d / "dovecot.log") + test_peer::read_file(errors);
            continue;
        }
        pid_ = pid; // the destructor ends it, also one that did not listen
        if (start.kind == detail::Start::Kind::Late) {
            why_ = "dovecot did not listen: " + test_peer::read_file(d / "dovecot.log") + ended;
            return;
        }
    }
    if (pid_ < 0) {
        why_ = "dovecot did not start" + ended;
        return;
    }
    // Listening, it may still refuse a sign-in for a while on a loaded
    // machine until its authentication process is up: it is ready once a
    // user signs in (which `python` waits for). One that never lets a user
    // in says why in its log.
    if (!python(kUsers[0], "")) {
        why_ = "dovecot lets no user sign in: " + why_ + "; its log: " + problems();
        return;
    }
    why_.clear();
    ready_ = true;
}

std::string Dovecot::problems() const {
    std::istringstream lines(test_peer::read_file(dir_.path() / "dovecot.log"));
    std::string out;
    for (std::string line; std::getline(lines, line);)
        if (line.find(": Info: ") == std::string::npos)
            out += line + "\n";
    return out.size() > 4000 ? out.substr(out.size() - 4000) : out;
}

Dovecot::~Dovecot() {
    test_peer::end_child(pid_);
}

std::optional<std::string> Dovecot::python(const std::string& user, const std::string& script) const {
    std::string program = "import imaplib, sys\n"
                          "imap = imaplib.IMAP4('127.0.0.1', " + std::to_string(plain_port_) + ")\n"
                          "imap.login('" + user + "', '" + kPassword + "')\n" + script + "\nimap.logout()\n";
    auto file = dir_.file("check.py", program);
    std::string command = "/usr/bin/python3 " + file.string() + " 2>&1";
    // On a loaded machine Dovecot's authentication process may refuse a
    // sign-in for a while ("Temporary authentication failure"), also after
    // it once let a user in: a refused sign-in ran nothing of the script, so
    // it is tried again for a while.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        FILE* p = ::popen(command.c_str(), "r");
        if (!p) {
            why_ = "cannot run python3";
            return std::nullopt;
        }
        std::string out;
        std::array<char, 4096> buf;
        while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p))
            out.append(buf.data(), n);
        const int status = ::pclose(p);
        if (status == 0)
            return out;
        why_ = out;
        const bool refused_sign_in = out.find("[UNAVAILABLE]") != std::string::npos &&
                                     out.find("imap.login(") != std::string::npos;
        if (!refused_sign_in || std::chrono::steady_clock::now() >= until) {
            if (refused_sign_in)
                why_ += "; the server's log: " + problems();
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

std::string Dovecot::held(const std::string& user, const std::string& folder) const {
    auto out = python(user, "imap.select('" + folder + "')\n"
                            "t, d = imap.uid('SEARCH', 'ALL')\n"
                            "for u in d[0].split():\n"
                            "    t, f = imap.uid('FETCH', u, '(FLAGS BODY.PEEK[HEADER.FIELDS (SUBJECT)])')\n"
                            "    fl = f[0][0].decode()\n"
                            "    print(f[0][1].decode().strip(), fl[fl.index('FLAGS'):].split(' BODY')[0]\n"
                            "          .replace(' \\\\Recent', '').replace('\\\\Recent', ''))\n");
    return out.value_or("imaplib failed: " + why_);
}

} // namespace test_mail
