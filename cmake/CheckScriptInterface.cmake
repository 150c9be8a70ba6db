# Fails when the Lua engine (src/script/) includes a project header of an area other than the core,
# the markup and itself, or when a script name is registered outside the two folders of the script
# interface (src/bindings/ for the framework, src/client/bindings/ for the game side). The engine sits
# below the widget system and the text layout, which build on it; the interface sits above every area
# it binds. The engine registers only its own base class LuaObject.
#   cmake -DSRC=<src dir> -P CheckScriptInterface.cmake
set(engine_may_include core markup script)
# The binder's registration calls (luainterface.h), one of them followed by its template arguments
# and the opening parenthesis of the call.
set(binder_call "(registerScriptClass|bindScript[A-Za-z]*|bindGlobalTableFunction|bindClassTableFunction|createGlobalTable|defineClass|registerSingletonTable)[ \t]*(<[^;()]*>)?[ \t]*\\([ \t]*(\")?")
# Template arguments the engine's own calls carry: its base class and its template parameters.
set(engine_classes LuaObject T Base)

set(bad "")

file(GLOB_RECURSE engine_files ${SRC}/script/*.h ${SRC}/script/*.cpp)
foreach(f ${engine_files})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" top "${header}")
    list(FIND engine_may_include "${top}" allowed)
    if(allowed EQUAL -1 AND IS_DIRECTORY ${SRC}/${top})
      list(APPEND bad "${f}: includes ${header}")
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE files ${SRC}/*.h ${SRC}/*.cpp)
foreach(f ${files})
  file(RELATIVE_PATH rel ${SRC} ${f})
  if(rel MATCHES "^(bindings|client/bindings)/")
    continue()
  endif()
  file(STRINGS ${f} lines REGEX "${binder_call}")
  set(count 0)
  set(first "")
  foreach(line ${lines})
    string(REGEX MATCHALL "${binder_call}" calls "${line}")
    foreach(call ${calls})
      string(REGEX MATCH "${binder_call}" call "${call}")
      set(arguments "${CMAKE_MATCH_2}")
      set(literal "${CMAKE_MATCH_3}")
      set(engine_own FALSE)
      if(rel MATCHES "^script/")
        # The engine's own: on LuaObject, or the binder forwarding a call it was given (a template
        # parameter for the class, no script name written out).
        string(REGEX REPLACE "^<[ \t]*([A-Za-z_:]*).*" "\\1" class "${arguments}")
        if(arguments)
          list(FIND engine_classes "${class}" own)
          if(class STREQUAL "LuaObject" OR (NOT own EQUAL -1 AND NOT literal))
            set(engine_own TRUE)
          endif()
        elseif(NOT literal)
          set(engine_own TRUE)
        endif()
      endif()
      if(NOT engine_own)
        math(EXPR count "${count} + 1")
        if(NOT first)
          string(STRIP "${line}" first)
          string(REPLACE ";" "" first "${first}")
        endif()
      endif()
    endforeach()
  endforeach()
  if(count GREATER 0)
    list(APPEND bad "${f}: ${count} registration calls, the first: ${first}")
  endif()
endforeach()

if(bad)
  list(JOIN bad "\n" text)
  message(FATAL_ERROR "the script interface leaves its folders (src/bindings, src/client/bindings) or the "
                      "engine (src/script) includes an area above it:\n${text}")
endif()
