#include "tool/catalogue_page_style.hpp"

namespace reelbox::tool {

// For the screen, and for print: black on white, the head of the records' table on every
// printed page, no row split across two, the totals once after the last record. On the
// screen the records' rows stand in a grid of fixed columns, in groups that the browser
// lays out only when they come into view, so that a long table opens and sorts quickly.
const char kCataloguePageStyle[] = R"css(<style>
body { font: 15px/1.4 system-ui, sans-serif; margin: 1.5em; color: #111; background: #fff; }
h1 { font-size: 1.6em; margin: 0 0 .3em; }
header p { margin: .1em 0; }
table { border-collapse: collapse; }
th, td { border: 1px solid #999; padding: .2em .5em; text-align: left; vertical-align: top; }
td { white-space: pre-wrap; overflow-wrap: anywhere; }
.amount, .number { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; }
#records tfoot .amount { white-space: normal; }
#records { width: 100%; margin-top: 1em; }
#records caption { text-align: left; font-weight: bold; padding: .3em 0; }
#records thead th { background: #e8e8e8; }
#records tbody tr:nth-child(even) { background: #f4f4f4; }
#records tfoot th, #records tfoot td { font-weight: bold; border-top: 2px solid #000; }
th button { font: inherit; color: inherit; background: none; border: 0; padding: 0;
  cursor: pointer; text-align: inherit; }
th[aria-sort=ascending]::after { content: " \25B2"; }
th[aria-sort=descending]::after { content: " \25BC"; }
.summary { margin: 1em 0; }
.summary h2 { font-size: 1.15em; margin: 0 0 .3em; }
.figures { display: flex; flex-wrap: wrap; gap: 1.5em; align-items: flex-start; }
.chart { border-collapse: collapse; }
.chart td { padding: 0; border: 0; }
.chart svg { display: block; }
.chart text { font: 12px system-ui, sans-serif; fill: #000; }
@media screen {
  #records, #records caption, #records thead, #records tbody, #records tfoot { display: block; }
  #records tr { display: grid; grid-template-columns: minmax(0, 3fr) minmax(0, 3fr)
    minmax(0, 1.3fr) minmax(0, 1.3fr) minmax(0, 1fr) minmax(0, 1.3fr) minmax(0, 1.5fr); }
  #records th, #records td { display: block; border-width: 0 1px 1px 0; }
  #records tr { border-left: 1px solid #999; }
  #records thead tr { border-top: 1px solid #999; }
  #records tfoot th { grid-column: span 4; }
  #records tfoot td:nth-child(2) { grid-column: span 2; }  /* room for the total */
  #records thead { position: sticky; top: 0; z-index: 1; }
  #records tbody { content-visibility: auto; contain-intrinsic-size: auto 3000px; }
}
@media screen and (max-width: 40em) {
  /* Narrow: each record stands as a block of its fields, each named by its caption. */
  body { margin: .8em; }
  #records thead tr { display: flex; flex-wrap: wrap; }
  #records thead th { flex: 1 1 auto; }
  #records tbody tr, #records tfoot tr { display: block; border-top: 1px solid #999; }
  #records tbody td, #records tfoot th, #records tfoot td { display: flex; gap: .5em; }
  #records tbody td::before { flex: 0 0 7.5em; font-weight: bold; }
  #records tbody td:nth-child(1)::before { content: "Title"; }
  #records tbody td:nth-child(2)::before { content: "Actors"; }
  #records tbody td:nth-child(3)::before { content: "Release Year"; }
  #records tbody td:nth-child(4)::before { content: "Format"; }
  #records tbody td:nth-child(5)::before { content: "Rating"; }
  #records tbody td:nth-child(6)::before { content: "Value"; }
  #records tbody td:nth-child(7)::before { content: "Amount"; }
  #records .amount { text-align: left; }
}
.scroll { overflow-x: auto; max-width: 100%; flex: none; }  /* a chart at its own size */
.scroll:focus-visible { outline: 2px solid #000; outline-offset: 2px; }
@media print {
  @page { margin: 10mm; }
  body { margin: 0; font-size: 7.5pt; line-height: 1.2; color: #000; background: #fff; }
  /* Fixed columns, words whole: a word longer than its column runs past it unbroken. */
  #records { table-layout: fixed; width: 100%; }
  #records th, #records td { padding: .1em .3em; overflow-wrap: normal; word-break: normal; }
  #records th:nth-child(1) { width: 25%; }
  #records th:nth-child(2) { width: 22%; }
  #records th:nth-child(3) { width: 11%; }
  #records th:nth-child(4) { width: 10%; }
  #records th:nth-child(5) { width: 8%; }
  #records th:nth-child(6) { width: 10%; }
  #records th:nth-child(7) { width: 14%; }
  th, td { border-color: #000; }
  #records thead { display: table-header-group; }
  #records thead th { background: none; border-bottom: 2px solid #000; }
  th button { display: contents; }  /* a button is not drawn in the head of a later page */
  #records tbody tr:nth-child(even) { background: none; }
  #records tfoot { display: table-row-group; }
  tr, tfoot { break-inside: avoid; }
  /* A summary too long for a page goes on between two rows of its table and two bars of
     its chart, each with its head again at the top of the next page. */
  .summary h2 { break-after: avoid; }
  .summary thead { display: table-header-group; }
  .scroll { overflow: visible; }
}
</style>
)css";

}  // namespace reelbox::tool
