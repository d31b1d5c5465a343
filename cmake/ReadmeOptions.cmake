# The options table of README.md, between its two markers, against what
# larkspire-cli-docs makes from the command table: MODE=check fails when
# they differ, MODE=update rewrites the table.
#   cmake -DDOCS_TOOL=EXE -DREADME=FILE -DBUILD_DIR=DIR -DMODE=check|update -P ReadmeOptions.cmake
set(begin_marker "<!-- options table: made by larkspire-cli-docs, rewritten by the readme-options target -->")
set(end_marker "<!-- end of options table -->")

execute_process(COMMAND ${DOCS_TOOL} readme OUTPUT_VARIABLE table RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${DOCS_TOOL} readme failed: ${result}")
endif()
set(wanted "\n${table}\n")

file(READ ${README} text)
string(FIND "${text}" "${begin_marker}\n" begin)
string(FIND "${text}" "${end_marker}" end)
if(begin EQUAL -1 OR end LESS begin)
  message(FATAL_ERROR "${README}: no line '${begin_marker}' followed by '${end_marker}'")
endif()
string(LENGTH "${begin_marker}\n" marker_length)
math(EXPR start "${begin} + ${marker_length}")
math(EXPR length "${end} - ${start}")
string(SUBSTRING "${text}" ${start} ${length} current)

if(current STREQUAL wanted)
  message(STATUS "${README}: options table up to date")
elseif(MODE STREQUAL "update")
  string(SUBSTRING "${text}" 0 ${start} head)
  string(SUBSTRING "${text}" ${end} -1 tail)
  file(WRITE ${README} "${head}${wanted}${tail}")
  message(STATUS "${README}: options table rewritten")
else()
  message(FATAL_ERROR "${README}: the options table differs from the options larkspire-cli takes; "
    "rewrite it with: cmake --build ${BUILD_DIR} --target readme-options")
endif()
