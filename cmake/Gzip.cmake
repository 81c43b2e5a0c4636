# cmake -DIN=FILE -DOUT=FILE.gz -P cmake/Gzip.cmake: compresses FILE as Debian wants its
# manual pages and changelogs, at the best ratio and with no name or time in the header,
# so that the bytes depend on the text alone.
execute_process(COMMAND gzip -n -9 -c INPUT_FILE "${IN}" OUTPUT_FILE "${OUT}.tmp"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}.tmp")
  message(FATAL_ERROR "gzip failed on ${IN}: ${status}")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
