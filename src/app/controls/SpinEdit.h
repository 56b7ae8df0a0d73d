// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An integer field with up and down buttons that keeps its text exactly as
// typed. The value is the integer in the text, or the minimum when the text
// is not one; it is brought into [minimum, maximum] when the program sets
// it, when a button steps it and when the field loses the focus. Minimum =
// maximum means no bounds at all.
#include <QAbstractSpinBox>

#include <cstdint>
#include <optional>

namespace ekx {

class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    SpinEdit(QWidget* parent, std::int32_t minValue, std::int32_t maxValue, std::int32_t value);

    std::int32_t Value() const;
    void SetValue(std::int32_t value);
    QString Text() const;
    // As if typed (the program's own texts are not filtered).
    void SetText(const QString& text);
    std::int32_t MinValue() const { return min_; }
    std::int32_t MaxValue() const { return max_; }
    // Limits what is typed only; the program may set longer texts.
    void SetMaxLength(int characters) { maxLength_ = characters; }
    // The value brought into the bounds.
    std::int32_t CheckValue(std::int64_t value) const;

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

signals:
    // The field has lost the input focus (after its value was checked).
    void Exit();

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    std::int32_t min_, max_;
    int maxLength_ = 0; // 0: no limit
};

// The integer of a typed text: decimal with an optional sign.
std::optional<std::int32_t> SpinEditInteger(const QString& text);

} // namespace ekx
