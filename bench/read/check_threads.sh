#!/usr/bin/env bash
# Converts each file to DOCX on one reading thread, on four and on the
# default number, and compares what the three hold: every part unzipped
# (word/*.xml above all) and the packages byte for byte. Prints one line
# per file and a last line with the count of files that differ.
# usage: bench/read/check_threads.sh [build-dir] [files...]
# Without files: the bench file and every PDF of the corpus's real/.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
shift || true
cli="$build/bin/tessivarox-cli"
[ -x "$cli" ] || { echo "build tessivarox-cli first" >&2; exit 2; }
corpus="$root/../shared/corpus"
[ $# -eq 0 ] && set -- "$corpus"/bench/GeoTopo-komprimiert.pdf "$corpus"/real/*.pdf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
differ=0
for f in "$@"; do
  name=$(basename "$f" .pdf)
  for t in 1 4 default; do
    out="$work/$name-$t.docx"
    if [ "$t" = default ]; then
      "$cli" "$f" "$out" --force >/dev/null 2>&1
    else
      TV_READER_THREADS=$t "$cli" "$f" "$out" --force >/dev/null 2>&1
    fi
    mkdir -p "$work/$name-$t"
    [ -f "$out" ] && unzip -qo "$out" -d "$work/$name-$t"
  done
  parts=same
  diff -rq "$work/$name-1" "$work/$name-4" >/dev/null && diff -rq "$work/$name-1" "$work/$name-default" >/dev/null ||
    parts=DIFFER
  packages=same
  cmp -s "$work/$name-1.docx" "$work/$name-4.docx" && cmp -s "$work/$name-1.docx" "$work/$name-default.docx" ||
    packages=differ
  [ -f "$work/$name-1.docx" ] || { parts=missing; packages=missing; }
  printf "%-45s parts %-7s packages %s\n" "$name" "$parts" "$packages"
  [ "$parts" = same ] || differ=$((differ + 1))
  rm -rf "$work/$name"-*
done
echo "files whose parts differ between thread counts: $differ"
