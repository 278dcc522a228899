cmake_minimum_required(VERSION 3.25)
# cmake -DSRC=<src folder> -P NoSqliteInMssql.cmake
# The SQL Server module stands on its own: neither its sources nor its select thread include
# anything of the SQLite module (what both need lives at the top of db/ and in db/load/).
file(GLOB _files ${SRC}/db/mssql/*.h ${SRC}/db/mssql/*.cpp)
set(_bad)
foreach(f IN LISTS _files)
  file(STRINGS ${f} _lines REGEX "#include \"db/sqlite/")
  if(_lines)
    list(APPEND _bad "${f}: ${_lines}")
  endif()
endforeach()
if(_bad)
  list(JOIN _bad "\n" _text)
  message(FATAL_ERROR "the SQL Server module includes the SQLite module:\n${_text}")
endif()
list(LENGTH _files _n)
message(STATUS "${_n} SQL Server module files include nothing of the SQLite module")
