# The build proves the folders' order (FolderOrder.cmake) three ways:
# - at configure time, every folder library may link only libraries of its
#   own folder and of the folders below it, and only platform/ may link the
#   system libraries it wraps;
# - a link check per library: a program linked with every object of the
#   library (whole archive) and only with what the library links, so a call
#   into a folder above leaves an undefined symbol and the build fails;
# - the target folder_includes runs CheckIncludes.cmake over the #include
#   lines on every build.
foreach(folder ${HM_FOLDERS})
  set(allowed "")
  foreach(lower ${folder} ${HM_BELOW_${folder}})
    list(APPEND allowed ${HM_LIBRARIES_${lower}})
  endforeach()
  foreach(library ${HM_LIBRARIES_${folder}})
    get_target_property(links ${library} LINK_LIBRARIES)
    if(NOT links)
      set(links "")
    endif()
    foreach(link ${links})
      if(link MATCHES "^hm_" AND NOT link IN_LIST allowed)
        message(FATAL_ERROR "${library} (${folder}/) links ${link}, which is not below ${folder}/")
      endif()
      if(NOT folder STREQUAL "platform" AND (link MATCHES "^PkgConfig::" OR link MATCHES "^OpenGL::"))
        message(FATAL_ERROR "${library} (${folder}/) links ${link}: only platform/ links the system libraries")
      endif()
    endforeach()

    add_executable(linkcheck_${library} ${CMAKE_SOURCE_DIR}/cmake/LinkCheck.cpp)
    set_target_properties(linkcheck_${library} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/linkcheck)
    target_link_libraries(linkcheck_${library} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  endforeach()
endforeach()

add_custom_target(folder_includes ALL
  COMMAND ${CMAKE_COMMAND} -DHM_SOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake
  COMMENT "Checking the folders' #include lines against their order"
  VERBATIM)
