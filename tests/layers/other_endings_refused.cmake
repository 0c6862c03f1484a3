# Run by ctest in script mode (cmake -DSCRATCH=<folder> -DSOURCES=<tree> -P this file): lays a
# scratch tree with a C++ file of every ending the build does not take, beside a .cpp and a .h, and
# expects the configure step's check to find each and only those, then to refuse them by name.
cmake_minimum_required(VERSION 3.25)
set(PROJECT_SOURCE_DIR ${SCRATCH})
include(${SOURCES}/cmake/QuorvelSources.cmake)

file(REMOVE_RECURSE ${SCRATCH})
file(WRITE ${SCRATCH}/engine/kept.cpp "int kept();\n")
file(WRITE ${SCRATCH}/engine/kept.h "int kept();\n")
set(expected "")
foreach(ending ${QUORVEL_OTHER_CPP_ENDINGS})
  # A file per ending, some deep in a subfolder, as a new feature folder would hold them.
  file(WRITE ${SCRATCH}/ui/feature/scratch_${ending}.${ending} "int scratch();\n")
  list(APPEND expected ${SCRATCH}/ui/feature/scratch_${ending}.${ending})
endforeach()
list(SORT expected)

quorvel_other_endings(found DIRS ${SCRATCH})
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "the check found:\n  ${found}\nand should have found:\n  ${expected}")
endif()
foreach(ending cc hpp)
  if(NOT ${SCRATCH}/ui/feature/scratch_${ending}.${ending} IN_LIST found)
    message(FATAL_ERROR "scratch_${ending}.${ending} was not found")
  endif()
endforeach()

# The refusal itself: ctest expects its message, with a scratch file's name in it.
quorvel_refuse_other_endings(DIRS ${SCRATCH})
message(FATAL_ERROR "the scratch files were not refused")
