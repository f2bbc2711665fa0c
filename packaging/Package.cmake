# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: "cpack -G DEB" in the build folder makes p7config_<version>_<arch>.deb.
# Its dependencies come from the shared libraries the programs link (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME p7config)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "p7config developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find, configure and upgrade serial-to-Ethernet modules")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${P7_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${P7_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${P7_WEBSITE_EN}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's CJK font, and "ip neigh" to forget a module's old address after a change.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei, iproute2")
# setcap, for the firmware upgrade without root.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libcap2-bin")
# The first line of the control file's description is the summary above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"p7config configures series X serial-to-Ethernet modules (XA, XB, XC): it
finds them on the local network, reads and changes their settings over the
network or a serial cable, restarts and factory-resets them, and loads new
firmware into them by BOOTP and TFTP.
.
The package holds the desktop program p7config, its command-line twin p7ctl
for scripts and machines without a screen, and p7sim, which plays simulated
modules, with p7ctl exporter, a Prometheus exporter of the modules (a systemd
service, not enabled by the package). It grants no port rights: the firmware upgrade needs root, or
setcap cap_net_bind_service=+ep on the program that runs it.")

# The exporter's settings file is the administrator's: an upgrade keeps their changes.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
