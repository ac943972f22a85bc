# GUI-free rules: line framing, report-line rules, what a start sends and the
# statistics record's writes.
add_library(ruziro_rules STATIC
    ${CMAKE_CURRENT_LIST_DIR}/lineframer.cpp ${CMAKE_CURRENT_LIST_DIR}/lineframer.h
    ${CMAKE_CURRENT_LIST_DIR}/reportrules.cpp ${CMAKE_CURRENT_LIST_DIR}/reportrules.h
    ${CMAKE_CURRENT_LIST_DIR}/startplan.cpp ${CMAKE_CURRENT_LIST_DIR}/startplan.h
    ${CMAKE_CURRENT_LIST_DIR}/statisticsrecord.cpp ${CMAKE_CURRENT_LIST_DIR}/statisticsrecord.h)
target_include_directories(ruziro_rules PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ruziro_rules PUBLIC Qt6::Core)
