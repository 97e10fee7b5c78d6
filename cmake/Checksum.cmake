# Writes FILE.sha256 beside FILE in sha256sum's format, as CPack does for the
# zip: "<sha256>  <file name>" and a line end.
#   cmake -DFILE=<path> -P Checksum.cmake
file(SHA256 "${FILE}" hash)
get_filename_component(name "${FILE}" NAME)
file(WRITE "${FILE}.sha256" "${hash}  ${name}\n")
