# SPDX-License-Identifier: GPL-3.0-or-later
# Runs lupdate over the sources into a copy of a checked-in translation and
# fails when the copy comes out different (a text without its entry, an entry
# whose text is gone) or holds an entry left unfinished.
#   cmake -DLUPDATE=... -DTS=... -DSOURCES=list-file -DOPTIONS=...;... -DWORK=dir -P this
get_filename_component(name "${TS}" NAME)
set(copy "${WORK}/${name}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY_FILE "${TS}" "${copy}")
execute_process(COMMAND "${LUPDATE}" ${OPTIONS} "@${SOURCES}" -ts "${copy}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${rc}): ${out}${err}")
endif()
file(READ "${TS}" checked_in)
file(READ "${copy}" updated)
if(NOT checked_in STREQUAL updated)
  message(FATAL_ERROR "${name} is not up to date with the sources: run "
    "`cmake --build build --target update_translations`, translate the new texts "
    "and check it in.\n${out}")
endif()
string(REGEX MATCHALL "<source>[^<]*</source>[ \t\r\n]*<translation type=\"unfinished\"" unfinished "${updated}")
list(LENGTH unfinished count)
if(count GREATER 0)
  message(FATAL_ERROR "${name}: ${count} entries without a translation:\n${unfinished}")
endif()
message(STATUS "${name}: every text of the sources has its translation")
