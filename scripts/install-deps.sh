#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent: asks apt only for what is missing,
# and updates the package lists only then.
#   scripts/install-deps.sh --run   what building and running the program needs (no servers)
#   scripts/install-deps.sh         that, plus what the tests, the fuzz targets and the benchmarks
#                                   need (test servers, reference tools, the clang sanitizers)
set -euo pipefail

run_only=false
[ "${1:-}" = "--run" ] && run_only=true

# Compilers, the linker (lld: a fraction of the system linker's time) and the libraries the program is built on; the Firebird embedded engine
# (firebird3.0-server-core) runs inside the program, no database server is installed.
packages=(
  build-essential lld cmake ninja-build ccache pkg-config
  libpugixml-dev libxml2-dev libicu-dev
  qt6-base-dev qt6-svg-dev adwaita-icon-theme
  libemf2svg-dev libdcmtk-dev
  libopencv-dev
  libjpeg-dev libturbojpeg0-dev libopenjp2-7-dev libpng-dev libjxr-dev libgdcm-dev zlib1g-dev
  firebird-dev libfbclient2 firebird3.0-server-core
  libtiff-dev libgsf-1-dev libexif-dev
  libssl-dev libcurl4-openssl-dev libldap-dev libsystemd-dev
  # Received mails are read with GMime.
  libgmime-3.0-dev
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  qt6-serialport-dev libevdev-dev
  # The camera imaging server's event channel is a WebSocket.
  qt6-websockets-dev
  libxcb1-dev libxcb-keysyms1-dev
  # Scanners through SANE (its test scanner is in libsane1), cameras through libgphoto2 (its folder
  # driver serves the camera tests), udev for their hot-plug, GIO for the desktop's other virtual
  # folders (phones over MTP) that the image import reads.
  libsane-dev libsane1 libgphoto2-dev libgphoto2-6 libudev-dev libglib2.0-dev
  # Cameras and video grabbers through V4L2, with libv4l2's and libv4lconvert's format conversion.
  libv4l-dev
  # Printing goes to the machine's CUPS printers (whose library says whether a queue took a
  # document); the faces the prints name resolve through fontconfig to metric-compatible ones.
  libcups2 libcups2-dev fonts-liberation
  # "Send through the mail program" opens the user's mail program with xdg-email.
  xdg-utils
  # The cloud services' JSON replies are read with nlohmann-json.
  nlohmann-json3-dev
  # The installers unpack their archives, and the letter templates (.docx, .odt, zip packages)
  # are filled, with libzip.
  libzip-dev
  # The remote X-ray server's database (its install helper writes the server's settings).
  libsqlite3-dev
  # SQL Server databases are reached through unixODBC with the FreeTDS driver.
  unixodbc-dev tdsodbc
)
# The tests: GoogleTest and Benchmark, the reference tools that judge our output, the servers the
# tests start on loopback (Firebird server, LDAP, an HTTP proxy, a CUPS scheduler with a cups-pdf
# queue, Postfix and Dovecot for the mail), GnuPG, which decrypts the encrypted packages, poppler's tools that judge the printed PDFs, a virtual
# display and a session bus, systemd-analyze for the service units, polkit's DTD for the helper's action,
# SANE's own front end (scanimage) that judges our scans of its test scanner, clang for the
# fuzz targets, eatmydata, under which the tests' scratch databases skip the disk syncs, and the
# BSON codec of the MongoDB Python driver and jq, which judge the cloud documents, python-multipart,
# which judges the multipart uploads, cpp-httplib, the HTTPS service the cloud clients' tests talk to, zip and unzip,
# which make and judge the archives the installers unpack, and python-docx, which reads the filled
# letters back, SQLite's shell, which reads the X-ray server's database back, and the desktop-entry
# validator, which judges the autostart entries.
$run_only || packages+=(
  libgtest-dev libgmock-dev libbenchmark-dev
  locales libxml2-utils
  dbus-daemon libglib2.0-bin systemd polkitd
  dcmtk dicom3tools python3 python3-pydicom python3-numpy python3-gdcm
  clang libclang-rt-dev
  libjpeg-turbo-progs libopenjp2-tools libjxr-tools libgdcm-tools
  firebird3.0-utils firebird3.0-server
  libtiff-tools imagemagick sane-utils
  openssl tinyproxy slapd python3-cryptography strace socat jq
  binutils rhash eatmydata
  libxcb-xtest0-dev xvfb x11-utils xclip
  cups cups-client printer-driver-cups-pdf poppler-utils
  python3-bson python3-docx python3-multipart libcpp-httplib-dev
  postfix dovecot-core dovecot-pop3d curl gnupg
  zip unzip
  sqlite3 desktop-file-utils
  # pxlib reads the Paradox tables the installer writes back in a test-only program; SQLite's
  # ODBC driver is the real driver the ODBC layer's own tests run on.
  pxlib-dev libsqliteodbc
  # The camera tests' imaging server speaks WebSocket through python-websockets.
  python3-websockets
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Tests check that number and date texts do not follow the process locale.
if ! $run_only && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  "${sudo_cmd[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
