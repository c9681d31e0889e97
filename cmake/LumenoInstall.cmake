# `cmake --install` puts lumeno where the Filesystem Hierarchy Standard says: the program in
# <prefix>/bin, its page and sample screenshots in <prefix>/share/lumeno (found there by the
# program, see platform/installed_data.h), the systemd unit of `lumeno services` in
# <prefix>/lib/systemd/system, the deployment examples in <prefix>/share/doc/lumeno. The fonts the
# page is drawn with are the system's (Debian font packages, dependencies of the package).
# `cpack` (in the build folder) makes a Debian package of the same with prefix /usr.

include(GNUInstallDirs)
# Named after the package, as Debian wants it (GNUInstallDirs would take the project's name).
set(LUMENO_DOC_DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lumeno)

install(TARGETS lumeno RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/sim/web/ DESTINATION ${CMAKE_INSTALL_DATADIR}/lumeno/web)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tests/fixtures/screenshots/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lumeno/screenshots
        FILES_MATCHING PATTERN "*.png" PATTERN "*.jpg")

# The unit names the program by its installed path: written at install time, when the prefix
# is known (/usr for the package, whatever --prefix says for `cmake --install`).
install(CODE "
  set(LUMENO_BIN_DIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(LUMENO_DOC_DIR \"\${CMAKE_INSTALL_PREFIX}/${LUMENO_DOC_DESTINATION}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/deploy/lumeno-services.service.in\"
                 \"${PROJECT_BINARY_DIR}/deploy/lumeno-services.service\" @ONLY)
")
install(FILES ${PROJECT_BINARY_DIR}/deploy/lumeno-services.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/deploy/README.md ${PROJECT_SOURCE_DIR}/deploy/haproxy.cfg
              ${PROJECT_SOURCE_DIR}/deploy/redis-lumeno.conf
              ${PROJECT_SOURCE_DIR}/deploy/lumeno-services.default
        DESTINATION ${LUMENO_DOC_DESTINATION}/deploy)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/deploy/redis-server.service.d
        DESTINATION ${LUMENO_DOC_DESTINATION}/deploy)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumeno)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_CONTACT "Lumeno team <lumeno@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "AI-assisted phone keyboard, simulated, with its completion proxy and OCR read service")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "tesseract-ocr-eng, fonts-material-design-icons-iconfont, fonts-inter, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "redis-server, haproxy")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/deploy/debian/postinst
                                       ${PROJECT_SOURCE_DIR}/deploy/debian/postrm)
include(CPack)
