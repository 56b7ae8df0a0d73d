// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Help.h"

#include "cli/Output.h"

#include <cstdio>

#ifndef EKRANIX_VERSION
// Used when the build defines no version, so the file still compiles. A definition given from
// outside has to be a quoted string, since PrintVersion hands it to a %s.
#define EKRANIX_VERSION "?"
#endif

namespace ekx {

namespace {

// A raw string, printed byte for byte: line breaks, indentation and quotes appear as typed, and a
// backslash would not start an escape. The text begins right after the opening parenthesis, so no
// blank line comes first, and it ends with its own line break. A closing parenthesis directly
// followed by a double quote would end the literal early. It is typed by hand and not built from
// an option table, so a changed option, range or default must be changed here too. Descriptions
// start in column 27, and options without a short form are indented so that their long names line
// up with the others.
const char* const kHelp = R"(Utilisation : ekranix [OPTION...]
             ekranix FICHIER
             ekranix FICHIER --text [-c]

Sans option, ouvre la fenêtre d'Ekranix. Avec une capture, capture sans
afficher de fenêtre, enregistre ou copie le résultat, puis s'arrête. Avec
un FICHIER (image PNG, JPEG ou BMP), l'ouvre dans la fenêtre pour
l'annoter ; de plusieurs fichiers, le premier seulement. Avec un FICHIER
et --text, affiche le texte de l'image (avec -c, le copie).

Capture (une seule) :
  -f, --fullscreen        l'écran principal
  -a, --activewindow      la fenêtre active, cadre compris
  -r, --region X,Y,L,H    ce rectangle de l'écran (largeur et hauteur
                          d'au moins 1 pixel), aussi écrit LxH+X+Y
  -s, --select            une zone choisie à la souris sur l'écran figé
                          (Échap annule)
      --screen NOM|N      l'écran de ce nom (sortie RandR ou Wayland)
                          ou de ce numéro, comme les liste --list-screens
      --all-screens       tout le bureau, tous les écrans ensemble (noir
                          entre les écrans)
      --list-screens      afficher les écrans (numéro, nom, LxH+X+Y, et
                          « principal » pour l'écran principal) et s'arrêter

Avant et pendant la capture :
  -d, --delay SECONDES    attendre avant de capturer, de 0 à 20 secondes
  -p, --pointer           dessiner le pointeur de la souris
  -w, --width N           redimensionner à N pixels de large, la hauteur
                          en proportion
      --hide X,Y,L,H      remplir de noir ce rectangle de la capture, en
                          pixels de la capture avant -w, aussi écrit
                          LxH+X+Y ; se répète
      --pixelate X,Y,L,H  pixeliser ce rectangle de la même façon : une
                          mosaïque aux couleurs de ses abords, qui ne
                          garde rien de ce qu'il couvre ; se répète
      --text              reconnaître le texte de la capture et
                          l'afficher sur la sortie standard à la place des
                          chemins ; avec -c, le copier dans le
                          presse-papiers à la place de l'image
      --lang LANGUES      les langues du texte de --text, codes de
                          Tesseract séparés par + (fra+deu) ; par défaut
                          celles des réglages, sinon la langue du bureau
                          et l'anglais

Destination (sans aucune : le dossier des images, voir plus bas) :
  -o, --output FICHIER    enregistrer dans FICHIER (remplacé s'il
                          existe), au format de son extension : .png,
                          .jpg, .jpeg ou .bmp ; « - » écrit du PNG sur la
                          sortie standard
      --png8              PNG en 256 couleurs (palette 8 bits)
      --png-level N       compression PNG de 0 (aucune, la plus rapide) à
                          12 (la plus forte, la plus lente) ; 6 par défaut
  -q, --quality N         qualité JPEG de 1 à 100 (par défaut : celle
                          des réglages)
      --folder DOSSIER    enregistrer sous un nom numéroté dans DOSSIER
      --name BASE         (créé s'il n'existe pas), au format des
                          réglages : BASE_001.png, BASE_002.png... sans
                          jamais remplacer un fichier
  -c, --clipboard         copier dans le presse-papiers
  -e, --edit              ouvrir la capture dans la fenêtre pour l'annoter
      --no-notify         pas de notification du bureau une fois la
                          capture enregistrée ou copiée

  -h, --help              afficher cette aide
  -v, --version           afficher la version

Sans destination, la capture s'enregistre dans le dossier des images
(XDG_PICTURES_DIR de ~/.config/user-dirs.dirs, sinon ~/Pictures) sous
un nom daté, Capture_AAAA-MM-JJ_HH-MM-SS.png, au format des réglages,
sans jamais remplacer un fichier (-1, -2... si le nom est pris).

Le chemin de chaque fichier écrit s'affiche sur la sortie standard (sauf
avec « -o - »), une ligne par fichier ; un nom qui contient un saut de
ligne ou un autre caractère de contrôle s'affiche sous la forme $'...'
du shell. Chaque option à valeur ne se donne qu'une fois, sauf --hide et
--pixelate.

Une fois la capture enregistrée ou copiée (sans -e), le bureau l'annonce
par une notification, avec une vignette, et des boutons pour ouvrir le
fichier ou le montrer dans son dossier quand il les permet ; rien quand
aucun service de notification ne répond ni sans bus de session.

Sous Wayland, l'écran se lit par le portail de bureau. Sur KDE Plasma, il
se lit par l'interface de capture de KWin (org.kde.KWin.ScreenShot2)
quand KWin la permet au programme installé, que nomme son entrée de menu
(le portail sinon, par exemple pour une copie non installée) : -a y prend
la fenêtre active avec son cadre, et le pointeur n'y figure qu'avec -p.
Sur sway et les autres bureaux wlroots, l'écran se lit directement par
grim quand il est installé et que le compositeur l'accepte. Les écrans
sont les sorties du compositeur (la première est l'écran principal),
placées dans son image de toutes les sorties ; sur sway, -a prend la
fenêtre active que sway indique.
--list-screens ne prend aucune image. Le fichier que le portail écrit pour
la capture est effacé une fois lu.

Code de sortie : 0 si tout a réussi ; 1 pour une erreur d'utilisation, une
sélection annulée, une capture annulée ou refusée dans le portail ; 2 si la
capture ou l'écriture a échoué, ou si le FICHIER n'a pas pu être lu.
)";

} // namespace

// Writes to standard output, because the help is what was asked for and not an error message. The
// return value is an int taken from FinishOutput, so a caller that wants the outcome has to pass
// it on instead of assuming 0.
int PrintHelp()
{
    // fputs takes the text as plain data, so a percent sign added to the help needs no doubling,
    // as it would in a printf format. Unlike puts it adds no line break; the one at the end of
    // kHelp is the last thing written.
    std::fputs(kHelp, stdout);
    // Called after the text has been handed to stdout, which may still hold it in its buffer; the
    // 0 passed in stands for a run that has gone well so far.
    return FinishOutput(0);
}

// Follows the same path as PrintHelp: one write to standard output, then FinishOutput decides the
// value returned.
int PrintVersion()
{
    // One line, the name and the version separated by a space, which scripts can split; with the
    // fallback definition it reads "Ekranix ?". The version is passed as an argument and not
    // joined to the format, so a percent sign in it would be printed as it is.
    std::printf("Ekranix %s\n", EKRANIX_VERSION);
    return FinishOutput(0);
}

} // namespace ekx
