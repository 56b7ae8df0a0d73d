# SPDX-License-Identifier: GPL-3.0-or-later
# Usage errors and failures of the command line: the exit status, one line
# in French on standard error naming the problem, and nothing written.
. "$(dirname "$0")/lib.sh"
binary=$1
cd "$E2E_TMP"

# Refused before any capture: these need no display at all.
unset DISPLAY
expect() { # status "message part" args...
  local want=$1 text=$2 status=0
  shift 2
  "$binary" "$@" >"$E2E_TMP/stdout" 2>"$E2E_TMP/stderr" || status=$?
  [ "$status" = "$want" ] || fail "ekranix $*: status $status, expected $want ($(cat "$E2E_TMP/stderr"))"
  [ "$(wc -l <"$E2E_TMP/stderr")" = 1 ] || fail "ekranix $*: not one line: $(cat "$E2E_TMP/stderr")"
  grep -qF -- "$text" "$E2E_TMP/stderr" || fail "ekranix $*: message '$(cat "$E2E_TMP/stderr")' lacks '$text'"
  [ ! -s "$E2E_TMP/stdout" ] || fail "ekranix $*: wrote to standard output"
  [ -z "$(ls "$E2E_TMP" | grep -v -e '^stdout$' -e '^stderr$' -e '^displayfd$' -e '^runtime$' -e '^home$')" ] \
    || fail "ekranix $*: left a file: $(ls "$E2E_TMP")"
}
while IFS='|' read -r status text args; do
  [ -n "$status" ] || continue
  # shellcheck disable=SC2086 # the arguments are split on purpose
  expect "$status" "$text" $args
done <<'TABLE'
1|option inconnue « --bogus »|-f -o x.png --bogus
1|option inconnue « -x »|-x -f -o x.png
1|valeur manquante après « -r »|-o x.png -r
1|argument inattendu « extra »|-f -o x.png extra
1|indiquez une capture|-o x.png
1|une seule capture à la fois|-f -a -o x.png
1|rectangle invalide « 1,2,3 »|-r 1,2,3 -o x.png
1|rectangle invalide « 0,0,0,10 »|-r 0,0,0,10 -o x.png
1|rectangle invalide « 0,0,10,-5 »|-r 0,0,10,-5 -o x.png
1|rectangle invalide « a,b,c,d »|-r a,b,c,d -o x.png
1|rectangle invalide « 10x20-5+5 »|-r 10x20-5+5 -o x.png
1|rectangle invalide « 0x20+5+5 »|-r 0x20+5+5 -o x.png
1|rectangle invalide « 1,2,3,4,5 »|-r 1,2,3,4,5 -o x.png
1|délai invalide « 21 »|-f -d 21 -o x.png
1|délai invalide « -1 »|-f -d -1 -o x.png
1|délai invalide « 1.5 »|-f -d 1.5 -o x.png
1|largeur invalide « 0 »|-f -w 0 -o x.png
1|largeur invalide « 40000 »|-f -w 40000 -o x.png
1|qualité JPEG invalide « 101 »|-f -q 101 -o x.jpg
1|qualité JPEG invalide « 0 »|-f -q 0 -o x.jpg
1|format inconnu pour « x.gif »|-f -o x.gif
1|format inconnu pour « x »|-f -o x
1|--folder et --name vont ensemble|-f --folder .
1|--folder et --name vont ensemble|-f --name cap
1|nom de base invalide « ../cap »|-f --folder . --name ../cap
1|--png8 ne s'applique qu'à une sortie PNG|-f -o x.jpg --png8
1|niveau de compression PNG invalide « 13 »|-f --png-level 13 -o x.png
1|niveau de compression PNG invalide « -1 »|-f --png-level -1 -o x.png
1|niveau de compression PNG invalide « 6.5 »|-f --png-level 6.5 -o x.png
1|--png-level ne s'applique qu'à une sortie PNG|-f -o x.jpg --png-level 3
1|--png-level ne s'applique qu'à une sortie PNG|-f -c --png-level 3
1|option « --png-level » donnée plusieurs fois|-f --png-level 1 --png-level 2 -o x.png
1|option « -o, --output » donnée plusieurs fois|-f -o x.png -o y.png
1|option « -r, --region » donnée plusieurs fois|-r 0,0,1,1 --region 0,0,2,2 -o x.png
1|option « -q, --quality » donnée plusieurs fois|-f -q 5 --quality=5 -o x.jpg
1|option « --folder » donnée plusieurs fois|-f --folder . --folder . --name cap
1|option « --name » donnée plusieurs fois|-f --folder . --name a --name b
1|option « -d, --delay » donnée plusieurs fois|-f -d 1 -d 2 -o x.png
1|option « -w, --width » donnée plusieurs fois|-f -w 1 -w 1 -o x.png
2|aucun affichage|-f -o x.png
TABLE

# A value with a line break: named quoted, the message still one line.
expect 1 "format inconnu pour « \$'x\\ny.gif' »" -f -o "$(printf 'x\ny.gif')"
expect 1 "option inconnue « \$'--a\\tb' »" -f -o x.png "$(printf -- '--a\tb')"

# Help and version: standard output, status 0; a failed write of it is not.

# Read whole first: grep -q leaves at its first match, and the program's
# next write would then meet a closed pipe.
help=$("$binary" --help) || fail "--help: status $?"
grep -q '^Utilisation : ekranix' <<<"$help" || fail "--help"
help=$("$binary" -h) || fail "-h: status $?"
grep -q -- '--region X,Y,L,H' <<<"$help" || fail "-h"
grep -q -- '--png-level N' <<<"$help" || fail "-h: --png-level"
version=$("$binary" --version) || fail "--version: status $?"
grep -q '^Ekranix [0-9]' <<<"$version" || fail "--version"
for option in --version --help; do
  status=0
  "$binary" $option >/dev/full 2>"$E2E_TMP/stderr" || status=$?
  [ "$status" = 2 ] && grep -q 'sortie standard' "$E2E_TMP/stderr" || fail "$option on /dev/full: status $status"
done

start_x 640x480
DISPLAY=:65000 "$binary" -f -o x.png 2>"$E2E_TMP/stderr" && fail "unreachable display accepted"
grep -q "« :65000 »" "$E2E_TMP/stderr" || fail "unreachable display: $(cat "$E2E_TMP/stderr")"
# Unwritable places. As root a read-only folder does not stop a write, so:
# a folder that does not exist, and /proc, where nobody can create files.
expect 2 "/nonexistent/x.png" -f -o /nonexistent/x.png
expect 2 "impossible de créer le dossier « /proc/ekranix-e2e »" -f --folder /proc/ekranix-e2e --name cap
expect 2 "/proc/ekranix-e2e.png" -f -o /proc/ekranix-e2e.png
expect 2 "/proc/cap_001.png" -f --folder /proc --name cap
# A region with nothing of the screen in it: refused, not a black picture.
expect 2 "entièrement hors de l'écran" -r 5000,5000,10,10 -o x.png
expect 2 "« -100,0,100,10 » entièrement hors de l'écran" -r -100,0,100,10 -o x.png
# No saving format chosen in the settings: said before anything is captured.
mkdir -p "$XDG_CONFIG_HOME/ekranix"
printf '[Options]\npng_256=0\njpg=0\nbmp=0\npng_8=0\n' >"$XDG_CONFIG_HOME/ekranix/Ekranix.ini"
expect 2 "aucun format d'enregistrement" -f --folder . --name cap
rm "$XDG_CONFIG_HOME/ekranix/Ekranix.ini"

# The system's reasons in the user's language: French with a French locale
# (built here, in a private folder), the C locale's English without one.
mkdir -p "$HOME/locale"
localedef -i fr_FR -f UTF-8 "$HOME/locale/fr_FR.UTF-8" >/dev/null 2>&1 || true
[ -d "$HOME/locale/fr_FR.UTF-8" ] || fail "localedef could not build fr_FR.UTF-8"
reason() { # locale: the strerror text of ENOENT there, as ls prints it
  { env LOCPATH="$HOME/locale" LC_ALL="$1" ls /nonexistent-ekranix 2>&1 || true; } | sed 's/.*: //'
}
for lang in fr_FR.UTF-8 C.UTF-8; do
  want=$(reason "$lang")
  status=0
  env LOCPATH="$HOME/locale" LC_ALL="$lang" "$binary" -f --folder /proc --name cap >/dev/null 2>"$E2E_TMP/stderr" \
    || status=$?
  [ "$status" = 2 ] || fail "$lang: status $status"
  grep -qF "/proc/cap_001.png » : $want" "$E2E_TMP/stderr" || fail "$lang: '$(cat "$E2E_TMP/stderr")' lacks '$want'"
done
[ "$(reason fr_FR.UTF-8)" != "$(reason C.UTF-8)" ] || fail "no French system texts"
echo "cli errors: ok"
