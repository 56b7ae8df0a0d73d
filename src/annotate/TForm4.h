#pragma once
// "Insérer du texte": the text to place on the picture.
#include "app/SecondaryForm.h"

namespace ekx {

class TForm4 : public SecondaryForm {
    Q_OBJECT
public:
    explicit TForm4(TForm1* main);
};

} // namespace ekx
