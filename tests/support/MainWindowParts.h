// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's parts that the tests read, found under their names as
// an accessibility tool would: the window hands none of them out.
#include "annotate/AnnotationController.h"
#include "annotate/TextLabel.h"
#include "app/StatusBar.h"
#include "app/TForm1.h"

#include <stdexcept>
#include <string>

namespace ekx::testing {

template <typename T>
T* Part(const TForm1& form, const char* name)
{
    T* part = form.findChild<T*>(QString::fromLatin1(name));
    if (!part)
        throw std::logic_error(std::string("the main window has no ") + name);
    return part;
}

inline StatusBar* StatusBar1(const TForm1& form) { return Part<StatusBar>(form, "StatusBar1"); }
inline FloatingLabel* Texte(const TForm1& form) { return Part<FloatingLabel>(form, "Texte"); }
inline DottedFrame* Shape1(const TForm1& form) { return Part<DottedFrame>(form, "Shape1"); }
// The tools, the gesture in progress and the drawing surface.
inline AnnotationState& Annotation(const TForm1& form) { return Part<AnnotationController>(form, "Annotation")->state(); }

} // namespace ekx::testing
