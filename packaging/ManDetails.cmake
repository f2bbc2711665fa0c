# SPDX-License-Identifier: GPL-3.0-or-later
# Writes a help2man include file: the fixed sections of STATIC (optional) and, for every
# command or mode that "PROGRAM --help" lists, what "PROGRAM NAME --help" says, under HEADING.
# cmake -DPROGRAM=... -DNAME=... -DHEADING=... -DOUTPUT=... [-DSTATIC=...] [-DARGS=a|b]
#       -P ManDetails.cmake
foreach(var PROGRAM NAME HEADING OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ManDetails.cmake: ${var} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" args "${ARGS}")

set(run ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 ${PROGRAM} ${args})
execute_process(COMMAND ${run} --help OUTPUT_VARIABLE usage RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NAME} --help failed (${status})")
endif()

# Command lines are "  name [ARGUMENTS]" or "  name   summary": two spaces, then one or two
# lower-case words each after a single space.
string(REGEX MATCHALL "\n  [a-z]+( [a-z]+)?" found "${usage}")
set(commands)
foreach(line IN LISTS found)
  string(STRIP "${line}" command)
  list(APPEND commands "${command}")
endforeach()
if(NOT commands)
  message(FATAL_ERROR "${NAME} --help lists nothing to describe")
endif()

set(text "")
if(DEFINED STATIC)
  file(READ ${STATIC} text)
endif()
string(APPEND text "\n[${HEADING}]\n")
foreach(command IN LISTS commands)
  string(REPLACE " " ";" words "${command}")
  execute_process(COMMAND ${run} ${words} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NAME} ${command} --help failed (${status})")
  endif()
  # Qt names the program by the path it was started with.
  string(REPLACE "Usage: ${PROGRAM} " "Usage: ${NAME} ${command} " help "${help}")
  # roff: a backslash is \e, a minus \-, a line may not start with a control character.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REPLACE "-" "\\-" help "${help}")
  string(REPLACE "\n." "\n\\&." help "${help}")
  string(REPLACE "\n'" "\n\\&'" help "${help}")
  string(APPEND text ".SS \"${NAME} ${command}\"\n.nf\n\\&${help}\n.fi\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")
