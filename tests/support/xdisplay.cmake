# sd_xdisplay: what the GUI tests, the tests of the built program and its
# start-up benchmark share: a virtual display of the process's own
# (xvfb.h) and, where X11 is found, a program's window found by its process
# id (xwindows.h). tests/support and bench/startup include this file;
# whichever comes first defines the library.
if(NOT TARGET sd_xdisplay)
  add_library(sd_xdisplay STATIC ${CMAKE_CURRENT_LIST_DIR}/xvfb.cpp)
  target_include_directories(sd_xdisplay PUBLIC ${PROJECT_SOURCE_DIR})
  find_package(X11)
  if(X11_FOUND)
    target_sources(sd_xdisplay PRIVATE ${CMAKE_CURRENT_LIST_DIR}/xwindows.cpp)
    target_link_libraries(sd_xdisplay PUBLIC X11::X11)
  endif()
endif()
