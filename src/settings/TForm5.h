#pragma once
// "Configuration": the options of the program.
#include "app/SecondaryForm.h"

namespace ekx {

class TForm5 : public SecondaryForm {
    Q_OBJECT
public:
    explicit TForm5(TForm1* main);
};

} // namespace ekx
