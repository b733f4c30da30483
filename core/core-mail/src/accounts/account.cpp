// The saved mail accounts: their JSON form, the accounts file with the hidden
// list beside it, the keys that tell accounts apart, and the providers of the
// password and the mail token.
#include "core_mail/account.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>
#include <string_view>
#include <system_error>

#include "blocking.hpp"
#include "core_base/case_map.hpp"
#include "core_base/credentials.hpp"
#include "core_base/files.hpp"
#include "core_base/system_error.hpp"
#include "core_base/text.hpp"
#include "core_clients/native.hpp"
#include "core_mail/people.hpp"
#include "core_telemetry/log.hpp"
#include "jmap/jmap_web.hpp"
#include "json_choice.hpp"
#include "lower.hpp"
#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/record.hpp"
#include "jsonkit/write.hpp"

namespace core_mail::account {
namespace {

// The endpoint is written as a one-key object naming its variant; both
// variants carry data, so a bare name does not read.
constexpr std::string_view kEndpoints[] = {"Jmap", "Imap"};

// Only declared here: the codec below needs its name as a template argument, while its body reads
// a Settings and so has to stand after the Record specialisations.
bool endpoint_from(jsonkit::Tree& t, const jsonkit::Value& v, Endpoint& out);

using EndpointCodec = json::TreeCodec<Endpoint, endpoint_from>;

// Reads a port as a 32-bit number first and narrows it only after a check. A plain cast would
// wrap: 70000 would quietly become port 4464.
struct PortCodec {
    static bool read(jsonkit::Reader& r, std::uint16_t& out) {
        std::uint32_t wide = 0;
        if (!jsonkit::Codec<std::uint32_t>::read(r, wide))
            return false;
        // 65535 is the highest that passes and 65536 the first refused; 0 passes too. `out` is not
        // touched on a failure.
        if (wide > 0xFFFF)
            return r.fail_unplaced("invalid value: integer `" + std::to_string(wide) + "`, expected u16");
        out = static_cast<std::uint16_t>(wide);
        return true;
    }
    // The same bound for a value already parsed into a tree. The two overloads should stay alike,
    // or a port would read differently by the way it comes in.
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, std::uint16_t& out) {
        std::uint32_t wide = 0;
        if (!jsonkit::Codec<std::uint32_t>::read(t, v, wide))
            return false;
        if (wide > 0xFFFF)
            return t.fail("invalid value: integer `" + std::to_string(wide) + "`, expected u16");
        out = static_cast<std::uint16_t>(wide);
        return true;
    }
};

} // namespace
} // namespace core_mail::account

// These must be the very words security_name() writes, or a saved file would not read back.
template <> struct jsonkit::Enum<core_mail::account::Security> {
    static constexpr std::array<std::string_view, 3> names{"tls", "starttls", "plain"};
};
// The keys are written by hand in server_value(); a field added here as required but not there
// would make each newly written IMAP account unreadable.
template <> struct jsonkit::Record<core_mail::account::Server> {
    using T = core_mail::account::Server;
    static constexpr std::string_view name = "Server";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("host", &T::host), jsonkit::required<core_mail::account::PortCodec>("port", &T::port),
        jsonkit::required("security", &T::security), jsonkit::required("user", &T::user));
};
template <> struct jsonkit::Record<core_mail::account::Settings> {
    using T = core_mail::account::Settings;
    static constexpr std::string_view name = "Settings";
    // The sender name may be left out: it reads as empty.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("address", &T::address), jsonkit::defaulted("name", &T::name),
                        jsonkit::required("imap", &T::imap), jsonkit::required("smtp", &T::smtp));
};
// The endpoint needs its own codec because it is one of two variants, which a plain list of fields
// cannot express.
template <> struct jsonkit::Record<core_mail::account::Mailbox> {
    using T = core_mail::account::Mailbox;
    static constexpr std::string_view name = "Mailbox";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required<core_mail::account::EndpointCodec>("endpoint", &T::endpoint),
                        jsonkit::required("user", &T::user));
};
// "mailbox" may be missing, and that decides the kind of account: without it the account signs in
// through its core, with it by a password. credentials(), directory(), same() and label() all
// branch on it.
template <> struct jsonkit::Record<core_mail::account::Saved> {
    using T = core_mail::account::Saved;
    static constexpr std::string_view name = "Saved";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("server", &T::server), jsonkit::required("core", &T::core),
                        jsonkit::required("name", &T::name), jsonkit::defaulted("mailbox", &T::mailbox));
};
// An answer without "jmap" still reads as a token; mail_token() then turns the missing address
// into NoMail rather than a reading failure.
template <> struct jsonkit::Record<core_mail::account::MailToken> {
    using T = core_mail::account::MailToken;
    static constexpr std::string_view name = "MailToken";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("access_token", &T::access_token),
                        jsonkit::required("expires_in", &T::expires_in), jsonkit::optional("jmap", &T::jmap));
};
template <> struct jsonkit::Record<core_mail::account::Hidden> {
    using T = core_mail::account::Hidden;
    static constexpr std::string_view name = "Hidden";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("id", &T::id), jsonkit::required("address", &T::address));
};
// These lines follow the specialisations above because C++ wants a specialisation declared before
// anything instantiates the template for that type.
JSON_READERS(core_mail::account::Security);
JSON_READERS(core_mail::account::Server);
JSON_READERS(core_mail::account::Settings);
JSON_READERS(core_mail::account::Mailbox);
JSON_READERS(core_mail::account::Saved);
JSON_READERS(std::vector<core_mail::account::Saved>);
JSON_READERS(core_mail::account::MailToken);
JSON_READERS(std::vector<core_mail::account::Hidden>);

namespace core_mail {

// Maps whole code points, not bytes, so letters outside ASCII are folded too. The result can
// differ from the input in its number of bytes, so offsets into one are not valid in the other.
std::string lower(std::string_view text) {
    std::string out;
    // Only a first guess at the size; the string grows when a lower-case form takes more bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto d = core_base::text::utf8_decode(text, i);
        core_base::text::append_case_mapped(out, d.c, core_base::text::Case::Lower);
        // A decode that reports no length still moves on by one byte, otherwise the loop would
        // never end.
        i += d.length ? d.length : 1;
    }
    return out;
}

} // namespace core_mail

namespace core_mail::account {
namespace {

constexpr std::string_view kTarget = "core_mail::account";

// Takes an object with exactly one key, "Jmap" with a string or "Imap" with a Settings object.
// `out` is assigned only once the inner value has read, so a failure leaves it as it was.
bool endpoint_from(jsonkit::Tree& t, const jsonkit::Value& v, Endpoint& out) {
    const jsonkit::Object* o = v.as_object();
    if (!o || o->size() != 1) {
        // Any string gets this message, whether or not it names a variant. Numbers, arrays and
        // objects with no key or several get the next one.
        if (v.is_string())
            return t.fail("invalid type: unit variant, expected newtype variant");
        return t.fail("invalid type: expected enum Endpoint");
    }
    // The size check above guarantees that there is a first member to refer to.
    const auto& member = *o->begin();
    if (member.first == "Jmap") {
        std::string address;
        if (!jsonkit::Codec<std::string>::read(t, member.second, address))
            return false;
        out = Endpoint::jmap(std::move(address));
        return true;
    }
    if (member.first == "Imap") {
        // The settings are read by a separate call with its own error, so its message has to be
        // handed on to `t` for the outer reading to fail with it.
        auto settings = jsonkit::from_value<Settings>(member.second);
        if (!settings)
            return t.fail(settings.error().message);
        out = Endpoint::imap(std::move(*settings));
        return true;
    }
    // The 2 is the length of kEndpoints. A new variant needs its name there, this count raised, a
    // branch here and one in saved_value().
    return t.fail(jsonkit::unknown_variant(member.first, kEndpoints, 2));
}

// The return after the switch serves only a value outside the enumerators; there is no default
// case, so a compiler can warn when a new enumerator is not handled.
std::string_view security_name(Security s) {
    switch (s) {
    case Security::Tls: return "tls";
    case Security::StartTls: return "starttls";
    case Security::Plain: return "plain";
    }
    return "tls";
}

jsonkit::Value server_value(const Server& s) {
    jsonkit::Object o;
    o.push("host", s.host);
    o.push("port", unsigned(s.port));
    o.push("security", security_name(s.security));
    o.push("user", s.user);
    return o;
}

// The writing side of Record<Saved>: the keys and the nesting must match what the records and
// endpoint_from() read. An account without a mailbox gets no "mailbox" key at all, not a null.
jsonkit::Value saved_value(const Saved& s) {
    jsonkit::Object o;
    o.push("server", s.server);
    o.push("core", s.core);
    o.push("name", s.name);
    if (s.mailbox) {
        jsonkit::Object endpoint;
        // An endpoint without a JMAP address is taken to hold IMAP settings, which are
        // dereferenced without a further check; place() and server_name() rest on the same rule.
        if (const std::string* address = s.mailbox->endpoint.jmap_address()) {
            endpoint.push("Jmap", *address);
        } else {
            const Settings& settings = *s.mailbox->endpoint.imap_settings();
            jsonkit::Object imap;
            imap.push("address", settings.address);
            imap.push("name", settings.name);
            imap.push("imap", server_value(settings.imap));
            imap.push("smtp", server_value(settings.smtp));
            endpoint.push("Imap", std::move(imap));
        }
        jsonkit::Object mailbox;
        mailbox.push("endpoint", std::move(endpoint));
        mailbox.push("user", s.mailbox->user);
        o.push("mailbox", std::move(mailbox));
    }
    return o;
}

// Compares names without outer white space and with only ASCII letters folded: "Work " equals
// "work", but "É" and "é" stay different. Addresses go through folded_address(), which folds those
// as well.
bool same_name(std::string_view a, std::string_view b) {
    return core_base::text::ascii_lower(core_base::text::trim_white_space(a)) ==
           core_base::text::ascii_lower(core_base::text::trim_white_space(b));
}

// The form in which hide() stores an address and unhide() looks it up; both must use it, or an
// address typed in other letter case would not be found.
std::string folded_address(std::string_view address) { return lower(core_base::text::trim_white_space(address)); }

// A file that is there but does not read is kept beside the new one, under
// the first of "….broken", "….broken.2", … that is free (a copy kept from an
// earlier break stays), so that the next write does not take the user's
// accounts for good. False when it could not be kept: then nothing may be
// written over it.
bool keep_broken(const std::filesystem::path& path) {
    // The first round tries the bare ".broken", the second ".broken.2". The loop ends at the first
    // free name or at an error other than a taken name.
    for (unsigned n = 1;; ++n) {
        std::string broken = path.string() + ".broken";
        if (n > 1)
            broken += "." + std::to_string(n);
        // RENAME_NOREPLACE makes the test for a free name and the move one step, so a copy that
        // another process puts there in between is not overwritten.
        int moved = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, broken.c_str(), RENAME_NOREPLACE);
        // A file system that cannot rename without replacing still links.
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS) && ::link(path.c_str(), broken.c_str()) == 0)
            moved = ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : -1;
        // On the link route this also holds when the original had already gone by the time it was
        // unlinked: the copy exists under its new name, which is all that is wanted.
        if (moved == 0)
            return true;
        // A taken name shows as EEXIST from either route, since a failed link() leaves its own
        // errno in place of the rename's.
        if (errno == EEXIST)
            continue;
        SEVO_WARN(kTarget, "an unreadable accounts file was not kept aside",
                  {{"error", core_base::system_error_text(errno)}});
        return false;
    }
}

// The accounts are their user's alone: a file that the group or others may
// read, or a link (to a file of any rights), is written again as a private
// file of its own in its place. Where a link led is left as it is.
void keep_private(const std::filesystem::path& path, std::string_view text) {
    // lstat, not stat: the link itself has to be seen, not the file it leads to.
    struct stat st {};
    // The mask 077 covers all rights of the group and others: mode 0644 leaves 044 and is written
    // again, mode 0600 leaves 0 and stays. Nothing is done when the file cannot be examined.
    if (::lstat(path.c_str(), &st) != 0 || (!S_ISLNK(st.st_mode) && (st.st_mode & 077) == 0))
        return;
    // Writes back the text that was just read, so only the file's rights and nature change. A
    // failure is logged and no more; the caller still gets its list.
    if (const std::error_code ec = core_base::files::replace(path, text))
        SEVO_WARN(kTarget, "the accounts file was not made private", {{"error", core_base::system_error_text(ec)}});
}

template <class T> std::vector<T> read_file(const std::filesystem::path& path, bool& broken) {
    // `broken` becomes true only for a text that is there and does not parse. No text gives an
    // empty list with `broken` false, so a first start is not taken for damage.
    broken = false;
    auto text = core_base::files::read_whole(path);
    if (!text)
        return {};
    auto list = jsonkit::from_text<std::vector<T>>(*text);
    if (!list) {
        broken = true;
        return {};
    }
    // Reached only after the text has parsed, so a broken file is left untouched for keep_broken()
    // to move aside.
    keep_private(path, *text);
    return std::move(*list);
}

// Makes the folder first, then replaces the file; `ec` keeps the first failure, and the second
// step is skipped after one. A path that is a bare file name has no parent, so no folder is made
// for it.
core_base::Result<void, Error> write_file(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    if (path.has_parent_path())
        ec = core_base::files::private_folder(path.parent_path());
    if (!ec)
        ec = core_base::files::replace(path, text);
    if (ec) {
        SEVO_WARN(kTarget, "the accounts were not written", {{"error", core_base::system_error_text(ec)}});
        return core_base::err(Error::file(path.string() + ": " + core_base::system_error_text(ec)));
    }
    return {};
}

// Reads the list for a change; a list that did not read is kept aside first,
// and one that could not be kept aside is no list to change.
template <class T> core_base::Result<std::vector<T>, Error> read_for_change(const std::filesystem::path& path) {
    bool broken = false;
    auto list = read_file<T>(path, broken);
    // The file is moved only when it was broken. The change then starts from the empty list that
    // read_file() gave, and the old text lives on in the copy.
    if (broken && !keep_broken(path))
        return core_base::err(Error::file(path.string() + ": an unreadable file that could not be kept aside"));
    return list;
}

std::string hidden_text(const std::vector<Hidden>& list) {
    jsonkit::Array a;
    for (const Hidden& h : list) {
        jsonkit::Object o;
        o.push("id", h.id);
        o.push("address", h.address);
        a.push_back(jsonkit::Value(std::move(o)));
    }
    return jsonkit::to_string_pretty(jsonkit::Value(std::move(a)));
}

} // namespace

// --- records -------------------------------------------------------------------

MailToken::~MailToken() { net::wipe(access_token); }

// The kind of account picks the provider. For both kinds `server` is the name under which the
// stored secret is looked up, so changing it on a saved account loses its sign-in.
std::shared_ptr<const Credentials> Saved::credentials(std::string service) const {
    if (mailbox)
        return std::make_shared<PasswordCredentials>(server, mailbox->user, mailbox->endpoint, std::move(service));
    return std::make_shared<CoreCredentials>(core, server, std::move(service));
}

// Null for a password account, as it has no core to ask for people; callers have to check.
std::shared_ptr<const people::Directory> Saved::directory(std::string service) const {
    if (mailbox)
        return nullptr;
    return std::make_shared<people::CoreDirectory>(core, people::CoreDirectory::Stored{server, std::move(service)});
}

// Accounts of a core are the same by their exact server text; password accounts by folded name and
// place() of the endpoint. One of each kind never match. remember() uses this to decide what it
// replaces.
bool Saved::same(const Saved& a, const Saved& b) {
    if (!a.mailbox && !b.mailbox)
        return a.server == b.server;
    if (a.mailbox && b.mailbox)
        return same_name(a.name, b.name) && place(a.mailbox->endpoint) == place(b.mailbox->endpoint);
    return false;
}

std::string Saved::label() const {
    if (mailbox)
        return name;
    // Only the scheme is cut off here, so a port or path stays in the label; server_name() is the
    // one that drops those.
    std::string_view host = server;
    if (auto at = host.find("://"); at != std::string_view::npos)
        host.remove_prefix(at + 3);
    return name + " (" + std::string(host) + ")";
}

core_base::Result<Saved, std::string> read_saved(std::string_view json) {
    auto r = jsonkit::from_text<Saved>(json);
    if (!r)
        return core_base::err(r.error().text());
    return std::move(*r);
}

core_base::Result<std::vector<Saved>, std::string> read_list(std::string_view json) {
    auto r = jsonkit::from_text<std::vector<Saved>>(json);
    if (!r)
        return core_base::err(r.error().text());
    return std::move(*r);
}

core_base::Result<MailToken, std::string> read_token(std::string_view json) {
    auto r = jsonkit::from_text<MailToken>(json);
    if (!r)
        return core_base::err(r.error().text());
    return std::move(*r);
}

// Gives the text that read_list() takes back, and the one save() puts in the accounts file.
std::string written(const std::vector<Saved>& accounts) {
    jsonkit::Array a;
    for (const Saved& s : accounts)
        a.push_back(saved_value(s));
    return jsonkit::to_string_pretty(jsonkit::Value(std::move(a)));
}

// Takes 90 seconds off so that the renewal comes before the token runs out, with 30 seconds as the
// least: 3600 gives 3510, while 120 or anything below gives 30.
std::chrono::seconds token_lifetime(std::uint64_t expires_in) {
    // The comparison comes first because the numbers are unsigned: 60 - 90 would wrap to an
    // enormous lifetime.
    std::uint64_t left = expires_in > 90 ? expires_in - 90 : 0;
    return std::chrono::seconds(std::max<std::uint64_t>(left, 30));
}

// --- providers -----------------------------------------------------------------

core_base::Result<Grant, Denied> PasswordCredentials::grant() const {
    auto stored = core_base::credentials::get(service_, server_);
    std::optional<std::string> password;
    if (stored && *stored) {
        auto& bytes = **stored;
        // A view into the store's buffer, so the password has to be copied out before the bytes
        // are wiped below.
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (core_base::text::utf8_valid(text))
            password.emplace(text);
        // The store's buffer, over its whole capacity, before it goes.
        bytes.resize(bytes.capacity());
        // Growing to the capacity does not reallocate, so this is still the memory that held the
        // password. OPENSSL_cleanse is used because a compiler may drop a plain memset on a buffer
        // about to be freed.
        OPENSSL_cleanse(bytes.data(), bytes.size());
    }
    // A failing store, no entry and a password that is not UTF-8 all end here with the same
    // answer.
    if (!password)
        return core_base::err(Denied{Denied::Kind::NoPassword, 0, {}});
    // No lifetime is given, unlike the grant of mail_token(), whose token runs out.
    Grant g{endpoint_, jmap::Auth::basic(user_, std::move(*password)), std::nullopt};
    // A moved-from string can still hold its characters, above all a short one kept inside the
    // object, so it is wiped as well.
    net::wipe(*password);
    return g;
}

core_base::Result<Grant, Denied> CoreCredentials::grant() const {
    // Any failure to load the stored sign-in counts as Expired, the same answer as a 401 from the
    // core.
    auto stored = core_clients::native::load(service_, server_);
    if (!stored)
        return core_base::err(Denied{Denied::Kind::Expired, 0, {}});
    return mail_token(core_, std::move(stored->first));
}

// Trades the core's sign-in for a mail token. Each way it can fail becomes one Denied kind, which
// is what the session reports as its trouble.
core_base::Result<Grant, Denied> mail_token(const std::string& core, std::string bearer) {
    http::Request request;
    request.method = "POST";
    request.url = core + "/mail/token";
    request.headers.emplace_back("Authorization", "Bearer " + bearer);
    request.time_limit = std::chrono::seconds(20);
    // The answer is three short values, read whole into memory: a larger
    // one is no token answer, and an endless one (a wrong or broken server
    // at the address) would fill the memory of the program before it failed.
    request.body_limit = 1 << 20;
    // The header now holds its own copy, so this one can go before the request is made.
    net::wipe(bearer);
    auto reply = jmap::exchange(request);
    // Wiped before the reply is looked at, so every return below is covered. It relies on
    // Authorization being the last header added; one appended after it would be wiped in its
    // place.
    net::wipe(request.headers.back().second);
    if (!reply) {
        // A refused address is no answer the server gave.
        return core_base::err(Denied{Denied::Kind::NoAnswer, 0, {}});
    }
    // The status is judged before the body, so a 401 whose body failed to arrive is still Expired
    // and not Other.
    switch (reply->status) {
    case 200: break;
    case 401: return core_base::err(Denied{Denied::Kind::Expired, 0, {}});
    case 404: return core_base::err(Denied{Denied::Kind::NoMail, 0, {}});
    case 409: return core_base::err(Denied{Denied::Kind::NoAddress, 0, {}});
    default: return core_base::err(Denied{Denied::Kind::Answered, static_cast<std::uint16_t>(reply->status), {}});
    }
    if (reply->body_error)
        return core_base::err(Denied{Denied::Kind::Other, 0, reply->body_error->text()});
    auto token = read_token(reply->body);
    // The raw body holds the access token too. It is wiped after the parse and before the result
    // is tested, so a body that did not read is cleared as well.
    net::wipe(reply->body);
    if (!token)
        return core_base::err(Denied{Denied::Kind::Other, 0, token.error()});
    if (!token->jmap)
        return core_base::err(Denied{Denied::Kind::NoMail, 0, {}});
    // The token's text is passed on while `token` is still alive; its destructor wipes its own
    // copy on return.
    return Grant{Endpoint::jmap(*token->jmap), jmap::Auth::bearer(token->access_token),
                 token_lifetime(token->expires_in)};
}

// --- files ---------------------------------------------------------------------

std::filesystem::path hidden_path(const std::filesystem::path& accounts) {
    // "accounts.json" gives "accounts.hidden.json", and "accounts" gives the same.
    // replace_extension() adds the dot itself, while the plain append has to bring its own.
    std::filesystem::path out = accounts;
    if (accounts.has_extension())
        out.replace_extension("hidden.json");
    else
        out += ".hidden.json";
    return out;
}

// Reading alone never moves a broken file aside: it gives an empty list and leaves the file for
// the next change to deal with.
std::vector<Saved> load(const std::filesystem::path& path) {
    bool broken = false;
    return read_file<Saved>(path, broken);
}

core_base::Result<void, Error> save(const std::filesystem::path& path, const std::vector<Saved>& accounts) {
    return write_file(path, written(accounts));
}

// Removes any entry for the same account before adding the new one, so saving again updates it and
// moves it to the end of the list. When a broken file cannot be kept aside, it returns before
// anything is written.
core_base::Result<void, Error> remember(const std::filesystem::path& path, const Saved& account) {
    SEVO_TRY(auto list, read_for_change<Saved>(path));
    std::erase_if(list, [&](const Saved& s) { return Saved::same(s, account); });
    list.push_back(account);
    return save(path, list);
}

std::vector<Hidden> hidden(const std::filesystem::path& path) {
    bool broken = false;
    return read_file<Hidden>(hidden_path(path), broken);
}

// Hiding the same id again replaces its entry, so the address last given is the one unhide() will
// find.
core_base::Result<void, Error> hide(const std::filesystem::path& path, std::string_view id,
                                    std::string_view address) {
    auto file = hidden_path(path);
    SEVO_TRY(auto list, read_for_change<Hidden>(file));
    std::erase_if(list, [&](const Hidden& h) { return h.id == id; });
    list.push_back(Hidden{std::string(id), folded_address(address)});
    return write_file(file, hidden_text(list));
}

std::optional<Hidden> unhide(const std::filesystem::path& path, std::string_view address) {
    auto file = hidden_path(path);
    // Reads without keeping a broken file aside. That cannot overwrite it: a broken file gives an
    // empty list, and the function returns before the write.
    auto list = hidden(path);
    std::string wanted = folded_address(address);
    // Takes the first entry with the address; others with the same address under another id stay
    // hidden.
    auto it = std::find_if(list.begin(), list.end(), [&](const Hidden& h) { return h.address == wanted; });
    if (it == list.end())
        return std::nullopt;
    // Copied before the erase, which invalidates the iterator.
    Hidden out = *it;
    list.erase(it);
    (void)write_file(file, hidden_text(list));
    return out;
}

bool is_hidden(const std::filesystem::path& path, std::string_view id) {
    auto list = hidden(path);
    return std::any_of(list.begin(), list.end(), [&](const Hidden& h) { return h.id == id; });
}

std::vector<Saved> shown(const std::filesystem::path& path) {
    auto hidden_list = hidden(path);
    auto list = load(path);
    std::erase_if(list, [&](const Saved& s) {
        // The id of a hidden entry is matched against the account's `server`, letter for letter.
        return std::any_of(hidden_list.begin(), hidden_list.end(), [&](const Hidden& h) { return h.id == s.server; });
    });
    return list;
}

// --- keys ----------------------------------------------------------------------

std::string place(const Endpoint& endpoint) {
    // Tells where a mailbox lives, for comparing and not for connecting. The IMAP form starts with
    // "imaps" whatever the security setting, and the user and the SMTP server play no part. The
    // host is folded, while a JMAP address is taken as written.
    if (const std::string* address = endpoint.jmap_address())
        return *address;
    const Settings& s = *endpoint.imap_settings();
    return "imaps://" + core_base::text::ascii_lower(s.imap.host) + ":" + std::to_string(s.imap.port);
}

// The address is trimmed and folded, so the same address typed in other letter case gives the same
// key.
std::string mailbox_key(std::string_view address, const Endpoint& endpoint) {
    return "mailbox:" + folded_address(address) + " " + place(endpoint);
}

std::string server_name(const Endpoint& endpoint) {
    if (const std::string* address = endpoint.jmap_address()) {
        std::string_view rest = *address;
        if (auto at = rest.find("://"); at != std::string_view::npos)
            rest.remove_prefix(at + 3);
        // Cuts at the first port or path mark: "host:8443/jmap" gives "host". With neither there,
        // the search gives npos and the whole rest is kept.
        return std::string(rest.substr(0, rest.find_first_of(":/")));
    }
    return core_base::text::ascii_lower(endpoint.imap_settings()->imap.host);
}

std::vector<std::string> names(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<std::string> out;
    out.reserve(entries.size());
    // Plain references, not a structured binding: clang 14 cannot capture one.
    for (const auto& entry : entries) {
        const std::string& name = entry.first;
        const std::string& detail = entry.second;
        // The count includes the entry itself, so 1 means the name is unique. Each entry is
        // compared with the whole list, which is quadratic but suits a handful of accounts.
        std::size_t count = std::count_if(entries.begin(), entries.end(),
                                          [&](const auto& other) { return same_name(other.first, name); });
        // "Work" with detail "a" and "work" with detail "b" become "Work (a)" and "work (b)". A
        // doubled name without a detail stays bare. The result keeps the order and length of
        // `entries`, so the two can be matched by index.
        out.push_back(count > 1 && !detail.empty() ? name + " (" + detail + ")" : name);
    }
    return out;
}

} // namespace core_mail::account
