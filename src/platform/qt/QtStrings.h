// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// From the toolkit-free side's strings to Qt's: texts are UTF-8; file names
// are bytes, decoded as Qt decodes the names it reads from the system, so
// that QFile::encodeName (QFile, QProcess) gives the same bytes back.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

namespace ekx {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

inline QString QPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
inline std::string Path(const QString& path) { return QFile::encodeName(path).toStdString(); }

} // namespace ekx
