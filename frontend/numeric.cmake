# The front end's numeric side (sweeps, CSV, roots, Bode plot) as a library
# of its own: the front end links it, and its unit tests use it without the
# engine. Eigen (Debian libeigen3-dev, headers only) finds the roots; where
# it is missing the library is left out and BRANTEL_NUMERIC_FOUND is OFF.
# Included more than once (the top level and the front end's own list), it
# defines the library once.
if(TARGET brantel_numeric)
  return()
endif()
find_package(Eigen3 3.3 QUIET NO_MODULE)
if(TARGET Eigen3::Eigen)
  add_library(brantel_numeric STATIC
    ${CMAKE_CURRENT_LIST_DIR}/numeric.cpp
    ${CMAKE_CURRENT_LIST_DIR}/roots.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plot.cpp)
  target_include_directories(brantel_numeric PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(brantel_numeric PRIVATE Eigen3::Eigen)
  set(BRANTEL_NUMERIC_FOUND ON)
else()
  message(STATUS "Eigen3 not found (Debian: libeigen3-dev): the front end's numeric side is left out")
  set(BRANTEL_NUMERIC_FOUND OFF)
endif()
