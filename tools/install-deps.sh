#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 or 13 machine (with --bench, what the benchmark
# needs too); a no-op when all is there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config clang clang-format libclang-rt-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libegl-dev libgles-dev libbrotli-dev libacl1-dev nlohmann-json3-dev libgtest-dev
  nodejs npm
  xvfb xauth xdotool x11-utils imagemagick chromium binutils-mingw-w64-x86-64 gnuplot-nox python3
  fonts-dejavu-core fonts-noto-cjk fonts-noto-core
)
# What `make bench` needs besides (it passes --bench): Google Benchmark for the in-process figures.
bench_packages=(libbenchmark-dev)
if [[ ${1:-} == --bench ]]; then packages+=("${bench_packages[@]}"); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node comes with the machine on some images; only ask apt for it when no node is on the PATH.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
read -ra missing <<<"${missing[*]}"
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" = 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
