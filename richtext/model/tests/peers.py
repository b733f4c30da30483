#!/usr/bin/env python3
# Peer checks for the rich-text HTML tests.
#   check:  NUL-separated HTML fragments on stdin; prints one line per element,
#           attribute, link or parse error outside what the writer may produce.
#   outline: HTML on stdin, read by the document converter; prints the
#           structure it saw (lists, tables with spans, emphasis, links).
import json
import re
import subprocess
import sys

ELEMENTS = {'div', 'p', 'h1', 'h2', 'h3', 'blockquote', 'pre', 'ul', 'ol', 'li', 'table',
            'tbody', 'tr', 'td', 'a', 'span', 'b', 'i', 'u', 's', 'sup', 'sub', 'code',
            'img', 'br', 'hr'}
ATTRS = {'style', 'href', 'colspan', 'rowspan', 'src', 'width', 'height', 'alt',
         'data-mention-id'}


def unsafe_href(href):
    cleaned = re.sub(r'[\x00-\x20\x7f]', '', href).lower()
    if cleaned.startswith('//') or cleaned.startswith('\\\\') or cleaned.startswith('/\\') \
            or cleaned.startswith('\\/'):
        return True
    m = re.match(r'^([a-z][a-z0-9+.\-]*):', cleaned)
    return bool(m) and m.group(1) not in ('http', 'https', 'mailto')


def check(fragments):
    import html5lib
    for n, frag in enumerate(fragments):
        parser = html5lib.HTMLParser(namespaceHTMLElements=False)
        tree = parser.parseFragment(frag)
        for pos, code, data in parser.errors:
            print(f'{n}: parse error {code} {data}')
        for e in tree.iter():
            if not isinstance(e.tag, str):
                continue
            if e.tag not in ELEMENTS and e.tag != 'DOCUMENT_FRAGMENT':
                print(f'{n}: element {e.tag}')
            for k, v in e.attrib.items():
                if k not in ATTRS:
                    print(f'{n}: attribute {k} on {e.tag}')
                if k == 'href' and unsafe_href(v):
                    print(f'{n}: href {v!r}')
                if k == 'src' and not (v.startswith('data:image/') or v.startswith('cid:')
                                       or v.startswith('data:application/octet-stream;')):
                    print(f'{n}: src {v[:40]!r}')
                if k == 'style' and ('expression' in v.lower() or 'url(' in v.lower()):
                    print(f'{n}: style {v!r}')


def inl(xs):
    out = ''
    for x in xs:
        t, c = x['t'], x.get('c')
        if t == 'Str':
            out += c
        elif t in ('Space', 'SoftBreak'):
            out += ' '
        elif t == 'LineBreak':
            out += '\\n'
        elif t == 'Emph':
            out += '_(' + inl(c) + ')'
        elif t == 'Strong':
            out += '*(' + inl(c) + ')'
        elif t == 'Link':
            out += '[' + inl(c[1]) + '](' + c[2][0] + ')'
        elif t in ('Span', 'Underline', 'Strikeout', 'Superscript', 'Subscript', 'SmallCaps'):
            out += inl(c[-1] if t == 'Span' else c)
        elif t == 'Code':
            out += '`' + c[1] + '`'
    return out


def blocks(bs):
    parts = []
    for b in bs:
        t, c = b['t'], b.get('c')
        if t in ('Para', 'Plain'):
            parts.append('P(' + inl(c) + ')')
        elif t == 'Header':
            parts.append(f'H{c[0]}(' + inl(c[2]) + ')')
        elif t == 'BulletList':
            parts.append('UL(' + '|'.join(blocks(i) for i in c) + ')')
        elif t == 'OrderedList':
            parts.append('OL(' + '|'.join(blocks(i) for i in c[1]) + ')')
        elif t == 'BlockQuote':
            parts.append('Q(' + blocks(c) + ')')
        elif t == 'CodeBlock':
            parts.append('C(' + c[1] + ')')
        elif t == 'Div':
            parts.append(blocks(c[1]))
        elif t == 'HorizontalRule':
            parts.append('HR')
        elif t == 'Table':
            rows = list(c[3][1])
            for body in c[4]:
                rows += body[2] + body[3]
            rows += c[5][1]
            cells = []
            for r in rows:
                cells.append(','.join(
                    (f'{cell[2]}x{cell[3]}:' if (cell[2], cell[3]) != (1, 1) else '')
                    + blocks(cell[4]) for cell in r[1]))
            parts.append('T(' + '/'.join(cells) + ')')
    return ';'.join(parts)


def outline(html):
    out = subprocess.run(['pandoc', '-f', 'html', '-t', 'json'], input=html.encode(),
                         capture_output=True, check=True).stdout
    print(blocks(json.loads(out)['blocks']), end='')


if __name__ == '__main__':
    data = sys.stdin.buffer.read().decode('utf-8', 'surrogateescape')
    if sys.argv[1] == 'check':
        check(data.split('\x00'))
    else:
        outline(data)
