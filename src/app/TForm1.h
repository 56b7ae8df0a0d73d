#pragma once
// The main window: toolbar, picture display, delay panel, status bar; owns
// the picture, its snapshot history and every command.
#include "core/Bitmap.h"
#include "core/SnapshotHistory.h"
#include "platform/Services.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QWidget>

#include <functional>

namespace ekx {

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

    // Picture and history.
    void PushSnapshot();
    void ClearHistory();
    Bitmap& picture() { return picture_; }
    const SnapshotHistory& history() const { return history_; }
    // Makes bitmap the picture (the display takes its size).
    void SetPicture(const Bitmap& bitmap);
    void PictureChanged();

    // Window fitting.
    void SetClientSize(int width, int height);
    void SetScrollBoxBounds(int left, int top, int width, int height);
    // While on, the scroll box takes the display's size plus its frame.
    void SetScrollBoxAutoSize(bool on);
    void SetStayOnTop(bool on);
    bool StayOnTop() const { return stayOnTop_; }

    // Runs a handler with failures shown in the message box.
    void Run(const std::function<void()>& handler);

    Services& services() { return services_; }
    StatusBar* StatusBar1() const { return statusBar_; }
    QScrollArea* ScrollBox1() const { return scrollBox_; }
    ImageView* Image1() const { return image_; }
    QFrame* Panel_tempo() const { return panelTempo_; }
    QSpinBox* tempo() const { return tempo_; }
    QMenu* PopupMenu1() const { return popup_; }
    QToolButton* Button(const char* name) const;
    TForm2* Form2() const { return form2_; }
    TForm5* Form5() const { return form5_; }
    SaveRequest& SaveDialog1() { return saveDialog_; }

    // State shared with the commands.
    bool SnapshotPending = false;
    bool CanvasClean = false;
    bool InsertCursor = false;
    bool ResizeApplied = false;
    std::int32_t LastResizeWidth = 0;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormCreate();
    void FormClose();
    void FormDestroy();
    void BuildToolbar();
    void BuildMenu();
    void LayoutScrollBox();

    Services services_;
    Bitmap picture_;
    SnapshotHistory history_;

    QScrollArea* scrollBox_ = nullptr;
    ImageView* image_ = nullptr;
    QFrame* shape1_ = nullptr;
    QLabel* texte_ = nullptr;
    QFrame* panelTempo_ = nullptr;
    QSpinBox* tempo_ = nullptr;
    StatusBar* statusBar_ = nullptr;
    QMenu* popup_ = nullptr;
    SaveRequest saveDialog_;

    TForm2* form2_ = nullptr;
    TForm3* form3_ = nullptr;
    TForm4* form4_ = nullptr;
    TForm5* form5_ = nullptr;

    // Distances of the anchored scroll box to the client edges.
    int sbLeft_ = 3, sbTop_ = 45, sbRight_ = 10, sbBottom_ = 35;
    bool scrollAutoSize_ = false;
    bool stayOnTop_ = true;
    bool shownOnce_ = false;
};

} // namespace ekx
