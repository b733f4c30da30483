// Builds the compressed, hyphenated English word list that the proofing
// library embeds: "LMHYPH1\n", then front-coded entries "<shared byte><tail>\n"
// sorted by plain word, all as one raw DEFLATE stream.
//
// usage: gen_en_list OUT PATTERNS WORDLIST...
//
// The words are the given plain word lists, lower-cased; possessives ("'s")
// are left out because the English test strips them itself. Hyphenation points
// come from the Liang patterns file (the usual ".dic" hyphenation format).
// Output depends only on the inputs, so the build is reproducible.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> read_lines(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "gen_en_list: cannot read " << path << "\n";
        std::exit(1);
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// UTF-8 code points of a text (the inputs are valid UTF-8).
std::vector<std::string> utf8_chars(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// Lower-cases ASCII and the Latin-1 capitals the word lists use.
std::string lower(const std::string& w) {
    std::string out;
    for (const std::string& ch : utf8_chars(w)) {
        if (ch.size() == 1 && ch[0] >= 'A' && ch[0] <= 'Z') {
            out += static_cast<char>(ch[0] + 32);
        } else if (ch.size() == 2 && static_cast<unsigned char>(ch[0]) == 0xC3 &&
                   static_cast<unsigned char>(ch[1]) >= 0x80 &&
                   static_cast<unsigned char>(ch[1]) <= 0x9E &&
                   static_cast<unsigned char>(ch[1]) != 0x97) {
            out += ch[0];
            out += static_cast<char>(ch[1] + 0x20);
        } else {
            out += ch;
        }
    }
    return out;
}

struct Patterns {
    std::map<std::string, std::vector<int>> table; // letters -> digit per gap
    size_t left_min = 2;
    size_t right_min = 3;
    size_t longest = 0;
};

Patterns read_patterns(const char* path) {
    Patterns p;
    auto lines = read_lines(path);
    for (size_t i = 1; i < lines.size(); ++i) { // line 1 names the encoding
        const std::string& l = lines[i];
        if (l.empty() || l[0] == '%' || l.find('/') != std::string::npos)
            continue;
        if (l.rfind("LEFTHYPHENMIN ", 0) == 0) {
            p.left_min = std::stoul(l.substr(14));
            continue;
        }
        if (l.rfind("RIGHTHYPHENMIN ", 0) == 0) {
            p.right_min = std::stoul(l.substr(15));
            continue;
        }
        if (l.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == 0)
            continue; // other directives
        std::string letters;
        std::vector<int> digits{0};
        for (const std::string& ch : utf8_chars(l)) {
            if (ch.size() == 1 && ch[0] >= '0' && ch[0] <= '9') {
                digits.back() = ch[0] - '0';
            } else {
                letters += ch;
                digits.push_back(0);
            }
        }
        p.longest = std::max(p.longest, utf8_chars(letters).size());
        p.table[letters] = digits;
    }
    return p;
}

// Liang's algorithm: the hyphenated form of a lower-case word.
std::string hyphenate(const Patterns& p, const std::string& word) {
    std::vector<std::string> chars = utf8_chars(word);
    if (chars.size() < p.left_min + p.right_min)
        return word;
    for (const std::string& c : chars) {
        if (c == "'" || c == "-")
            return word;
    }
    std::vector<std::string> dotted{"."};
    dotted.insert(dotted.end(), chars.begin(), chars.end());
    dotted.push_back(".");
    std::vector<int> score(dotted.size() + 1, 0);
    for (size_t i = 0; i < dotted.size(); ++i) {
        std::string key;
        for (size_t j = i; j < dotted.size() && j - i < p.longest; ++j) {
            key += dotted[j];
            auto it = p.table.find(key);
            if (it == p.table.end())
                continue;
            for (size_t k = 0; k < it->second.size(); ++k) {
                score[i + k] = std::max(score[i + k], it->second[k]);
            }
        }
    }
    std::string out;
    for (size_t k = 0; k < chars.size(); ++k) {
        // A break before character k of the word is gap k+1 of the dotted word.
        if (k >= p.left_min && chars.size() - k >= p.right_min && k < 64 && score[k + 1] % 2 == 1) {
            out += '-';
        }
        out += chars[k];
    }
    return out;
}

bool wanted(const std::string& w) {
    if (w.empty() || w.size() > 120)
        return false;
    if (w.size() > 2 && w.compare(w.size() - 2, 2, "'s") == 0)
        return false;
    for (unsigned char c : w) {
        if (c == ' ' || c == '\t')
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: gen_en_list OUT PATTERNS WORDLIST...\n";
        return 2;
    }
    Patterns patterns = read_patterns(argv[2]);
    std::set<std::string> words;
    for (int i = 3; i < argc; ++i) {
        for (const std::string& line : read_lines(argv[i])) {
            std::string w = lower(line);
            if (wanted(w))
                words.insert(w);
        }
    }

    std::string raw = "LMHYPH1\n";
    std::string previous;
    for (const std::string& w : words) {
        std::string stored = hyphenate(patterns, w);
        size_t shared = 0;
        while (shared < previous.size() && shared < stored.size() && shared < 255 &&
               previous[shared] == stored[shared]) {
            ++shared;
        }
        raw += static_cast<char>(shared);
        raw.append(stored, shared, std::string::npos);
        raw += '\n';
        previous = stored;
    }

    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return 1;
    std::string out(deflateBound(&z, raw.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        return 1;
    out.resize(z.total_out);
    deflateEnd(&z);

    std::ofstream file(argv[1], std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::cerr << "gen_en_list: cannot write " << argv[1] << "\n";
        return 1;
    }
    std::cout << "gen_en_list: " << words.size() << " words, " << out.size() << " bytes\n";
    return 0;
}
