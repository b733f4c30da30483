#pragma once
// Releases staged as the download leaves them, signed by the committed test
// signer (an independent writer of the signed text).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core_base/release.hpp"
#include "test_peer/support.hpp"

namespace staged {

inline const std::string kTestKey = "430f97b26ae5e2df233f71f8385a75d5bee103f389332db261fac197cf1db379";

// The committed signer's folder, which the test's environment names.
inline std::string keys_dir() {
    const char* given = std::getenv("SEVO_RELEASE_KEYS_DIR");
    EXPECT_TRUE(given) << "SEVO_RELEASE_KEYS_DIR names the test signer's folder";
    return given ? given : "";
}

struct Package {
    std::string name;
    std::string bytes;
    std::string target = "linux-x86_64";
    std::string pinned_sha{}; // empty: the bytes' own
};

inline std::string sha(std::string_view bytes) {
    core_base::release::Sha256 h;
    h.update(bytes);
    return h.hex_digest();
}

// The digest in capitals, which the manifest must never carry.
inline std::string upper_sha(std::string_view bytes) {
    std::string s = sha(bytes);
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The manifest's JSON for the packages (pinned to their bytes unless told).
inline std::string manifest_json(const std::string& version, const std::vector<Package>& packages,
                                 const std::string& extra = {}) {
    std::string files;
    for (const Package& p : packages) {
        if (!files.empty())
            files += ",";
        files += R"({"name":")" + p.name + R"(","sha256":")" + (p.pinned_sha.empty() ? sha(p.bytes) : p.pinned_sha) +
                 R"(","size":)" + std::to_string(p.bytes.size()) + R"(,"target":")" + p.target + R"("})";
    }
    return R"({"product":"sevo","version":")" + version +
           R"(","channel":"stable","published_at":"2026-12-01T10:00:00Z",)"
           R"("expires_at":"2099-01-01T00:00:00Z",)" + extra + R"("files":[)" + files + "]}";
}

// The release as the feed serves it, signed with the test key.
inline std::string signed_text(const std::string& manifest) {
    test_peer::TempDir tmp;
    const auto file = tmp.file("m.json", manifest);
    const std::string keys = keys_dir();
    const auto out = test_peer::python(test_peer::read_file(keys + "/sign_release.py"),
                                       {keys + "/release-test-key.hex", file.string()});
    EXPECT_TRUE(out.ok) << out.out;
    return out.out;
}

// Writes <staging>/<version>/release.json and the packages; the manifest
// says `manifest_version` (the version when empty).
inline void stage(const std::filesystem::path& staging, const std::string& version, const std::vector<Package>& packages,
                  std::string manifest_version = {}, const std::string& extra = {}) {
    const auto folder = staging / version;
    std::filesystem::create_directories(folder);
    for (const Package& p : packages)
        test_peer::write_file(folder / p.name, p.bytes);
    if (manifest_version.empty())
        manifest_version = version;
    test_peer::write_file(folder / "release.json", signed_text(manifest_json(manifest_version, packages, extra)));
}

} // namespace staged
