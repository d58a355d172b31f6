# CPack settings of the Debian package (tools/package.sh). The run-time
# dependencies are read from the installed programs by dpkg-shlibdeps.
set(TABULO_PACKAGE_MAINTAINER "Tavrin <tabulo@tavrin.com>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tabulo)
set(CPACK_PACKAGE_VENDOR Tavrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for the result files of behavioural experiments")
set(CPACK_PACKAGE_DESCRIPTION
    "Tabulo opens the result files of Quorvex experiments, one per participant, shows
their trials in a table, flags, hides and colours rows by hand or by rules on
reaction time and response type, shows summary statistics per block, trial,
trial variable and code, writes merged files and downloads result archives
from Quorvex Cloud.")
set(CPACK_PACKAGE_CONTACT ${TABULO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL https://www.tavrin.com/)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The data folders of the desktop (applications, icons, MIME packages) are
# refreshed by the triggers of the packages that own their caches.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")

include(CPack)
