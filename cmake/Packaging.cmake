# Installation and the packages, included at the end of the top CMakeLists.txt
# once every program target exists.
#
# `make install`, the .tar.gz and the Windows .zip carry the programs as they
# are built: static, so the tarball runs on any Linux of its processor. The
# .deb carries a second, dynamically linked build of each program, as Debian
# wants, with its Depends from dpkg-shlibdeps, and the files Debian asks of a
# package: copyright, changelog.gz, gzipped man pages, a lintian override.
#
# Install components: Programs, Documentation and License make up a plain
# install and the archives; Debian is left out of those and goes, with
# Documentation, into the .deb alone.
include(GNUInstallDirs)

set(VELDRO_MAINTAINER "The VELDRO Authors <authors@veldro.invalid>"
    CACHE STRING "Maintainer of the .deb, as: Name <address>")

set(veldro_programs VELDRO)
if(TARGET veldro-check)
  list(APPEND veldro_programs veldro-check)
endif()
# The post-session kit: VELDRO's run around the TIC processor's toss or its spool.
if(TARGET veldro-after-session)
  list(APPEND veldro_programs veldro-after-session)
endif()
# The sysop's two helpers: an AREA.DAT from a list, a TIC.CFG from htick's configuration.
list(APPEND veldro_programs mkareadat mkticcfg)
# Maximus 3's fb started in its system folder for VELDRO's areas: Linux
# only, so never in the Windows .zip.
if(TARGET veldro-fb-maximus)
  list(APPEND veldro_programs veldro-fb-maximus)
endif()

set(veldro_examples
    examples/TIC.CFG
    examples/veldro.conf
    examples/veldro.service
    examples/veldro.timer
    examples/veldro.logrotate
    examples/veldro.cron
    examples/binkd.conf
    examples/binkd-dropin.conf)
list(TRANSFORM veldro_examples PREPEND ${PROJECT_SOURCE_DIR}/)

set(veldro_package_dir ${PROJECT_BINARY_DIR}/packaging)

# A second link of PROGRAM, without -static, named like it but written to
# build/<preset>/dynamic/. It is made of the same sources and links the same
# libraries, so it is the same program.
function(veldro_add_dynamic_twin program twin)
  get_target_property(sources ${program} SOURCES)
  get_target_property(source_dir ${program} SOURCE_DIR)
  set(absolute_sources "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "^\\$<")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
    endif()
    list(APPEND absolute_sources ${source})
  endforeach()
  add_executable(${twin} ${absolute_sources})
  foreach(property LINK_LIBRARIES INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
                   COMPILE_FEATURES LINK_OPTIONS)
    get_target_property(value ${program} ${property})
    if(value)
      list(REMOVE_ITEM value -static)
      set_property(TARGET ${twin} PROPERTY ${property} ${value})
    endif()
  endforeach()
  get_target_property(name ${program} OUTPUT_NAME)
  if(NOT name)
    set(name ${program})
  endif()
  set_target_properties(${twin} PROPERTIES OUTPUT_NAME ${name}
                                           RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/dynamic)
endfunction()

# Debian's hardening of a packaged program, as lintian checks it: the
# checked forms of the C library's buffer functions in every library the
# program is made of (which needs the optimizer), and a relocation table that
# is bound at start and then read-only.
function(veldro_harden target)
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    set(target ${aliased})
  endif()
  get_property(done GLOBAL PROPERTY veldro_hardened)
  if(target IN_LIST done)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY veldro_hardened ${target})
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    return()
  endif()
  # A group of libraries (the layers) has no code of its own: only its
  # members are hardened.
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(libraries ${target} INTERFACE_LINK_LIBRARIES)
  else()
    set(optimized $<NOT:$<CONFIG:Debug>>)
    target_compile_options(${target} PRIVATE $<${optimized}:-U_FORTIFY_SOURCE>
                                             $<${optimized}:-D_FORTIFY_SOURCE=2>)
    if(type STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
    endif()
    get_target_property(libraries ${target} LINK_LIBRARIES)
  endif()
  foreach(library IN LISTS libraries)
    if(TARGET ${library})
      veldro_harden(${library})
    endif()
  endforeach()
endfunction()

# A relative symbolic link LINK (a path below the prefix) to TARGET beside it.
function(veldro_install_link target link)
  install(CODE "file(CREATE_LINK ${target} \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${link}\" SYMBOLIC)"
          ${ARGN})
endfunction()

if(WIN32)
  # The .zip holds the programs (veldro-after-session.exe, mkareadat.exe and
  # mkticcfg.exe among them), their documents as text for Windows (ASCII, CR
  # LF), the JSON report's schema and a TIC.CFG with Windows paths; none of
  # the examples for Linux. The documents are made at build time, from the
  # guide's Windows page (its heading becomes the title with the version),
  # the Windows text of each man page (groff -rwindows=1) and the license,
  # so that they never drift from them;
  # packaging/windows-texts.list names each: its name in the .zip, kind and
  # source.
  set(windows_list ${PROJECT_SOURCE_DIR}/packaging/windows-texts.list)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${windows_list})
  file(STRINGS ${windows_list} windows_lines REGEX "^[^#]")
  set(windows_texts "")
  foreach(line IN LISTS windows_lines)
    string(REGEX REPLACE " +" ";" fields "${line}")
    list(LENGTH fields count)
    if(NOT count EQUAL 3)
      message(FATAL_ERROR "packaging/windows-texts.list: not name, kind and source: ${line}")
    endif()
    list(GET fields 0 name)
    list(GET fields 1 kind)
    list(GET fields 2 source)
    list(APPEND windows_texts ${kind} ${source} ${name})
  endforeach()
  find_program(VELDRO_GROFF groff)
  mark_as_advanced(VELDRO_GROFF)
  if(NOT VELDRO_GROFF)
    message(FATAL_ERROR "groff was not found: install the Debian package groff-base.")
  endif()
  set(windows_dir ${veldro_package_dir}/windows)
  set(windows_files "")
  while(windows_texts)
    list(POP_FRONT windows_texts kind source name)
    cmake_path(GET name PARENT_PATH folder)
    if(NOT folder)
      set(folder .)
    endif()
    add_custom_command(OUTPUT ${windows_dir}/${name}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${windows_dir}/${folder}
                       COMMAND sh ${PROJECT_SOURCE_DIR}/tools/windows-text.sh ${kind}
                               ${PROJECT_SOURCE_DIR}/${source} ${windows_dir}/${name}
                               "VELDRO ${PROJECT_VERSION} on Windows"
                       DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/tools/windows-text.sh
                       VERBATIM)
    list(APPEND windows_files ${windows_dir}/${name})
    install(FILES ${windows_dir}/${name} DESTINATION ${folder})
  endwhile()
  add_custom_target(veldro_windows_texts ALL DEPENDS ${windows_files})
  install(TARGETS ${veldro_programs} RUNTIME DESTINATION .)
  install(FILES docs/veldro-check.schema.json DESTINATION .)
else()
  set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/veldro)
  set(man1dir ${CMAKE_INSTALL_MANDIR}/man1)

  # Man pages and the changelog, compressed the way Debian ships them: -n
  # leaves out the name and time, so the same page gives the same file.
  set(man_pages ${PROJECT_SOURCE_DIR}/docs/VELDRO.1)
  if(EXISTS ${PROJECT_SOURCE_DIR}/docs/veldro-check.1)
    list(APPEND man_pages ${PROJECT_SOURCE_DIR}/docs/veldro-check.1)
  endif()
  if(TARGET veldro-after-session)
    list(APPEND man_pages ${PROJECT_SOURCE_DIR}/docs/veldro-after-session.1)
  endif()
  list(APPEND man_pages ${PROJECT_SOURCE_DIR}/docs/mkareadat.1 ${PROJECT_SOURCE_DIR}/docs/mkticcfg.1)
  if(TARGET veldro-fb-maximus)
    list(APPEND man_pages ${PROJECT_SOURCE_DIR}/docs/veldro-fb-maximus.1)
  endif()
  set(gzipped "")
  foreach(source IN LISTS man_pages ITEMS ${PROJECT_SOURCE_DIR}/packaging/changelog)
    cmake_path(GET source FILENAME name)
    add_custom_command(OUTPUT ${veldro_package_dir}/${name}.gz
                       COMMAND ${CMAKE_COMMAND} -E copy ${source} ${veldro_package_dir}/${name}
                       COMMAND gzip -9nf ${veldro_package_dir}/${name}
                       DEPENDS ${source} VERBATIM)
    list(APPEND gzipped ${veldro_package_dir}/${name}.gz)
  endforeach()
  add_custom_target(veldro_gzipped_docs ALL DEPENDS ${gzipped})
  list(POP_BACK gzipped changelog_gz)

  install(TARGETS ${veldro_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Programs)
  veldro_install_link(VELDRO ${CMAKE_INSTALL_BINDIR}/veldro COMPONENT Programs)
  install(FILES ${gzipped} DESTINATION ${man1dir} COMPONENT Documentation)
  veldro_install_link(VELDRO.1.gz ${man1dir}/veldro.1.gz COMPONENT Documentation)
  install(FILES README.md docs/veldro-check.schema.json DESTINATION ${docdir} COMPONENT Documentation)
  # The user guide, in docs/ beside README.md as in the tree, so that the
  # README's links hold where it is installed too: the pages there are, and
  # docs/maximus.md while it stands outside the guide.
  file(GLOB guide_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/guide/*.md)
  if(guide_pages)
    install(FILES ${guide_pages} DESTINATION ${docdir}/docs/guide COMPONENT Documentation)
  endif()
  file(GLOB loose_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/maximus.md)
  if(loose_pages)
    install(FILES ${loose_pages} DESTINATION ${docdir}/docs COMPONENT Documentation)
  endif()
  # The examples name the programs where this install puts them.
  install(CODE "include(\"${PROJECT_SOURCE_DIR}/cmake/InstallExamples.cmake\")
                veldro_install_examples(\"${veldro_package_dir}/examples\" \"${docdir}/examples\"
                                        \"${CMAKE_INSTALL_BINDIR}\" \"${veldro_programs};veldro\"
                                        \"${veldro_examples}\")"
          COMPONENT Documentation)
  install(FILES LICENSE DESTINATION ${docdir} COMPONENT License)

  # The .deb's programs: the twins of a static build, else the programs as
  # they are.
  set(deb_programs "")
  foreach(program IN LISTS veldro_programs)
    if(VELDRO_STATIC)
      veldro_add_dynamic_twin(${program} ${program}_dynamic)
      veldro_harden(${program}_dynamic)
      list(APPEND deb_programs ${program}_dynamic)
    else()
      list(APPEND deb_programs ${program})
    endif()
  endforeach()
  set(debian COMPONENT Debian EXCLUDE_FROM_ALL)
  install(TARGETS ${deb_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} ${debian})
  # Stripping keeps the compiler's notes in .comment, which Debian removes too.
  foreach(program IN LISTS veldro_programs)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
                    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>\"
                                    COMMAND_ERROR_IS_FATAL ANY)
                  endif()" ${debian})
  endforeach()
  veldro_install_link(VELDRO ${CMAKE_INSTALL_BINDIR}/veldro ${debian})
  # The kit's settings, a conffile: dpkg keeps the sysop's edits on upgrade.
  install(FILES examples/veldro.conf DESTINATION /etc/veldro ${debian})
  install(FILES packaging/copyright ${changelog_gz} DESTINATION ${docdir} ${debian})
  install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME veldro ${debian})

  # What a plain install put where, said last; not by CPack, whose installs
  # name components (the .deb) or give the tarball's prefix.
  string(REPLACE ";" ", " program_names "${veldro_programs}")
  set(doc_names README.md)
  if(guide_pages OR loose_pages)
    list(APPEND doc_names docs/)
  endif()
  list(APPEND doc_names veldro-check.schema.json LICENSE)
  string(REPLACE ";" ", " doc_names "${doc_names}")
  install(CODE "if(NOT CMAKE_INSTALL_COMPONENT AND NOT DEFINED ENV{VELDRO_TARBALL_PREFIX})
    include(\"${PROJECT_SOURCE_DIR}/cmake/InstallExamples.cmake\")
    veldro_examples_bindir(bin \"${CMAKE_INSTALL_BINDIR}\")
    set(doc \"\${CMAKE_INSTALL_PREFIX}/${docdir}\")
    if(DEFINED ENV{DESTDIR} AND NOT \"\$ENV{DESTDIR}\" STREQUAL \"\")
      message(STATUS \"Staged below \$ENV{DESTDIR}, for the prefix \${CMAKE_INSTALL_PREFIX}:\")
    else()
      message(STATUS \"Installed below \${CMAKE_INSTALL_PREFIX}:\")
    endif()
    message(STATUS \"  \${bin}: ${program_names}, and veldro, a link to VELDRO\")
    message(STATUS \"  \${CMAKE_INSTALL_PREFIX}/${man1dir}: their man pages\")
    message(STATUS \"  \${doc}: ${doc_names}\")
    message(STATUS \"  \${doc}/examples: the examples, which name the programs in \${bin}\")
    message(STATUS \"The settings file, /etc/veldro/veldro.conf, comes with the .deb alone; make it from the example:\")
    message(STATUS \"  install -D -m 0644 \${doc}/examples/veldro.conf /etc/veldro/veldro.conf\")
  endif()")
endif()

set(CPACK_PACKAGE_NAME veldro)
set(CPACK_PACKAGE_VENDOR "The VELDRO Authors")
set(CPACK_PACKAGE_CONTACT "${VELDRO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "run the BBS file-base program for the file areas that got TIC files")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The archives are named for the system and processor they were built for.
string(TOLOWER "veldro-${CPACK_PACKAGE_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}"
       CPACK_PACKAGE_FILE_NAME)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # One folder, VELDRO, whatever the .zip's name: unpacked into C:\ it is
  # the C:\VELDRO of the guide's Windows page.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGING_INSTALL_PREFIX /VELDRO)
else()
  set(CPACK_GENERATOR TGZ)
  find_program(VELDRO_DPKG dpkg)
  mark_as_advanced(VELDRO_DPKG)
  if(VELDRO_DPKG)
    list(APPEND CPACK_GENERATOR DEB)
    execute_process(COMMAND ${VELDRO_DPKG} --print-architecture OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELDRO_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION comm)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The lines of the extended description as they stand in the control file
  # (a line may not start with a full stop).
  string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
         "VELDRO sits between a TIC file-echo processor and the file base of a"
         "BBS. After a mail session the processor has put every received file"
         "into its file echo's directory and left a .TIC file for it in the"
         "inbound. VELDRO pairs the file echoes of the processor's TIC.CFG with"
         "the file areas of the BBS's AREA.DAT by their directories, reads"
         "the .TIC files, and runs the file-base program once, for exactly the"
         "file areas that received files, or writes that command into a batch"
         "file."
         ""
         "It only reads TIC.CFG, AREA.DAT and the .TIC files, and takes its"
         "settings from its switches alone. The package holds the post-session"
         "program veldro-after-session, which runs VELDRO's run, locked, around"
         "the TIC processor's toss or its spool, with its settings in"
         "/etc/veldro/veldro.conf, veldro-fb-maximus, which starts Maximus 3's"
         "fb in its system folder for the areas VELDRO names, and examples for"
         "a setup: a commented TIC.CFG, binkd's exec line and drop-in, a"
         "systemd service and timer, a cron line and a logrotate snippet.")
  # The .deb holds Documentation and Debian; the .tar.gz everything else.
  set(CPACK_PROJECT_CONFIG_FILE ${veldro_package_dir}/CPackPerGenerator.cmake)
  file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} @ONLY CONTENT [[
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS "@PROJECT_BINARY_DIR@;@PROJECT_NAME@;Documentation;/"
                                   "@PROJECT_BINARY_DIR@;@PROJECT_NAME@;Debian;/")
  unset(ENV{VELDRO_TARBALL_PREFIX})
else()
  # The tarball is installed below a scratch prefix: its examples name the
  # programs where the README unpacks it.
  set(ENV{VELDRO_TARBALL_PREFIX} /usr/local)
endif()
]])
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebInstalledSize.cmake)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/conffiles)
endif()
include(CPack)

# The install and the packages (tests/CMakeLists.txt checks the examples).
if(VELDRO_BUILD_TESTS)
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    # One case a part, CASE NAME, as check-windows-zip.sh tells the cases.
    set(zip_cases
      files ZipHoldsItsFilesAndWindowsPrograms
      texts TextsAreAsciiWithCrLfAsTheBuildMakesThem
      manuals ManualsRenderWithoutWarningsOrBrokenWords
      nolinux TextsNameNothingOfTheLinuxSetup
      nonascii ConverterRefusesCharactersOutsideAscii
      tables ConverterLaysOutTablesAsColumnsOrBlocks
      headings ConverterUnderlinesTheHeadings
      lateheading ConverterRefusesAPageWithoutItsHeadingFirst
      readme ReadmeTxtIsTheWindowsPageWithoutMarkdown
      veldro VeldroExePairsTheExampleTicCfgUnderWine
      check VeldroCheckExeGivesItsVersionUnderWine
      kit AfterSessionExeGivesItsVersionAndDefaultsUnderWine
      tools MkticcfgExeMakesATicCfgThatVeldroExePairsUnderWine)
    while(zip_cases)
      list(POP_FRONT zip_cases case name)
      add_test(NAME Packaging.WindowsZip.${name}
               COMMAND sh ${PROJECT_SOURCE_DIR}/tests/install/check-windows-zip.sh ${PROJECT_BINARY_DIR}
                       ${PROJECT_SOURCE_DIR} ${case})
      set_tests_properties(Packaging.WindowsZip.${name} PROPERTIES ENVIRONMENT VELDRO_VERSION=${PROJECT_VERSION})
    endwhile()
  endif()
  # The packages of a build with the sanitizers would need their runtimes.
  if(NOT WIN32 AND VELDRO_STATIC)
    # One case a part, CASE NAME, as check-install.sh tells the cases; the
    # .deb's are skipped (77) where dpkg-deb is missing, lintian's where
    # lintian is. A whole install (make install's, the tarball's) writes the
    # build's one install_manifest.txt, which the install case reads: those
    # cases hold a lock, the others run beside them.
    set(install_cases
      install MakeInstallHoldsItsFilesAndSaysWhereItPutThem
      programs MakeInstalledProgramsRun
      cron CronLineOfMkticcfgMailsOnlyChanges
      manpages ManPagesRenderWithoutWarnings
      tarball TarballHoldsWhatMakeInstallGives
      deb DebHoldsItsFilesAndFields
      lintian DebPassesLintian
      debrun DebUnpackedRunsItsPrograms)
    while(install_cases)
      list(POP_FRONT install_cases case name)
      add_test(NAME Packaging.${name}
               COMMAND sh ${PROJECT_SOURCE_DIR}/tests/install/check-install.sh ${PROJECT_BINARY_DIR}
                       ${PROJECT_SOURCE_DIR} "${veldro_programs}" ${case})
      set_tests_properties(Packaging.${name} PROPERTIES SKIP_RETURN_CODE 77
                           ENVIRONMENT VELDRO_VERSION=${PROJECT_VERSION})
      if(case MATCHES "^(install|programs|cron|tarball)$")
        set_tests_properties(Packaging.${name} PROPERTIES RESOURCE_LOCK veldro_install_manifest)
      endif()
    endwhile()
    # The README's first setup as typed, on a copy of this machine's root.
    add_test(NAME Packaging.ReadmeFirstSetupUpdatesTheFileBase
             COMMAND sh ${PROJECT_SOURCE_DIR}/tests/install/check-first-setup.sh ${PROJECT_BINARY_DIR}
                     ${PROJECT_SOURCE_DIR} $<TARGET_FILE:tickstandin>)
    set_tests_properties(Packaging.ReadmeFirstSetupUpdatesTheFileBase PROPERTIES SKIP_RETURN_CODE 77
                         ENVIRONMENT VELDRO_VERSION=${PROJECT_VERSION})
  endif()
endif()
