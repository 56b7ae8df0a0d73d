# SPDX-License-Identifier: GPL-3.0-or-later
# A file the program names is on the disk with its data: the data is
# flushed before the name is given to it, and the folder after, for every
# way a file is published (a new name, a replaced file, a numbered name, the
# fallback without unnamed files). Read from the system calls themselves
# (strace), in the order the kernel saw them.
. "$(dirname "$0")/lib.sh"
binary=$1
command -v strace >/dev/null || skip "strace is not installed (scripts/install-deps.sh test)"
start_x 320x240
cd "$E2E_TMP"
mkdir shots

file_shims

# check TRACE NAME: the call that gives NAME to the file comes after an
# fsync of the file's data, and an fsync of NAME's folder follows it.
check() {
  python3 - "$1" "$2" <<'PY' || fail "$2: $(cat "$1.verdict")"
import os, re, sys
trace, name = sys.argv[1], sys.argv[2]
lines = [re.sub(r'\)\s+= ', ') = ', re.sub(r'^\d+ +', '', l)) for l in open(trace).read().splitlines()]

def verdict(text):
    open(trace + ".verdict", "w").write(text)
    sys.exit(0 if text == "ok" else 1)

def naming(i):
    """(source, target) when line i gives a name to a file: the source is a
    descriptor (a digit string) or a path."""
    l = lines[i]
    m = re.match(r'linkat\((\d+), "", AT_FDCWD, "([^"]*)", AT_EMPTY_PATH\) = 0', l)
    if m:
        return m.group(1), m.group(2)
    m = re.match(r'linkat\(AT_FDCWD, "/proc/self/fd/(\d+)", AT_FDCWD, "([^"]*)".*\) = 0', l)
    if m:
        return m.group(1), m.group(2)
    m = re.match(r'(?:link|rename)(?:at2?)?\((?:AT_FDCWD, )?"([^"]*)", (?:AT_FDCWD, )?"([^"]*)".*\) = 0', l)
    if m:
        return m.group(1), m.group(2)
    return None

def flushed_before(source, i):
    """The data behind source was flushed before line i."""
    if not source.isdigit():
        # A path: the file was made under it (opened with O_CREAT) or named it earlier.
        for k in range(i - 1, -1, -1):
            n = naming(k)
            if n and n[1] == source:
                return flushed_before(n[0], k)
            m = re.match(r'openat\(AT_FDCWD, "%s", [^)]*O_CREAT[^)]*\) = (\d+)' % re.escape(source), lines[k])
            if m:
                fd = m.group(1)
                return any(re.match(r'f(?:data)?sync\(%s\) = 0' % fd, x) for x in lines[k:i])
        return False
    # A descriptor: synced since it was opened.
    for k in range(i - 1, -1, -1):
        if re.match(r'f(?:data)?sync\(%s\) = 0' % source, lines[k]):
            return True
        if re.match(r'openat\(.*\) = %s$' % source, lines[k]):
            return False
    return False

final = max((i for i in range(len(lines)) if naming(i) and naming(i)[1] == name), default=None)
if final is None:
    verdict("never named")
if not flushed_before(naming(final)[0], final):
    verdict("named by «%s» before its data was flushed" % lines[final])
folder = os.path.dirname(name)
for k in range(final + 1, len(lines)):
    m = re.match(r'openat\(AT_FDCWD, "%s", [^)]*O_DIRECTORY[^)]*\) = (\d+)' % re.escape(folder), lines[k])
    if m and any(re.match(r'fsync\(%s\) = 0' % m.group(1), x) for x in lines[k:]):
        verdict("ok")
verdict("its folder was not flushed after «%s»" % lines[final])
PY
}

traced() { # trace, then the program's arguments
  local trace=$1
  shift
  # A leak checker stops the world through ptrace, which strace holds.
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -e trace=openat,open,close,fsync,fdatasync,linkat,link,rename,renameat,renameat2 -o "$trace" \
    "$binary" --no-notify "$@" >/dev/null 2>"$trace.err" || fail "$* failed: $(cat "$trace.err")"
}

for mode in unnamed fallback; do
  export EKX_NO_TMPFILE=
  [ "$mode" = fallback ] && export EKX_NO_TMPFILE=1
  rm -f shots/*
  LD_PRELOAD=$SHIMS traced "t-new-$mode" -r 0,0,32,24 -o "$E2E_TMP/shots/new.png"
  check "t-new-$mode" "$E2E_TMP/shots/new.png"
  LD_PRELOAD=$SHIMS traced "t-over-$mode" -r 0,0,32,24 -o "$E2E_TMP/shots/new.png"
  check "t-over-$mode" "$E2E_TMP/shots/new.png"
  LD_PRELOAD=$SHIMS traced "t-num-$mode" -r 0,0,32,24 --folder "$E2E_TMP/shots" --name cap
  check "t-num-$mode" "$E2E_TMP/shots/cap_001.png"
  pngcheck -q shots/new.png shots/cap_001.png >/dev/null || fail "$mode: the files are not whole PNGs"
done
echo "durable files: ok"
