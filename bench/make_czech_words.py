#!/usr/bin/env python3
"""The word list of the whole-process spelling benchmark: words of the
installed Czech dictionary, many of them with one of their own prefixes or
suffixes, and about a quarter misspelt by one edit. The same dictionary files
always give the same list (a fixed seed, no other input).

usage: make_czech_words.py AFF DIC OUT [COUNT]
"""
import random
import re
import sys

SEED = 48
LETTERS = "aábcčdďeéěfghiíjklmnňoópqrřsštťuúůvwxyýzž"
PLAIN = str.maketrans("áčďéěíňóřšťúůýž", "acdeeinorstuuyz")
WORD = re.compile(r"^[^\W\d_]+$")


def condition(text, suffix):
    if text in ("", "."):
        return None
    return re.compile(text + "$" if suffix else "^" + text)


def read_rules(aff_path):
    rules = {}  # (is suffix, flag) -> (cross product, [(strip, add, condition)])
    with open(aff_path, encoding="utf-8") as f:
        for line in f:
            t = line.split()
            if len(t) < 4 or t[0] not in ("PFX", "SFX"):
                continue
            key = (t[0] == "SFX", t[1])
            if key not in rules:
                rules[key] = (t[2] == "Y", [])
                continue
            strip = "" if t[2] == "0" else t[2]
            add = t[3].split("/")[0]
            add = "" if add == "0" else add
            cond = condition(t[4] if len(t) > 4 else ".", key[0])
            rules[key][1].append((strip, add, cond))
    return rules


def read_stems(dic_path):
    stems = []
    with open(dic_path, encoding="utf-8") as f:
        next(f)  # the word count
        for line in f:
            token = line.split()[0] if line.split() else ""
            word, _, flags = token.partition("/")
            if WORD.match(word):
                stems.append((word, flags))
    return stems


def apply(rng, rules, word, flags, suffix):
    choices = []
    for flag in flags:
        cross, entries = rules.get((suffix, flag), (False, []))
        for strip, add, cond in entries:
            if cond is not None and not cond.search(word):
                continue
            if suffix and not word.endswith(strip):
                continue
            if not suffix and not word.startswith(strip):
                continue
            choices.append((cross, strip, add))
    if not choices:
        return word, False
    cross, strip, add = rng.choice(choices)
    if suffix:
        return word[: len(word) - len(strip)] + add, cross
    return add + word[len(strip):], cross


def misspell(rng, word):
    i = rng.randrange(len(word))
    kind = rng.randrange(5)
    if kind == 0 and len(word) > 2:
        return word[:i] + word[i + 1:]
    if kind == 1:
        return word[:i] + rng.choice(LETTERS) + word[i:]
    if kind == 2:
        return word[:i] + rng.choice(LETTERS) + word[i + 1:]
    if kind == 3 and i + 1 < len(word):
        return word[:i] + word[i + 1] + word[i] + word[i + 2:]
    plain = word.translate(PLAIN)
    return plain if plain != word else word + rng.choice(LETTERS)


def main():
    aff, dic, out = sys.argv[1:4]
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 94000
    rng = random.Random(SEED)
    rules = read_rules(aff)
    stems = read_stems(dic)
    words = []
    for _ in range(count):
        word, flags = rng.choice(stems)
        if rng.random() < 0.6:
            suffixed, cross = apply(rng, rules, word, flags, True)
            if cross and rng.random() < 0.3:
                suffixed, _ = apply(rng, rules, suffixed, flags, False)
            word = suffixed
        if rng.random() < 0.25:
            word = misspell(rng, word)
        words.append(word)
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(words) + "\n")


if __name__ == "__main__":
    main()
