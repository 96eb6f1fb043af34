# Helpers that turn a folder into a target. Sources are globbed with CONFIGURE_DEPENDS so
# that adding a file to a folder is picked up by the next build without editing CMake.

set(FV_ROOT ${CMAKE_SOURCE_DIR})

function(fv_sources out folder)
  file(GLOB srcs CONFIGURE_DEPENDS ${FV_ROOT}/${folder}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# fv_library(NAME FOLDER [DEPS ...]): a static library of the folder's sources, or an
# interface library while the folder has none yet.
function(fv_library name folder)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  fv_sources(srcs ${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${FV_ROOT}/${folder}/*.h)
  if(srcs)
    add_library(${name} STATIC ${srcs} ${headers})
    target_include_directories(${name} PUBLIC ${FV_ROOT})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${FV_ROOT})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# fv_program(NAME FOLDER [DEPS ...]): an executable of the folder's sources, if it has any.
function(fv_program name folder)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${FV_ROOT}/${folder}/*.cpp)
  if(srcs)
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# fv_tests(FOLDER [DEPS ...]): tests/FOLDER/*.cpp become the executable test_FOLDER, whose
# cases CTest discovers one by one.
function(fv_tests folder)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${FV_ROOT}/tests/${folder}/*.cpp)
  if(srcs)
    set(name test_${folder})
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE fv_testsupport ${A_DEPS} GTest::gtest GTest::gtest_main)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    gtest_discover_tests(${name}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;FERROVANE_SOURCE_DIR=${FV_ROOT}"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
