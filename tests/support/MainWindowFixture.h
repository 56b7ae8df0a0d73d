// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The five windows created as the program does, over test doubles.
#include "annotate/TForm4.h"
#include "app/TForm1.h"
#include "capture/TForm3.h"
#include "platform/doubles/Doubles.h"
#include "resize/TForm2.h"
#include "settings/TForm5.h"
#include "support/MainWindowParts.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace ekx::testing {

// gtest builds a new fixture for each test, so no window or double carries over to the next.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because Qt needs its application object before any widget.
        TestApp();
        form1 = std::make_unique<TForm1>(fakes.services());
        form2 = std::make_unique<TForm2>(form1.get());
        form3 = std::make_unique<TForm3>(form1.get());
        form4 = std::make_unique<TForm4>(form1.get());
        form5 = std::make_unique<TForm5>(form1.get());
        // Needs all five windows, so it follows the last of them.
        form1->setForms(form2.get(), form3.get(), form4.get(), form5.get());
    }
    void TearDown() override
    {
        // The other four were given form1's pointer, so it goes last.
        form5.reset();
        form4.reset();
        form3.reset();
        form2.reset();
        form1.reset();
    }

    // Declared first, so it is built before the doubles and outlives them and the windows.
    PrivateRuntimeDir runtime;
    FakeServices fakes;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<TForm3> form3;
    std::unique_ptr<TForm4> form4;
    std::unique_ptr<TForm5> form5;
};

} // namespace ekx::testing
