# SPDX-License-Identifier: GPL-3.0-or-later
# fish completion for ekranix

function __ekranix_screens
    ekranix --list-screens 2>/dev/null | while read -l n name rest
        printf '%s\t%s\n' $n $name $name $n
    end
end

complete -c ekranix -f
# A picture to open, alone.
complete -c ekranix -n 'test (count (commandline -opc)) -eq 1' -k -a '(__fish_complete_suffix .png .jpg .jpeg .bmp .PNG .JPG .JPEG .BMP)'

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
complete -c ekranix -s o -l output -r -k -a '(__fish_complete_suffix .png .jpg .jpeg .bmp)' -d 'enregistrer dans ce fichier'
complete -c ekranix -l png8 -d 'PNG en 256 couleurs'
complete -c ekranix -l png-level -x -a '(seq 0 12)' -d 'niveau de compression PNG'
complete -c ekranix -s q -l quality -x -d 'qualité JPEG (1 à 100)'
complete -c ekranix -l folder -x -a '(__fish_complete_directories)' -d 'enregistrer sous un nom numéroté dans ce dossier'
complete -c ekranix -l name -x -d 'base des noms numérotés'
complete -c ekranix -s c -l clipboard -d 'copier dans le presse-papiers'
complete -c ekranix -s e -l edit -d 'ouvrir la capture dans la fenêtre'
complete -c ekranix -l no-notify -d 'pas de notification du bureau'
complete -c ekranix -s h -l help -d "afficher l'aide"
complete -c ekranix -s v -l version -d 'afficher la version'
