#!/usr/bin/env bash
# Every format of reelbox-data beside CSV on the same 32000 records, in one run: the time of
# `export --format F` (from the data file to the file written) and of `import` of what it
# wrote (into a new data file, the journal and every flush to the disk included), each the
# median of five runs, with its ratio to CSV's.
#   bench/formats_beside_csv.sh build-bench/reelbox-data
set -euo pipefail
tool="$(realpath "${1:-build-bench/reelbox-data}")"
work="$(mktemp -d "${TMPDIR:-/tmp}/reelbox-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

# 32000 records of the kind a collection holds: actors in a list, a few years that are no
# number, Values that are no amount.
awk 'BEGIN {
  split("VHS DVD Blu-ray LaserDisc 4K", formats, " "); split("G PG PG-13 R NR", ratings, " ");
  print "Title,Actors,Release Year,Format,Rating,Value";
  for (i = 0; i < 32000; ++i)
    printf "The Film Number %d Of Many,\"Actor %d, Actress %d\",%s,%s,%s,%s\n",
           i, i % 97, i % 89, (i % 50 ? 1950 + i % 70 : "c. 19" i % 100), formats[i % 5 + 1],
           ratings[i % 5 + 1], (i % 40 ? sprintf("%.2f", (i % 5000) / 100) : "$" i % 100);
}' > rows.csv
"$tool" import rows.csv VIDEO1.DAT > /dev/null

now() { date +%s%N; }
# The nanoseconds of one run of a command, its output thrown away.
timed() {
  local start end
  start=$(now)
  "$@" > /dev/null
  end=$(now)
  echo $((end - start))
}
export_to() { "$tool" export --format "$1" -o "out.$1" VIDEO1.DAT; }
import_from() { rm -f IN.DAT IN.DAT-journal; "$tool" import "out.$1" IN.DAT; }
median() { tr ' ' '\n' | sort -n | sed -n 3p; }
ms() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1000000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Five rounds, each format in turn within a round, so that the load of the machine weighs
# on all of them alike; the median of the five for each.
formats=(csv json tellico tellico-xml gcstar sqlite)
declare -A exports imports
for _ in 1 2 3 4 5; do
  for format in "${formats[@]}"; do
    exports[$format]+="$(timed export_to "$format") "
    [ "$format" = json ] || imports[$format]+="$(timed import_from "$format") "  # JSON is not read
  done
done

printf '%-12s %10s %7s %10s %7s\n' format "export ms" "x CSV" "import ms" "x CSV"
csv_export=$(echo "${exports[csv]}" | median)
csv_import=$(echo "${imports[csv]}" | median)
for format in "${formats[@]}"; do
  exported=$(echo "${exports[$format]}" | median)
  if [ "$format" = json ]; then
    printf '%-12s %10s %7s %10s %7s\n' "$format" "$(ms "$exported")" \
      "$(ratio "$exported" "$csv_export")" - -
    continue
  fi
  imported=$(echo "${imports[$format]}" | median)
  printf '%-12s %10s %7s %10s %7s\n' "$format" "$(ms "$exported")" \
    "$(ratio "$exported" "$csv_export")" "$(ms "$imported")" "$(ratio "$imported" "$csv_import")"
done
echo "(target: every format within x3 of CSV, both ways)"

# The same as the README's row.
x() { awk -v a="$(echo "$1" | median)" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
printf '| every format of `reelbox-data` beside CSV on 32000 records: `export --format F -o FILE`, and `import` of what it wrote into a new data file (the journal and every flush to the disk in it) | export: CSV %.0f ms; JSON x%s, Tellico .tc x%s, Tellico XML x%s, GCstar x%s, SQLite x%s; import: CSV %.0f ms; Tellico .tc x%s, Tellico XML x%s, GCstar x%s, SQLite x%s (medians of five rounds) | target: every format within x3 of CSV, both ways | `bench/formats_beside_csv.sh build-bench/reelbox-data` |\n' \
  "$(ms "$csv_export")" "$(x "${exports[json]}" "$csv_export")" \
  "$(x "${exports[tellico]}" "$csv_export")" "$(x "${exports[tellico-xml]}" "$csv_export")" \
  "$(x "${exports[gcstar]}" "$csv_export")" "$(x "${exports[sqlite]}" "$csv_export")" \
  "$(ms "$csv_import")" "$(x "${imports[tellico]}" "$csv_import")" \
  "$(x "${imports[tellico-xml]}" "$csv_import")" "$(x "${imports[gcstar]}" "$csv_import")" \
  "$(x "${imports[sqlite]}" "$csv_import")"
