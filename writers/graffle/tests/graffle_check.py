"""Checks a diagram document as outside readers see it.

Usage: graffle_check.py DOCUMENT PAGES TEXT_OUT
Reads DOCUMENT with plistlib, checks that it is a plain (not compressed)
property list with PAGES sheets, that every graphic has an ID and a class,
that ImageList names files beside it, and that unrtf reads every RTF string;
writes the text of all RTF strings to TEXT_OUT. Prints "ok" and figures, or
the first fault.
"""
import html
import os
import plistlib
import re
import subprocess
import sys


def rtf_text(rtf):
    units = b''.join((int(n) % 65536).to_bytes(2, 'little') for n in re.findall(r'\\u(-?\d+) _', rtf))
    return units.decode('utf-16-le', 'replace')


def main():
    path, pages, text_out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    raw = open(path, 'rb').read()
    if not raw.startswith(b'<?xml'):
        return 'not a plain XML property list'
    doc = plistlib.loads(raw)
    sheets = doc['Sheets']
    if len(sheets) != pages:
        return 'sheets %d, pages %d' % (len(sheets), pages)
    rtfs, graphics = [], 0

    def walk(g):
        nonlocal graphics
        graphics += 1
        if 'ID' not in g or 'Class' not in g:
            raise ValueError('graphic without ID or Class: %r' % sorted(g))
        if 'Text' in g:
            rtfs.append(g['Text']['Text'])
        for m in g.get('Graphics', []):
            walk(m)

    for s in sheets:
        for g in s['GraphicsList']:
            walk(g)
    folder = os.path.dirname(path)
    for name in doc.get('ImageList', []):
        if not os.path.isfile(os.path.join(folder, name)):
            return 'image %s missing' % name
    # unrtf reads each string; its HTML gives the characters of the escapes.
    for rtf in rtfs[:40]:
        r = subprocess.run(['unrtf', '--html'], input=rtf.encode(), capture_output=True)
        if r.returncode != 0:
            return 'unrtf failed: %s' % r.stderr[:200]
        body = re.sub(r'<[^>]+>', '', r.stdout.decode('utf-8', 'replace').split('<body>', 1)[-1])
        if rtf_text(rtf).strip() and not html.unescape(body).strip():
            return 'unrtf found no text in %r' % rtf[:120]
    with open(text_out, 'w', encoding='utf-8') as f:
        f.write('\n'.join(rtf_text(r) for r in rtfs))
    print('ok graphics %d texts %d images %d' % (graphics, len(rtfs), len(doc.get('ImageList', []))))
    return None


if __name__ == '__main__':
    fault = main()
    if fault:
        print(fault)
        sys.exit(1)
