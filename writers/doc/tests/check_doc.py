"""Reads a Word binary document as an outside reader would and prints what
the tests compare: the streams, the FIB's magic, version, table-stream flag
and text length, the whole text (through the piece table of a Word 97 file,
from the FIB's text range of a Word 6/95 one) and the style count.

usage: check_doc.py FILE
"""
import struct
import sys

import olefile

ole = olefile.OleFileIO(sys.argv[1])
print("streams", sorted("/".join(e) for e in ole.listdir()))
main = ole.openstream("WordDocument").read()
ident, nfib = struct.unpack_from("<HH", main, 0)
flags = struct.unpack_from("<H", main, 10)[0]
if nfib >= 0xC1:
    ccp_text = struct.unpack_from("<I", main, 76)[0]
    print("fib %04X %04X table %d ccpText %d" % (ident, nfib, (flags >> 9) & 1, ccp_text))
    table = ole.openstream("1Table" if flags & 0x200 else "0Table").read()
    fc_clx, lcb_clx = struct.unpack_from("<II", main, 154 + 8 * 33)
    clx = table[fc_clx:fc_clx + lcb_clx]
    assert clx[0] == 2
    lcb = struct.unpack_from("<I", clx, 1)[0]
    n = (lcb - 4) // 12
    cps = struct.unpack_from("<%dI" % (n + 1), clx, 5)
    text = ""
    for i in range(n):
        fc = struct.unpack_from("<I", clx, 5 + 4 * (n + 1) + 8 * i + 2)[0]
        count = cps[i + 1] - cps[i]
        if fc & 0x40000000:
            start = (fc & ~0x40000000) // 2
            text += main[start:start + count].decode("cp1252")
        else:
            text += main[fc:fc + 2 * count].decode("utf-16-le")
    fc_stsh, lcb_stsh = struct.unpack_from("<II", main, 154 + 8 * 1)
    # The comments' highlights: each bookmark's first CP and last CP, with
    # the tags of the bookmark names and of the comments.
    fc_bkf, lcb_bkf = struct.unpack_from("<II", main, 154 + 8 * 42)
    if lcb_bkf:
        fc_bkl, lcb_bkl = struct.unpack_from("<II", main, 154 + 8 * 43)
        fc_names, lcb_names = struct.unpack_from("<II", main, 154 + 8 * 37)
        fc_ref, lcb_ref = struct.unpack_from("<II", main, 154 + 8 * 4)
        n = (lcb_bkf - 4) // 8
        firsts = struct.unpack_from("<%dI" % n, table, fc_bkf)
        lasts = struct.unpack_from("<%dI" % n, table, fc_bkl)
        ibkl = [struct.unpack_from("<H", table, fc_bkf + 4 * (n + 1) + 4 * i)[0] for i in range(n)]
        extend, count, extra = struct.unpack_from("<HHH", table, fc_names)
        tags = [struct.unpack_from("<I", table, fc_names + 6 + 12 * i + 4)[0] for i in range(count)]
        m = (lcb_ref - 4) // 34
        atrd = [struct.unpack_from("<i", table, fc_ref + 4 * (m + 1) + 30 * i + 26)[0] for i in range(m)]
        print("comment bookmarks", [(firsts[i], lasts[ibkl[i]]) for i in range(n)], "tags", tags, "comments",
              atrd, "names", hex(extend), extra)
    # Each section's column count and spacing (twips), and how it starts
    # (0 continuous, 2 a new page), from its SEPX.
    fc_sed, lcb_sed = struct.unpack_from("<II", main, 154 + 8 * 6)
    if lcb_sed:
        n = (lcb_sed - 4) // 16
        sections, measures, starts = [], [], []
        for i in range(n):
            fc_sepx = struct.unpack_from("<I", table, fc_sed + 4 * (n + 1) + 12 * i + 2)[0]
            size = struct.unpack_from("<H", main, fc_sepx)[0]
            at, end, columns, space = fc_sepx + 2, fc_sepx + 2 + size, 1, None
            # Uneven columns: ("width" or "after", column, twips) in order.
            measure = []
            while at + 2 <= end:
                op = struct.unpack_from("<H", main, at)[0]
                width = {0: 1, 1: 1, 2: 2, 3: 4, 4: 2, 5: 2, 7: 3}.get(op >> 13)
                width = 1 + main[at + 2] if width is None else width
                if op == 0x3009:
                    starts.append(main[at + 2])
                elif op == 0x500B:
                    columns = struct.unpack_from("<H", main, at + 2)[0] + 1
                elif op == 0x900C:
                    space = struct.unpack_from("<H", main, at + 2)[0]
                elif op == 0x3005:
                    measure.append(("even", main[at + 2]))
                elif op in (0xF203, 0xF204):
                    measure.append(("width" if op == 0xF203 else "after", main[at + 2],
                                    struct.unpack_from("<H", main, at + 3)[0]))
                at += 2 + width
            sections.append((columns, space))
            measures.append(measure)
        print("sections", sections)
        print("column measures", measures)
        print("section starts", starts)
    # The list pages: through their bin table, each page's runs (first fc)
    # and each run's entry ("-" for none), and the page count the FIB keeps.
    fc_lvc, lcb_lvc = struct.unpack_from("<II", main, 154 + 8 * 86)
    if lcb_lvc:
        n = (lcb_lvc - 4) // 8
        pages = struct.unpack_from("<%dI" % n, table, fc_lvc + 4 * (n + 1))
        runs = []
        for pn in pages:
            page = main[512 * pn:512 * pn + 512]
            crun = page[511]
            for r in range(crun):
                fc = struct.unpack_from("<I", page, 4 * r)[0]
                at = 2 * page[4 * (crun + 1) + r]
                runs.append((fc, page[at:at + page[at] + 1].hex() if at else "-"))
        print("lvc pages", n, "of", struct.unpack_from("<I", main, 64 + 80)[0], "runs", runs)
    # The character runs' shading and highlight sprms, each as opcode and
    # operand (hex), in the order the disk pages hold them.
    fc_chp, lcb_chp = struct.unpack_from("<II", main, 154 + 8 * 12)
    n = (lcb_chp - 4) // 8
    shading = []
    for pn in struct.unpack_from("<%dI" % n, table, fc_chp + 4 * (n + 1)):
        page = main[512 * pn:512 * pn + 512]
        crun = page[511]
        for r in range(crun):
            at = 2 * page[4 * (crun + 1) + r]
            if not at:
                continue
            grpprl, i = page[at + 1:at + 1 + page[at]], 0
            while i + 2 <= len(grpprl):
                op = struct.unpack_from("<H", grpprl, i)[0]
                width = {0: 1, 1: 1, 2: 2, 3: 4, 4: 2, 5: 2, 7: 3}.get(op >> 13)
                width = 1 + grpprl[i + 2] if width is None else width
                if op in (0x4866, 0xCA71, 0x2A0C):
                    shading.append("%04X:%s" % (op, grpprl[i + 2:i + 2 + width].hex()))
                i += 2 + width
    print("run shading", shading)
    # The text-box documents: their lengths and their stories' CPs.
    for name, ccp_at, pair in (("txbx", 6, 56), ("hdrtxbx", 7, 58)):
        ccp = struct.unpack_from("<I", main, 64 + 12 + 4 * ccp_at)[0]
        fc, lcb = struct.unpack_from("<II", main, 154 + 8 * pair)
        if lcb:
            n = (lcb - 4) // 26
            print(name, ccp, list(struct.unpack_from("<%dI" % (n + 1), table, fc)))
    # The shape anchors of the main text: each one's box in twips.
    fc_spa, lcb_spa = struct.unpack_from("<II", main, 154 + 8 * 40)
    if lcb_spa:
        n = (lcb_spa - 4) // 30
        at = fc_spa + 4 * (n + 1)
        print("anchor boxes", [list(struct.unpack_from("<4i", table, at + 26 * i + 4)) for i in range(n)])
    # The shape anchors of the headers: their CPs and shape ids.
    fc_spa, lcb_spa = struct.unpack_from("<II", main, 154 + 8 * 41)
    if lcb_spa:
        n = (lcb_spa - 4) // 30
        cps = struct.unpack_from("<%dI" % (n + 1), table, fc_spa)
        ids = [struct.unpack_from("<I", table, fc_spa + 4 * (n + 1) + 26 * i)[0] for i in range(n)]
        print("header anchors", list(cps), [hex(i) for i in ids])
    # The drawings, each behind its label byte: the shape type of every
    # shape after the drawing's own group, and the number of pictures
    # stored.
    fc_dgg, lcb_dgg = struct.unpack_from("<II", main, 154 + 8 * 50)
    if lcb_dgg:
        dgg = table[fc_dgg:fc_dgg + lcb_dgg]
        blips = []

        def walk(at, end, found):
            while at + 8 <= end:
                head, kind, length = struct.unpack_from("<HHI", dgg, at)
                if head & 0xF == 0xF:
                    walk(at + 8, at + 8 + length, found)
                elif kind == 0xF00A:
                    found.append(head >> 4)
                elif kind == 0xF007:
                    blips.append(at)
                at += 8 + length

        at = 8 + struct.unpack_from("<I", dgg, 4)[0]
        walk(0, at, [])
        while at < len(dgg):
            label = dgg[at]
            length = struct.unpack_from("<I", dgg, at + 5)[0]
            found = []
            walk(at + 1, at + 9 + length, found)
            print("header shapes" if label else "shapes", found[1:], end=" ")
            at += 9 + length
        print("blips", len(blips))
else:
    # Word 6/95: 8-bit text from fcMin to fcMac, the tables in the main
    # stream.
    fc_min, fc_mac = struct.unpack_from("<II", main, 0x18)
    ccp_text = struct.unpack_from("<I", main, 0x34)[0]
    print("fib %04X %04X table %d ccpText %d" % (ident, nfib, 0, ccp_text))
    text = main[fc_min:fc_mac].decode("cp1252")
    table = main
    fc_stsh, lcb_stsh = struct.unpack_from("<II", main, 0x60)
print("text", repr(text))
# The main text's fields: the CP and descriptor of every field character.
fc_fld, lcb_fld = struct.unpack_from("<II", main, 154 + 8 * 16 if nfib >= 0xC1 else 0xD8)
if lcb_fld:
    n = (lcb_fld - 4) // 6
    cps = struct.unpack_from("<%dI" % n, table, fc_fld)
    flds = struct.unpack_from("<%dH" % n, table, fc_fld + 4 * (n + 1))
    print("fields main", [(cp, hex(fld)) for cp, fld in zip(cps, flds)])
stsh = table[fc_stsh:fc_stsh + lcb_stsh]
print("styles", struct.unpack_from("<H", stsh, 2)[0])
if ole.exists("\x05SummaryInformation"):
    meta = ole.get_metadata()
    def text(value):  # a string property's value, without its closing NUL
        return value.decode("utf-8") if isinstance(value, bytes) else (value or "").rstrip("\x00")

    print("title", repr(text(meta.title)), "author", repr(text(meta.author)), "company", repr(text(meta.company)))
    print("created", meta.create_time, "saved", meta.last_saved_time, "pages", meta.num_pages, "words",
          meta.num_words, "characters", meta.num_chars, "paragraphs", meta.paragraphs)
