#!/usr/bin/env bash
# Runs every shell block of README.md as it stands, in order, in a scratch folder laid out as a
# checkout after scripts/run.sh: build/release is the build under test, data/ the repository's
# data (a tree of links, so nothing a block writes reaches the repository). A block that is not
# to be run says so, and why, on the line before it (`<!-- not run: ... -->`, or
# `<!-- run by ... -->` for one another test runs); any other block that is not `sh` fails the test.
# Usage: readme-test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
readme=$source_dir/README.md

fail() { echo "FAILED: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build" "$work/blocks"
ln -s "$build_dir" "$work/build/release"
cp -rs "$source_dir/data" "$work/data"
# GNU parallel's list of machines: this one only.
echo : > "$work/machines.txt"

# Each block into its own file, named by the line it starts on and what is to be done with it.
awk -v out="$work/blocks" '
  /^```/ && !inside {
    inside = 1; language = substr($0, 4)
    kind = (previous ~ /^<!-- (not run:|run by) .*-->$/) ? "skip" : (language == "sh" ? "run" : "unmarked")
    file = sprintf("%s/%05d-%s", out, NR, kind); printf "" > file; next
  }
  /^```/ && inside { inside = 0; close(file); next }
  inside { print > file; next }
  NF { previous = $0 }
' "$readme"

ran=0 skipped=0
for block in "$work"/blocks/*; do
  line=$(basename "$block" | cut -d- -f1 | sed 's/^0*//')
  case $block in
    *-unmarked) fail "README.md:$line: a code block that is neither a shell block run here nor marked <!-- not run: WHY -->" ;;
    *-skip) skipped=$((skipped + 1)); continue ;;
  esac
  echo "== README.md:$line"
  sed 's/^/   /' "$block"
  (cd "$work" && bash -euo pipefail "$block") || fail "README.md:$line: the block ended with status $?"
  ran=$((ran + 1))
done
(( ran > 0 )) || fail "no shell block found in README.md"

# What the blocks say they make.
(( $(wc -l < "$work/forms.jsonl") == 13 )) || fail "forms.jsonl should hold a record for each of the 13 sample pages"
grep -q '"Name":{"text":"' "$work/forms.jsonl" || fail "forms.jsonl holds no Name field"
(( $(wc -l < "$work/batch.jsonl") == 13 )) || fail "batch.jsonl should hold a record for each of the 13 sample pages"
[[ -s $work/unverified.csv && -s $work/overlay.png ]] || fail "unverified.csv or overlay.png was not written"
(( $(wc -l < "$work/two-pages.jsonl") == 2 )) || fail "two-pages.jsonl should hold a record for each page of the file"
(( $(grep -c '"error"' "$work/some.jsonl") == 1 )) || fail "some.jsonl should hold one page that failed"
ls "$work"/images/01-blue-ball-point-01/*.tif > /dev/null || fail "the kept images are not in images/01-blue-ball-point-01"
[[ $(grep -o '"formType":"[0-9]*"' "$work/pile.jsonl" | tr '\n' ' ') == '"formType":"0733" "formType":"0420" "formType":"0420" ' ]] ||
  fail "pile.jsonl should hold form 0733's page, then two of form 0420"
echo "README.md: $ran blocks run, $skipped marked as run elsewhere or not runnable"
