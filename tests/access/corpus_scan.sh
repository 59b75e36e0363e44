#!/bin/sh
# Unpacks the real-file corpus (once) and reads every table of every file in it and in the
# files with reference readings. Usage: corpus_scan.sh SCANNER CORPUS_DIR REAL_ACCESS_DIR UNPACK_DIR [RUNNER]
# (RUNNER runs the scanner: Wine for a Windows build). Exits 77 (skipped) when the corpus is not there.
set -e
scanner=$1 corpus=$2 real=$3 unpack=$4 runner=${5:-}
[ -d "$corpus" ] && [ -d "$real" ] || { echo "no corpus at $corpus"; exit 77; }
for set in "$corpus"/*/; do
  name=$(basename "$set")
  [ -f "$set/files.tar.xz" ] || continue
  if [ ! -f "$unpack/$name.stamp" ] || [ "$set/files.tar.xz" -nt "$unpack/$name.stamp" ]; then
    rm -rf "$unpack/$name" && mkdir -p "$unpack/$name"
    tar -xJf "$set/files.tar.xz" -C "$unpack/$name"
    touch "$unpack/$name.stamp"
  fi
done
exec ${runner:+"$runner"} "$scanner" "$unpack" "$real"
