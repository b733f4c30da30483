// The reading pane's heavy operations against a peer doing the bare transfer
// on the same server in the same run:
// - opening a 5 MB message with two 1 MB inline pictures from Dovecot over
//   TLS (signed in afresh, fetched, parsed, the pictures as data addresses,
//   marked read, until the message can be shown; its cache rows and search
//   text are written into an empty cache on the cache's own thread from
//   then on, beside the timing, and finished before the next open) against
//   curl fetching the same message by UID over IMAPS into a file;
// - saving a 20 MB attachment from the JMAP test server into the downloads
//   folder against curl downloading the same blob into a file;
// - cleaning a 200 KB newsletter with `html::clean` against python3-bleach
//   with the same element, attribute and scheme lists (styles through its
//   CSS sanitizer), timed inside the interpreter, one clean after a first.
// The peers run as whole processes, timed from start to end.
#include <benchmark/benchmark.h>
#include "core_base/env.hpp"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

#include "child_process.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/html.hpp"
#include "core_mail/imap.hpp"
#include "core_mail/imap_text.hpp"
#include "core_mail/jmap_client.hpp"
#include "core_mail/mail.hpp"
#include "core_mail/saving.hpp"
#include "core_mail/sync.hpp"
#include "durad_ui/reading.hpp"
#include "http/tls_config.hpp"
#include "http/tls_testing.hpp"
#include "fresh_mail_cache.hpp"
#include "scratch_dir.hpp"
#include "test_mail/dovecot.hpp"
#include "test_mail/jmap.hpp"

namespace {

using namespace core_mail;
using bench_child::Clock;

double since(Clock::time_point started) {
    return std::chrono::duration<double>(Clock::now() - started).count();
}

struct Peers {
    test_peer::TestCa ca = test_peer::TestCa::make();
    ScratchDir scratch{"sevo-mail-reading-bench"};
    std::filesystem::path ca_file = scratch.dir / "ca.pem";
    Peers() {
        http::tls::testing::trust_for_tests(ca.cert_pem);
        // The app reads the trust store into its TLS context once, while it
        // starts; no open of a message waits for it there, nor here.
        (void)http::tls::sign_in_tls_config()->ssl_context();
        std::ofstream(ca_file) << ca.cert_pem;
    }
};

Peers& peers() {
    static Peers made;
    return made;
}

// ---- opening a large message from Dovecot ----

struct LargeMessage {
    std::unique_ptr<test_mail::Dovecot> dovecot;
    std::string id;
    std::uint32_t uid = 0;
    std::size_t size = 0;

    LargeMessage() {
        Peers& p = peers();
        dovecot = std::make_unique<test_mail::Dovecot>(p.ca);
        if (!dovecot->running())
            throw std::runtime_error(dovecot->why());
        // About 2.3 MB of HTML naming both pictures, and the two 1 MB pictures
        // in base64 (1.37 MB each): 5 MB on the server.
        auto appended = dovecot->python(
            "jana",
            "import base64, random\n"
            "r = random.Random(7)\n"
            "pics = [b'\\x89PNG\\r\\n\\x1a\\n' + r.randbytes(1024 * 1024 - 8) for _ in range(2)]\n"
            "row = '<tr><td style=\"padding:4px;color:#333\">Polozka %d</td><td><a href=\"https://example.org/%d\">odkaz</a></td></tr>\\r\\n'\n"
            "html = '<html><body><p><img src=\"cid:first@bench\"> <img src=\"cid:second@bench\"></p><table>\\r\\n'\n"
            "html += ''.join(row % (i, i) for i in range(21000)) + '</table><p>konec</p></body></html>\\r\\n'\n"
            "def b64(data):\n"
            "    text = base64.b64encode(data).decode()\n"
            "    return '\\r\\n'.join(text[i:i + 76] for i in range(0, len(text), 76))\n"
            "msg = ('From: Petr <petr@example.org>\\r\\nTo: jana@example.org\\r\\nSubject: velka zprava\\r\\n'\n"
            "       'Message-ID: <large@example.org>\\r\\nDate: Mon, 1 Jan 2024 10:00:00 +0100\\r\\n'\n"
            "       'MIME-Version: 1.0\\r\\nContent-Type: multipart/related; boundary=\"b1\"\\r\\n\\r\\n'\n"
            "       '--b1\\r\\nContent-Type: text/html; charset=utf-8\\r\\n\\r\\n' + html +\n"
            "       '--b1\\r\\nContent-Type: image/png\\r\\nContent-ID: <first@bench>\\r\\n'\n"
            "       'Content-Transfer-Encoding: base64\\r\\n\\r\\n' + b64(pics[0]) + '\\r\\n'\n"
            "       '--b1\\r\\nContent-Type: image/png\\r\\nContent-ID: <second@bench>\\r\\n'\n"
            "       'Content-Transfer-Encoding: base64\\r\\n\\r\\n' + b64(pics[1]) + '\\r\\n--b1--\\r\\n').encode()\n"
            "imap.append('INBOX', None, None, msg)\n"
            "imap.select('INBOX')\n"
            "print(imap.uid('SEARCH', 'ALL')[1][0].split()[-1].decode(), len(msg))\n");
        if (!appended)
            throw std::runtime_error(dovecot->why());
        std::istringstream said(*appended);
        said >> uid >> size;
        auto imap = backend();
        // The folder's UIDVALIDITY, as the ids of its newest entries carry it.
        auto newest = imap.refresh("INBOX", {});
        auto validity = newest && !newest->fetched.empty() ? imap::parse_id(newest->fetched.front().id) : std::nullopt;
        if (!validity || uid == 0)
            throw std::runtime_error("the large message is not in the inbox");
        id = imap::id(std::get<0>(*validity), uid, "INBOX");
    }

    imap::Imap backend() const {
        account::ImapSettings s;
        s.address = "jana@example.org";
        s.name = "jana";
        s.imap = {"localhost", dovecot->tls_port(), account::Security::Tls, "jana"};
        s.smtp = {"localhost", 1, account::Security::StartTls, "jana"};
        return imap::Imap(s, test_mail::Dovecot::kPassword);
    }
};

LargeMessage& large_message() {
    static LargeMessage made; // its Dovecot stops when the program ends
    return made;
}


// `signed_in`: the account's connection is open, as it is in the app while
// the list shows; else each open signs in afresh, as curl does.
void open_large_message(benchmark::State& state, bool signed_in) {
    LargeMessage& m = large_message();
    std::size_t pictures = 0;
    const mail::Backend kept(m.backend());
    for (auto _ : state) {
        // Unread again, in an empty cache: each open does the whole work.
        if (auto unread = mail::set_keyword({m.id}, "$seen", kept, false); !unread) {
            state.SkipWithError(unread.error().text().c_str());
            return;
        }
        FreshMailCache fresh("sevo-mail-reading-cache");
        auto started = Clock::now();
        auto opened = durad_ui::reading::load_message(signed_in ? kept : mail::Backend(m.backend()), *fresh.cache,
                                                      "a", m.id);
        const double took = since(started);
        if (!opened || !opened->was_unseen) {
            state.SkipWithError(opened ? "the message was not unread" : opened.error().c_str());
            return;
        }
        pictures = opened->pictures.size();
        state.SetIterationTime(took);
        // The rows written after the answer are there (not timed).
        fresh.cache->settle();
        if (auto stored = fresh.cache->message("a", m.id); !stored || !*stored) {
            state.SkipWithError("the opened message was not cached");
            return;
        }
    }
    state.counters["pictures"] = double(pictures);
    state.counters["bytes"] = double(m.size);
}

void ours_open_large_message(benchmark::State& state) { open_large_message(state, false); }
void ours_open_large_message_signed_in(benchmark::State& state) { open_large_message(state, true); }

void curl_fetch_large_message_by_uid(benchmark::State& state) {
    LargeMessage& m = large_message();
    Peers& p = peers();
    const auto out = p.scratch.dir / "fetched.eml";
    const std::string address = "imaps://localhost:" + std::to_string(m.dovecot->tls_port()) +
                                "/INBOX;UID=" + std::to_string(m.uid);
    for (auto _ : state) {
        auto ran = bench_child::run({"/usr/bin/curl", "-sS", "--cacert", p.ca_file.string(), "-u",
                                     std::string("jana:") + test_mail::Dovecot::kPassword, "-o", out.string(),
                                     address});
        if (!ran.ok) {
            state.SkipWithError("curl failed");
            return;
        }
        state.SetIterationTime(ran.seconds);
    }
    state.counters["bytes"] = double(std::filesystem::file_size(out));
}

BENCHMARK(ours_open_large_message)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(ours_open_large_message_signed_in)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(curl_fetch_large_message_by_uid)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- saving a large attachment from JMAP ----

struct LargeBlob {
    std::unique_ptr<test_mail::JmapServer> server;
    std::string blob;
    std::size_t size = 20 * 1024 * 1024;
    ScratchDir home{"sevo-mail-reading-home"};

    LargeBlob() {
        server = std::make_unique<test_mail::JmapServer>(peers().ca);
        auto client = session();
        std::string bytes = "%PDF-1.4\n";
        std::mt19937 random(3);
        while (bytes.size() < size)
            bytes += static_cast<char>(random());
        auto uploaded = client.upload(test_mail::JmapServer::kAccount, bytes, "application/pdf");
        if (!uploaded)
            throw std::runtime_error(uploaded.error().text());
        blob = *uploaded;
        core_base::env::set("HOME", home.dir);
        core_base::env::unset("XDG_CONFIG_HOME");
    }

    jmap::Client session() const {
        auto client = jmap::Client::session(
            jmap::Auth::basic(test_mail::JmapServer::kUser, test_mail::JmapServer::kPassword), server->endpoint());
        if (!client)
            throw std::runtime_error(client.error().text());
        return std::move(*client);
    }
};

LargeBlob& large_blob() {
    static LargeBlob made;
    return made;
}

void ours_save_large_attachment(benchmark::State& state) {
    LargeBlob& b = large_blob();
    // The account's session is open, as it is while the pane shows the message.
    auto jmap = mail::Jmap::make(b.session());
    if (!jmap) {
        state.SkipWithError(jmap.error().text().c_str());
        return;
    }
    mail::Backend backend(std::move(*jmap));
    const mail::Attachment file{b.blob, "application/pdf", "x.pdf", std::nullopt, b.size};
    std::uintmax_t saved_size = 0;
    for (auto _ : state) {
        auto started = Clock::now();
        auto saved = mail::save_attachment(backend, file);
        const double took = since(started);
        if (!saved) {
            state.SkipWithError(saved.error().text().c_str());
            return;
        }
        saved_size = std::filesystem::file_size(*saved);
        std::filesystem::remove(*saved);
        state.SetIterationTime(took);
    }
    state.counters["bytes"] = double(saved_size);
}

void curl_download_large_blob(benchmark::State& state) {
    LargeBlob& b = large_blob();
    Peers& p = peers();
    const auto out = p.scratch.dir / "x.pdf";
    const std::string address = b.server->endpoint() + "/jmap/download/" + test_mail::JmapServer::kAccount + "/" +
                                b.blob + "/x.pdf?accept=application/pdf";
    for (auto _ : state) {
        auto ran = bench_child::run({"/usr/bin/curl", "-sS", "-f", "--cacert", p.ca_file.string(), "-u",
                                     std::string(test_mail::JmapServer::kUser) + ":" +
                                         test_mail::JmapServer::kPassword,
                                     "-o", out.string(), address});
        if (!ran.ok) {
            state.SkipWithError("curl failed");
            return;
        }
        state.SetIterationTime(ran.seconds);
        std::filesystem::remove(out);
    }
}

BENCHMARK(ours_save_large_attachment)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(curl_download_large_blob)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- cleaning a newsletter ----

// A newsletter as mailing tools write them: a style sheet in the head,
// nested layout tables with inline styles, remote pictures, tracked links,
// a script, comments and entities; about 200 KB.
std::string newsletter() {
    std::string out =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Novinky</title>"
        "<style>body{margin:0}.btn{background:#0a5;color:#fff}@media(max-width:600px){td{display:block}}</style>"
        "<script>track('open')</script></head><body style=\"margin:0;background:#f4f4f4\">"
        "<center><table width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\" bgcolor=\"#f4f4f4\">";
    for (int i = 0; out.size() < 200 * 1024; ++i) {
        const std::string n = std::to_string(i);
        out += "<tr><td align=\"center\" style=\"padding:20px 10px;font-family:Arial,sans-serif\">"
               "<!-- article " + n + " --><table width=\"600\" class=\"inner\" style=\"background:#ffffff;"
               "border-radius:4px;position:relative\"><tr><td><img src=\"https://cdn.example.com/img/" + n +
               ".jpg\" width=\"600\" height=\"200\" alt=\"Obrázek " + n + "\" style=\"display:block;width:100%\">"
               "</td></tr><tr><td style=\"padding:16px;color:#333333;font-size:15px;line-height:1.5\">"
               "<h2 style=\"margin:0 0 8px;font-size:20px;color:#111\">Článek číslo " + n + " &ndash; novinky</h2>"
               "<p>Milí čtenáři, tento týden přinášíme <b>přehled</b> toho nejdůležitějšího, "
               "<i>rozhovor</i> a&nbsp;pozvánku na akci. <span style=\"color:#c00;background:url(https://t.example.com/"
               + n + ")\">Nenechte si ujít</span> slevu &amp; dárek.</p>"
               "<p><a href=\"https://click.example.com/r?u=" + n + "&amp;id=42\" style=\"color:#0a5\" "
               "onclick=\"track(" + n + ")\" target=\"_blank\">Číst dál</a> | "
               "<a href=\"javascript:alert(1)\">Odhlásit</a> | <a href=\"mailto:info@example.com\">Napsat</a></p>"
               "<font face=\"Arial\" color=\"#999\" size=\"2\">Foto: redakce</font>"
               "</td></tr></table></td></tr>\n";
    }
    out += "</table></center><img src=\"https://t.example.com/open.gif\" width=\"1\" height=\"1\">"
           "</body></html>";
    return out;
}

const std::string& letter() {
    static const std::string made = newsletter();
    return made;
}

void ours_clean_newsletter(benchmark::State& state) {
    const std::string& html = letter();
    std::size_t kept = 0;
    for (auto _ : state) {
        auto cleaned = html::clean(html, false);
        kept = cleaned.html.size();
        benchmark::DoNotOptimize(cleaned);
    }
    state.counters["in"] = double(html.size());
    state.counters["out"] = double(kept);
}

// The same lists as the cleaner's: its elements, its attributes everywhere
// and per element, its address schemes; the style declarations through the
// CSS sanitizer with the properties the letter uses but "position".
const char* const kBleachScript = R"(
import sys, time
import bleach
from bleach.css_sanitizer import CSSSanitizer
tags = ['a', 'abbr', 'acronym', 'area', 'article', 'aside', 'b', 'bdi', 'bdo', 'blockquote', 'br',
        'caption', 'center', 'cite', 'code', 'col', 'colgroup', 'data', 'dd', 'del', 'details', 'dfn',
        'div', 'dl', 'dt', 'em', 'figcaption', 'figure', 'footer', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6',
        'header', 'hgroup', 'hr', 'i', 'img', 'ins', 'kbd', 'li', 'map', 'mark', 'nav', 'ol', 'p', 'pre',
        'q', 'rp', 'rt', 'rtc', 'ruby', 's', 'samp', 'small', 'span', 'strike', 'strong', 'sub', 'summary',
        'sup', 'table', 'tbody', 'td', 'th', 'thead', 'time', 'tr', 'tt', 'u', 'ul', 'var', 'wbr']
everywhere = ['lang', 'title', 'style', 'align']
per = {'a': ['href', 'hreflang'], 'bdo': ['dir'], 'blockquote': ['cite'],
       'col': ['align', 'char', 'charoff', 'span'], 'colgroup': ['align', 'char', 'charoff', 'span'],
       'del': ['cite', 'datetime'], 'ins': ['cite', 'datetime'], 'hr': ['align', 'size', 'width'],
       'img': ['align', 'alt', 'height', 'src', 'width'], 'ol': ['start'], 'q': ['cite'],
       'table': ['align', 'char', 'charoff', 'summary'], 'tbody': ['align', 'char', 'charoff'],
       'thead': ['align', 'char', 'charoff'], 'tr': ['align', 'char', 'charoff'],
       'td': ['align', 'char', 'charoff', 'colspan', 'headers', 'rowspan'],
       'th': ['align', 'char', 'charoff', 'colspan', 'headers', 'rowspan', 'scope']}
attributes = {'*': everywhere}
for tag, names in per.items():
    attributes[tag] = names + everywhere
css = CSSSanitizer(allowed_css_properties=['margin', 'background', 'padding', 'font-family', 'border-radius',
    'display', 'width', 'color', 'font-size', 'line-height'])
cleaner = bleach.sanitizer.Cleaner(tags=tags, attributes=attributes,
    protocols=['http', 'https', 'mailto', 'cid', 'data'], strip=True, strip_comments=True,
    css_sanitizer=css)
html = open(sys.argv[1], encoding='utf-8').read()
first = cleaner.clean(html)
started = time.perf_counter()
out = cleaner.clean(html)
print(time.perf_counter() - started, len(out))
)";

void bleach_clean_newsletter(benchmark::State& state) {
    Peers& p = peers();
    const auto input = p.scratch.dir / "letter.html";
    const auto script = p.scratch.dir / "clean.py";
    std::ofstream(input, std::ios::binary) << letter();
    std::ofstream(script) << kBleachScript;
    double out_size = 0;
    for (auto _ : state) {
        auto ran = bench_child::run({"/usr/bin/python3", script.string(), input.string()}, {}, true);
        std::istringstream said(ran.out);
        double seconds = 0;
        if (!ran.ok || !(said >> seconds >> out_size)) {
            state.SkipWithError("python3-bleach failed (scripts/setup installs it)");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["in"] = double(letter().size());
    state.counters["out"] = out_size;
}

BENCHMARK(ours_clean_newsletter)->Unit(benchmark::kMillisecond);
BENCHMARK(bleach_clean_newsletter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
