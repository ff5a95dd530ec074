#!/usr/bin/python3
"""Checks presentations written by the presentation binary writer with outside readers.

usage: check_ppt.py FOLDER SOURCE.pdf=OUTPUT.ppt[,OUTPUT.pptx] ...

For each presentation: olefile opens the compound file and reads both
summary streams; the "Current User" record points at the user edit, whose
persist directory points at the document container, the main master and
one slide container per slide; LibreOffice converts it (and the package of
the same document) to PDF, which must have one page per source page and
hold, page by page, the source page's words (pdftotext); LibreOffice also
saves it as a presentation package with one slide per page; catppt finds
the source's words in it. Prints one line per file, "FAIL ..." for each
fault, and the means.
"""
import collections
import os
import re
import struct
import subprocess
import sys
import unicodedata
import zipfile

import olefile

RECALL = 0.95


def words(text):
    text = "".join(c for c in unicodedata.normalize("NFKD", text) if unicodedata.category(c) != "Mn")
    return collections.Counter(w.lower() for w in re.findall(r"\w+", text))


def page_texts(pdf):
    out = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
    pages = out.split("\f")
    if pages and not pages[-1].strip():
        pages = pages[:-1]
    return pages


def recall(source, candidate):
    total = sum(source.values())
    if total == 0:
        return 1.0
    found = sum(min(n, candidate.get(w, 0)) for w, n in source.items())
    return found / total


def record(stream, offset):
    if offset + 8 > len(stream):
        return None, None
    ver_inst, rec_type, length = struct.unpack_from("<HHI", stream, offset)
    return rec_type, length


def check_file(path, fails):
    ole = olefile.OleFileIO(path)
    names = {"/".join(e) for e in ole.listdir()}
    for need in ("PowerPoint Document", "Current User", "\x05SummaryInformation",
                 "\x05DocumentSummaryInformation"):
        if need not in names:
            fails.append("missing stream %r" % need)
    doc = ole.openstream("PowerPoint Document").read()
    user = ole.openstream("Current User").read()
    if struct.unpack_from("<H", user, 2)[0] != 0x0FF6:
        fails.append("Current User holds no CurrentUserAtom")
    edit = struct.unpack_from("<I", user, 16)[0]
    if record(doc, edit)[0] != 0x0FF5:
        fails.append("Current User points at no UserEditAtom")
        return 0
    directory = struct.unpack_from("<I", doc, edit + 8 + 12)[0]
    if record(doc, directory)[0] != 6002:
        fails.append("the user edit points at no persist directory")
        return 0
    entry = struct.unpack_from("<I", doc, directory + 8)[0]
    first, count = entry & 0xFFFFF, entry >> 20
    offsets = struct.unpack_from("<%dI" % count, doc, directory + 12)
    kinds = [record(doc, o)[0] for o in offsets]
    if first != 1 or kinds[:2] != [1000, 1016] or any(k != 1006 for k in kinds[2:]):
        fails.append("persist objects are %r" % kinds)
    if "Pictures" in names:
        pictures = ole.openstream("Pictures").read()
        if record(pictures, 0)[0] is None or not 0xF018 <= record(pictures, 0)[0] <= 0xF117:
            fails.append("the Pictures stream opens with no BLIP")
    meta = ole.get_metadata()
    if (meta.codepage or 0) & 0xFFFF != 65001:
        fails.append("summary code page %r" % meta.codepage)
    if meta.company is None:
        fails.append("no company in the document summary")
    ole.close()
    return count - 2


def main():
    folder = sys.argv[1]
    jobs = []
    for arg in sys.argv[2:]:
        source, outputs = arg.split("=", 1)
        jobs.append((source, outputs.split(",")))
    # A profile of its own: another test's LibreOffice running at the same time
    # would otherwise take the conversion over or refuse it.
    office = ["soffice", "-env:UserInstallation=file://" + os.path.join(os.path.abspath(folder), "profile"),
              "--headless"]
    # One batch per kind: both kinds of a document render to the same name.
    for kind in ("ppt", "pptx"):
        todo = [o for _, outs in jobs for o in outs if o.endswith("." + kind)]
        if todo:
            subprocess.run(office + ["--convert-to", "pdf", "--outdir",
                            os.path.join(folder, "pdf-" + kind)] + todo, capture_output=True, timeout=1800)
    presentations = [outs[0] for _, outs in jobs]
    subprocess.run(office + ["--convert-to", "pptx", "--outdir", os.path.join(folder, "resaved")]
                   + presentations, capture_output=True, timeout=1800)
    bad = 0
    recalls = []
    for source, outputs in jobs:
        fails = []
        name = os.path.basename(outputs[0])
        try:
            slides = check_file(outputs[0], fails)
        except Exception as e:  # a file olefile cannot read
            fails.append("olefile: %s" % e)
            slides = 0
        src_pages = page_texts(source)
        results = []
        for out in outputs:
            stem, kind = os.path.splitext(os.path.basename(out))
            rendered = os.path.join(folder, "pdf-" + kind[1:], stem + ".pdf")
            if not os.path.exists(rendered):
                fails.append("LibreOffice did not convert %s" % os.path.basename(out))
                results.append(None)
                continue
            pages = page_texts(rendered)
            if len(pages) != len(src_pages):
                fails.append("%s: %d pages for %d" % (os.path.basename(out), len(pages), len(src_pages)))
            per_page = [recall(words(s), words(pages[i] if i < len(pages) else "")) for i, s in enumerate(src_pages)]
            results.append(per_page)
        ppt = results[0]
        if slides and slides != len(src_pages):
            fails.append("%d slides for %d pages" % (slides, len(src_pages)))
        if ppt is not None:
            for i, r in enumerate(ppt):
                pptx = results[1][i] if len(results) > 1 and results[1] else 0
                # A page the package writer also loses is the reading's, not ours.
                if r < RECALL and r < pptx - 0.03:
                    fails.append("page %d keeps %.3f of its words (package %.3f)" % (i + 1, r, pptx))
            mean = sum(ppt) / len(ppt) if ppt else 1.0
            recalls.append(mean)
            source_words = words("\n".join(src_pages))
            cat = subprocess.run(["catppt", "-d", "utf-8", outputs[0]], capture_output=True, text=True,
                                 errors="replace").stdout
            cat_recall = recall(source_words, words(cat))
            if cat_recall < min(RECALL, mean) - 0.05:
                fails.append("catppt finds %.3f of the words" % cat_recall)
            resaved = os.path.join(folder, "resaved", os.path.splitext(name)[0] + ".pptx")
            try:
                with zipfile.ZipFile(resaved) as z:
                    count = sum(1 for n in z.namelist() if re.fullmatch(r"ppt/slides/slide\d+\.xml", n))
                if count != len(src_pages):
                    fails.append("saved as a package it has %d slides for %d pages" % (count, len(src_pages)))
            except (OSError, zipfile.BadZipFile):
                fails.append("LibreOffice did not save it as a package")
            package = results[1] if len(results) > 1 and results[1] else []
            line = "%-50s slides %3d  recall %.3f" % (name[:50], slides, mean)
            if package:
                line += "  package %.3f" % (sum(package) / len(package))
            print(line)
        for f in fails:
            print("FAIL %s: %s" % (name, f))
        bad += 1 if fails else 0
    if recalls:
        print("mean recall %.3f over %d presentations" % (sum(recalls) / len(recalls), len(recalls)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
