# The converter's logic that needs no window: tile header, sample store,
# selection arithmetic and the two conversions. No Qt here.
add_library(orolith_convert STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TileHeader.h ${CMAKE_CURRENT_LIST_DIR}/TileHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TileSamples.h ${CMAKE_CURRENT_LIST_DIR}/TileSamples.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SelectionWindow.h ${CMAKE_CURRENT_LIST_DIR}/SelectionWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AsciiExport.h ${CMAKE_CURRENT_LIST_DIR}/AsciiExport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GridExport.h ${CMAKE_CURRENT_LIST_DIR}/GridExport.cpp)
target_link_libraries(orolith_convert PUBLIC orolith_platform orolith_gridfile)
