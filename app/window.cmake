# The main window and the About box, and the program.
add_library(orolith_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Main.h ${CMAKE_CURRENT_LIST_DIR}/Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/About.h ${CMAKE_CURRENT_LIST_DIR}/About.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Artwork.h ${CMAKE_CURRENT_LIST_DIR}/Artwork.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DirectoryTree.h ${CMAKE_CURRENT_LIST_DIR}/DirectoryTree.cpp)
target_link_libraries(orolith_window PUBLIC orolith_convert orolith_grid orolith_controls orolith_platform_gui Qt6::Widgets)

add_executable(orolith ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(orolith PRIVATE orolith_window)
