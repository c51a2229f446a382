#!/usr/bin/env bash
# Installs the Debian packages that one step needs and fetches the Debian source packages that
# CMake builds into the deliverables (TinyXML, libsoxr, Highway), into the Windows offline host
# (libsndfile) and into the Windows tree's benchmarks (Google Benchmark). Idempotent.
#   scripts/setup.sh [build|render|test|bench]   (default: test, which needs everything but bench)
#     build    the release tree: deliverables, offline host, tests and benchmarks
#     render   build, and the Windows tree with wine to run its deliverables
#     test     render, and the sanitizer, fuzzing and editor-window passes
#     bench    build, and the peers that bench/peers measures Velquin against (run by hand)
set -euo pipefail
cd "$(dirname "$0")/.."

step=${1:-test}

build_packages=(
  build-essential cmake pkg-config dpkg-dev patch
  libgtest-dev libgmock-dev libbenchmark-dev
  libstb-dev libsndfile1-dev libx11-dev libxext-dev
  juce-modules-source-data nlohmann-json3-dev
  fonts-roboto-unhinted fonts-dejavu-core
)
# The Windows tree (Ninja, like every tree but the release one) and wine to run what it builds.
render_packages=(ninja-build g++-mingw-w64-x86-64-posix wine64)
# clang for the fuzzing pass (its sanitizer runtimes come in below, in clang's own version),
# llvm for symbolised sanitizer reports, XTest and Xvfb for the editor-window tests, and a
# third-party VST2 plug-in that the offline host's tests load.
test_packages=(clang llvm libxtst-dev xvfb lsp-plugins-vst)
bench_packages=(libsleef-dev liblilv-dev lsp-plugins-lv2 calf-plugins)

case "$step" in
  build) packages=("${build_packages[@]}") ;;
  render) packages=("${build_packages[@]}" "${render_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${render_packages[@]}" "${test_packages[@]}") ;;
  bench) packages=("${build_packages[@]}" "${bench_packages[@]}") ;;
  *)
    echo "usage: scripts/setup.sh [build|render|test|bench]" >&2
    exit 2
    ;;
esac

# Linked statically into every deliverable, so that a user's machine needs none of them (Highway:
# the vector code of the DSP chain and its choice of instruction set at run time); and
# libsndfile, which the Windows tree's offline host links (Linux trees use the system's), and
# Google Benchmark, which the Windows tree's benchmarks link (Linux trees use the system's).
# Each is unpacked, with Debian's patches applied, into third_party_dir/<source package>;
# cmake/ThirdParty*.cmake builds them in every build tree with that tree's flags.
source_packages=(tinyxml libsoxr libsndfile highway benchmark)
third_party_dir=build/third-party
apt_lists=/etc/apt/sources.list.d
soxr_patches=(third-party/soxr/patches/*.patch)

# How long to wait for another package manager (an unattended upgrade right after boot, say).
apt_lock_wait_seconds=900

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# apt-get, waiting while another package manager holds its locks. apt-get itself waits for
# dpkg's lock when told to, but not for the package lists' lock that "update" takes: that one
# is retried here until the same deadline.
apt_get() {
  local deadline=$((SECONDS + apt_lock_wait_seconds)) errors told=""
  errors=$(mktemp)
  until $SUDO env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout="$apt_lock_wait_seconds" "$@" 2>"$errors"; do
    if ! grep -q "Could not get lock" "$errors" || [ "$SECONDS" -ge "$deadline" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return 1
    fi
    if [ -z "$told" ]; then
      echo "setup.sh: another package manager is running; waiting for it (at most ${apt_lock_wait_seconds}s)" >&2
      told=yes
    fi
    sleep 5
  done
  cat "$errors" >&2
  rm -f "$errors"
}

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

# The Debian version of an unpacked source package, from the first line of its changelog.
unpacked_version() {
  sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' "$third_party_dir/src/$1/debian/changelog"
}

# The newest version of a source package that the package lists know, or nothing.
newest_source_version() {
  local newest="" version
  for version in $(apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p'); do
    if [ -z "$newest" ] || dpkg --compare-versions "$version" gt "$newest"; then newest=$version; fi
  done
  echo "$newest"
}

# The unpacked sources stay as they are until removed, so that every tree builds the same code:
# a newer revision is announced, not taken.
report_newer_sources() {
  local name have newest
  for name in "${source_packages[@]}"; do
    have=$(unpacked_version "$name")
    newest=$(newest_source_version "$name")
    if [ -n "$newest" ] && dpkg --compare-versions "$newest" gt "$have"; then
      echo "setup.sh: Debian has $name $newest; the build uses $have from $third_party_dir/src/$name." >&2
      echo "  To build with $newest: rm -rf $third_party_dir/src/$name && scripts/setup.sh $step" >&2
    fi
  done
}

# Our libsoxr patches are applied at build time to a copy of the unpacked source; a source they
# no longer fit stops here with what to do, rather than deep inside a build.
# The build applies them one after another, each onto the ones before it, so they are tried the
# same way on a scratch copy.
check_soxr_patches() {
  local patch_file source=$third_party_dir/src/libsoxr scratch
  scratch=$(mktemp -d)
  cp -a "$source/." "$scratch"
  for patch_file in "${soxr_patches[@]}"; do
    [ -f "$patch_file" ] || continue
    if ! patch --batch --forward --quiet -p1 -d "$scratch" -i "$PWD/$patch_file" >/dev/null; then
      rm -rf "$scratch"
      echo "setup.sh: our patch $patch_file no longer applies to Debian's libsoxr $(unpacked_version libsoxr)" \
           "in $source." >&2
      echo "  Bring the patch up to date with that source (its tests compare the patched library" \
           "with this one to the bit)," >&2
      echo "  or build with the revision it was made for." >&2
      exit 1
    fi
  done
  rm -rf "$scratch"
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
  apt_get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  for s in "${unfetched[@]}"; do
    fetch_source "$s"
  done
fi

# The sanitizer and fuzzing runtimes of the installed clang, in its own version.
if [ "$step" = test ]; then
  clang_major=$(clang -dumpversion | cut -d. -f1)
  runtime=libclang-rt-$clang_major-dev
  if ! dpkg-query -W -f='${Status}' "$runtime" 2>/dev/null | grep -q "install ok installed"; then
    apt_get install -y -qq --no-install-recommends "$runtime"
  fi
fi

report_newer_sources
check_soxr_patches
