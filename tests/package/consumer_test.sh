#!/usr/bin/env bash
# Builds a program outside the tree that uses Calcora, and runs it:
#   shared, static   Calcora built with shared or static libraries and installed into a
#                    prefix of its own; the program finds it with find_package, and is
#                    built a second time by hand with the flags pkg-config gives;
#   subdirectory     the program adds the source tree with add_subdirectory;
#   fetchcontent     the program fetches an archive of the source tree with FetchContent.
# The build folders stay, so a second run only rebuilds what changed.
# Usage: consumer_test.sh shared|static|subdirectory|fetchcontent <source folder> <work folder> <jobs>
set -euo pipefail
variant=$1 source=$2 work=$3 jobs=$4
build=$work/build prefix=$work/prefix consumer=$work/consumer
mkdir -p "$work"

# The program's sources are copied out, so that nothing of the tree is in reach.
rm -rf "$consumer"
cp -r "$source/tests/package/consumer" "$consumer"

case "$variant" in
  shared | static)
    shared=OFF
    if [ "$variant" = shared ]; then shared=ON; fi
    rm -rf "$prefix"
    cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=$shared \
      -DCALCORA_BUILD_TESTS=OFF -DCALCORA_BUILD_BENCHMARKS=OFF -DCALCORA_BUILD_DEMO=OFF \
      -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
    cmake --build "$build" -j "$jobs" >/dev/null
    cmake --install "$build" >/dev/null
    consume=(-DCMAKE_PREFIX_PATH="$prefix")
    consumer_build=$consumer/build
    plugins=$prefix
    ;;
  subdirectory)
    consume=(-DCALCORA_CONSUME=subdirectory -DCALCORA_SOURCE="$source")
    consumer_build=$build  # it holds Calcora's build too, kept between runs
    plugins=$build
    ;;
  fetchcontent)
    # The same files every time give the same archive, so that an unchanged tree is not
    # fetched and built again.
    archive=$work/calcora-src.tar.gz
    if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
      (cd "$source" && git ls-files -z --cached --others --exclude-standard) \
        | tar -C "$source" --null -T - --sort=name --mtime=@0 --owner=0 --group=0 \
          --numeric-owner --transform 's,^,calcora/,' -cf - | gzip -n >"$archive"
    else
      tar -C "$source/.." --exclude=build --sort=name --mtime=@0 --owner=0 --group=0 \
        --numeric-owner -cf - "$(basename "$source")" | gzip -n >"$archive"
    fi
    consume=(-DCALCORA_CONSUME=fetchcontent -DCALCORA_SOURCE="$archive"
             -DCALCORA_SOURCE_SHA256="$(sha256sum "$archive" | cut -d' ' -f1)")
    consumer_build=$build
    plugins=$build
    ;;
  *) echo "variant must be shared, static, subdirectory or fetchcontent" >&2; exit 2 ;;
esac

cmake -S "$consumer" -B "$consumer_build" -DCMAKE_BUILD_TYPE=Release "${consume[@]}" >/dev/null
cmake --build "$consumer_build" -j "$jobs" >/dev/null

plugin_dir=$(find "$plugins" -name 'libcalcora_designer.so' -printf '%h\n' | head -n1)
if [ -z "$plugin_dir" ]; then
  echo "the Designer plugin was not built or installed" >&2
  exit 1
fi
run() { QT_PLUGIN_PATH=$(dirname "$plugin_dir") QT_QPA_PLATFORM=offscreen "$@"; }
run "$consumer_build/consumer"

if [ "$variant" = shared ] || [ "$variant" = static ]; then
  pc=$(find "$prefix" -name calcora.pc -printf '%h\n' | head -n1)
  export PKG_CONFIG_PATH=$pc
  # shellcheck disable=SC2046 # the flags are words
  c++ -std=c++20 "$consumer/main.cpp" -o "$consumer/consumer_pc" -I"$consumer/own" \
    $(pkg-config --cflags --libs calcora Qt6UiTools) \
    -Wl,-rpath,"$(pkg-config --variable=libdir calcora)"
  run "$consumer/consumer_pc"
  # Every installed header is under calcora/ and compiles alone.
  include=$(pkg-config --variable=includedir calcora)
  stray=$(find "$include" -type f ! -path "$include/calcora/*")
  [ -z "$stray" ] || { echo "installed outside calcora/: $stray" >&2; exit 1; }
  find "$include/calcora" -name '*.h' | while read -r header; do
    # shellcheck disable=SC2046 # the flags are words
    echo "#include <${header#"$include"/}>" |
      c++ -std=c++20 -fsyntax-only -x c++ - -I"$consumer/own" $(pkg-config --cflags calcora) ||
      { echo "$header does not compile alone" >&2; exit 1; }
  done
fi
