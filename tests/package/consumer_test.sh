#!/usr/bin/env bash
# Builds Calcora with shared or static libraries, installs it into a prefix of its
# own, then configures, builds and runs a program outside the tree that finds it with
# find_package. The build folders stay, so a second run only rebuilds what changed.
# Usage: consumer_test.sh shared|static <source folder> <work folder> <jobs>
set -euo pipefail
variant=$1 source=$2 work=$3 jobs=$4
case "$variant" in
  shared) shared=ON ;;
  static) shared=OFF ;;
  *) echo "variant must be shared or static" >&2; exit 2 ;;
esac
build=$work/build prefix=$work/prefix consumer=$work/consumer
rm -rf "$prefix" "$consumer"

cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=$shared \
  -DCALCORA_BUILD_TESTS=OFF -DCALCORA_BUILD_BENCHMARKS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" \
  >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
cmake --install "$build" >/dev/null

# The program's sources are copied out, so that nothing of the tree is in reach.
cp -r "$source/tests/package/consumer" "$consumer"
cmake -S "$consumer" -B "$consumer/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$consumer/build" -j "$jobs" >/dev/null

plugin_dir=$(find "$prefix" -name 'libcalcora_designer.so' -printf '%h\n' | head -n1)
if [ -z "$plugin_dir" ]; then
  echo "the Designer plugin was not installed" >&2
  exit 1
fi
QT_PLUGIN_PATH=$(dirname "$plugin_dir") QT_QPA_PLATFORM=offscreen "$consumer/build/consumer"
