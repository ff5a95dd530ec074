# Generates one 'RTFR' control-word resource from the table in README.md.
# The other RTFR_*.py run this script with their own RESOURCE_ID.
import os
import re
import struct
import sys

RESOURCE_ID = globals().get("RESOURCE_ID", 412)
FIRST_ID = {412: 100, 434: 300, 456: 500, 466: 700, 476: 1000}
LAST_ID = {412: 299, 434: 499, 456: 699, 466: 999, 476: 32767}
# Shape-property names are stored with nothing before them; id 1049 with
# its leading space dropped (the writer puts it back); every other word
# without its backslash.
ENTRY_SIZE = 40


def words(readme):
    table = {}
    for line in open(readme, encoding="utf-8"):
        m = re.match(r"^\| (\d+) \| `(.*)` \|$", line.rstrip("\n"))
        if not m:
            continue
        ident, word = int(m.group(1)), m.group(2)
        if word.startswith("\\"):
            word = word[1:]
        elif word.startswith(" "):
            word = word[1:]
        table[ident] = word.encode("ascii")
    return table


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    table = words(os.path.join(here, "README.md"))
    first, last = FIRST_ID[RESOURCE_ID], LAST_ID[RESOURCE_ID]
    ids = [i for i in table if first <= i <= last]
    if not ids:
        sys.exit("no words for resource %d" % RESOURCE_ID)
    out = bytearray(ENTRY_SIZE * (max(ids) - first + 1))
    for i in ids:
        word = table[i]
        limit = 34 if i == first else 39
        if len(word) > limit:
            sys.exit("word of id %d is too long" % i)
        at = (i - first) * ENTRY_SIZE
        out[at] = len(word)
        out[at + 1 : at + 1 + len(word)] = word
    out[35:37] = struct.pack(">h", first)
    sys.stdout.buffer.write(bytes(out))


main()
