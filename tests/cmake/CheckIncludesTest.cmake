# The include check on small trees made here: a tree that keeps the order
# passes; each kind of wrong include fails and is named.
#   cmake -DHM_SOURCE_DIR=<source> -DHM_WORK_DIR=<scratch> -P CheckIncludesTest.cmake
set(checker ${HM_SOURCE_DIR}/cmake/CheckIncludes.cmake)

function(check_tree name expect_fail expect_text)
  set(tree ${HM_WORK_DIR}/${name})
  execute_process(COMMAND ${CMAKE_COMMAND} -DHM_SOURCE_DIR=${tree} -P ${checker}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_fail AND rc EQUAL 0)
    message(FATAL_ERROR "${name}: the check passed a tree it must refuse\n${err}")
  endif()
  if(NOT expect_fail AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: the check refused a tree in order\n${err}")
  endif()
  if(expect_text)
    string(FIND "${err}" "${expect_text}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${name}: no \"${expect_text}\" in\n${err}")
    endif()
  endif()
endfunction()

file(REMOVE_RECURSE ${HM_WORK_DIR})
set(good ${HM_WORK_DIR}/good)
file(WRITE ${good}/render/View.h "#pragma once\n#include \"scene/Object.h\"\n#include <vector>\n")
file(WRITE ${good}/render/View.cpp "#include \"render/View.h\"\n#include \"core/Log.h\"\n#include \"platform/Window.h\"\n")
file(WRITE ${good}/platform/Window.cpp "#include <SDL.h>\n#include <GL/gl.h>\n")
file(WRITE ${good}/game/rules/Rule.h "#include \"game/Record.h\"\n#include \"scene/Vector3.h\"\n")
check_tree(good FALSE "")

file(COPY ${good}/ DESTINATION ${HM_WORK_DIR}/up)
file(WRITE ${HM_WORK_DIR}/up/render/Bad.cpp "#include \"render/View.h\"\n  #  include \"game/GameManager.h\"\n")
check_tree(up TRUE "render/Bad.cpp: ")

file(COPY ${good}/ DESTINATION ${HM_WORK_DIR}/sideways)
file(WRITE ${HM_WORK_DIR}/sideways/core/Log.cpp "#include \"audio/Sound.h\"\n")
check_tree(sideways TRUE "core/ may not use audio/")

file(COPY ${good}/ DESTINATION ${HM_WORK_DIR}/system)
file(WRITE ${HM_WORK_DIR}/system/scene/Mesh.h "#include <SDL2/SDL.h>\n")
check_tree(system TRUE "only platform/ may include <SDL2/SDL.h>")

file(COPY ${good}/ DESTINATION ${HM_WORK_DIR}/relative)
file(WRITE ${HM_WORK_DIR}/relative/scene/Mesh.cpp "#include \"../shell/Main.h\"\n")
check_tree(relative TRUE "includes by a relative path")

file(REMOVE_RECURSE ${HM_WORK_DIR})
