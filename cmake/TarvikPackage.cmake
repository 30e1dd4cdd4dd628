# The installed CMake package `tarvik`: headers, libraries, targets
# tarvik::<library>, and the bzip2 dependency re-exported for consumers.
include(CMakePackageConfigHelpers)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/tarvik
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(TARVIK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tarvik)
install(EXPORT tarvikTargets NAMESPACE tarvik:: DESTINATION ${TARVIK_CMAKE_DIR})

# A Windows package carries what a user's cross-build needs besides the
# libraries: the toolchain file it was made with (and the part that file
# includes), and the compiler's run-time DLLs (installed beside the DLLs by
# TarvikWindows.cmake), which the package configuration names for
# tarvik_copy_runtime_dlls().
set(TARVIK_RUNTIME_DLL_NAMES "")
if(WIN32)
  foreach(dll IN LISTS TARVIK_MINGW_RUNTIME_DLLS)
    get_filename_component(name ${dll} NAME)
    list(APPEND TARVIK_RUNTIME_DLL_NAMES ${name})
  endforeach()
  if(CMAKE_TOOLCHAIN_FILE MATCHES "/toolchain-mingw-[^/]+\\.cmake$")
    install(FILES ${CMAKE_TOOLCHAIN_FILE} ${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw-common.cmake
            DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvik/toolchains)
  endif()
endif()
# The package configuration finds the DLLs from its own folder.
file(RELATIVE_PATH TARVIK_CONFIG_TO_BINDIR /prefix/${TARVIK_CMAKE_DIR} /prefix/${CMAKE_INSTALL_BINDIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/tarvikConfig.cmake.in
  ${PROJECT_BINARY_DIR}/tarvikConfig.cmake INSTALL_DESTINATION ${TARVIK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tarvikConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tarvikConfig.cmake
              ${PROJECT_BINARY_DIR}/tarvikConfigVersion.cmake
        DESTINATION ${TARVIK_CMAKE_DIR})
