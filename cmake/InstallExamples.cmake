# Included by the install script that Packaging.cmake writes, and run at
# install time, when the prefix is known.
#
# The examples in the tree name the programs where the .deb puts them,
# /usr/bin. Each install gets copies that name its own bin folder instead:
# make install's prefix, /usr for the .deb. CPack installs the tarball below
# a scratch prefix; its configuration file says through VELDRO_TARBALL_PREFIX
# where the tarball is unpacked (/usr/local, as the README has it).

# veldro_examples_bindir(RESULT BINDIR): the bin folder the programs of this
# install run from.
function(veldro_examples_bindir result bindir)
  if(DEFINED ENV{VELDRO_TARBALL_PREFIX})
    set(prefix "$ENV{VELDRO_TARBALL_PREFIX}")
  else()
    set(prefix "${CMAKE_INSTALL_PREFIX}")
  endif()
  if(IS_ABSOLUTE "${bindir}")
    set(${result} "${bindir}" PARENT_SCOPE)
  else()
    set(${result} "${prefix}/${bindir}" PARENT_SCOPE)
  endif()
endfunction()

# veldro_install_examples(STAGE DESTINATION BINDIR PROGRAMS EXAMPLE...): each
# EXAMPLE with /usr/bin/PROGRAM made BINDIR/PROGRAM, written into a folder
# of its own below STAGE, a folder of the build, and installed from there
# into DESTINATION below the prefix. The folder is named for the install's
# DESTDIR and prefix, since make install and CPack's installs of each
# package may run at once and each names its own bin folder. One pass of
# one pattern, so that a bin folder which itself holds /usr/bin/<program> is
# not replaced again.
function(veldro_install_examples stage destination bindir programs)
  veldro_examples_bindir(bin "${bindir}")
  string(REPLACE "\\" "\\\\" replacement "${bin}")
  string(REPLACE ";" "|" names "${programs}")
  string(MD5 install "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
  set(stage "${stage}/${install}")
  file(REMOVE_RECURSE "${stage}")
  file(MAKE_DIRECTORY "${stage}")
  set(made "")
  foreach(example IN LISTS ARGN)
    file(READ "${example}" text)
    string(REGEX REPLACE "/usr/bin/(${names})" "${replacement}/\\1" text "${text}")
    cmake_path(GET example FILENAME name)
    file(WRITE "${stage}/${name}" "${text}")
    list(APPEND made "${stage}/${name}")
  endforeach()
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${destination}" TYPE FILE FILES ${made})
  file(REMOVE_RECURSE "${stage}")
  # file(INSTALL) lists what it installed in the install's manifest, which
  # lives in the install script's scope.
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
