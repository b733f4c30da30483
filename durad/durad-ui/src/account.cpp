// One shown mail account: its session started, its events folded into its
// fields, and the texts of its folders and failures.
#include "durad_ui/account.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "core_clients/native.hpp"
#include "core_mail/people.hpp"
#include "core_mail/smtp.hpp"
#include "core_telemetry/log.hpp"
#include "durad_ui/runtime.hpp"

namespace durad_ui::account {

namespace session = core_mail::session;

Account::Account(std::string id_, std::string label_, core_mail::cache::Cache cache_, session::Session session_,
                 session::Events events)
    : id(std::move(id_)), label(std::move(label_)), cache(std::move(cache_)), session(std::move(session_)),
      events_(std::make_shared<session::Events>(std::move(events))) {}

Account Account::create(std::string id, std::string label,
                        std::shared_ptr<const core_mail::account::Credentials> credentials,
                        core_mail::cache::Cache cache, gui::Context<Account>& cx) {
    // The account's operations run on the mail runtime: an account made
    // before the mail client started is a broken start-up, stopped here
    // rather than at the first operation.
    (void)runtime::Runtime::global(cx.app);
    auto [started, events] = session::Session::start(id, label, cache, std::move(credentials));
    auto channel = events.channel();
    Account account(std::move(id), std::move(label), std::move(cache), std::move(started), std::move(events));
    account.pump = cx.receive<session::Event>(
        std::move(channel), [](Account& a, session::Event e, gui::Context<Account>& c) { a.apply_event(std::move(e), c); });
    return account;
}

core_mail::mail::Mailbox Account::outbox() const {
    core_mail::mail::Mailbox box;
    box.id = "outbox";
    box.name = "Pošta k odeslání";
    box.role = "outbox";
    box.total_emails = outbox_count;
    return box;
}

namespace {

// The session events' arms: one per event kind, so that a kind without an
// arm does not build.
struct EventArms {
    Account& a;
    gui::Context<Account>& cx;

    void operator()(session::event::Mailboxes& e) {
        // The cache's list only fills an account that has none yet: a
        // connection's list is newer.
        if (a.mailboxes.empty()) {
            a.mailboxes = std::move(e.list);
            a.unreadable_folders = e.unreadable;
            cx.emit(AccountEvent::Mailboxes);
        }
        cx.notify();
    }

    void operator()(session::Status& e) {
        if (std::exchange(a.pass_asked, false))
            cx.notify();
        if (e == a.status)
            return;
        // The user reads the trouble in Czech; what the engine said stays here.
        if (e.trouble)
            SEVO_WARN("durad_ui::account", "the account is in trouble", {{"error", e.trouble->text()}});
        a.status = std::move(e);
        cx.emit(AccountEvent::Status);
        cx.notify();
    }

    // The account is connected from its connection's folders on: read as
    // still connecting until the session's next word, its folder could be
    // shown while a new message went from another account.
    void operator()(session::event::Connected& e) {
        a.backend = std::move(e.backend);
        a.mailboxes = std::move(e.mailboxes);
        a.unreadable_folders = e.unreadable;
        a.identities = std::move(e.identities);
        a.server = std::move(e.server);
        const session::Status ready{session::Status::Kind::Ready, std::nullopt};
        const bool news = a.status != ready;
        a.status = ready;
        cx.emit(AccountEvent::Mailboxes);
        cx.emit(AccountEvent::Messages);
        if (news)
            cx.emit(AccountEvent::Status);
        cx.notify();
    }

    // Changed messages are told as Messages, whether or not the folders
    // changed with them: the window reads every message change alike, so a
    // kind of its own for both together would tell it nothing more.
    void operator()(session::event::Synced& e) {
        a.pass_asked = false;
        a.mailboxes = std::move(e.mailboxes);
        const auto& o = e.outcome;
        // A pass that only took changes knows of the folders it read then;
        // those left out before stay left out.
        const std::uint64_t before = a.unreadable_folders;
        a.unreadable_folders = o.mailboxes_changed ? e.unreadable : std::max(before, e.unreadable);
        if (a.unreadable_folders != before)
            cx.emit(AccountEvent::Mailboxes);
        if (o.mailboxes_changed || o.emails_changed)
            cx.emit(AccountEvent::Mailboxes);
        if (o.emails_changed || o.emails_reset)
            cx.emit(AccountEvent::Messages);
        cx.notify();
    }

    void operator()(session::event::Outbox& e) {
        // A refusal kept or dropped changes what the outbox rows and a queued
        // message's pane say, though the count stays: it is news too.
        if (e.count == a.outbox_count && e.refused == a.outbox_refused)
            return;
        a.outbox_count = e.count;
        a.outbox_refused = e.refused;
        cx.emit(AccountEvent::Mailboxes);
        cx.emit(AccountEvent::Messages);
        cx.notify();
    }
};

} // namespace

void Account::apply_event(session::Event event, gui::Context<Account>& cx) {
    std::visit(EventArms{*this, cx}, event);
}

void Account::send_outbox() const { (void)session.send(session::Command::SendOutbox); }

void Account::synchronise() const { (void)session.send(session::Command::Synchronise); }

void Account::synchronise_asked(gui::Context<Account>& cx) {
    if (session.send(session::Command::Synchronise)) {
        pass_asked = true;
        cx.notify();
    }
}

const core_mail::mail::Mailbox* first_with_role(const std::vector<core_mail::mail::Mailbox>& mailboxes,
                                                std::string_view role) {
    for (const core_mail::mail::Mailbox& m : mailboxes)
        if (m.role && *m.role == role)
            return &m;
    return nullptr;
}

std::vector<std::pair<core_mail::mail::Mailbox, std::string>>
nested_names(const std::vector<core_mail::mail::Mailbox>& mailboxes) {
    std::unordered_map<std::string_view, std::vector<std::size_t>> children;
    std::unordered_set<std::string_view> ids;
    for (const auto& m : mailboxes)
        ids.insert(m.id);
    for (std::size_t i = 0; i < mailboxes.size(); ++i)
        if (mailboxes[i].parent_id && ids.count(*mailboxes[i].parent_id))
            children[*mailboxes[i].parent_id].push_back(i);
    std::vector<std::pair<core_mail::mail::Mailbox, std::string>> out;
    std::vector<bool> placed(mailboxes.size());
    // Depth first, by hand: a server's parent ids may go round.
    std::vector<std::pair<std::size_t, std::size_t>> stack; // position, depth
    const auto place = [&](std::size_t root) {
        stack.emplace_back(root, 0);
        while (!stack.empty()) {
            const auto [i, depth] = stack.back();
            stack.pop_back();
            if (placed[i])
                continue;
            placed[i] = true;
            std::string name;
            for (std::size_t d = 0; d < depth; ++d)
                name += "\u2003";
            out.emplace_back(mailboxes[i], name + folder_name(mailboxes[i]));
            if (auto found = children.find(mailboxes[i].id); found != children.end())
                for (auto child = found->second.rbegin(); child != found->second.rend(); ++child)
                    stack.emplace_back(*child, depth + 1);
        }
    };
    for (std::size_t i = 0; i < mailboxes.size(); ++i)
        if (!mailboxes[i].parent_id || !ids.count(*mailboxes[i].parent_id))
            place(i);
    // Folders only reached round a circle of parents still come, at the end.
    for (std::size_t i = 0; i < mailboxes.size(); ++i)
        if (!placed[i])
            place(i);
    return out;
}

std::string folder_name(const core_mail::mail::Mailbox& mailbox) {
    struct Named {
        const char* role;
        const char* name;
    };
    static constexpr Named kRoleNames[] = {
        {"inbox", "Doručená pošta"}, {"sent", "Odeslaná pošta"},     {"drafts", "Koncepty"},
        {"trash", "Odstraněná pošta"}, {"junk", "Nevyžádaná pošta"}, {"archive", "Archiv"},
        {"outbox", "Pošta k odeslání"},
    };
    if (mailbox.role)
        for (const Named& n : kRoleNames)
            if (*mailbox.role == n.role)
                return n.name;
    return mailbox.name;
}

namespace {

// The system's own words for the failures of a socket, a name lookup or a
// file that reach the user most often; any other stays in the journal.
std::optional<std::string_view> system_words(std::string_view english) {
    static constexpr std::pair<std::string_view, std::string_view> kSystem[] = {
        {"Connection refused", "spojení bylo odmítnuto"},
        {"Connection reset by peer", "spojení se přerušilo"},
        {"Broken pipe", "spojení se přerušilo"},
        {"End of file", "spojení se přerušilo"},
        {"Connection timed out", "server neodpověděl včas"},
        {"Network is unreachable", "síť není dostupná"},
        {"No route to host", "server není v síti dostupný"},
        {"Host not found (authoritative)", "takový server neexistuje"},
        {"Host not found (non-authoritative), try again later", "název serveru se nepodařilo zjistit"},
        {"could not resolve to any address", "název serveru se nepodařilo zjistit"},
        {"Name or service not known", "takový server neexistuje"},
        {"No space left on device", "na disku není místo"},
        {"Permission denied", "přístup byl odepřen"},
        {"No such file or directory", "soubor nebo složka neexistuje"},
        {"Read-only file system", "disk je jen pro čtení"},
        {"File exists", "soubor už existuje"},
        {"Is a directory", "je to složka"},
        {"File name too long", "název souboru je příliš dlouhý"},
        {"Not a directory", "cesta nevede do složky"},
    };
    for (const auto& [system, czech] : kSystem)
        if (english == system)
            return czech;
    return std::nullopt;
}

// The details the mail engine writes itself, in Czech. The SMTP client's
// kinds lose the cause that follows them (the I/O layer's words, in
// English): that stays for the journal. A detail of which no Czech is known
// is none (the caller shows it as it came).
std::optional<std::string> detail_words(const std::string& detail) {
    // A connection the SMTP client could not open carries the words of the
    // connect that failed ("host:port: …", "… does not answer").
    static constexpr std::string_view kUnopened = "Connection error: ";
    if (detail.starts_with(kUnopened))
        if (auto czech = detail_words(detail.substr(kUnopened.size())))
            return czech;
    static constexpr std::pair<std::string_view, std::string_view> kFixed[] = {
        {"the connection was lost", "spojení se přerušilo"},
        {"the server ended the connection", "server ukončil spojení"},
        {"the command did not finish", "server nedokončil odpověď včas"},
        {"the sign-in did not finish", "přihlášení nedoběhlo včas"},
        {"the server closed the connection during STARTTLS", "server ukončil spojení při jeho zabezpečení"},
        {"the mail server did not answer", "server neodpověděl"},
        {"tls handshake eof", "server ukončil spojení při jeho zabezpečení"},
    };
    for (const auto& [english, czech] : kFixed)
        if (detail == english)
            return std::string(czech);
    if (auto czech = system_words(detail))
        return std::string(*czech);
    // The SMTP client's time limit ran out: the server is silent, not the
    // network broken.
    if (detail.starts_with("network error: no answer "))
        return std::string("server neodpověděl včas");
    static constexpr std::string_view kSilent = " does not answer";
    if (detail.ends_with(kSilent))
        return detail.substr(0, detail.size() - kSilent.size()) + " neodpověděl včas";
    static constexpr std::pair<std::string_view, std::string_view> kSmtp[] = {
        {"Connection error", "spojení se přerušilo"},
        {"network error", "chyba sítě"},
        {"tls error", "chyba zabezpečeného spojení"},
        {"response error", "odpovědi serveru nelze rozumět"},
        {"internal client error", "vnitřní chyba odesílání"},
        {"transport has been shut down", "odesílání bylo ukončeno"},
    };
    for (const auto& [english, czech] : kSmtp) {
        if (!detail.starts_with(english))
            continue;
        std::string_view rest = std::string_view(detail).substr(english.size());
        if (!rest.empty() && rest.front() != ':' && rest.front() != ' ')
            continue;
        return std::string(czech);
    }
    // "host:port: what the system said", "TLS with host: …".
    if (const std::size_t colon = detail.rfind(": "); colon != std::string::npos)
        if (auto czech = system_words(std::string_view(detail).substr(colon + 2)))
            return detail.substr(0, colon + 2) + std::string(*czech);
    // The TLS layer's own words (an OpenSSL reason) are for the journal.
    static constexpr std::string_view kTlsWith = "TLS with ";
    if (detail.starts_with(kTlsWith))
        if (const std::size_t colon = detail.find(": ", kTlsWith.size()); colon != std::string::npos)
            return "spojení s " + detail.substr(kTlsWith.size(), colon - kTlsWith.size()) + " se nepodařilo zabezpečit";
    return std::nullopt;
}

// The scheme, host and port at the start of an address the engine put into
// its text (an address as a server gave it), for naming where it points.
std::string origin_of(std::string_view address) {
    const std::size_t scheme = address.find("://");
    const std::size_t from = scheme == std::string_view::npos ? 0 : scheme + 3;
    std::string_view origin = address.substr(0, address.find_first_of(" /?#", from));
    if (origin.size() > 80)
        origin = origin.substr(0, 80);
    return std::string(origin);
}

// What the engine reports as a server out of reach when the server did
// answer, and it was the client that would not go on: a redirect the
// credentials may not follow, a server that does not secure the connection.
std::optional<std::string> refusal_words(const std::string& detail) {
    if (detail == "internal client error: the server offers no STARTTLS")
        return std::string("Server nenabízí zabezpečené spojení (STARTTLS).");
    static constexpr std::string_view kAway = "the session was redirected to another server: ";
    if (detail.starts_with(kAway))
        return "Server přesměroval přihlášení na jinou adresu (" + origin_of(detail.substr(kAway.size())) +
               "), kam se přihlašovací údaje neposílají.";
    if (detail.starts_with("more than 5 redirects from "))
        return std::string("Server přesměrovává přihlášení stále dál.");
    return std::nullopt;
}

// What the server itself reported, by the engine's words for it.
std::string server_words(const std::string& why) {
    static constexpr std::pair<std::string_view, std::string_view> kFixed[] = {
        {"too many answers to one command", "Server poslal na jeden příkaz příliš mnoho odpovědí."},
        {"the answer about a message cannot be read", "Server poslal o některé zprávě odpověď, které nelze rozumět."},
        {"the server offers no encryption", "Server nenabízí zabezpečené spojení."},
        {"the server offers no mail account", "Server nenabízí žádný poštovní účet."},
        {"there is no Drafts folder", "Účet nemá složku Koncepty."},
        {"the account has no address to send from", "Účet nemá adresu, ze které by šlo odesílat."},
        {"the message has no recipients", "Zpráva nemá žádného příjemce."},
        {"the message cannot be read", "Zprávu nelze přečíst."},
        {"the attachment did not come whole", "Příloha ze serveru nedorazila celá."},
        {"the draft was not made", "Server koncept neuložil."},
        {"not an e-mail address", "Toto není e-mailová adresa."},
        {"IDLE refused", "Server odmítl hlásit novou poštu."},
    };
    for (const auto& [english, czech] : kFixed)
        if (why == english)
            return std::string(czech);
    static constexpr std::string_view kForeign = "the session sends requests to another server: ";
    if (why.starts_with(kForeign))
        return "Server odkazuje na jinou adresu (" + origin_of(std::string_view(why).substr(kForeign.size())) +
               "), kam se přihlašovací údaje neposílají.";
    static constexpr std::pair<std::string_view, std::string_view> kStarts[] = {
        {"the sender's address cannot be sent", "Adresu odesílatele nelze odeslat."},
        {"a recipient's address cannot be sent", "Adresu příjemce nelze odeslat."},
        {"STARTTLS refused", "Server odmítl spojení zabezpečit."},
        {"the file is larger than", "Soubor je pro server příliš velký."},
        {"the upload", "Soubor se na server nepodařilo nahrát."},
    };
    for (const auto& [english, czech] : kStarts)
        if (why.starts_with(english))
            return std::string(czech);
    // An IMAP refusal (NO or BAD) keeps the server's own reason.
    static constexpr std::string_view kCode = "code: ", kInfo = ", info: ";
    if (why.starts_with(kCode))
        if (const std::size_t info = why.find(kInfo); info != std::string::npos)
            return "Server požadavek odmítl: " + why.substr(info + kInfo.size());
    // What the engine could not read of the answer is told in its own
    // words only to the journal.
    return "Server odpověděl tak, že mu nelze rozumět.";
}

// An SMTP reply that ended the send, "transient error (451): text" or
// "permanent error (550): text": the server answered, with its reason.
std::optional<std::string> reply_words(const std::string& detail) {
    for (std::string_view kind : {std::string_view("transient error ("), std::string_view("permanent error (")}) {
        if (!detail.starts_with(kind))
            continue;
        const std::size_t close = detail.find(')', kind.size());
        if (close == std::string::npos)
            return std::nullopt;
        std::string out = "Server odpověděl " + detail.substr(kind.size(), close - kind.size());
        std::string_view rest = std::string_view(detail).substr(close + 1);
        if (rest.starts_with(": ") && rest.size() > 2)
            out += ": " + std::string(rest.substr(2));
        return out;
    }
    return std::nullopt;
}

} // namespace

// Every failure the user reads is told in Czech, the engine's English words
// being for the journal (the callers write them there): a server's own
// reason and the user's own path stay as they came, and a detail of which no
// Czech is known is left to the journal, the words of its kind shown.
std::string words(const core_mail::Error& error) {
    using Kind = core_mail::Error::Kind;
    switch (error.kind) {
    case Kind::Unreachable: {
        // As the team sign-in tells it: a certificate the system does not
        // trust is not a server that does not answer.
        if (core_clients::native::unreachable(error.first).kind == core_clients::native::Error::Kind::Certificate)
            return "Certifikát serveru není důvěryhodný.";
        if (auto refused = refusal_words(error.first))
            return *refused;
        // The server had the whole message and gave no reply to it.
        if (core_mail::smtp::unconfirmed(error))
            return "Server nepotvrdil přijetí zprávy.";
        if (auto replied = reply_words(error.first))
            return *replied;
        if (auto czech = detail_words(error.first))
            return "Server neodpovídá: " + *czech;
        return "Server neodpovídá.";
    }
    case Kind::SignInRefused: return "Jméno nebo heslo nesedí.";
    case Kind::Answered:
        return "Server odpověděl " + std::to_string(error.status) + (error.first.empty() ? "" : ": " + error.first);
    case Kind::Refused:
        return "Server požadavek odmítl: " + (error.second.empty() ? error.first : error.second);
    case Kind::Server: return server_words(error.first);
    case Kind::NoSuchMessage: return "Zpráva na serveru už není.";
    case Kind::LocalCopy: return "Místní kopie pošty se nepodařilo přečíst ani zapsat.";
    case Kind::CredentialStore: return "Úložiště hesel není dostupné.";
    case Kind::File: {
        // The path is the user's own and stays; the system's words are put
        // in Czech.
        const std::string& why = error.first;
        static constexpr std::string_view kLarge = " is larger than 256 MiB", kNotFile = " is not a file";
        if (why.ends_with(kLarge))
            return why.substr(0, why.size() - kLarge.size()) + " je větší než 256 MiB.";
        if (why.ends_with(kNotFile))
            return why.substr(0, why.size() - kNotFile.size()) + " není soubor.";
        const std::size_t colon = why.rfind(": ");
        auto czech = system_words(colon == std::string::npos ? std::string_view(why)
                                                             : std::string_view(why).substr(colon + 2));
        if (!czech)
            return "Se souborem se nepodařilo pracovat.";
        std::string out(*czech);
        out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
        return out + ".";
    }
    }
    return "Server odpověděl tak, že mu nelze rozumět.";
}

std::string refusal_text(const core_mail::Error& error) {
    if (core_mail::smtp::unconfirmed(error))
        return "Server nepotvrdil přijetí zprávy, takže už mohla být doručena. Znovu se odešle, jen když ji otevřete "
               "a zvolíte Odeslat znovu.";
    return "Zprávu nelze odeslat: " + words(error);
}

std::string trouble(const session::Trouble& t) {
    using Kind = core_mail::account::Denied::Kind;
    if (const auto* error = std::get_if<core_mail::Error>(&t.why))
        return words(*error);
    const auto& denied = std::get<core_mail::account::Denied>(t.why);
    switch (denied.kind) {
    case Kind::Expired: return "Přihlášení vypršelo";
    case Kind::NoAnswer: return "Server neodpovídá";
    case Kind::NoMail: return "Pošta není na serveru nastavená";
    case Kind::NoAddress: return "Účet nemá e-mailovou adresu";
    case Kind::Answered: return "Server odpověděl " + std::to_string(denied.status);
    case Kind::NoPassword: return "Heslo není uložené";
    case Kind::Other: return denied.other;
    }
    return denied.other;
}

std::optional<std::string> trouble_text(const session::Status& status) {
    if (status.kind != session::Status::Kind::Trouble || !status.trouble)
        return std::nullopt;
    return trouble(*status.trouble);
}

} // namespace durad_ui::account
