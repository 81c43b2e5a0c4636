#!/usr/bin/env bash
# The catalogue's web page of a file of 32000 records in headless Chromium: how long
# reelbox-data takes to write it, how long the browser takes to open it (from the start of
# loading to the table laid out, its script run), how long a click on a column head
# takes to sort it (from the click to the table laid out again), for five clicks, and how
# long the browser takes to print it to PDF (--print-to-pdf, Letter, from its start to the
# PDF written): plain, as it prints for a printer, and tagged with the document's structure
# for assistive technology, as "Save as PDF" makes it; then the same as rows of the
# README's performance table.
#   bench/catalogue_page.sh [build-bench/reelbox-data] [records]
set -euo pipefail
tool="$(realpath "${1:-build-bench/reelbox-data}")"
records="${2:-32000}"
browser="${REELBOX_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}"
if [ -z "$browser" ]; then
  echo "catalogue page: skipped, chromium is not on the PATH (scripts/setup.sh installs it)"
  exit 0
fi
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

# Titles in a shuffled order, 70 years, four Formats and Ratings, Values up to $199.99.
awk -v n="$records" 'BEGIN {
  print "Title,Actors,Release Year,Format,Rating,Value"
  split("VHS DVD Blu-ray LaserDisc", format, " "); split("G PG PG-13 R", rating, " ")
  for (i = 1; i <= n; i++) {
    printf "Title %05d,Actor %d,%d,%s,%s,%d.%02d\n", (i * 7919) % n, i % 97, 1950 + i % 70,
      format[1 + i % 4], rating[1 + i % 4], i % 200, i % 100
  }
}' >"$dir/records.csv"
"$tool" import "$dir/records.csv" "$dir/VIDEO1.DAT" >/dev/null

start="$(date +%s%N)"
"$tool" report --format html --date 12-23-2026 "$dir/VIDEO1.DAT" >"$dir/page.html"
written_ms=$((($(date +%s%N) - start) / 1000000))

# A script after the page's own clicks its heads as a user would, forcing the layout after
# each click, and notes the times in the document. The page's policy runs only the scripts
# it names by their hash: this one is named beside the page's own.
cat >"$dir/measure.js" <<'EOF'
(function () {
  document.body.offsetHeight;
  var opened = performance.now();
  var heads = document.querySelectorAll("#records thead th button");
  var clicks = [];
  [0, 0, 6, 2, 1].forEach(function (i) {
    var start = performance.now();
    heads[i].click();
    document.body.offsetHeight;
    clicks.push(performance.now() - start);
  });
  document.body.setAttribute("data-measured", opened.toFixed(0) + " " +
      clicks.map(function (t) { return t.toFixed(0); }).join(" "));
})();
EOF
measure="$(cat "$dir/measure.js")"
hex="$(printf '%s' "$measure" | sha256sum | cut -c1-64)"
hash="$(printf "$(sed 's/../\\x&/g' <<<"$hex")" | base64)"
sed -i "s|script-src |script-src 'sha256-$hash' |" "$dir/page.html"
printf '<script>%s</script>\n' "$measure" >>"$dir/page.html"

options=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir="$dir/profile")
[ "$(id -u)" -eq 0 ] && options+=(--no-sandbox)
measured="$(timeout 120 "$browser" "${options[@]}" --dump-dom "file://$dir/page.html" 2>/dev/null |
  grep -o 'data-measured="[^"]*"' | cut -d'"' -f2 || true)"
if [ -z "$measured" ]; then
  echo "catalogue page: the browser gave no figures" >&2
  exit 1
fi
read -r opened c1 c2 c3 c4 c5 <<<"$measured"
size="$(du -m "$dir/page.html" | cut -f1)"
sorted="$(printf '%s\n' "$c1" "$c2" "$c3" "$c4" "$c5" | sort -n)"
median="$(sed -n 3p <<<"$sorted")"
most="$(tail -1 <<<"$sorted")"
echo "catalogue page of $records records ($size MB): written in $written_ms ms;" \
  "opened in Chromium in $opened ms; sorted by a click in $median ms (median of 5; at most $most ms)"
seconds() { awk -v ms="$1" 'BEGIN { printf "%.2f", ms / 1000 }'; }
echo "| the web page of a $records-record file (\`report --format html\`, $size MB) in headless" \
  "Chromium: sorted by a click on a column head, from the click to the table laid out again" \
  "| $(seconds "$median") s (the median of 5 clicks; the slowest $(seconds "$most") s); the page" \
  "opened, from the start of loading to the table laid out and its script run, in" \
  "$(seconds "$opened") s; written by \`reelbox-data\` in $(seconds "$written_ms") s" \
  "| target: within a second | \`bench/catalogue_page.sh build-bench/reelbox-data\` |"

# The page without the measuring script, printed; each run with a fresh profile. Sets
# printed_ms and printed_what (the PDF's size and pages), or says that it failed.
"$tool" report --format html --date 12-23-2026 "$dir/VIDEO1.DAT" >"$dir/page.html"
print_once() {
  local name="$1"
  shift
  rm -rf "$dir/profile"
  local start
  start="$(date +%s%N)"
  if ! timeout 300 "$browser" "${options[@]}" --no-pdf-header-footer "$@" \
    --print-to-pdf="$dir/$name.pdf" "file://$dir/page.html" >/dev/null 2>&1 ||
    [ ! -s "$dir/$name.pdf" ]; then
    echo "catalogue page: the browser could not print it ($name)" >&2
    exit 1
  fi
  printed_ms=$((($(date +%s%N) - start) / 1000000))
  local pages=""
  command -v pdfinfo >/dev/null && pages=", $(pdfinfo "$dir/$name.pdf" | awk '/^Pages:/ { print $2 }') pages"
  printed_what="$(du -m "$dir/$name.pdf" | cut -f1) MB$pages"
}
print_once plain --disable-pdf-tagging
plain_ms="$printed_ms"
plain_what="$printed_what"
print_once tagged
echo "catalogue page of $records records printed to PDF: in $plain_ms ms ($plain_what);" \
  "tagged, in $printed_ms ms ($printed_what)"
echo "| the same page printed to PDF by headless Chromium (\`--print-to-pdf\`, Letter), from the" \
  "browser's start to the PDF written | $(seconds "$plain_ms") s ($plain_what); tagged with" \
  "the document's structure for assistive technology, as \"Save as PDF\" makes it:" \
  "$(seconds "$printed_ms") s ($printed_what) | | \`bench/catalogue_page.sh build-bench/reelbox-data\` |"
