#!/usr/bin/env bash
# ./build.sh example : install what is missing, build the two programs (and kernel.ptx when nvcc
#                      is there), generate the example bank and render it
# ./build.sh test    : install what is missing, build everything, fuzz the readers briefly, run
#                      every test
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake ninja-build pkg-config libpng-dev zlib1g-dev libtinyxml2-dev
          ocl-icd-opencl-dev opencl-headers pocl-opencl-icd libgtest-dev libbenchmark-dev)

# The test command also fuzzes the readers for a bounded time (tests/fuzz).
fuzz_packages=(clang libclang-rt-14-dev)

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# build [--target NAME]: configure, then build everything or the target named.
build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build "$@"
}

run_example() {
  local out=build/example
  mkdir -p "$out"
  ./build/generator/ifs-generate bankv3 examples/sierpinski.ifs "$out/sierpinski.bank" examples/scene.txt 1000000 0 1 0
  echo "Wrote $out/sierpinski.bank"
  # sphere-render reads its kernel sources and the banks from its working folder.
  cp kernels/*.cl "$out/"
  printf '%s\n' "sierpinski.bank" > "$out/banks.txt"
  (cd "$out" && ../renderer/sphere-render ../../examples/render.xml banks.txt sierpinski.png \
    ../../examples/scene.txt 0)
  echo "Wrote $out/sierpinski.png"
}

case "${1:-}" in
  example) install_missing "${packages[@]}"; build --target programs; run_example ;;
  test)
    install_missing "${packages[@]}" "${fuzz_packages[@]}"
    build
    tests/fuzz/run_fuzz.sh 15
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    ;;
  *) echo "Usage: ./build.sh example|test"; exit 2 ;;
esac
