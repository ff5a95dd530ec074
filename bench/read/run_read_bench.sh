#!/usr/bin/env bash
# Compares the read step (alone, and on into the cofif document as a
# conversion does, each page's model let go once it is fed) with pdftotext
# and MuPDF's structured-text extraction on the same files: wall time and
# peak memory of each; the feed also on one thread (feed1), beside all
# cores. Without files it also makes a 500-page document (the bench file
# repeated) and sets its peak memory beside the 117-page file's: a long
# document should cost at most 1.5 times as much. For the 117-page file and
# the 500-page one it also times the whole DOCX conversion (tessivarox-cli,
# on all cores and on one), beside pdftotext's time in the same run: the
# aims are half of pdftotext's time on all cores and at most 40 MB.
# usage: bench/read/run_read_bench.sh [build-dir] [files...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
shift || true
bench="$build/bin/tvreader_bench"
[ -x "$bench" ] || { echo "build tvreader_bench first (cmake --build $build --target tvreader_bench)" >&2; exit 2; }
cli="$build/bin/tessivarox-cli"
corpus="$root/../shared/corpus"
tmp=$(mktemp)
work=$(mktemp -d)
trap 'rm -f "$tmp"; rm -rf "$work"' EXIT
geo="$corpus/bench/GeoTopo-komprimiert.pdf"
long=""
if [ $# -eq 0 ]; then
  set -- "$corpus"/bench/*.pdf "$corpus"/samples/0{04,11,21,26}*.pdf "$corpus"/tables/eu-004.pdf "$corpus"/tables/us-001.pdf
  # 117 pages four times and 32 more: made here, never kept.
  long="$work/long-500-pages.pdf"
  if mutool merge -o "$long" "$geo" "$geo" "$geo" "$geo" "$geo" 1-32 >/dev/null 2>&1; then
    set -- "$@" "$long"
  else
    echo "mutool merge failed: no 500-page document" >&2
    long=""
  fi
fi
measure() {  # prints "seconds peak_kb"
  /usr/bin/time -o "$tmp" -f "%e %M" "$@" >/dev/null 2>&1 || true
  tail -1 "$tmp"
}

printf "%-40s %5s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %6s\n" file pages read_s feed_s feed1_s \
  p2t_s stext_s read_MB feed_MB feed1_MB p2t_MB stext_MB ratio
tp=0; to=0; tm=0
for f in "$@"; do
  pages=$(mutool info "$f" 2>/dev/null | awk '/^Pages:/ {print $2}')
  read -r os om <<<"$(measure "$bench" "$f")"
  read -r fs fm <<<"$(measure "$bench" --cofif "$f")"
  read -r gs gm <<<"$(measure env TV_READER_THREADS=1 "$bench" --cofif "$f")"
  read -r ps pm <<<"$(measure pdftotext "$f" /dev/null)"
  read -r ms mm <<<"$(measure mutool draw -q -F stext -o /dev/null "$f")"
  ratio=$(awk -v a="$os" -v b="$ms" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
  printf "%-40s %5s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %6s\n" "$(basename "$f" | cut -c1-40)" "$pages" \
    "$os" "$fs" "$gs" "$ps" "$ms" "$(mb "$om")" "$(mb "$fm")" "$(mb "$gm")" "$(mb "$pm")" "$(mb "$mm")" "$ratio"
  [ "$f" = "$geo" ] && geo_mb="$fm"
  [ -n "$long" ] && [ "$f" = "$long" ] && long_mb="$fm"
  tp=$((tp + ${pages:-0}))
  to=$(awk -v a="$to" -v b="$os" 'BEGIN{print a + b}')
  tm=$(awk -v a="$tm" -v b="$ms" 'BEGIN{print a + b}')
done
awk -v p="$tp" -v o="$to" -v m="$tm" 'BEGIN {
  printf "total %d pages: ours %.2f s (%.1f pages/s), stext %.2f s (%.1f pages/s), ratio %.2f\n",
    p, o, (o > 0 ? p / o : 0), m, (m > 0 ? p / m : 0), (m > 0 ? o / m : 0) }'
# The whole conversion to DOCX, as a user runs it, beside pdftotext.
if [ -x "$cli" ]; then
  printf "%-40s %7s %7s %7s %8s %8s %7s\n" "DOCX conversion" docx_s docx1_s p2t_s docx_MB docx1_MB "x p2t"
  for f in "$geo" ${long:+"$long"}; do
    [ -f "$f" ] || continue
    read -r cs cm <<<"$(measure "$cli" "$f" "$work/out.docx" --force)"
    read -r ds dm <<<"$(measure env TV_READER_THREADS=1 "$cli" "$f" "$work/out.docx" --force)"
    read -r ps pm <<<"$(measure pdftotext "$f" /dev/null)"
    rm -f "$work/out.docx"
    printf "%-40s %7s %7s %7s %8.1f %8.1f %7.2f\n" "$(basename "$f" | cut -c1-40)" "$cs" "$ds" "$ps" \
      "$(awk -v k="$cm" 'BEGIN { print k / 1024 }')" "$(awk -v k="$dm" 'BEGIN { print k / 1024 }')" \
      "$(awk -v a="$cs" -v b="$ps" 'BEGIN { print (b > 0 ? a / b : 0) }')"
  done
  echo "aims: DOCX on all cores at most 0.5 x pdftotext's time; the 117-page file at most 40 MB; 500 pages at most 1.5 x that"
fi
if [ -n "${geo_mb:-}" ] && [ -n "${long_mb:-}" ]; then
  awk -v g="$geo_mb" -v l="$long_mb" 'BEGIN {
    printf "read and feed peak: 500 pages %.1f MB, 117 pages %.1f MB: %.2f times (aim at most 1.5)\n",
      l / 1024, g / 1024, (g > 0 ? l / g : 0) }'
fi
