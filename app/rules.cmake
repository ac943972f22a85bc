# GUI-free rules of the receive path: line framing and report-line rules.
ruziro_area_library(ruziro_rules
    ${CMAKE_CURRENT_LIST_DIR}/lineframer.cpp ${CMAKE_CURRENT_LIST_DIR}/lineframer.h
    ${CMAKE_CURRENT_LIST_DIR}/reportrules.cpp ${CMAKE_CURRENT_LIST_DIR}/reportrules.h)
