#pragma once
// The full-screen overlay on which a zone is chosen.
#include <QWidget>

namespace ekx {

class TForm1;

class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(TForm1* main);

private:
    TForm1* main_;
};

} // namespace ekx
