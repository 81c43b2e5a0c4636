#!/bin/sh
# The layer check itself: on a small tree of sources it names every include that runs up the
# layers or sideways, with its file and line, and fails; on includes that run down it passes.
set -eu
check="$(dirname "$0")/check_layers.sh"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT

put() {  # put FILE LINE...: a source file of these lines
  mkdir -p "$(dirname "$tree/$1")"
  file="$tree/$1"
  shift
  printf '%s\n' "$@" > "$file"
}

# Includes that run down, or stay within a library: all allowed.
put text/amount.cpp '#include "text/amount.hpp"' '#include "text/text.hpp"'
put console/console.hpp '#pragma once' '#include <string>' '#include "text/cp437.hpp"'
put console/posix_terminal.cpp '#include "console/console.hpp"'
put console/headless.cpp '#include "console/console.hpp"'
put files/paths.cpp '#include "files/paths.hpp"' '#include "console/platform_error.hpp"' \
  '#include "text/text.hpp"'
put widgets/forms/form.cpp '#include "widgets/forms/form.hpp"' '#include "console/console.hpp"' \
  '#include "files/paths.hpp"'
put store/getfile.cpp '#include "widgets/forms/form.hpp"' '#include "store/data_file.hpp"'
put activities/search.cpp '#include "store/data_file.hpp"' '#include "widgets/menu_box.hpp"'
put reports/catalogue.cpp '#include "store/item_record.hpp"'
put app/main.cpp '#include "activities/search.hpp"' '#include "reports/catalogue.hpp"' \
  '#include "console/posix_terminal.hpp"'
put tool/data_tool.cpp '#include "reports/catalogue.hpp"' '#include "local.hpp"' \
  '#include "text/number_form.hpp"' '#include "files/paths.hpp"'
if ! out="$("$check" "$tree")"; then
  echo "FAIL: includes that run down were refused:"
  echo "$out"
  exit 1
fi

# Now one of each kind that runs up or sideways.
put widgets/menu_box.hpp '#pragma once' '#include "console/console.hpp"' \
  '#include "store/program_state.hpp"'
put console/input_decoder.cpp '#include "console/headless.hpp"'
put console/headless.hpp '#include "console/posix_terminal.hpp"'
put activities/print_record.cpp '#include "reports/catalogue.hpp"'
put tool/csv.cpp '  #  include "app/main_loop.hpp"'
put app/title_screens.cpp '#include "console/headless.hpp"'
put store/data_file.cpp '#include "support/errors.hpp"'
put text/cp437.cpp '#include "text/cp437.hpp"' '#include "console/screen.hpp"'
put files/paths.hpp '#pragma once' '#include "widgets/forms/form.hpp"'
put tool/report_command.cpp '#include "files/paths.hpp"' '#include "widgets/message_box.hpp"'
expected="$tree/activities/print_record.cpp:1: activities includes \"reports/catalogue.hpp\" of reports, which is not below it (activities may use: text console files widgets store)
$tree/app/title_screens.cpp:1: app includes \"console/headless.hpp\" of headless, which is not below it (app may use: text console files widgets store activities reports posix)
$tree/console/headless.hpp:1: headless includes \"console/posix_terminal.hpp\" of posix, which is not below it (headless may use: text console)
$tree/console/input_decoder.cpp:1: console includes \"console/headless.hpp\" of headless, which is not below it (console may use: text)
$tree/files/paths.hpp:2: files includes \"widgets/forms/form.hpp\" of widgets, which is not below it (files may use: text console)
$tree/store/data_file.cpp:1: includes \"support/errors.hpp\", which is in no layer
$tree/text/cp437.cpp:2: text includes \"console/screen.hpp\" of console, which is not below it (text may use: nothing else)
$tree/tool/csv.cpp:1: tool includes \"app/main_loop.hpp\" of app, which is not below it (tool may use: text console files store activities reports)
$tree/tool/report_command.cpp:2: tool includes \"widgets/message_box.hpp\" of widgets, which is not below it (tool may use: text console files store activities reports)
$tree/widgets/menu_box.hpp:3: widgets includes \"store/program_state.hpp\" of store, which is not below it (widgets may use: text console files)"
if out="$("$check" "$tree")"; then
  echo "FAIL: the check passed includes that run up the layers"
  exit 1
fi
if [ "$out" != "$expected" ]; then
  echo "FAIL: the check said:"
  echo "$out"
  echo "expected:"
  echo "$expected"
  exit 1
fi
echo "the layer check names every include that runs up or sideways"
