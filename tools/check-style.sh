#!/usr/bin/env bash
# Fails on any formatting or lint error: C and C++ against the root .clang-format, JavaScript, CSS and
# HTML against Prettier, JavaScript against ESLint. `npx prettier --write .` and
# `git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format -i` mend the formatting.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run --Werror
npx prettier --check --log-level warn .
npx eslint .
