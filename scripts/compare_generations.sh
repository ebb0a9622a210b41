#!/usr/bin/env bash
# Generates the controller's application from two source trees and compares what the generator
# wrote, byte for byte: every source it writes (the tables, the pieces and movers, the service
# interface definition, the EE layout) and its table counts. A rewrite of the sheets or of the
# generator that must not change the application proves it here; the build date, derived from the
# generated tables, is compared with them, so equal files also mean that stored EE files stay valid.
#
#   scripts/compare_generations.sh A B
#
# A and B are git revisions of this repository or directories holding a source tree ("." for the
# working tree). Each tree's own generator is built (in DIR/build/release when the tree has one,
# else in a scratch build folder) and run on that tree's app/ exactly as the build runs it.
# Exit status 0: identical; 1: different (the differing files are listed); 2: could not generate.
# VH_COMPARE_KEEP=DIR keeps the two generations in DIR/a and DIR/b.
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 REV_OR_DIR_A REV_OR_DIR_B" >&2
  exit 2
fi

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
scratch=$(mktemp -d)
worktrees=()
cleanup() {
  for w in "${worktrees[@]}"; do git -C "$repo" worktree remove --force "$w" >/dev/null 2>&1 || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# The source tree of a revision or a directory.
tree_of() {
  local what=$1 label=$2
  if [[ -d $what && -f $what/tools/diagramc/main.cpp ]]; then
    (cd "$what" && pwd)
    return
  fi
  local rev
  rev=$(git -C "$repo" rev-parse --verify --quiet "$what^{commit}") || {
    echo "$what is neither a source tree nor a revision" >&2
    return 2
  }
  git -C "$repo" worktree add --detach "$scratch/tree-$label" "$rev" >/dev/null 2>&1
  worktrees+=("$scratch/tree-$label")
  echo "$scratch/tree-$label"
}

# Builds the tree's generator and runs it on the tree's application into DIR.
generate() {
  local tree=$1 out=$2 label=$3 build
  if [[ -f $tree/build/release/CMakeCache.txt ]]; then
    build=$tree/build/release
  else
    build=$scratch/build-$label
    cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVH_BUILD_BENCH=OFF >"$scratch/cmake-$label.log" 2>&1 || {
      echo "configuring $tree failed; see its log:" >&2
      tail -20 "$scratch/cmake-$label.log" >&2
      return 2
    }
  fi
  cmake --build "$build" --target diagramc -j "${VH_COMPARE_JOBS:-4}" >"$scratch/build-$label.log" 2>&1 || {
    echo "building the generator of $tree failed:" >&2
    tail -20 "$scratch/build-$label.log" >&2
    return 2
  }
  local app=$tree/app args=()
  for opt in pending:pending.list service-first:service_first.list ublock-numbers:userblock_numbers.list \
             latch-lists:latch_lists.list modules:modules.list; do
    [[ -f $app/${opt#*:} ]] && args+=("--${opt%%:*}" "$app/${opt#*:}")
  done
  local name
  name=$(sed -n 's/.*APP_NAME[[:space:]]\+\([^[:space:])]\+\).*/\1/p' "$app/CMakeLists.txt" | head -1)
  [[ -n $name ]] && args+=(--app-name "$name")
  grep -q '^[[:space:]]*COMPLETE' "$app/CMakeLists.txt" && args+=(--complete)
  mapfile -t sheets < <(find "$app" -name '*.sheet' -o -name '*.ublock' | LC_ALL=C sort)
  mkdir -p "$out"
  # The build date is derived from the tables, as in a build without SOURCE_DATE_EPOCH.
  env -u SOURCE_DATE_EPOCH "$build/tools/diagramc/diagramc" --out "$out" --counts "${args[@]}" "${sheets[@]}" \
    >"$out/counts.txt" || {
    echo "the generator of $tree refused its application" >&2
    return 2
  }
  echo "${#sheets[@]}" >"$scratch/files-$label"
}

tree_a=$(tree_of "$1" a) || exit 2
tree_b=$(tree_of "$2" b) || exit 2
generate "$tree_a" "$scratch/a" a || exit 2
generate "$tree_b" "$scratch/b" b || exit 2
if [[ -n ${VH_COMPARE_KEEP:-} ]]; then
  mkdir -p "$VH_COMPARE_KEEP"
  rm -rf "$VH_COMPARE_KEEP/a" "$VH_COMPARE_KEEP/b"
  cp -r "$scratch/a" "$scratch/b" "$VH_COMPARE_KEEP/"
fi

status=0
echo "A: $1 ($(cat "$scratch/files-a") sheet files)  B: $2 ($(cat "$scratch/files-b") sheet files)"
for f in $( (cd "$scratch/a" && ls; cd "$scratch/b" && ls) | LC_ALL=C sort -u); do
  if [[ ! -f $scratch/a/$f || ! -f $scratch/b/$f ]]; then
    echo "DIFFERENT $f: only in $([[ -f $scratch/a/$f ]] && echo A || echo B)"
    status=1
  elif cmp -s "$scratch/a/$f" "$scratch/b/$f"; then
    echo "identical $f ($(wc -c <"$scratch/a/$f") bytes, sha256 $(sha256sum "$scratch/a/$f" | cut -c1-16))"
  else
    echo "DIFFERENT $f: $(cmp "$scratch/a/$f" "$scratch/b/$f" | head -1)"
    status=1
  fi
done
[[ $status -eq 0 ]] && echo "the two generations are byte-identical" || echo "the generations differ"
exit $status
