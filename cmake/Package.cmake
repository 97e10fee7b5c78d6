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
