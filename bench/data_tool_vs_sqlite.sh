#!/usr/bin/env bash
# reelbox-data beside sqlite3 on the same 32000 rows, in one run: the time of `import` (into
# a new data file, the journal and every flush to the disk included) against
# `sqlite3 .import --csv` (into a new database, in its one transaction), each the median of
# five runs, and the peak memory (the maximum resident set size, from /usr/bin/time) of
# import, export, check and report --sort at 32000 records; beside them an import of the
# same rows into a file that holds half of them already (--skip-duplicates: 16000 named and
# left out), and `--version`, the floor that the program and its shared libraries set; then
# the same as rows of the README's performance table.
#   bench/data_tool_vs_sqlite.sh build-bench/reelbox-data
set -euo pipefail
tool="$(realpath "${1:-build-bench/reelbox-data}")"
command -v sqlite3 >/dev/null || { echo "data tool vs sqlite3: sqlite3 is missing" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/reelbox-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

# 32000 rows of the kind a collection holds, quoted where a spreadsheet quotes.
awk 'BEGIN {
  split("VHS DVD Blu-ray LaserDisc 4K", formats, " ");
  print "Title,Actors,Release Year,Format,Rating,Value";
  for (i = 0; i < 32000; ++i)
    printf "The Film Number %d Of Many,\"Actor %d, Actress %d\",%d,%s,PG-13,%.2f\n",
           i, i % 97, i % 89, 1950 + i % 70, formats[i % 5 + 1], (i % 5000) / 100;
}' > rows.csv

seconds() { # the wall time of a command, in seconds
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { sort -g | sed -n 3p; }

ours=$(for i in 1 2 3 4 5; do rm -f F.DAT; seconds "$tool" import rows.csv F.DAT; done | median)
theirs=$(for i in 1 2 3 4 5; do rm -f t.db; seconds sqlite3 t.db ".import --csv rows.csv items"; done | median)
ours_ms="$(echo "$ours * 1000" | bc -l)"
theirs_ms="$(echo "$theirs * 1000" | bc -l)"
ratio="$(echo "$ours / $theirs" | bc -l)"
printf 'import of 32000 rows: %.1f ms; sqlite3 .import --csv: %.1f ms (x%.2f; target: at most x1.5)\n' \
  "$ours_ms" "$theirs_ms" "$ratio"

# The duplicates: the first 16000 rows in the file already, all 32000 imported again.
head -n 16001 rows.csv > half.csv
rm -f HALF.DAT
"$tool" import half.csv HALF.DAT > /dev/null
dupes_import() { cp HALF.DAT D.DAT; "$tool" import --skip-duplicates rows.csv D.DAT 2>/dev/null; }
dupes=$(for i in 1 2 3 4 5; do seconds dupes_import; done | median)
dupes_ms="$(echo "$dupes * 1000" | bc -l)"
dupes_ratio="$(echo "$dupes / $ours" | bc -l)"
printf 'import --skip-duplicates of the same rows into a file holding 16000 of them: %.1f ms (x%.2f of the import into a new file; the copy of the file included)\n' \
  "$dupes_ms" "$dupes_ratio"

peak() { # the peak resident memory of a command, in MiB
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.1f", $1 / 1024 }'
}
rm -f F.DAT
import_mib="$(peak "$tool" import rows.csv F.DAT)"
export_mib="$(peak "$tool" export F.DAT)"
check_mib="$(peak "$tool" check F.DAT)"
report_mib="$(peak "$tool" report --sort Title F.DAT)"
cp HALF.DAT D.DAT
dupes_mib="$(peak "$tool" import --skip-duplicates rows.csv D.DAT)"
floor_mib="$(peak "$tool" --version)"
sqlite_mib="$(rm -f t.db; peak sqlite3 t.db '.import --csv rows.csv items')"
echo "peak memory at 32000 records (target: under 12 MiB each):"
echo "  import:        $import_mib MiB"
echo "  export:        $export_mib MiB"
echo "  check:         $check_mib MiB"
echo "  report --sort: $report_mib MiB"
echo "  import --skip-duplicates into the file holding 16000 of the rows: $dupes_mib MiB"
echo "  --version, the floor of the program and its shared libraries: $floor_mib MiB"
echo "  sqlite3 .import --csv, for comparison: $sqlite_mib MiB"

# The same as rows of the README's performance table.
printf '| `reelbox-data import` of 32000 rows into a new data file (the journal and every flush to the disk included) | %.0f ms (the median of 5) | `sqlite3 .import --csv` into a new database: %.0f ms (x%.2f; target: at most x1.5) | `bench/data_tool_vs_sqlite.sh build-bench/reelbox-data` |\n' \
  "$ours_ms" "$theirs_ms" "$ratio"
printf '| `reelbox-data import --skip-duplicates` of the same 32000 rows into a file holding 16000 of them (16000 named and left out) | %.0f ms (the median of 5) | the import into a new data file: x%.2f | same |\n' \
  "$dupes_ms" "$dupes_ratio"
echo "| peak memory (maximum resident set) of \`reelbox-data\` at 32000 records |" \
  "import $import_mib MiB, export $export_mib MiB, check $check_mib MiB, report --sort" \
  "$report_mib MiB; import --skip-duplicates into the file holding 16000 of the rows" \
  "$dupes_mib MiB | target: under 12 MiB each; \`--version\` alone (the program and its" \
  "shared libraries): $floor_mib MiB; \`sqlite3 .import --csv\`: $sqlite_mib MiB | same |"
