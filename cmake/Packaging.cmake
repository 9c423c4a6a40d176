# SPDX-License-Identifier: GPL-3.0-or-later
# Install rules for the desktop integration and the packages: `cmake --build build --target
# package` makes sensortool_<version>_<arch>.deb on Linux; `cpack -G NSIS` an installer on
# Windows. Included after the programs' directories, so that their targets exist here.

# A package of a sanitizer or fuzz build would be of no use, and its build-time tools would run
# instrumented.
if(SENSORTOOL_SANITIZE OR SENSORTOOL_FUZZ)
  return()
endif()

include(GNUInstallDirs)

set(SENSORTOOL_PACKAGE_MAINTAINER
    "SensorTool maintainers <maintainers@users.noreply.c-seed-043b41cb.example>"
    CACHE STRING "Maintainer named in the packages")

# The command-line tool is installed when it is part of the build; the package check fails
# clearly when it is missing.
if(TARGET sensortool-cli)
  install(TARGETS sensortool-cli)
endif()

set(packaging_dir ${CMAKE_SOURCE_DIR}/packaging)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)

if(UNIX AND NOT APPLE)
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/sensortool)

  # PNG icons drawn by the program's own icon painter, so the menu shows what the window shows.
  set(icon_sizes 16 24 32 48 64 128 256)
  add_executable(make_icons ${packaging_dir}/make_icons.cpp)
  target_link_libraries(make_icons PRIVATE sensorgui)
  set(icon_files)
  foreach(size IN LISTS icon_sizes)
    list(APPEND icon_files ${packaging_out}/icons/${size}x${size}/apps/sensortool.png)
  endforeach()
  add_custom_command(
    OUTPUT ${icon_files}
    COMMAND make_icons ${packaging_out}/icons ${icon_sizes}
    DEPENDS make_icons
    COMMENT "Drawing the icons"
    VERBATIM)

  # Man page and changelog, compressed as Debian policy asks (-n: no name or time stamp).
  find_program(GZIP_PROGRAM gzip REQUIRED)
  set(gz_files)
  foreach(pair "docs/sensortool.1|sensortool.1" "docs/sensortool-cli.1|sensortool-cli.1"
               "packaging/changelog|changelog")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 name)
    add_custom_command(
      OUTPUT ${packaging_out}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${source} ${packaging_out}/${name}
      COMMAND ${GZIP_PROGRAM} -9nf ${packaging_out}/${name}
      DEPENDS ${CMAKE_SOURCE_DIR}/${source}
      VERBATIM)
    list(APPEND gz_files ${packaging_out}/${name}.gz)
  endforeach()
  add_custom_target(packaging_files ALL DEPENDS ${icon_files} ${gz_files})

  install(FILES ${packaging_dir}/sensortool.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${packaging_dir}/io.github.sensortool.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${packaging_dir}/icons/sensortool.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(DIRECTORY ${packaging_out}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${packaging_out}/sensortool.1.gz ${packaging_out}/sensortool-cli.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${packaging_out}/changelog.gz DESTINATION ${doc_dir})
  # Debian wants the licence named and the system's copy of the GPL referred to, not quoted.
  install(FILES ${packaging_dir}/copyright DESTINATION ${doc_dir})
  # The polling service, one instance per bus (docs/service.md): its template unit, its user,
  # an example of a bus's file.
  install(FILES "${packaging_dir}/systemd/sensortool-poll@.service" DESTINATION lib/systemd/system)
  install(FILES ${packaging_dir}/systemd/sensortool.sysusers DESTINATION lib/sysusers.d
          RENAME sensortool.conf)
  install(FILES ${packaging_dir}/systemd/bus.conf.example ${CMAKE_SOURCE_DIR}/docs/service.md
          DESTINATION ${doc_dir})
endif()

if(WIN32)
  # The installation keeps Qt's layout, so that Qt finds its parts relative to its own DLLs in
  # bin/: the plugins the programs load (the platform, the native style) in plugins/, Qt's
  # Chinese catalogues in translations/ (Debian's qt6-translations-l10n has the same files for
  # every system: SENSORTOOL_QT_TRANSLATIONS names that folder where Qt has none of its own).
  # Qt's deployment (windeployqt) is not part of a cross build; WindowsDeploy.cmake copies the
  # DLLs the installed files import instead, with objdump, natively or cross.
  # qt.conf beside the programs names that layout's top: without it the cross-built Qt looks
  # for its plugins where it was built, and the window stops with "no Qt platform plugin".
  file(WRITE ${packaging_out}/qt.conf "[Paths]\r\nPrefix = ..\r\n")
  install(FILES ${packaging_out}/qt.conf DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(qt_plugins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
  install(FILES ${qt_plugins}/platforms/qwindows.dll DESTINATION plugins/platforms)
  install(FILES ${qt_plugins}/styles/qwindowsvistastyle.dll DESTINATION plugins/styles)
  set(SENSORTOOL_QT_TRANSLATIONS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}
      CACHE PATH "Folder of Qt's catalogues (qt_zh_CN.qm, qtbase_zh_CN.qm)")
  foreach(catalogue qt_zh_CN.qm qtbase_zh_CN.qm)
    if(EXISTS ${SENSORTOOL_QT_TRANSLATIONS}/${catalogue})
      install(FILES ${SENSORTOOL_QT_TRANSLATIONS}/${catalogue} DESTINATION translations)
    endif()
  endforeach()

  foreach(tool OBJDUMP STRIP)
    string(TOLOWER ${tool} name)
    if(NOT CMAKE_${tool})
      find_program(CMAKE_${tool} NAMES x86_64-w64-mingw32-${name} ${name} REQUIRED)
    endif()
  endforeach()
  # The compiler's own DLLs (libstdc++, libgcc, winpthread) lie where it finds them.
  set(deploy_dirs ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
  foreach(runtime libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                    OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(runtime_dir "${runtime_path}" DIRECTORY)
    list(APPEND deploy_dirs ${runtime_dir})
  endforeach()
  list(REMOVE_DUPLICATES deploy_dirs)
  install(CODE "set(deploy_objdump \"${CMAKE_OBJDUMP}\")
set(deploy_strip \"${CMAKE_STRIP}\")
set(deploy_dirs \"${deploy_dirs}\")
set(deploy_bindir \"${CMAKE_INSTALL_BINDIR}\")")
  install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/WindowsDeploy.cmake)
endif()

set(CPACK_PACKAGE_NAME sensortool)
set(CPACK_PACKAGE_VENDOR "SensorTool")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${SENSORTOOL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Commissioning and test tool for Modbus-RTU sensors")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "SensorTool")
set(CPACK_STRIP_FILES ON)
# The installer shows the licence text (Debian systems have it in common-licenses).
if(EXISTS ${CMAKE_SOURCE_DIR}/LICENSE)
  set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
endif()

if(WIN32)
  # The installer and the portable copy: sensortool-<version>-win64.exe and .zip.
  set(CPACK_GENERATOR NSIS ZIP)
  set(CPACK_PACKAGE_FILE_NAME sensortool-${PROJECT_VERSION}-win64)
  set(CPACK_NSIS_DISPLAY_NAME "SensorTool")
  set(CPACK_NSIS_PACKAGE_NAME "SensorTool ${PROJECT_VERSION}")
  set(CPACK_PACKAGE_EXECUTABLES sensortool "SensorTool")
  set(CPACK_NSIS_INSTALLED_ICON_NAME ${CMAKE_INSTALL_BINDIR}/sensortool.exe)
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  # A 64-bit installer into the 64-bit Program Files: the programs are 64-bit, and a 32-bit
  # installer would be sent to Program Files (x86).
  set(CPACK_NSIS_DEFINES "Target amd64-unicode")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SENSORTOOL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop tool and a command-line tool for illuminance, temperature,
relative humidity and wind speed sensors on a serial line: measurement
queries, device parameters, address query and change, and the traffic as
hexadecimal text.")
# The libraries come from dpkg-shlibdeps, Qt Charts through the trend window's module
# (lib/<multiarch>/sensortool/sensortool-trend.so, installed by src/ui/trend), Qt Network
# through the command line and the TCP transport's module (sensortool-tcp.so beside it,
# installed by src/serial); the fonts, the
# platform plugins, Qt's Chinese catalogue and libmosquitto are loaded at run time, so no library dependency names them. libmosquitto is opened on the first MQTT
# connection (src/mqtt/mosquittolib.cpp); 2.0 is the first with MOSQ_OPT_TLS_USE_OS_CERTS.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-noto-cjk | fonts-wqy-microhei, qt6-qpa-plugins, qt6-translations-l10n, libmosquitto1 (>= 2.0)")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Makes the pollers' user and tells systemd of the unit.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging_dir}/systemd/postinst)

include(CPack)

if(BUILD_TESTING AND UNIX AND NOT APPLE)
  add_test(NAME check_package COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-package ${CMAKE_BINARY_DIR})
  set_tests_properties(check_package PROPERTIES LABELS package RUN_SERIAL TRUE TIMEOUT 900)
endif()
