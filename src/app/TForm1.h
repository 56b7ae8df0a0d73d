// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: toolbar, picture display, delay panel, status bar, and
// the handlers under their own names. The picture and its history are the
// Document's; the capture commands are the CaptureController's.
#include "core/Bitmap.h"
#include "core/Geometry.h"
#include "app/Document.h"
#include "annotate/Annotation.h"
#include "app/controls/SpinEdit.h"
#include "core/platform/Services.h"

#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ekx {

class AnnotationController;
class CaptureController;
class ImageView;
class StatusBar;
class TForm2;
class TForm3;
class TForm4;
class TForm5;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 434, kClientHeight = 396;
    // The outer minimum 442 × 165 less the frame of the design (8 × 27).
    static constexpr int kMinClientWidth = 434, kMinClientHeight = 138;

    explicit TForm1(Services services, QWidget* parent = nullptr);
    ~TForm1() override;
    // The secondary windows, created after this one.
    void setForms(TForm2* f2, TForm3* f3, TForm4* f4, TForm5* f5);

    // Toolbar handlers.
    void Capture_bureauClick();
    void Capture_fenetreClick();
    void Capture_selectionClick();
    void Insere_curseurClick();
    void copy_clipboardClick();
    void appli_externClick();
    void mailClick();
    void reload_Click();
    void fenetre_reglagesClick();
    void save_Click();
    // Context menu handlers.
    void Dfaire1Click();
    void Rfaire1Click();
    void ReglagesClick();
    void Redimen1Click();
    void tempoExit();

    // ---- Annotation: the tool menu, the gestures over the picture, the
    // text label and the negative, each handed to the annotation controller
    // (src/annotate/ToolMenu.cpp). ----
    void Surligneur1Click();
    void Jaune_mClick();
    void Vert1Click();
    void Bleu_mClick();
    void Rouge_mClick();
    void Fleche_Click();
    void Rouge2Click();
    void Bleu2Click();
    void Jaune2Click();
    void Noir2Click();
    void Stylet1Click();
    void Rouge1Click();
    void Bleu1Click();
    void Jaune1Click();
    void Noir1Click();
    void Texte1Click();
    void Rectangle1Click();
    void Rouge3Click();
    void Vert2Click();
    void Jaune3Click();
    void Noir3Click();
    void Masquer1Click();
    void Noir4Click();
    void Blanc1Click();
    void Pixeliser1Click();
    void Effetngatif1Click();
    void CopierTexte1Click();
    // Positions in picture pixels.
    void Image1MouseDown(Qt::MouseButton Button, ShiftState Shift, int X, int Y);
    void Image1MouseMove(ShiftState Shift, int X, int Y);
    void Image1MouseUp(Qt::MouseButton Button, ShiftState Shift, int X, int Y);
    // Positions inside the label.
    void TexteMouseDown(Qt::MouseButton Button, ShiftState Shift, int X, int Y);
    void TexteMouseMove(ShiftState Shift, int X, int Y);
    void TexteMouseUp(Qt::MouseButton Button, ShiftState Shift, int X, int Y);
    void TexteDblClick();
    // ---- end of annotation ----

    // Window steps of the capture commands (capture/CaptureController).
    void CenterMainWindow();
    // Hides the main window and waits until it is off the screen.
    void HideForGrab();
    // Fills the desktop work area, frame included.
    void FillWorkArea();
    void SetOuterSize(int width, int height);
    // The window manager's frame around the client area, as it is or will
    // be once the window is shown (the design's frame until known).
    QMargins FrameMargins();
    // Fitting is done in logical (design) pixels: the picture's size as the
    // picture area shows it, and the desktop's device rectangles converted.
    QSize ShownSize(const Bitmap& picture) const;
    Rect LogicalRect(const Rect& device) const;
    // Places the client area's top-left corner (move() places the frame as
    // Qt last knew it).
    void MoveClientTo(int x, int y) { setGeometry(x, y, width(), height()); }
    // The zone chosen on the overlay (screen coordinates), or none.
    void ZoneSelected(const Rect& zone);
    void ZoneCancelled();

    // Picture and history.
    void PushSnapshot();
    void ClearHistory();
    Document& document() { return document_; }
    Bitmap& picture() { return document_.picture(); }
    const SnapshotHistory& history() const { return document_.history(); }
    // Makes bitmap the picture (the display takes its size).
    void SetPicture(const Bitmap& bitmap);
    // Makes bitmap the picture with the window fitted around it, as
    // "Recharger" and "Redimensionner" do: a narrow picture takes the small
    // window, smallHeight high (its box first put back where the design has
    // it when placesSmallBox); a wider one the client size of the picture
    // plus the margins, marginHeight below, the box following the picture;
    // the work area when that does not fit.
    struct PictureFitting {
        int smallHeight;
        int marginHeight;
        bool placesSmallBox;
    };
    void ShowFitted(const Bitmap& bitmap, const PictureFitting& fitting);
    // A picture given at start (ekranix -e): shown whole, without scroll
    // bars where the screen allows, as the first snapshot and the one
    // "Recharger" goes back to.
    void OpenPicture(const Bitmap& bitmap);
    // The picture changed in place: the display follows; the drawing
    // surface keeps its pen, brush and position.
    void PictureChanged() { document_.touch(); }

    // Window fitting.
    void SetClientSize(int width, int height);
    // The client size a picture's fitting asks for, where the work area
    // allows; a window that would pass it fills the work area instead,
    // the box anchored so that the picture scrolls. False in that case.
    bool FitClientSize(int width, int height);
    void SetScrollBoxBounds(int left, int top, int width, int height);
    // While on, the scroll box takes the display's size plus its frame
    // (within the room the window gives it) at each new picture.
    void SetScrollBoxAutoSize(bool on);
    // Auto-size off and the box back at the distances of the design from
    // the client's edges, following the window: what a capture fits its
    // picture in, whatever an opened or resized picture left.
    void AnchorScrollBox();
    void SetStayOnTop(bool on);
    bool StayOnTop() const { return stayOnTop_; }
    // The main window has closed: the program is ending.
    bool Ending() const { return ending_; }

    // Runs a handler with failures shown in the message box.
    void Run(const std::function<void()>& handler);
    // Runs slow work on a worker thread and returns once it is over, its
    // failure thrown from here. Past a moment (at once when asked) the
    // window shows the text with a moving bar, keeps painting and takes no
    // input, its commands disabled; the end of the program waits for the
    // work (BackgroundWork.cpp).
    void RunInBackground(const QString& progress, const std::function<void()>& work, bool busyAtOnce = false);
    bool Busy() const { return busy_; }

    QScrollArea* ScrollBox1() const { return scrollBox_; }
    ImageView* Image1() const { return image_; }
    QFrame* Panel_tempo() const { return panelTempo_; }
    SpinEdit* tempo() const { return tempo_; }
    QMenu* PopupMenu1() const { return popup_; }
    QToolButton* Button(const char* name) const;
    TForm2* Form2() const { return form2_; }
    TForm3* Form3() const { return form3_; }
    SaveRequest& SaveDialog1() { return saveDialog_; }

    // The pointer option of the toolbar, as the capture commands take it.
    bool InsertCursor() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

public:
    void setVisible(bool visible) override;

private:
    void FormCreate();
    void FormClose();
    void FormDestroy();
    void BuildToolbar();
    void BuildMenu();
    void LayoutScrollBox();
    // "Enregistrer la capture" in burst mode, or through the save dialog
    // (output/SaveCommand.cpp).
    void SaveBurst();
    void SaveThroughDialog();
    // The picture view and the box's auto-size follow the document.
    void FollowPicture();

    // The secondary windows take what they use of this one at their
    // creation, through these hosts, and nothing else.
    friend struct SettingsHost;
    friend struct TextDialogHost;

    Services services_;
    Document document_;
    std::unique_ptr<AnnotationController> annotation_;

    QScrollArea* scrollBox_ = nullptr;
    ImageView* image_ = nullptr;
    QFrame* panelTempo_ = nullptr;
    SpinEdit* tempo_ = nullptr;
    StatusBar* statusBar_ = nullptr;
    QMenu* popup_ = nullptr;
    SaveRequest saveDialog_;

    TForm2* form2_ = nullptr;
    TForm3* form3_ = nullptr;
    TForm4* form4_ = nullptr;
    TForm5* form5_ = nullptr;
    std::unique_ptr<CaptureController> capture_;
    // The width "Redimensionner" last resampled to: the same width is not
    // applied twice while the document stays resized.
    std::int32_t lastResizeWidth_ = 0;

    // Distances of the anchored scroll box to the client edges.
    static constexpr int kScrollBoxLeft = 3, kScrollBoxTop = 45, kScrollBoxRight = 10, kScrollBoxBottom = 35;
    int sbLeft_ = kScrollBoxLeft, sbTop_ = kScrollBoxTop, sbRight_ = kScrollBoxRight, sbBottom_ = kScrollBoxBottom;
    bool scrollAutoSize_ = false;
    bool stayOnTop_ = true;
    std::optional<QMargins> knownFrame_;
    bool shownOnce_ = false;
    bool ending_ = false;
    bool busy_ = false;
    QWidget* busyIndicator_ = nullptr;
};

} // namespace ekx
