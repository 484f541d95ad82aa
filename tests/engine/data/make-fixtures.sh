#!/bin/sh
# Remakes the peers' exports of the fixture tree that tst_import rebuilds: run it where ncdu and
# gdu are installed and check in what it writes beside it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=/tmp/dirweight-fixture
rm -rf "$root"
mkdir -p "$root/tree/a/deep" "$root/tree/b" "$root/tree/skipme/inner"
cd "$root/tree"
printf 'hello world\n' > a/one.txt
head -c 5000 /dev/zero > a/deep/z.bin
ln a/deep/z.bin b/z-link.bin
truncate -s 1000000 b/sparse.img
printf 'abc' > skipme/inner/x.txt
printf '12345' > "$(printf 'odd\377name\ttab')"
printf 'x' > 'quote"back\slash'
cd "$root"
ncdu -0 -o "$here/ncdu-1.18.json" --exclude skipme tree
gdu -n -o "$here/gdu-5.22.json" -i "$root/tree/skipme" tree
rm -rf "$root"
