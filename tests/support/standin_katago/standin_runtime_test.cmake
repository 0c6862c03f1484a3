# The stand-in's layout over a runtime folder, as every rebuild runs it:
#   cmake -DLAYOUT=<lay_standin_runtime.cmake> -DSTANDIN=<stand-in> -DPLACEHOLDER=<network>
#         -DWORK=<scratch folder> -P standin_runtime_test.cmake
cmake_minimum_required(VERSION 3.21) # script mode: the policies of today
set(failures 0)
macro(check_same actual expected what)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(SEND_ERROR "FAILED: ${what}")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()

function(lay runtime standin)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSTANDIN=${standin} -DPLACEHOLDER=${PLACEHOLDER}
                          -DRUNTIME=${runtime} -P ${LAYOUT}
                  RESULT_VARIABLE code OUTPUT_QUIET)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "the layout failed in ${runtime}")
  endif()
endfunction()

function(hash_of path out)
  file(SHA256 "${path}" value)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

set(files katago models/normal.bin.gz models/human.bin.gz)
file(REMOVE_RECURSE "${WORK}")

# A user's engine and networks: byte for byte the same after any number of rebuilds.
set(runtime "${WORK}/foreign")
file(WRITE "${runtime}/katago" "#!/bin/sh\necho the user's own engine\n")
file(WRITE "${runtime}/models/normal.bin.gz" "a real network, about 100 MB in life")
file(WRITE "${runtime}/models/human.bin.gz" "a real human-imitation network")
foreach(name ${files})
  hash_of("${runtime}/${name}" before_${name})
endforeach()
lay("${runtime}" "${STANDIN}")
lay("${runtime}" "${STANDIN}")
foreach(name ${files})
  hash_of("${runtime}/${name}" after)
  check_same("${after}" "${before_${name}}" "a rebuild changed the user's ${name}")
endforeach()

# An empty folder gets the stand-in and the placeholders.
set(runtime "${WORK}/empty")
lay("${runtime}" "${STANDIN}")
hash_of("${STANDIN}" standin_hash)
hash_of("${PLACEHOLDER}" placeholder_hash)
hash_of("${runtime}/katago" laid)
check_same("${laid}" "${standin_hash}" "the stand-in was not laid out where nothing was")
hash_of("${runtime}/models/human.bin.gz" laid)
check_same("${laid}" "${placeholder_hash}" "the placeholder network was not laid out")

# A stand-in laid out by a build from before the marker is replaced too.
set(runtime "${WORK}/earlier")
file(WRITE "${runtime}/katago" "an older stand-in: QUORVEL_FAKE_KATAGO_SEED")
lay("${runtime}" "${STANDIN}")
hash_of("${runtime}/katago" laid)
check_same("${laid}" "${standin_hash}" "an older stand-in was kept")

# What the build laid out itself is replaced when the stand-in is relinked ...
file(WRITE "${WORK}/relinked" "a stand-in built again")
lay("${runtime}" "${WORK}/relinked")
hash_of("${WORK}/relinked" relinked_hash)
hash_of("${runtime}/katago" laid)
check_same("${laid}" "${relinked_hash}" "a relinked stand-in did not replace the earlier one")

# ... until the user puts an engine of their own in its place.
file(WRITE "${runtime}/katago" "the user's engine, copied in later")
hash_of("${runtime}/katago" placed)
lay("${runtime}" "${STANDIN}")
hash_of("${runtime}/katago" laid)
check_same("${laid}" "${placed}" "a rebuild replaced an engine placed after the stand-in")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) failed")
endif()
