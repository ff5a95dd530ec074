#!/usr/bin/python3
"""Converts PDFs to web pages through the command-line driver and checks them
as a browser reads them.

usage: check_html.py CLI WORD_RECALL WORK MIN_RECALL MODE[,MODE...] PDF...

The recall asked for is MIN_RECALL, or the Unicode text writer's recall of
the same PDF when that is lower: the page must keep the words the reader
delivers (right-to-left text, for one, comes in logical order).

Each PDF is converted in every mode named (see MODES), into a folder of its
own. For
each output:
  - tidy -errors -q reports no error on any page made;
  - every href and src of every page names a file that exists;
  - headless Chromium's DOM of the page holds pdftotext's words of the PDF
    (recall at least MIN_RECALL, measured by word_recall.py); with one file
    per page, the DOMs of the first PAGES page files hold the words of those
    pages;
  - Chromium's screenshot of the (first) page is not blank when the PDF's
    first page is not;
  - with images only, the pictures that pdfimages finds make picture files
    (no text is asked for).
Prints one line per output ("ok ..." or "FAIL ...", "skip ..." for a PDF
that the reader refuses whatever the writer) and exits 1 when any check
failed.
"""
import base64
import html.parser
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile

# Each mode's name, driver options and what it is checked for: the text of
# one page, the text of page files, or pictures.
MODES = (
    ("flow", [], "text"),
    ("positioned", ["--retain-layout"], "text"),
    ("area-positioned", ["--area-positioned"], "text"),
    ("pages", ["--file-per-page", "--frame-set", "--navigation", "both", "--headers-footers"], "pages"),
    ("images-only", ["--images-only", "--file-per-page", "--navigation", "top"], "pictures"),
)
PAGES = 3  # page files opened in the browser per document

CHROMIUM = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars"]
LOAD_SECONDS = 60  # a page that has not loaded by then fails


def run(cmd, timeout=180):
    return subprocess.run(cmd, capture_output=True, timeout=timeout)


class Browser:
    """One headless Chromium for every page checked, driven over its debugging
    pipe: starting a browser per page took seconds each, most of the check's
    time."""

    def __init__(self):
        self.start()

    def start(self):
        self.url = None
        self.profile = tempfile.mkdtemp(prefix="check_html_")
        to_browser, self.to_browser = os.pipe()
        self.from_browser, from_browser = os.pipe()
        # The browser reads commands on descriptor 3 and writes on 4.
        self.proc = subprocess.Popen(
            ["sh", "-c", 'exec "$@" 3<&%d 4>&%d' % (to_browser, from_browser), "sh"] + CHROMIUM
            + ["--remote-debugging-pipe", "--user-data-dir=" + self.profile, "about:blank"],
            pass_fds=(to_browser, from_browser), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser)
        os.close(from_browser)
        self.pending = b""
        self.next_id = 0
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.call("Page.enable", session=True)
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": 1300, "height": 1300, "deviceScaleFactor": 1, "mobile": False}, session=True)

    def message(self, timeout):
        while b"\0" not in self.pending:
            ready, _, _ = select.select([self.from_browser], [], [], timeout)
            if not ready:
                raise TimeoutError("the browser did not answer")
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise EOFError("the browser ended")
            self.pending += chunk
        text, self.pending = self.pending.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, params=None, session=False, wait_for=None, timeout=LOAD_SECONDS):
        """Sends a command and returns its result; with wait_for, waits for
        that event too (sent after the command)."""
        self.next_id += 1
        command = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            command["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(command).encode() + b"\0")
        result = None
        while result is None or wait_for:
            m = self.message(timeout)
            if m.get("id") == self.next_id:
                if "error" in m:
                    raise RuntimeError("%s: %s" % (method, m["error"].get("message")))
                result = m.get("result", {})
            elif wait_for and m.get("method") == wait_for and m.get("sessionId") == self.session:
                wait_for = None
        return result

    def load(self, url):
        if url != self.url:
            self.url = None
            self.call("Page.navigate", {"url": url}, session=True, wait_for="Page.loadEventFired")
            self.url = url

    def restart(self):
        """After a page that failed: the browser may be stuck or gone."""
        self.close()
        self.start()

    def dom(self):
        r = self.call("Runtime.evaluate", {"expression": "document.documentElement.outerHTML", "returnByValue": True},
                      session=True)
        return r["result"].get("value", "")

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", {"format": "png"}, session=True)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.call("Browser.close", timeout=10)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)


# Elements a browser sets apart from their neighbours. Of the spans, only a
# text run's ("fstyle_N") runs on without a break, as the reader sees it;
# the others (tab stops, notes) stand apart.
BLOCKS = {"p", "br", "div", "td", "th", "tr", "li", "table", "h1", "h2", "h3", "h4", "h5", "h6", "body",
          "img", "hr", "frame"}


class Text(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.parts = []
        self.skip = 0
        self.spans = []  # whether each open span stands apart

    def handle_starttag(self, tag, attrs):
        if tag in ("script", "style", "head"):
            self.skip += 1
        elif tag in BLOCKS:
            self.parts.append(" ")
        elif tag == "span":
            apart = not (dict(attrs).get("class") or "").startswith("fstyle")
            self.spans.append(apart)
            if apart:
                self.parts.append(" ")

    def handle_endtag(self, tag):
        if tag in ("script", "style", "head") and self.skip:
            self.skip -= 1
        elif tag in BLOCKS or (tag == "span" and self.spans and self.spans.pop()):
            self.parts.append(" ")

    def handle_data(self, data):
        if not self.skip:
            self.parts.append(data)


def links(page):
    return re.findall(r'(?:href|src)="([^"]*)"', page)


def recall_of(word_recall, reference, candidate):
    r = run(["/usr/bin/python3", word_recall, reference, candidate])
    m = re.search(r"recall ([0-9.]+)", r.stdout.decode())
    return float(m.group(1)) if m else 0.0


def ink(png):
    from PIL import Image

    return sum(Image.open(png).convert("L").histogram()[:200])


def drawable(text):
    """False when this machine has no font for the text's most common
    character outside ASCII (a browser then draws nothing for it)."""
    counts = {}
    for c in text:
        if ord(c) > 0x2FF and c.isalpha():
            counts[c] = counts.get(c, 0) + 1
    if not counts:
        return True
    c = max(counts, key=counts.get)
    return bool(run(["fc-list", ":charset=%x" % ord(c)]).stdout.strip())


def check_output(browser, out, folder, word_recall, min_recall, reference, source_ink, check, pictures, whole):
    problems = []
    pages = [f for f in os.listdir(folder) if f.endswith(".html")]
    for name in pages:
        path = os.path.join(folder, name)
        t = run(["tidy", "-errors", "-q", path])
        errors = [l for l in t.stderr.decode("utf-8", "replace").splitlines() if " Error: " in l]
        if errors:
            problems.append("tidy %s: %s" % (name, errors[0]))
        page = open(path, encoding="utf-8", errors="replace").read()
        for target in links(page):
            target = target.split("#")[0]
            if target and not re.match(r"^[a-z]+:", target) and not os.path.exists(os.path.join(folder, target)):
                problems.append("%s names missing %s" % (name, target))
    if check == "pictures":
        images = os.path.join(folder, "page_images")
        made = os.listdir(images) if os.path.isdir(images) else []
        if pictures and not made:
            problems.append("no picture file for %d pictures" % pictures)
        return 0.0, problems
    shown = [out]
    if check == "pages":
        numbered = [(int(m.group(1)), f) for f in pages for m in [re.match(r"page_Page_([0-9]+)\.html$", f)] if m]
        # A document of few pages is read whole (the reader may carry a
        # page's text onto a page of its own); of a longer one the first
        # pages only.
        shown = [os.path.join(folder, f) for _, f in sorted(numbered)[: None if whole else PAGES]]
        if not shown:
            problems.append("no page file")
    parts = []
    for page in shown:
        try:
            browser.load("file://" + os.path.abspath(page))
            dom = browser.dom()
        except (OSError, EOFError, RuntimeError, ValueError) as e:
            problems.append("chromium could not load %s (%s)" % (os.path.basename(page), e))
            browser.restart()
            dom = ""
        parser = Text()
        parser.feed(dom)
        parts += parser.parts
    candidate = os.path.join(folder, "dom.txt")
    with open(candidate, "w", encoding="utf-8") as f:
        f.write("".join(parts))
    recall = recall_of(word_recall, reference, candidate)
    if recall < min_recall:
        problems.append("recall %.3f" % recall)
    shot = os.path.join(folder, "shot.png")
    if shown:
        try:
            browser.load("file://" + os.path.abspath(shown[0]))
            browser.screenshot(shot)
        except (OSError, EOFError, RuntimeError, ValueError) as e:
            problems.append("chromium could not show %s (%s)" % (os.path.basename(shown[0]), e))
            browser.restart()
    try:
        if source_ink > 50 and ink(shot) < 50 and drawable(" ".join(parts)):
            problems.append("blank screenshot")
    except Exception as e:  # no picture made
        problems.append("no screenshot (%s)" % e)
    return recall, problems


def main():
    cli, word_recall, work, min_recall = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
    named = sys.argv[5].split(",")
    modes = [m for m in MODES if m[0] in named]
    if len(modes) != len(named):
        print("unknown mode in %s" % sys.argv[5])
        return 2
    failed = False
    browser = Browser()
    try:
        failed = check_all(browser, cli, word_recall, work, min_recall, modes)
    finally:
        browser.close()
    return 1 if failed else 0


def check_all(browser, cli, word_recall, work, min_recall, modes):
    failed = False
    for pdf in sys.argv[6:]:
        stem = os.path.splitext(os.path.basename(pdf))[0]
        reference = os.path.join(work, stem + ".ref.txt")
        password = ["--password", "openpassword"] if "password" in stem else []
        run(["pdftotext", "-enc", "UTF-8"] + (["-upw", "openpassword"] if password else []) + [pdf, reference])
        text = os.path.join(work, stem + ".txt")
        readable = run([cli, pdf, text, "--force", "--writer", "Unicode UTF-8 Windows"] + password, timeout=300)
        if readable.returncode != 0:
            # A file the reader refuses for every writer is not this writer's to check.
            print("skip %s: %s" % (stem, readable.stderr.decode("utf-8", "replace").strip()))
            continue
        wanted = min(min_recall, recall_of(word_recall, reference, text) - 0.01)
        source = os.path.join(work, stem + ".source")
        run(["pdftoppm", "-r", "96", "-f", "1", "-l", "1", "-png", "-singlefile"]
            + (["-upw", "openpassword"] if password else []) + [pdf, source])
        source_ink = ink(source + ".png") if os.path.exists(source + ".png") else 0
        # The first pages' words, for the page files; the PDF's pictures.
        first_pages = os.path.join(work, stem + ".first.txt")
        run(["pdftotext", "-enc", "UTF-8", "-l", str(PAGES)] + (["-upw", "openpassword"] if password else [])
            + [pdf, first_pages])
        info = run(["pdfinfo"] + (["-upw", "openpassword"] if password else []) + [pdf]).stdout.decode("utf-8", "replace")
        count = re.search(r"^Pages:\s+([0-9]+)", info, re.M)
        whole = count is not None and int(count.group(1)) <= PAGES
        listed = run(["pdfimages", "-list"] + (["-upw", "openpassword"] if password else []) + [pdf])
        pictures = max(0, len(listed.stdout.decode("utf-8", "replace").splitlines()) - 2)
        for mode, extra, check in modes:
            folder = os.path.join(work, stem + "-" + mode)
            os.makedirs(folder, exist_ok=True)
            out = os.path.join(folder, "page.html")
            c = run([cli, pdf, out, "--force"] + extra + password, timeout=300)
            if c.returncode != 0:
                print("FAIL %s %s: conversion: %s" % (stem, mode, c.stderr.decode("utf-8", "replace").strip()))
                failed = True
                continue
            recall, problems = check_output(browser, out, folder, word_recall, wanted,
                                            first_pages if check == "pages" and not whole else reference,
                                            source_ink, check, pictures, whole)
            if problems:
                failed = True
                print("FAIL %s %s: %s" % (stem, mode, "; ".join(problems)))
            else:
                print("ok %s %s" % (stem, mode) + (" recall %.3f" % recall if check != "pictures" else ""))
            sys.stdout.flush()
    return failed


if __name__ == "__main__":
    sys.exit(main())
