# Run by cpack after it has written the packages (CPACK_POST_BUILD_SCRIPTS).
#
# CPack's DEB generator counts every directory as the 4 KiB it takes on the
# build machine and follows the veldro -> VELDRO link, so its Installed-Size
# is twice the package. This sets the field the way dpkg-gencontrol counts:
# a file or link in whole KiB rounded up, a directory as 1 KiB, and builds the
# package again with dpkg-deb.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/installed-size)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)

  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${tree} ${tree}/*)
  set(kib 1) # the top directory
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^DEBIAN(/|$)")
      continue()
    elseif(IS_SYMLINK ${tree}/${entry})
      file(READ_SYMLINK ${tree}/${entry} target)
      string(LENGTH "${target}" bytes)
    elseif(IS_DIRECTORY ${tree}/${entry})
      set(bytes 1024)
    else()
      file(SIZE ${tree}/${entry} bytes)
    endif()
    math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
  endforeach()

  file(READ ${tree}/DEBIAN/control control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
  file(WRITE ${tree}/DEBIAN/control "${control}")
  execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
