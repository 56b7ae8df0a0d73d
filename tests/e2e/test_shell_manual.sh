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
grep -qF "capture d'écran et annotation" <<<"$page" || fail "man: accents lost in UTF-8"
# In any locale: accents and guillemets are groff's own characters, which a
# C locale shows without their accent, never as stray bytes or "?".
c_page=$(zcat "$man_file" | LC_ALL=C nroff -man -ww 2>"$E2E_TMP/nroff.err" | sed 's/.\x08//g')
[ ! -s "$E2E_TMP/nroff.err" ] || fail "nroff in the C locale warns: $(head -3 "$E2E_TMP/nroff.err")"
! LC_ALL=C grep -n '[^ -~]' <<<"$c_page" | head -3 | grep . || fail "C locale: bytes outside ASCII"
grep -qF "capture d'ecran et annotation" <<<"$c_page" || fail "C locale: $(sed -n 4p <<<"$c_page")"
grep -qE "<< +principal +>>" <<<"$c_page" || fail "C locale: guillemets"
[ -z "$(LC_ALL=C MANWIDTH=80 man --warnings -l "$man_file" 2>&1 >/dev/null)" ] || fail "man warns in the C locale"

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
mkdir -p "$HOME/shots/old" && touch "$HOME/shots/e.jpeg" "$HOME/shots/f.txt"
# With bash-completion, which is what loads the file, on the command line
# as bash splits it: at blanks, and "=" a word of its own.
bash_common=/usr/share/bash-completion/bash_completion
[ -r "$bash_common" ] || skip "bash-completion is not installed"
bash_complete() { # line (completed at its end): the answers, sorted, on one line
  bash -c 'source "$1"; source "$2"; COMP_LINE=$3; COMP_POINT=${#COMP_LINE}
           read -ra COMP_WORDS <<<"${COMP_LINE//=/ = }"
           [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
           COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
           _ekranix ekranix "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
           [ ${#COMPREPLY[@]} = 0 ] || printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' \
    _ "$bash_common" "$bash_file" "$1"
}
screen=$("$binary" --list-screens | awk 'NR == 1 { print $2 }')
[ -n "$screen" ] || fail "no screen listed"
while IFS='|' read -r line want; do
  [ -n "$line" ] || continue
  [[ $line != *" _" ]] || line=${line%_} # "_": an empty word being completed
  got=$(bash_complete "$line")
  want=${want//SCREEN/$screen}
  [ "$got" = "$want" ] || fail "bash: '$line' gives '$got', expected '$want'"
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
ekranix --screen=|0 SCREEN 
ekranix -f --png-level=1|1 10 11 12 
ekranix --fullscreen=|
ekranix ~/sh|~/shots 
ekranix ~/shots/|~/shots/e.jpeg ~/shots/old 
ekranix -f -o ~/shots/|~/shots/e.jpeg ~/shots/old 
ekranix --folder ~/shots/|~/shots/old 
TABLE

# fish: loaded and completing.
fish_complete() { fish --no-config -c "source '$fish_file'; complete -C'$1'" | cut -f1 | sort | tr '\n' ' '; }
[ "$(fish_complete 'ekranix --sc')" = "--screen " ] || fail "fish: --sc gives '$(fish_complete 'ekranix --sc')'"
[ "$(fish_complete 'ekranix --no-')" = "--no-notify " ] || fail "fish: --no- gives '$(fish_complete 'ekranix --no-')'"
[ "$(fish_complete 'ekranix --screen ')" = "0 $screen " ] || fail "fish: --screen gives '$(fish_complete 'ekranix --screen ')'"
# Pictures and folders, whatever the case of the suffix, "~/" as typed.
while IFS='|' read -r line want; do
  [ -n "$line" ] || continue
  got=$(fish_complete "$line")
  [ "$got" = "$want" ] || fail "fish: '$line' gives '$got', expected '$want'"
done <<'TABLE'
ekranix pics/|pics/a.png pics/b.JPG pics/d.bmp pics/sub/ 
ekranix -f -o pics/|pics/a.png pics/b.JPG pics/d.bmp pics/sub/ 
ekranix ~/sh|~/shots/ 
ekranix -f --output ~/shots/|~/shots/e.jpeg ~/shots/old/ 
ekranix -f pics/|
TABLE
# zsh: the file reads as zsh, and compinit takes it for ekranix.
zsh -n "$zsh_file" || fail "zsh: syntax"
zsh -f -c "fpath=('$(dirname "$zsh_file")' \$fpath); autoload -Uz compinit; compinit -u -d '$E2E_TMP/zcompdump';
  [[ \${_comps[ekranix]} == _ekranix ]]" || fail "zsh: compinit does not bind _ekranix to ekranix"
echo "shell and manual: ok"
