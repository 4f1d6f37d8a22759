#!/bin/sh
# check-first-setup.sh BUILD_DIR SOURCE_DIR TICKSTANDIN
# The README's first setup, as a new sysop types it, on a copy of this
# machine: the commands between its "first setup" marks, run by sh -e as
# root after the .deb is installed, in a root of their own (this machine's
# root under an overlay, in a mount namespace, so nothing of the real one is
# written). htick is the stand-in TICKSTANDIN in /usr/local/bin, where a
# build from Husky's sources puts it. systemd is not running in such a root:
# systemctl there is a stand-in that notes what it was asked. Then one .TIC file and its file land in binkd's inbound, and the kit
# run as binkd's exec line runs it must toss it and update its area: the
# file-base program of the setup gets AREA.DAT and the area's name.
# Exit 77: not root, or no unshare, overlay, binkd or dpkg here.
set -eu
export LC_ALL=C
umask 022
skip() { echo "skip: $*"; exit 77; }
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }

# check-first-setup.sh --inside SCRATCH: the part that runs in the namespace.
if [ "${1-}" = --inside ]; then
  scratch=$2
  root=$scratch/root
  mount --make-rprivate /
  mount -t tmpfs tmpfs "$scratch/layer"
  mkdir "$scratch/layer/upper" "$scratch/layer/work"
  mount -t overlay overlay -o "lowerdir=/,upperdir=$scratch/layer/upper,workdir=$scratch/layer/work" "$root"
  for system in proc dev sys; do mount --rbind "/$system" "$root/$system"; done
  mkdir -p "$root/tmp/first-setup"
  mount --bind "$scratch/in" "$root/tmp/first-setup"
  exec chroot "$root" /bin/sh -eu /tmp/first-setup/inside.sh
fi

build=$1
source=$2
tickstandin=$3
version=${VELDRO_VERSION:?the version comes from the build}
[ "$(id -u)" -eq 0 ] || skip "the first setup runs as root: it installs the .deb and writes /etc (in a copy of the root)"
for program in unshare chroot dpkg-deb cpack; do
  command -v "$program" >/dev/null 2>&1 || skip "$program is not installed"
done
[ -x /usr/sbin/binkd ] || skip "binkd is not installed (sh tools/ensure-packages.sh tests)"
grep -qw overlay /proc/filesystems || modprobe overlay 2>/dev/null || skip "the kernel has no overlay file system"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/layer" "$scratch/root" "$scratch/in"

# The commands, as the README shows them: its sh block between the marks.
sed -n '/^<!-- first setup -->$/,/^<!-- \/first setup -->$/p' "$source/README.md" |
  sed '1d;$d' > "$scratch/block"
[ "$(head -n 1 "$scratch/block")" = '```sh' ] && [ "$(tail -n 1 "$scratch/block")" = '```' ] ||
  fail "the README's first setup is no sh block between <!-- first setup --> and <!-- /first setup -->"
sed '1d;$d' "$scratch/block" > "$scratch/in/setup.sh"
grep -q 'veldro-after-session' "$scratch/in/setup.sh" || fail "the README's first setup never runs veldro-after-session"

# cpack builds the tree first: one case at a time, as the other package tests do.
flock "$build" cmake --build "$build" --target preinstall > "$scratch/preinstall" 2>&1 ||
  { cat "$scratch/preinstall" >&2; fail "the build before cpack"; }
cpack -G DEB -B "$scratch/packages" --config "$build/CPackConfig.cmake" > "$scratch/cpack" 2>&1 ||
  { cat "$scratch/cpack" >&2; fail "cpack"; }
cp "$scratch/packages/veldro_${version}_$(dpkg --print-architecture).deb" "$scratch/in/veldro.deb"
cp "$tickstandin" "$scratch/in/htick"

# systemctl where no systemd runs: what it was asked, noted.
cat > "$scratch/in/systemctl" <<'END'
#!/bin/sh
echo "systemctl $*" >> /tmp/first-setup/systemctl.log
END
chmod 0755 "$scratch/in/systemctl"

cat > "$scratch/in/inside.sh" <<'END'
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
here=/tmp/first-setup
dpkg -i "$here/veldro.deb" > "$here/dpkg.out" 2>&1 || { cat "$here/dpkg.out" >&2; exit 1; }
install -m 0755 "$here/htick" /usr/local/bin/htick
install -m 0755 "$here/systemctl" "/usr/local/sbin/$(basename "$here/systemctl")"
status=0
sh -eu "$here/setup.sh" > "$here/setup.out" 2>&1 || status=$?
echo "$status" > "$here/setup.status"
[ "$status" -eq 0 ] || exit 0
# A session's result, as binkd leaves it: the file and its .TIC in the inbound.
printf 'first game\n' > /var/spool/ftn/inb/GAME1.ZIP
printf 'Area GAMES\r\nOrigin 2:9999/1\r\nFrom 2:9999/1\r\nFile GAME1.ZIP\r\nPw secret\r\n' > /var/spool/ftn/inb/AB000001.TIC
chown ftn:ftn /var/spool/ftn/inb/GAME1.ZIP /var/spool/ftn/inb/AB000001.TIC
status=0
cd /var/spool/ftn/inb && runuser -u ftn -- veldro-after-session > "$here/run.out" 2>&1 || status=$?
echo "$status" > "$here/run.status"
[ -e /bbs/files/games/GAME1.ZIP ] && echo tossed > "$here/tossed" || true
END

unshare -m sh "$0" --inside "$scratch" || fail "the namespace for the first setup could not be made"
[ -f "$scratch/in/setup.status" ] || fail "the .deb did not install: $(cat "$scratch/in/dpkg.out" 2>/dev/null)"
if [ "$(cat "$scratch/in/setup.status")" -ne 0 ]; then
  cat "$scratch/in/setup.out" >&2
  fail "the README's first setup ended with $(cat "$scratch/in/setup.status")"
fi
grep -qx 'systemctl enable --now veldro.timer' "$scratch/in/systemctl.log" ||
  fail "the first setup enabled no veldro.timer: $(cat "$scratch/in/systemctl.log")"
status=$(cat "$scratch/in/run.status")
[ "$status" -eq 0 ] || { cat "$scratch/in/run.out" >&2; fail "the first run after a session ended with $status"; }
[ -f "$scratch/in/tossed" ] || { cat "$scratch/in/run.out" >&2; fail "htick's toss did not put GAME1.ZIP in /bbs/files/games"; }
grep -q '^fbp: update /bbs/max/AREA.DAT Games *$' "$scratch/in/run.out" ||
  { cat "$scratch/in/run.out" >&2; fail "the file-base program was not run for Games"; }
grep -q 'areas updated: Games;' "$scratch/in/run.out" ||
  { cat "$scratch/in/run.out" >&2; fail "the kit's summary names no update of Games"; }
echo "the README's first setup, then a session's .TIC file: Games updated"
