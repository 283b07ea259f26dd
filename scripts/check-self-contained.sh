#!/bin/sh
# Fails when a tracked build, test, benchmark or fuzz file refers to a path
# outside the repository: everything a fresh clone's tests need lives inside
# it (test files under tests/data/).
set -e
cd "$(dirname "$0")/.."
found=$(git ls-files -- 'CMakeLists.txt' '*/CMakeLists.txt' 'cmake/*' 'tests/*' 'bench/*' \
          'fuzz/*' 'scripts/*' '.ci/*' |
        grep -v '^tests/data/' | grep -v '^fuzz/corpus/' | grep -v '^scripts/check-self-contained.sh$' |
        xargs grep -nE '(SOURCE_DIR|BINARY_DIR)\}/\.\.|\.\./shared' \
          -- 2>/dev/null || true)
if [ -n "$found" ]; then
  echo "These lines refer to paths outside the repository:" >&2
  echo "$found" >&2
  exit 1
fi
