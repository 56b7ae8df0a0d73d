# SPDX-License-Identifier: GPL-3.0-or-later
# The manual page and the shell completions as installed: where each shell
# and man look for them, loaded by the real shells, rendered by man and
# groff without a warning, and naming every option that --help lists.
. "$(dirname "$0")/lib.sh"
binary=$(realpath "$1")
build=$(dirname "$(dirname "$(realpath "$binary")")")
DESTDIR=$E2E_TMP/root cmake --install "$build" --prefix /usr >/dev/null || fail "cmake --install"
usr=$E2E_TMP/root/usr
bash_file=$usr/share/bash-completion/completions/ekranix
zsh_file=$usr/share/zsh/vendor-completions/_ekranix
fish_file=$usr/share/fish/vendor_completions.d/ekranix.fish
man_file=$usr/share/man/man1/ekranix.1.gz
for f in "$bash_file" "$zsh_file" "$fish_file" "$man_file"; do [ -s "$f" ] || fail "not installed: $f"; done
# The installed program is the one the completions run (--list-screens).
export PATH=$usr/bin:$PATH

# The manual: no warning from man (as lintian runs it) nor from groff.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man_file" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"
warnings=$(zcat "$man_file" | groff -ww -k -man -Tutf8 -z 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man_file" 2>/dev/null)
grep -q "^NOM" <<<"$page" && grep -q "CODE DE SORTIE" <<<"$page" && grep -q "FICHIERS" <<<"$page" || fail "man: sections"
grep -q "Ekranix $("$binary" --version | sed 's/^Ekranix //')" <<<"$page" || fail "man: not this version"

# Every long option of --help, in the manual and in each completion.
options=$("$binary" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
[ "$(wc -l <<<"$options")" -gt 15 ] || fail "--help lists too few options: $options"
for option in $options; do
  grep -qF -- "$option" <<<"$page" || fail "man: $option missing"
  grep -qF -- "$option" "$bash_file" || fail "bash: $option missing"
  grep -qF -- "$option" "$zsh_file" || fail "zsh: $option missing"
  grep -qF -- "--long ${option#--}" "$fish_file" || grep -qF -- "-l ${option#--}" "$fish_file" \
    || fail "fish: $option missing"
done

# bash: loaded, bound to ekranix, and completing as asked.
[ "$(bash -c "source '$bash_file'; complete -p ekranix")" = "complete -F _ekranix ekranix" ] \
  || fail "bash: $(bash -c "source '$bash_file'; complete -p ekranix" 2>&1)"
start_x 640x480
cd "$E2E_TMP"
mkdir -p pics/sub && touch pics/a.png pics/b.JPG pics/c.txt pics/d.bmp
bash_complete() { # words... (the last one is being completed; "_" in the table is an empty one): the answers, sorted, on one line
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _ekranix
           [ ${#COMPREPLY[@]} = 0 ] || printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$bash_file" "$@"
}
screen=$("$binary" --list-screens | awk 'NR == 1 { print $2 }')
[ -n "$screen" ] || fail "no screen listed"
while IFS='|' read -r words want; do
  [ -n "$words" ] || continue
  read -ra list <<<"$words"
  [ "${list[-1]}" != _ ] || list[-1]= # "_": an empty word being completed
  got=$(bash_complete "${list[@]}")
  want=${want//SCREEN/$screen}
  [ "$got" = "$want" ] || fail "bash: '$words' gives '$got', expected '$want'"
done <<'TABLE'
ekranix --sc|--screen 
ekranix -f --no|--no-notify 
ekranix --all|--all-screens 
ekranix --png|--png-level --png8 
ekranix --screen _|0 SCREEN 
ekranix -d 1|1 10 11 12 13 14 15 16 17 18 19 
ekranix --png-level 1|1 10 11 12 
ekranix -f -o pics/|pics/a.png pics/b.JPG pics/d.bmp pics/sub 
ekranix --folder pics/|pics/sub 
ekranix pics/|pics/a.png pics/b.JPG pics/d.bmp pics/sub 
ekranix -f pics/|
ekranix -r 1|
TABLE

# fish: loaded and completing.
fish_complete() { fish --no-config -c "source '$fish_file'; complete -C'$1'" | cut -f1 | sort | tr '\n' ' '; }
[ "$(fish_complete 'ekranix --sc')" = "--screen " ] || fail "fish: --sc gives '$(fish_complete 'ekranix --sc')'"
[ "$(fish_complete 'ekranix --no-')" = "--no-notify " ] || fail "fish: --no- gives '$(fish_complete 'ekranix --no-')'"
[ "$(fish_complete 'ekranix --screen ')" = "0 $screen " ] || fail "fish: --screen gives '$(fish_complete 'ekranix --screen ')'"
# zsh: the file reads as zsh, and compinit takes it for ekranix.
zsh -n "$zsh_file" || fail "zsh: syntax"
zsh -f -c "fpath=('$(dirname "$zsh_file")' \$fpath); autoload -Uz compinit; compinit -u -d '$E2E_TMP/zcompdump';
  [[ \${_comps[ekranix]} == _ekranix ]]" || fail "zsh: compinit does not bind _ekranix to ekranix"
echo "shell and manual: ok"
