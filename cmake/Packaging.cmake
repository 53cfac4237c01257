# Install layout and the Debian package (cpack -G DEB, or scripts/package.sh).
#
# Relative destinations fall under the install prefix (/usr in the package). The programs find the
# module library and the sample AGREGAR table relative to their own folder (bin/../lib/agregar,
# bin/../share/agregar), so the installed tree works under any root and needs no RPATH: nothing of
# ours is linked dynamically, the module and the routines extension are loaded by path.
set(AGREGAR_INSTALL_BINDIR bin)
set(AGREGAR_INSTALL_LIBDIR lib/agregar)
set(AGREGAR_INSTALL_DATADIR share/agregar)
# Absolute: the module's last place to look for its settings file.
set(AGREGAR_INSTALL_SYSCONFDIR /etc/agregar)
file(RELATIVE_PATH AGREGAR_BIN_TO_LIBDIR /${AGREGAR_INSTALL_BINDIR} /${AGREGAR_INSTALL_LIBDIR})
file(RELATIVE_PATH AGREGAR_BIN_TO_DATADIR /${AGREGAR_INSTALL_BINDIR} /${AGREGAR_INSTALL_DATADIR})

if(WIN32)
  # The Windows build is handed over as the DLL and programs of scripts/windows/, not as a package.
  return()
endif()

# The settings file holds the role password: root writes it, the group agregar (made by postinst)
# reads it, nobody else.
install(FILES config/agregar.conf DESTINATION ${AGREGAR_INSTALL_SYSCONFDIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
install(FILES data/produtos_agregar_exemplo.csv DESTINATION ${AGREGAR_INSTALL_DATADIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME agregar)
set(CPACK_PACKAGE_VENDOR "AGREGAR-RS")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Módulo de exportação AGREGAR-RS do ERP de frigoríficos")
set(CPACK_PACKAGE_DESCRIPTION
  "Gera os seis arquivos do programa AGREGAR-RS (Rio Grande do Sul) a partir das notas de venda e de \
compra de gado do banco de dados do ERP. Contém a ferramenta de linha de comando agregar, o programa \
agregar-host, que carrega o módulo como o ERP o carrega, a biblioteca do módulo e a extensão SQLite \
com as rotinas do ERP.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "AGREGAR-RS <agregar-rs@localhost>" CACHE STRING
  "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the linked libraries (Qt, SQLite, the C++ run-time); what Qt loads at run time
# is named here: the SQLite driver of the demo database, Qt's Portuguese texts, and groupadd for
# postinst.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-translations-l10n, passwd")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-odbc, unixodbc, libsqliteodbc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_LIST_DIR}/deb/conffiles ${CMAKE_CURRENT_LIST_DIR}/deb/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
