/*
 * Turns release, verdict and journal records into JSON text and back. Reading is driven by the
 * jsonkit tables below, through one shared helper that reduces a parse error to its text. Writing
 * does not use the tables but names the fields by hand, so a field that is added or renamed has to
 * change in both places.
 */
#include "core_pack/records.hpp"

#include "jsonkit/record.hpp"
#include "jsonkit/write.hpp"

// Ties each JSON key to the member it fills. Specializations like this one must be declared before
// the first use that would instantiate the general template, so they stand ahead of the readers.
template <> struct jsonkit::Record<core_base::release::File> {
    using T = core_base::release::File;
    static constexpr std::string_view name = "File";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("name", &T::name), jsonkit::required("sha256", &T::sha256),
                        jsonkit::required("size", &T::size), jsonkit::required("target", &T::target));
};
template <> struct jsonkit::Record<core_base::release::Manifest> {
    using T = core_base::release::Manifest;
    static constexpr std::string_view name = "Manifest";
    // min_version and notes must stay non-required, since write_release leaves them out when they
    // are unset or empty and its output has to be readable again.
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("product", &T::product), jsonkit::required("version", &T::version),
        jsonkit::required("channel", &T::channel), jsonkit::required("published_at", &T::published_at),
        jsonkit::required("expires_at", &T::expires_at), jsonkit::optional("min_version", &T::min_version),
        jsonkit::required("files", &T::files), jsonkit::defaulted("notes", &T::notes));
};
template <> struct jsonkit::Record<core_base::release::Release> {
    using T = core_base::release::Release;
    static constexpr std::string_view name = "Release";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("manifest", &T::manifest), jsonkit::required("key_id", &T::key_id),
                        jsonkit::required("signature", &T::signature));
};
template <> struct jsonkit::Enum<core_pack::Outcome> {
    // The same spellings as in outcome_text, which write_verdict uses. Change both together, or a
    // stored verdict can no longer be read.
    static constexpr std::array<std::string_view, 3> names = {"done", "failed", "rolled_back"};
};
template <> struct jsonkit::Record<core_pack::Verdict> {
    using T = core_pack::Verdict;
    static constexpr std::string_view name = "Verdict";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("version", &T::version), jsonkit::required("from", &T::from),
        jsonkit::required("outcome", &T::outcome), jsonkit::required("reason", &T::reason),
        jsonkit::required("at", &T::at));
};
template <> struct jsonkit::Record<core_pack::Journal> {
    using T = core_pack::Journal;
    static constexpr std::string_view name = "Journal";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("version", &T::version), jsonkit::required("from", &T::from));
};

JSON_READERS(core_base::release::File);
JSON_READERS(std::vector<core_base::release::File>);
JSON_READERS(core_base::release::Manifest);
JSON_READERS(core_base::release::Release);
JSON_READERS(core_pack::Outcome);
JSON_READERS(core_pack::Verdict);
JSON_READERS(core_pack::Journal);

namespace core_pack {
namespace {

// Callers get either the whole record or a plain message, and need not know the error type of
// jsonkit.
template <class T> core_base::Result<T, std::string> read_whole(std::string_view bytes) {
    auto r = jsonkit::from_text<T>(bytes);
    if (!r)
        return core_base::err(r.error().text());
    return std::move(*r);
}

} // namespace

// Gives the stored form of an outcome, the one that read_verdict takes back.
std::string_view outcome_text(Outcome o) {
    switch (o) {
    case Outcome::Done: return "done";
    case Outcome::Failed: return "failed";
    case Outcome::RolledBack: return "rolled_back";
    }
    // Reached only by a value that is none of the enumerators above. The switch has no default, so
    // a compiler can warn when a new enumerator is left out.
    return "done";
}

// Spelled like the enumerators, so RolledBack and not rolled_back. The Enum table does not know
// these forms, so they must not be written where read_verdict will read.
std::string_view outcome_name(Outcome o) {
    switch (o) {
    case Outcome::Done: return "Done";
    case Outcome::Failed: return "Failed";
    case Outcome::RolledBack: return "RolledBack";
    }
    return "Done";
}

core_base::Result<Release, std::string> read_release(std::string_view bytes) {
    return read_whole<Release>(bytes);
}
core_base::Result<Verdict, std::string> read_verdict(std::string_view bytes) {
    return read_whole<Verdict>(bytes);
}
core_base::Result<Journal, std::string> read_journal(std::string_view bytes) {
    return read_whole<Journal>(bytes);
}

// Builds the text from the inside out: the file list, then the manifest around it, then the
// release with its key id and signature. The signature is copied as it stands in the record;
// nothing is signed here.
std::string write_release(const Release& r) {
    const Manifest& m = r.manifest;
    jsonkit::Array files;
    files.reserve(m.files.size());
    for (const File& f : m.files)
        files.push_back(jsonkit::Object{
            {"name", f.name}, {"sha256", f.sha256}, {"size", f.size}, {"target", f.target}});
    jsonkit::Object manifest{{"product", m.product},
                             {"version", m.version},
                             {"channel", m.channel},
                             {"published_at", m.published_at},
                             {"expires_at", m.expires_at}};
    // An unset value leaves the key out altogether instead of writing null.
    if (m.min_version)
        manifest.push("min_version", *m.min_version);
    // Added after min_version so that the keys keep the order of the table, whether or not
    // min_version is there.
    manifest.push("files", std::move(files));
    if (!m.notes.empty())
        manifest.push("notes", m.notes);
    return jsonkit::to_string_pretty(jsonkit::Object{
        {"manifest", std::move(manifest)}, {"key_id", r.key_id}, {"signature", r.signature}});
}

std::string write_verdict(const Verdict& v) {
    return jsonkit::to_string_pretty(jsonkit::Object{{"version", v.version},
                                                     {"from", v.from},
                                                     {"outcome", outcome_text(v.outcome)},
                                                     {"reason", v.reason},
                                                     {"at", v.at}});
}

// Gives one compact line, unlike the pretty printed records above. write_string supplies the
// quotes and the escapes, so only the keys and punctuation are written by hand: version 2.0 from
// 1.9 becomes {"version":"2.0","from":"1.9"}.
std::string write_journal_text(const Journal& j) {
    std::string out = "{\"version\":";
    jsonkit::write_string(out, j.version);
    out += ",\"from\":";
    jsonkit::write_string(out, j.from);
    out.push_back('}');
    return out;
}

} // namespace core_pack
