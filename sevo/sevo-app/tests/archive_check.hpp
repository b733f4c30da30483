#pragma once
// The diagnostics archive read by independent tools: `unzip -t`, then
// python3's zipfile and json for its entries, its build record and its
// journal lines.
#include <cstdlib>
#include <string>

namespace archive_check {

// Whether the archive passes `unzip -t` and holds build.json with its
// collection time, the window file and day files; with `secret` given, that
// text is nowhere in the journal lines and "[redacted]" is; with `entry`
// given, the archive holds that entry too.
inline bool sound(const std::string& path, const std::string& secret = {},
                  const std::string& entry = {}) {
    if (std::system(("unzip -tq '" + path + "' >/dev/null").c_str()) != 0)
        return false;
    std::string script = "python3 - '" + path + "' '" + secret + "' '" + entry + "' <<'EOF'\n"
                         "import json, sys, zipfile\n"
                         "z = zipfile.ZipFile(sys.argv[1])\n"
                         "names = z.namelist()\n"
                         "assert 'build.json' in names, names\n"
                         "assert 'collected_at' in json.loads(z.read('build.json')), 'build'\n"
                         "assert 'settings/okno.txt' in names, names\n"
                         "logs = [n for n in names if n.startswith('logs/')]\n"
                         "assert logs, names\n"
                         "text = b''.join(z.read(n) for n in logs).decode()\n"
                         "if sys.argv[2]:\n"
                         "    assert sys.argv[2] not in text, text\n"
                         "    assert '[redacted]' in text, text\n"
                         "if sys.argv[3]:\n"
                         "    assert sys.argv[3] in names, names\n"
                         "EOF";
    return std::system(script.c_str()) == 0;
}

} // namespace archive_check
