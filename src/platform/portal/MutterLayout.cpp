// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portal/MutterLayout.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QVariantMap>

namespace ekx {

bool MutterLayoutInDevicePixels()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                                                      "org.gnome.Mutter.DisplayConfig", "GetCurrentState");
    get.setAutoStartService(false);
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    // (serial, monitors, logical monitors, properties): only the last is read.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 4
        || reply.signature() != QLatin1String("ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv}"))
        return false;
    const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().at(3));
    // 1: logical (places in logical pixels), 2: physical. Mutter leaves it
    // out when it knows only one: its default, physical.
    const QVariant mode = properties.value(QStringLiteral("layout-mode"));
    return !mode.isValid() || mode.toUInt() == 2;
}

} // namespace ekx
