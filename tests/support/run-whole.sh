#!/bin/sh
# Runs each test binary given (full paths) whole, in its own folder, four at a time, and fails when
# any of them fails. CTest runs one test per process; run whole, the tests of a binary share the
# process (one GL context, one OpenCL context, one Demo), which their fixtures must allow.
set -u
status=0
out=$(mktemp -d)
for binary in "$@"; do
    echo "$binary"
done | xargs -P 4 -I {} sh -c '
    name=$(basename "$1")
    if (cd "$(dirname "$1")" && "$1" --gtest_brief=1 > "$2/$name.log" 2>&1); then
        echo "passed run whole: $name"
    else
        echo "FAILED run whole: $name" | tee "$2/$name.failed"
        tail -n 40 "$2/$name.log"
    fi' sh {} "$out"
ls "$out"/*.failed > /dev/null 2>&1 && status=1
rm -rf "$out"
exit $status
