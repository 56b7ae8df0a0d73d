// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/SpinEdit.h"

#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <charconv>

namespace ekx {

// The whole text must be one decimal 32-bit number: "+5" gives 5, while "", "+-5", "12a" and
// "2147483648" give none.
std::optional<std::int32_t> SpinEditInteger(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    if (first != last && *first == '+') {
        ++first; // from_chars takes "-" only
        if (first == last || *first == '-')
            return std::nullopt;
    }
    if (first == last || (*first == '-' && first + 1 < last && first[1] == '+'))
        return std::nullopt;
    std::int32_t v = 0;
    const auto r = std::from_chars(first, last, v, 10);
    // Stopping short of the end means trailing characters, which are refused like an overflow.
    if (r.ec != std::errc() || r.ptr != last)
        return std::nullopt;
    return v;
}

SpinEdit::SpinEdit(QWidget* parent, std::int32_t minValue, std::int32_t maxValue, std::int32_t value)
    : QAbstractSpinBox(parent), min_(minValue), max_(maxValue)
{
    setAccelerated(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    SetValue(value);
}

// Equal bounds mean no limits. The 64-bit parameter lets a step past the 32-bit range arrive
// intact: 2147483647 plus 1 comes back as 2147483647.
std::int32_t SpinEdit::CheckValue(std::int64_t value) const
{
    if (min_ != max_)
        value = std::clamp<std::int64_t>(value, min_, max_);
    // Unbounded still means a 32-bit value.
    return std::int32_t(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The text is the only store of the value; when it does not parse, the minimum stands in for it.
std::int32_t SpinEdit::Value() const
{
    return SpinEditInteger(Text()).value_or(min_);
}

void SpinEdit::SetValue(std::int32_t value)
{
    lineEdit()->setText(QString::number(CheckValue(value)));
}

QString SpinEdit::Text() const
{
    return lineEdit()->text();
}

void SpinEdit::SetText(const QString& text)
{
    lineEdit()->setText(text);
}

void SpinEdit::stepBy(int steps)
{
    SetValue(CheckValue(std::int64_t(Value()) + steps));
    lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    // Both arrows stay enabled at a limit, where stepBy clamps the result.
    return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
}

// Only length and characters are judged, so "1+-" passes while being typed; the parsing and the
// range come in later, through Value and CheckValue. A maxLength_ of zero sets no length limit.
QValidator::State SpinEdit::validate(QString& input, int&) const
{
    if (maxLength_ > 0 && input.size() > maxLength_)
        return QValidator::Invalid;
    const QString point = locale().decimalPoint();
    for (const QChar c : input)
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('+') && c != QLatin1Char('-') && !point.contains(c))
            return QValidator::Invalid;
    return QValidator::Acceptable;
}

void SpinEdit::focusOutEvent(QFocusEvent* e)
{
    QAbstractSpinBox::focusOutEvent(e);
    // With bounds 1 and 60, a typed 99 becomes 60; a value within them leaves the text as typed,
    // so "007" keeps its zeros.
    const std::int32_t v = Value();
    if (CheckValue(v) != v)
        SetValue(v);
    // Emitted last, so that a handler reads the value already brought within bounds.
    emit Exit();
}

} // namespace ekx
