# SPDX-License-Identifier: GPL-3.0-or-later
# fish completion for ekranix

function __ekranix_screens
    ekranix --list-screens 2>/dev/null | while read -l n name rest
        printf '%s\t%s\n' $n $name $name $n
    end
end

# Folders, and the files the program reads and writes (PNG, JPEG, BMP)
# whatever the case of their suffix. Written here: __fish_complete_suffix
# takes a single suffix before fish 3.7.
function __ekranix_pictures
    # The value of "--output=FICHIER" is completed on its own.
    set -l token (string replace -r -- '^--?[^=]*=' '' (commandline -ct))
    # The folder part as typed (kept in the answers), and as the system names it.
    set -l typed (string replace -r -- '[^/]*$' '' $token)
    set -l dir $typed
    string match -q '~/*' -- $dir; and set dir $HOME/(string sub -s 3 -- $dir)
    for f in $dir*
        set -l name (string replace -r '^.*/' '' -- $f)
        if test -d $f
            printf '%s%s/\n' "$typed" $name
        else if string match -qir '\.(png|jpe?g|bmp)$' -- $name
            printf '%s%s\n' "$typed" $name
        end
    end
end

complete -c ekranix -f
# A picture to open, alone.
complete -c ekranix -n 'test (count (commandline -opc)) -eq 1' -k -a '(__ekranix_pictures)'

complete -c ekranix -s f -l fullscreen -d "capturer l'écran principal"
complete -c ekranix -s a -l activewindow -d 'capturer la fenêtre active'
complete -c ekranix -s r -l region -x -d 'capturer ce rectangle (X,Y,L,H ou LxH+X+Y)'
complete -c ekranix -s s -l select -d 'capturer une zone choisie à la souris'
complete -c ekranix -l screen -x -a '(__ekranix_screens)' -d 'capturer cet écran'
complete -c ekranix -l all-screens -d 'capturer tous les écrans'
complete -c ekranix -l list-screens -d 'afficher les écrans'
complete -c ekranix -s d -l delay -x -a '(seq 0 20)' -d 'attendre avant de capturer (secondes)'
complete -c ekranix -s p -l pointer -d 'dessiner le pointeur'
complete -c ekranix -s w -l width -x -d 'redimensionner à cette largeur'
complete -c ekranix -s o -l output -x -k -a '(__ekranix_pictures)' -d 'enregistrer dans ce fichier'
complete -c ekranix -l png8 -d 'PNG en 256 couleurs'
complete -c ekranix -l png-level -x -a '(seq 0 12)' -d 'niveau de compression PNG'
complete -c ekranix -s q -l quality -x -d 'qualité JPEG (1 à 100)'
complete -c ekranix -l folder -x -a '(__fish_complete_directories)' -d 'enregistrer sous un nom numéroté dans ce dossier'
complete -c ekranix -l name -x -d 'base des noms numérotés'
complete -c ekranix -s c -l clipboard -d 'copier dans le presse-papiers'
complete -c ekranix -s e -l edit -d 'ouvrir la capture dans la fenêtre'
complete -c ekranix -l no-notify -d 'pas de notification du bureau'
complete -c ekranix -l hide -x -d 'remplir de noir ce rectangle de la capture, avant -w (X,Y,L,H)'
complete -c ekranix -l pixelate -x -d 'pixeliser ce rectangle de la capture, avant -w (X,Y,L,H)'
complete -c ekranix -l text -d 'reconnaître le texte de la capture'
complete -c ekranix -l lang -x -d 'langues du texte de --text (fra+deu)'
complete -c ekranix -s h -l help -d "afficher l'aide"
complete -c ekranix -s v -l version -d 'afficher la version'
