#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: asks apt only for what is missing, and updates the package lists only then.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  locales
  libpugixml-dev libxml2-dev
  libxml2-utils
  libicu-dev
  qt6-base-dev qt6-svg-dev
  dbus-daemon libglib2.0-bin
  adwaita-icon-theme
  libemf2svg-dev
  dcmtk libdcmtk-dev python3 python3-pydicom python3-numpy python3-gdcm
  clang libclang-rt-dev
  libopencv-dev
  libjpeg-dev libturbojpeg0-dev libjpeg-turbo-progs libopenjp2-7-dev libopenjp2-tools libpng-dev
  libjxr-dev libjxr-tools libgdcm-dev libgdcm-tools
  zlib1g-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libtiff-dev libtiff-tools imagemagick
  libgsf-1-dev libexif-dev
  libssl-dev openssl libcurl4-openssl-dev tinyproxy
  libldap-dev slapd
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  qt6-serialport-dev libevdev-dev
  libxcb1-dev libxcb-keysyms1-dev libxcb-xtest0-dev xvfb x11-utils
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
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  "${sudo_cmd[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
