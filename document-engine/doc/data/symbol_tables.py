#!/usr/bin/env python3
"""Writes the code tables of the picture fonts (Wingdings, Wingdings 2 and 3,
Webdings) as C++ data, from the pinned npm package beside this script.

Usage: symbol_tables.py <dingbats.js> <output.inc>

Each table covers the codes 0x20 to 0xFF; a code the package leaves out is 0
(unmapped). 0x7F is DEL, a control code, and stays unmapped in every table
whatever the package gives for it.
"""
import re
import sys

FONTS = [("WINGDINGS", "kWingdings"), ("WINGDINGS 2", "kWingdings2"),
         ("WINGDINGS 3", "kWingdings3"), ("WEBDINGS", "kWebdings")]


def read_tables(text):
    tables = {}
    for m in re.finditer(r'"([A-Z0-9 ]+)"\s*:\s*\{([^}]*)\}', text):
        pairs = re.findall(r'(\d+)\s*:\s*(\d+)', m.group(2))
        tables[m.group(1)] = {int(k): int(v) for k, v in pairs}
    return tables


def main():
    source, out = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        tables = read_tables(f.read())
    lines = ["// Written at build time from the pinned symbol-table package; do not edit."]
    for key, name in FONTS:
        if key not in tables or len(tables[key]) < 100:
            sys.exit(f"symbol_tables.py: no usable {key} table in {source}")
        table = tables[key]
        lines.append(f"constexpr CodeTable {name} = {{")
        for row in range(0x20, 0x100, 16):
            codes = [0 if c == 0x7F else table.get(c, 0) for c in range(row, row + 16)]
            lines.append("    " + ", ".join(f"0x{c:04X}" if c else "0" for c in codes) + ",")
        lines.append("};")
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
