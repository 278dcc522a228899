cmake_minimum_required(VERSION 3.25)
# cmake -DSRC=<src folder> -P LoadIncludesNoModule.cmake
# db/load/ is the loader both data modules use: it includes neither of them (each module's own
# select thread lives with its module).
file(GLOB _files ${SRC}/db/load/*.h ${SRC}/db/load/*.cpp)
set(_bad)
foreach(f IN LISTS _files)
  file(STRINGS ${f} _lines REGEX "#include \"db/(sqlite|mssql)/")
  if(_lines)
    list(APPEND _bad "${f}: ${_lines}")
  endif()
endforeach()
if(_bad)
  list(JOIN _bad "\n" _text)
  message(FATAL_ERROR "the loader includes a data module:\n${_text}")
endif()
list(LENGTH _files _n)
message(STATUS "${_n} loader files include no data module")
