#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run, and fetches the Debian
# source packages that CMake builds into the deliverables (TinyXML, libsoxr) and into the Windows
# offline host (libsndfile). Idempotent.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git dpkg-dev patch
  clang libclang-rt-14-dev llvm
  libgtest-dev libgmock-dev libbenchmark-dev
  libsleef-dev  # only bench/core/dsp compares against it
  libstb-dev libsndfile1-dev
  libx11-dev libxext-dev libxcursor-dev libxtst-dev
  juce-modules-source-data fst-dev
  fonts-roboto fonts-dejavu-core
  xvfb x11-apps x11-utils netpbm
  lsp-plugins-vst lsp-plugins-lv2 calf-plugins liblilv-dev lilv-utils linux-perf
  g++-mingw-w64-x86-64-posix wine64 wine
)

# Linked statically into every deliverable, so that a user's machine needs none of them (Highway:
# the vector code of the DSP chain and its choice of instruction set at run time); and
# libsndfile, which the Windows tree's offline host links (Linux trees use the system's), and
# Google Benchmark, which the Windows tree's benchmarks link (Linux trees use the system's).
# Each is unpacked, with Debian's patches applied, into third_party_dir/<source package>;
# cmake/ThirdParty*.cmake builds them in every build tree with that tree's flags.
source_packages=(tinyxml libsoxr libsndfile highway benchmark)
third_party_dir=build/third-party
apt_lists=/etc/apt/sources.list.d

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# Prints deb822 stanzas that copy every binary-package stanza of the given .sources file as a
# source-package stanza: same archives, suites, components and keys, only "Types: deb-src".
# Stanzas that already list deb-src are left out.
source_stanzas_deb822() {
  awk '
    function flush() {
      if (n > 0 && is_deb && !has_src) {
        if (printed) print ""
        for (i = 1; i <= n; i++) print lines[i]
        printed = 1
      }
      n = 0; is_deb = 0; has_src = 0
    }
    /^[[:space:]]*$/ { flush(); next }
    /^Types:/ {
      for (f = 2; f <= NF; f++) { if ($f == "deb") is_deb = 1; if ($f == "deb-src") has_src = 1 }
      lines[++n] = "Types: deb-src"
      next
    }
    { lines[++n] = $0 }
    END { flush() }
  ' "$1"
}

# The same for a one-line-style list: every "deb ..." line again as "deb-src ...".
source_lines_one_line() {
  sed -n -E 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$1"
}

# Writes $2 with the content $1 unless it already holds exactly that.
write_if_changed() {
  local content=$1 file=$2
  if [ -z "$content" ]; then return; fi
  if [ -f "$file" ] && [ "$(cat "$file")" = "$content" ]; then return; fi
  printf '%s\n' "$content" | $SUDO tee "$file" >/dev/null
}

# apt-get source needs deb-src entries; they are derived from the machine's own Debian list so
# that sources come from the same archives (and snapshot, if any) as the installed packages.
enable_source_entries() {
  if [ -f $apt_lists/debian.sources ]; then
    write_if_changed "$(source_stanzas_deb822 $apt_lists/debian.sources)" $apt_lists/debian-src.sources
  elif [ -f /etc/apt/sources.list ]; then
    write_if_changed "$(source_lines_one_line /etc/apt/sources.list)" $apt_lists/debian-src.list
  fi
}

# Unpacks a source package into third_party_dir/src/<name>; dpkg-source applies Debian's patches.
# apt-get has checked every file against the archive's signed index, so dpkg-source need not look
# for the uploader's key. As root, apt downloads as itself: the folder is not _apt's to write.
fetch_source() {
  local name=$1 downloads=$third_party_dir/downloads/$1
  rm -rf "$downloads"
  mkdir -p "$downloads" "$third_party_dir/src"
  (
    cd "$downloads"
    apt-get source --download-only -qq -o APT::Sandbox::User=root "$name"
    dpkg-source --no-check -x ./*.dsc unpacked >/dev/null
  )
  mv "$downloads/unpacked" "$third_party_dir/src/$name"
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
unfetched=()
for s in "${source_packages[@]}"; do
  [ -f "$third_party_dir/src/$s/debian/changelog" ] || unfetched+=("$s")
done

if [ ${#missing[@]} -gt 0 ] || [ ${#unfetched[@]} -gt 0 ]; then
  if [ ${#unfetched[@]} -gt 0 ]; then enable_source_entries; fi
  $SUDO apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  for s in "${unfetched[@]}"; do
    fetch_source "$s"
  done
fi
