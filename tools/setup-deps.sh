#!/usr/bin/env bash
# Installs the Debian packages the build and the tests use, when they are missing.
# It never fails its caller: without apt-get, or when installing fails, it says so
# in one line and exits 0 (the build then skips what needs the missing parts).
pkgs="libfreetype-dev libharfbuzz-dev libfontconfig-dev fonts-dejavu-core fonts-stix pkg-config libcairo2-dev poppler-utils man-db groff-base dpkg-dev zlib1g-dev libpng-dev libjpeg-dev qpdf fonts-urw-base35"
# Hyphenation dictionaries for plain's languages; the dictionaries' own library and word
# lists serve only the test that compares our breaks with the library's.
pkgs="$pkgs hyphen-en-us hyphen-de hyphen-fr libhyphen-dev wamerican wngerman wfrench"
# Those of Central and Eastern Europe and Greece; their words for the same test come from
# the spelling dictionaries' word stems.
pkgs="$pkgs hyphen-pl hyphen-cs hyphen-hu hyphen-ru hyphen-uk hyphen-el"
pkgs="$pkgs hunspell-pl hunspell-cs hunspell-hu hunspell-ru hunspell-uk hunspell-el"
# The PDF writers compress their streams with libdeflate when it is there (zlib otherwise).
pkgs="$pkgs libdeflate-dev"

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "setup-deps: apt-get not available; install by hand: $pkgs"
  exit 0
fi

missing=""
for p in $pkgs; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

sudo=""
if [ "$(id -u)" != "0" ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo="sudo -n"
  else
    echo "setup-deps: not root; install by hand:$missing"
    exit 0
  fi
fi

export DEBIAN_FRONTEND=noninteractive
if ! { timeout 600 $sudo apt-get install -y -q --no-install-recommends $missing >/dev/null 2>&1 ||
       { timeout 300 $sudo apt-get update -q >/dev/null 2>&1 &&
         timeout 600 $sudo apt-get install -y -q --no-install-recommends $missing >/dev/null 2>&1; }; }; then
  echo "setup-deps: could not install:$missing (continuing without them)"
fi
exit 0
