# The portable zip a Windows user downloads:
#   cmake --build --preset windows --target package
# makes dist/Quillvault-<version>-win64.zip in the build folder, with its
# SHA-256 checksum beside it. The zip holds the files of the program's folder
# at its top level, so that unpacking it anywhere gives a folder to start the
# program from: quillvault.exe, Lang\, 7-Zip-License.txt and ReadMe.txt.

# ReadMe.txt is for Notepad: Windows line ends, whatever the checkout has.
set(QV_README_TITLE "Quillvault ${PROJECT_VERSION} for 64-bit Windows")
string(LENGTH "${QV_README_TITLE}" title_length)
string(REPEAT "=" ${title_length} QV_README_RULE)
configure_file(${CMAKE_SOURCE_DIR}/packaging/ReadMe.txt.in
               ${CMAKE_BINARY_DIR}/packaging/ReadMe.txt
               @ONLY NEWLINE_STYLE CRLF)

install(TARGETS quillvault RUNTIME DESTINATION . COMPONENT program)
install(FILES ${QV_PAYLOAD_LICENSE} DESTINATION . RENAME 7-Zip-License.txt
        COMPONENT program)
install(FILES ${CMAKE_BINARY_DIR}/packaging/ReadMe.txt DESTINATION .
        COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/lang/dutch.lng
              ${CMAKE_SOURCE_DIR}/lang/english.lng
              ${CMAKE_SOURCE_DIR}/lang/german.lng
              ${CMAKE_SOURCE_DIR}/lang/russian.lng
        DESTINATION Lang COMPONENT program)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Quillvault)
set(CPACK_PACKAGE_VENDOR "the Quillvault authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Quillvault-${PROJECT_VERSION}-win64)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/dist)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# Only the program's own files: nothing that a bundled library might install.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Quillvault;program;/")
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

# The per-user setup beside the zip:
#   cmake --build --preset windows --target installer
# makes dist/Quillvault-<version>-setup.exe in the build folder from
# packaging/quillvault.nsi, with the same files as the zip, and its SHA-256
# checksum beside it.
find_program(QV_MAKENSIS makensis)
set(QV_SETUP ${CMAKE_BINARY_DIR}/dist/Quillvault-${PROJECT_VERSION}-setup.exe)
set(QV_SETUP_SCRIPT ${CMAKE_SOURCE_DIR}/packaging/quillvault.nsi)
set(QV_SETUP_LANGS "")
foreach(lang dutch english german russian)
  list(APPEND QV_SETUP_LANGS ${CMAKE_SOURCE_DIR}/lang/${lang}.lng)
endforeach()
# The program writes 7-Zip into its folder after the setup has copied it;
# the space it needs counts too (the sizes of the pinned release).
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/FetchPayload.cmake payload_sizes
     REGEX "^set\\(expected_(exe|dll)_size [0-9]+\\)")
set(archiver_bytes 0)
foreach(line IN LISTS payload_sizes)
  string(REGEX REPLACE ".* ([0-9]+)\\)" "\\1" bytes "${line}")
  math(EXPR archiver_bytes "${archiver_bytes} + ${bytes}")
endforeach()
if(archiver_bytes EQUAL 0)
  message(FATAL_ERROR "No 7-Zip sizes in cmake/FetchPayload.cmake")
endif()
math(EXPR QV_ARCHIVER_KB "(${archiver_bytes} + 1023) / 1024")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/cmake/FetchPayload.cmake)
if(QV_MAKENSIS)
  add_custom_command(
    OUTPUT ${QV_SETUP} ${QV_SETUP}.sha256
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist
    # -WX: a warning of makensis fails the build, as the compilers' do.
    COMMAND ${QV_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8
            -DQV_VERSION=${PROJECT_VERSION}
            "-DQV_PUBLISHER=${CPACK_PACKAGE_VENDOR}"
            -DQV_PROGRAM=$<TARGET_FILE:quillvault>
            -DQV_LANG_DIR=${CMAKE_SOURCE_DIR}/lang
            -DQV_LICENSE=${QV_PAYLOAD_LICENSE}
            -DQV_README=${CMAKE_BINARY_DIR}/packaging/ReadMe.txt
            -DQV_ICON=${CMAKE_SOURCE_DIR}/res/icons/tray.ico
            -DQV_ARCHIVER_KB=${QV_ARCHIVER_KB}
            -DQV_OUTFILE=${QV_SETUP}
            ${QV_SETUP_SCRIPT}
    COMMAND ${CMAKE_COMMAND} -DFILE=${QV_SETUP}
            -P ${CMAKE_SOURCE_DIR}/cmake/Checksum.cmake
    DEPENDS quillvault $<TARGET_FILE:quillvault> ${QV_SETUP_SCRIPT}
            ${QV_SETUP_LANGS} ${QV_PAYLOAD_LICENSE}
            ${CMAKE_BINARY_DIR}/packaging/ReadMe.txt
            ${CMAKE_SOURCE_DIR}/res/icons/tray.ico
            ${CMAKE_SOURCE_DIR}/cmake/Checksum.cmake
            ${CMAKE_SOURCE_DIR}/cmake/FetchPayload.cmake
    COMMENT "Building the setup ${QV_SETUP}"
    VERBATIM)
  add_custom_target(installer DEPENDS ${QV_SETUP} ${QV_SETUP}.sha256)
else()
  add_custom_target(installer
    COMMAND ${CMAKE_COMMAND} -E echo
            "makensis was not found: install nsis (scripts/install-deps.sh),"
            "then configure again (cmake --preset windows)"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()
