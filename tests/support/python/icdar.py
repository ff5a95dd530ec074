"""The ICDAR 2013 adjacency measure of table structure, shared by the
corpus checks of the writers whose output holds tables as cells: the
adjacency relations of a truth file's tables (STEM-str.xml) and of a grid
of cell texts (a CSV's rows), and their agreement."""
import collections
import re
import xml.etree.ElementTree as ET


def norm(text):
    return re.sub(r"\s+", "", text).lower()


def grid_relations(grid):
    """Adjacency relations of a grid of texts (None for a cell that
    continues the cell named by the same key)."""
    rel = collections.Counter()
    rows = len(grid)
    cols = max((len(r) for r in grid), default=0)

    def at(r, c):
        return grid[r][c] if c < len(grid[r]) else ("", None)

    seen = set()
    for r in range(rows):
        for c in range(cols):
            text, key = at(r, c)
            if not text:
                continue
            for dr, dc, kind in ((0, 1, "h"), (1, 0, "v")):
                rr, cc = r + dr, c + dc
                while rr < rows and cc < cols:
                    t2, k2 = at(rr, cc)
                    if k2 is not None and k2 == key:
                        rr, cc = rr + dr, cc + dc
                        continue
                    if t2:
                        pair = (key, k2, kind)
                        if key is None or pair not in seen:
                            seen.add(pair)
                            rel[(text, t2, kind)] += 1
                        break
                    rr, cc = rr + dr, cc + dc
    return rel


def truth_relations(path):
    rel = collections.Counter()
    for table in ET.parse(path).getroot().iter("table"):
        for region in table.iter("region"):
            cells = []
            for cell in region.iter("cell"):
                r0 = int(cell.get("start-row"))
                c0 = int(cell.get("start-col"))
                r1 = int(cell.get("end-row", r0))
                c1 = int(cell.get("end-col", c0))
                content = cell.find("content")
                cells.append((r0, r1, c0, c1, norm(content.text or "") if content is not None else ""))
            if not cells:
                continue
            rows = max(c[1] for c in cells) + 1
            cols = max(c[3] for c in cells) + 1
            grid = [[("", None)] * cols for _ in range(rows)]
            for i, (r0, r1, c0, c1, text) in enumerate(cells):
                for r in range(r0, r1 + 1):
                    for c in range(c0, c1 + 1):
                        grid[r][c] = (text, i)
            rel += grid_relations(grid)
    return rel


def csv_relations(rows):
    grid = [[(norm(v), None) for v in row] for row in rows]
    return grid_relations(grid)


def score(found, truth):
    correct = sum((found & truth).values())
    return correct, sum(found.values()), sum(truth.values())


def f1(correct, found, truth):
    """Precision, recall and F1 of summed counts."""
    p = correct / found if found else 0.0
    r = correct / truth if truth else 0.0
    return p, r, (2 * p * r / (p + r) if p + r else 0.0)
