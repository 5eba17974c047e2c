// The notification item on a private bus of its own, against a small
// notification daemon of ours: what a host reads of its icon, and what a
// notification says of who sent it.
#include "platform/desktop/qt/qt_dbus_types.h"
#include "platform/desktop/qt/qt_status_item.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include "platform/winapi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The font configuration library keeps caches it never frees; under the
// leak checker they are its, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace {

// Takes notifications as a daemon does, and keeps what each Notify said.
class FakeNotifications final : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        if (message.interface() != QLatin1String("org.freedesktop.Notifications")) {
            return false;
        }
        if (message.member() == QLatin1String("GetCapabilities")) {
            bus.send(message.createReply(QStringList{QStringLiteral("body")}));
            return true;
        }
        if (message.member() == QLatin1String("Notify")) {
            calls.push_back(message.arguments());
            bus.send(message.createReply(QVariant::fromValue(7u)));
            return true;
        }
        return false;
    }
    QString introspect(const QString&) const override { return {}; }

    std::vector<QList<QVariant>> calls;
};

// Handles Qt's events until `done` holds; false if it never did.
bool HandleEventsUntil(const std::function<bool()>& done) {
    QDeadlineTimer limit(10000);
    while (!done()) {
        if (limit.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return true;
}

class QtStatusItemTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!qApp) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "platform_qt_status_item_test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives as long as the process
        }
    }

    void SetUp() override {
        char pattern[] = "/tmp/kestro-item-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"),
             QStringLiteral("--print-address=1"),
             QStringLiteral("--address=unix:path=%1/bus").arg(QString::fromStdString(root))});
        ASSERT_TRUE(daemon.waitForReadyRead(5000)) << "no private bus";
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        service = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("kestro-item-service")));
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("kestro-item-client")));
        ASSERT_TRUE(service->isConnected() && client->isConnected());
        ASSERT_TRUE(service->registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"),
                                                   &notifications));
        ASSERT_TRUE(service->registerService(QStringLiteral("org.freedesktop.Notifications")));
        item = std::make_unique<KQtStatusItem>(
            *client, KIconView{HWND(), 1, LoadIconA(nullptr, IDI_INFORMATION), "Kestro"},
            KQtStatusItem::Display::kX11, [](KDesktopToken, const KModalAnswer&) {});
    }

    void TearDown() override {
        item.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("kestro-item-service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("kestro-item-client"));
        daemon.terminate();
        daemon.waitForFinished(5000);
        std::filesystem::remove_all(root);
    }

    // A property of the item as a host reads it, from a connection of its own.
    QVariant Property(const char* name) const {
        QDBusMessage get = QDBusMessage::createMethodCall(
            item->Service(), QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QString::fromLatin1(name);
        // Answered on this thread, by the item: the loop turns while it waits.
        QDBusPendingCall pending = service->asyncCall(get);
        HandleEventsUntil([&] { return pending.isFinished(); });
        const QDBusMessage reply = pending.reply();
        const bool answered = reply.type() == QDBusMessage::ReplyMessage;
        EXPECT_TRUE(answered) << reply.errorMessage().toStdString();
        return answered ? reply.arguments().value(0).value<QDBusVariant>().variant() : QVariant();
    }

    std::string root;
    QProcess daemon;
    std::unique_ptr<QDBusConnection> service;
    std::unique_ptr<QDBusConnection> client;
    FakeNotifications notifications;
    std::unique_ptr<KQtStatusItem> item;
};

// Hosts with the desktop's icon theme draw a system icon from it, at their
// own size, by the name the icon naming specification gives it; the others
// draw the pictures. A program's own icon has no name in any theme.
TEST_F(QtStatusItemTest, ASystemIconGoesToHostsByItsThemeNameAsWellAsItsPictures) {
    ASSERT_TRUE(item->Publish());
    struct Row {
        LPCSTR icon;
        const char* name;
    };
    const Row rows[] = {
        {IDI_INFORMATION, "dialog-information"},
        {IDI_WARNING, "dialog-warning"},
        {IDI_ERROR, "dialog-error"},
        {IDI_QUESTION, "dialog-question"},
        {IDI_APPLICATION, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        item->SetIcon(LoadIconA(nullptr, row.icon));
        EXPECT_EQ(Property("IconName").toString().toStdString(), row.name);
        EXPECT_EQ(qdbus_cast<KQtDbusPixmaps>(Property("IconPixmap")).size(), 5);
    }
}

// A notification names the program that sent it, by its name, its icon and
// its desktop entry; the balloon's own picture is the notification's image.
TEST_F(QtStatusItemTest, ANotificationSaysWhoSentIt) {
    struct Row {
        KBalloonIcon icon;
        const char* image; // nullptr: none
    };
    for (const Row row :
         {Row{KBalloonIcon::kWarning, "dialog-warning"}, Row{KBalloonIcon::kError, "dialog-error"},
          Row{KBalloonIcon::kNone, nullptr}}) {
        SCOPED_TRACE(row.image ? row.image : "no picture");
        const std::size_t before = notifications.calls.size();
        KBalloonView balloon{HWND(), 1, "menu.dat", "Line 3: broken", 0, 0};
        balloon.icon = row.icon;
        item->Notify(balloon);
        ASSERT_TRUE(HandleEventsUntil([&] { return notifications.calls.size() > before; }));
        const QList<QVariant> args = notifications.calls.back();
        ASSERT_EQ(args.size(), 8);
        EXPECT_EQ(args[0].toString().toStdString(), "Kestro");
        EXPECT_EQ(args[2].toString().toStdString(), "kestro");
        EXPECT_EQ(args[3].toString().toStdString(), "menu.dat");
        EXPECT_EQ(args[4].toString().toStdString(), "Line 3: broken");
        const QVariantMap hints = qdbus_cast<QVariantMap>(args[6]);
        EXPECT_EQ(hints.value("desktop-entry").toString().toStdString(), "kestro");
        if (row.image) {
            EXPECT_EQ(hints.value("image-path").toString().toStdString(), row.image);
        } else {
            EXPECT_FALSE(hints.contains("image-path"));
        }
    }
}

} // namespace
