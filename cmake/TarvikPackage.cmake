# The installed CMake package `tarvik`: headers, libraries, targets
# tarvik::<library>, and the bzip2 dependency re-exported for consumers.
include(CMakePackageConfigHelpers)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/tarvik
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(TARVIK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tarvik)
install(EXPORT tarvikTargets NAMESPACE tarvik:: DESTINATION ${TARVIK_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/tarvikConfig.cmake.in
  ${PROJECT_BINARY_DIR}/tarvikConfig.cmake INSTALL_DESTINATION ${TARVIK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tarvikConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tarvikConfig.cmake
              ${PROJECT_BINARY_DIR}/tarvikConfigVersion.cmake
        DESTINATION ${TARVIK_CMAKE_DIR})
