# Lays the stand-in engine out as the bundled engine runtime, but only over files this build put
# there itself: a user's own engine or networks in the runtime folder are never overwritten.
#   cmake -DSTANDIN=<the stand-in program> -DPLACEHOLDER=<placeholder network> -DRUNTIME=<folder>
#         -P lay_standin_runtime.cmake
# The folder's ".quorvel-standin" lists each file laid out with its SHA-256; a file whose content
# still has that hash is ours to replace. A file that is missing is laid out; any other file is
# kept as it is.
cmake_minimum_required(VERSION 3.21) # script mode: the policies of today
foreach(var STANDIN PLACEHOLDER RUNTIME)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "lay_standin_runtime: ${var} is not set")
  endif()
endforeach()

set(marker "${RUNTIME}/.quorvel-standin")
set(recorded "")
if(EXISTS "${marker}")
  file(STRINGS "${marker}" recorded)
endif()

file(MAKE_DIRECTORY "${RUNTIME}/models")
set(kept "")
set(entries "")
foreach(pair "katago=${STANDIN}" "models/normal.bin.gz=${PLACEHOLDER}" "models/human.bin.gz=${PLACEHOLDER}")
  string(FIND "${pair}" "=" at)
  string(SUBSTRING "${pair}" 0 ${at} name)
  math(EXPR from "${at} + 1")
  string(SUBSTRING "${pair}" ${from} -1 source)
  set(target "${RUNTIME}/${name}")
  file(SHA256 "${source}" wanted)

  set(ours FALSE)
  if(NOT EXISTS "${target}" AND NOT IS_SYMLINK "${target}")
    set(ours TRUE)
  elseif(NOT IS_DIRECTORY "${target}")
    file(SHA256 "${target}" present)
    # Ours when the marker lists it with its present content, or when it already is the stand-in.
    if(present STREQUAL wanted OR "${name} ${present}" IN_LIST recorded)
      set(ours TRUE)
    elseif(name STREQUAL "katago" AND NOT EXISTS "${marker}")
      # Builds before the marker laid the stand-in out without listing it; it names its switches.
      file(STRINGS "${target}" standin_switch REGEX "QUORVEL_FAKE_KATAGO_" LIMIT_COUNT 1)
      if(standin_switch)
        set(ours TRUE)
      endif()
    endif()
  endif()

  if(ours)
    if(NOT EXISTS "${target}" OR NOT present STREQUAL wanted)
      file(REMOVE "${target}")
      file(COPY_FILE "${source}" "${target}")
    endif()
    list(APPEND entries "${name} ${wanted}")
  else()
    list(APPEND kept "${name}")
  endif()
  unset(present)
endforeach()

list(JOIN entries "\n" text)
file(WRITE "${marker}" "${text}\n")
if(kept)
  list(JOIN kept ", " names)
  message(STATUS "Stand-in engine: keeping ${names} in ${RUNTIME} (not laid out by this build)")
endif()
