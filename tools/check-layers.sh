#!/bin/sh
# check-layers.sh SRC: fails when a file under SRC includes from a layer
# above its own. The layers, lowest first; the folders on one line are
# peers, which may not include each other either.
set -eu
src=${1:-src}
rank() {
  case $1 in
    base) echo 0 ;;
    platform) echo 1 ;;
    core) echo 2 ;;
    load) echo 3 ;;
    scan | update) echo 4 ;;
    # The converters beside VELDRO, each a program on the layers it reads
    # and writes with: mkticcfg, mkareadat, veldro-fb-maximus.
    fidoconfig | areadat | fbmaximus) echo 4 ;;
    run) echo 5 ;;
    check) echo 6 ;;
    kit) echo 7 ;;
    *) echo "" ;;
  esac
}
status=0
for file in $(find "$src" -name '*.h' -o -name '*.cpp' | sort); do
  folder=$(basename "$(dirname "$file")")
  own=$(rank "$folder")
  if [ -z "$own" ]; then
    echo "$file: the folder $folder is not a known layer"
    status=1
    continue
  fi
  # Each #include "folder/..." names the layer it reaches into.
  for used in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^/"]*\)\/.*/\1/p' "$file" | sort -u); do
    [ "$used" = "$folder" ] && continue
    theirs=$(rank "$used")
    if [ -z "$theirs" ] || [ "$theirs" -ge "$own" ]; then
      echo "$file: includes from $used, which is not below $folder"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
