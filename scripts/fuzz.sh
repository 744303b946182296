#!/usr/bin/env bash
# Runs every fuzzer for the given number of seconds from its seed corpus. Fails on the first
# crash, leak or sanitizer report; findings go to build/fuzz/findings/, never into the corpus.
set -euo pipefail
bin_dir=${1:?usage: fuzz.sh BIN_DIR SECONDS}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
findings="$root/build/fuzz/findings"
mkdir -p "$findings"

for name in xml text loader list_file listing journal; do
  work=$(mktemp -d)  # new inputs go here, so the committed corpus stays as it is
  echo "fuzz: ${name}_fuzzer for ${seconds}s"
  if ! "$bin_dir/${name}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/${name}-" \
      "$work" "$root/fuzz/corpus/$name" > "$findings/${name}.log" 2>&1; then
    tail -n 60 "$findings/${name}.log"
    echo "fuzz: ${name}_fuzzer failed; the input is in $findings" >&2
    rm -rf "$work"
    exit 1
  fi
  grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$findings/${name}.log" | tail -n 2
  rm -rf "$work"
done
