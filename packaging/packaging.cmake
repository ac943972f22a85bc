# The panel is a portable application: it keeps its profiles in profiles/ beside
# its executable and looks for pictures in images/ of its working folder. So it is
# installed and packed as one self-contained folder that works wherever a user
# unpacks it:
#
#   ruziro-rudi-<version>/
#     ruziro-rudi                 the panel
#     ruziro-rudi-sim             the device simulator
#     ruziro-rudi.sh              starts the panel from this folder
#     install-desktop-entry.sh    adds the panel to the desktop's application menu
#     ruziro-rudi.desktop.in      the desktop entry that script fills in
#     ruziro-rudi.png, .svg       the icon
#     runtime-packages.txt        the Debian packages the panel needs (Qt, fonts, Qt's
#                                 Russian texts)
#     profiles/                   empty: the panel writes profiles.json here
#     images/                     empty: the operator's pictures
#
# `cmake --install <build> --prefix <dir>` gives <dir>/ruziro-rudi-<version>/, and
# `cpack` (in the build folder) an archive holding the same folder. On Linux Qt
# comes from the system's packages, so nothing of it is bundled and no RPATH is
# needed. On Windows the install step also deploys Qt's runtime into the folder
# (Qt's deploy script, which runs windeployqt), with Qt's Russian texts, so the
# folder, or the ZIP cpack makes of it, is the Windows package
# (docs/windows-build.md).

set(RUZIRO_PACKAGE_FOLDER "ruziro-rudi-${PROJECT_VERSION}"
    CACHE STRING "Name of the folder the panel is installed and packed in")
set(_ruziro_folder "${RUZIRO_PACKAGE_FOLDER}")

install(TARGETS ruziro-rudi RUNTIME DESTINATION "${_ruziro_folder}")
# The simulator runs on a pseudo-terminal, so only where there are such.
if(TARGET ruziro-rudi-sim)
    install(TARGETS ruziro-rudi-sim RUNTIME DESTINATION "${_ruziro_folder}")
endif()
install(FILES
        "${CMAKE_CURRENT_LIST_DIR}/ruziro-rudi.png"
        "${CMAKE_CURRENT_LIST_DIR}/ruziro-rudi.svg"
        "${CMAKE_CURRENT_LIST_DIR}/runtime-packages.txt"
    DESTINATION "${_ruziro_folder}")
if(UNIX)
    install(PROGRAMS
            "${CMAKE_CURRENT_LIST_DIR}/ruziro-rudi.sh"
            "${CMAKE_CURRENT_LIST_DIR}/install-desktop-entry.sh"
        DESTINATION "${_ruziro_folder}")
    install(FILES "${CMAKE_CURRENT_LIST_DIR}/ruziro-rudi.desktop.in" DESTINATION "${_ruziro_folder}")
endif()
# DIRECTORY with no source folder creates the destination empty.
install(DIRECTORY DESTINATION "${_ruziro_folder}/profiles")
install(DIRECTORY DESTINATION "${_ruziro_folder}/images")

if(WIN32)
    # Qt's libraries, plugins and translations go beside ruziro-rudi.exe, with a
    # qt.conf whose paths are relative to it, so the folder still works when the
    # operator renames or moves it. The deploy is rooted in the folder itself.
    install(CODE "
        set(QT_DEPLOY_PREFIX \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_ruziro_folder}\")
        set(QT_DEPLOY_BIN_DIR .)
        set(QT_DEPLOY_LIB_DIR .)
        set(QT_DEPLOY_PLUGINS_DIR .)
    ")
    if(COMMAND qt_generate_deploy_app_script)
        if(Qt6_VERSION VERSION_GREATER_EQUAL 6.5)
            qt_generate_deploy_app_script(TARGET ruziro-rudi OUTPUT_SCRIPT _ruziro_deploy
                NO_UNSUPPORTED_PLATFORM_ERROR)
        else()
            qt_generate_deploy_app_script(TARGET ruziro-rudi FILENAME_VARIABLE _ruziro_deploy
                NO_UNSUPPORTED_PLATFORM_ERROR)
        endif()
        install(SCRIPT "${_ruziro_deploy}")
    else()
        # A Qt without the deploy script support: the same through windeployqt.
        find_program(RUZIRO_WINDEPLOYQT windeployqt HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" REQUIRED)
        install(CODE "
            execute_process(COMMAND \"${RUZIRO_WINDEPLOYQT}\" --force --dir . --libdir . --plugindir .
                                    ruziro-rudi.exe
                            WORKING_DIRECTORY \"\${QT_DEPLOY_PREFIX}\" COMMAND_ERROR_IS_FATAL ANY)
            file(WRITE \"\${QT_DEPLOY_PREFIX}/qt.conf\" \"[Paths]\\nPrefix = .\\n\")
        ")
    endif()
    # windeployqt merges the modules' catalogs into qt_ru.qm; the panel loads
    # qtbase_ru.qm (the buttons of Qt's boxes, the file dialog, the context
    # menus), so it is copied beside them.
    install(FILES "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtbase_ru.qm"
        DESTINATION "${_ruziro_folder}/translations")
endif()

if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_NAME ruziro-rudi)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ruziro Rudi dispenser control panel and device simulator")
string(TOLOWER "ruziro-rudi-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}"
    CPACK_PACKAGE_FILE_NAME)
# The install rules already put everything in the one folder.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/portable/" "/\\\\.cache/")
include(CPack)
