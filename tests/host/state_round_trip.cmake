# vorlak-host state, end to end through the built module: a state saved with settings, loaded and
# saved again is the same bytes; show prints the values a file restores; bad files and names fail.
#   cmake -DHOST=<vorlak-host> -DBUNDLE=<VorlakK52.vst3> -DWORK=<scratch folder> -P state_round_trip.cmake

cmake_minimum_required(VERSION 3.25)

foreach(var HOST BUNDLE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# Runs the host with the given arguments; fails the test unless it exits with `expected`.
function(run_host expected out_var)
  execute_process(COMMAND ${HOST} state ${ARGN} --bundle ${BUNDLE}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  if(NOT rc STREQUAL expected)
    message(FATAL_ERROR "vorlak-host state ${ARGN}: exit ${rc}, expected ${expected}\n${out}${err}")
  endif()
  set(${out_var} "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect_same a b)
  file(READ ${WORK}/${a} hexA HEX)
  file(READ ${WORK}/${b} hexB HEX)
  if(NOT hexA STREQUAL hexB)
    message(FATAL_ERROR "${a} and ${b} differ")
  endif()
endfunction()

function(expect_match text regex)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "expected to match \"${regex}\":\n${text}")
  endif()
endfunction()

# Save with settings given by display text, load and save again, twice.
run_host(0 out save a.state --set input=-30 --set ratio=12 --set attack=2.5 --set Dry/Wet=40 --set "link I/O=on")
expect_match("${out}" "Saved [0-9]+ bytes")
run_host(0 out save b.state --load a.state)
run_host(0 out save c.state --load b.state)
expect_same(a.state b.state)
expect_same(b.state c.state)

# The file is the JSON chunk and the bypass word.
file(READ ${WORK}/a.state text OFFSET 4)
expect_match("${text}" "^\\{\"params\":\\[\\{\"name\":\"input\",\"value\":-30\\.0\\}")
expect_match("${text}" "\"version\":\"1\\.1\\.0\"\\}")

run_host(0 shown show a.state)
expect_match("${shown}" "input +-30\\.0 dB")
expect_match("${shown}" "ratio +12 ")
expect_match("${shown}" "attack +2\\.5 ")
expect_match("${shown}" "Dry/Wet +40 %")
expect_match("${shown}" "link I/O +on ")
expect_match("${shown}" "output +-24\\.0 dB")

# A preset, then a value on top of it.
run_host(0 out save p.state --preset "Drums Bus" --set hiss=off)
run_host(0 out save q.state --load p.state)
expect_same(p.state q.state)
run_host(0 shown show p.state)
expect_match("${shown}" "input +-14\\.6 dB")
expect_match("${shown}" "hiss +off ")
expect_match("${shown}" "Dry/Wet +55 %")

# Bad input: files that hold no state, names the plug-in does not know.
file(WRITE ${WORK}/abc.state "abc")
run_host(1 out show abc.state)
run_host(1 out show missing.state)
file(MAKE_DIRECTORY ${WORK}/folder.state)
run_host(1 out show folder.state)
expect_match("${out}" "folder.state: cannot be read")
run_host(1 out save x.state --load missing.state)
run_host(1 out save x.state --set loudness=3)
run_host(1 out save x.state --preset "kick drum")
