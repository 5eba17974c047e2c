#include "platform/desktop/qt/qt_images.h"

#include "platform/desktop/qt/qt_picture_icon_engine.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QPixmap>
#include <QStyle>

#include "platform/no_destructor.h"

#include <cstring>
#include <unordered_map>
#include <utility>

namespace {

// Each system icon as the style draws it and as icon themes name it.
struct SystemIcon {
    WORD id;
    QStyle::StandardPixmap pixmap;
    const char* themeName;
};

constexpr SystemIcon kSystemIcons[] = {
    {32513, QStyle::SP_MessageBoxCritical, "dialog-error"},          // IDI_HAND
    {32514, QStyle::SP_MessageBoxQuestion, "dialog-question"},       // IDI_QUESTION
    {32515, QStyle::SP_MessageBoxWarning, "dialog-warning"},         // IDI_EXCLAMATION
    {32516, QStyle::SP_MessageBoxInformation, "dialog-information"}, // IDI_ASTERISK
};

// IDI_APPLICATION and IDI_WINLOGO: a generic program's picture, which no
// theme names as the platform's own.
constexpr SystemIcon kOtherSystemIcon = {0, QStyle::SP_DesktopIcon, ""};

const SystemIcon& SystemIconOf(WORD id) {
    for (const SystemIcon& icon : kSystemIcons) {
        if (icon.id == id) {
            return icon;
        }
    }
    return kOtherSystemIcon;
}

QIcon MakeBitmapIcon(const KImage& image) {
    QImage pixels = KQtImage(image);
    if (pixels.isNull()) {
        return QIcon();
    }
    return QIcon(new KQtPictureIconEngine(std::move(pixels)));
}

// One icon for each bitmap, made when it is first shown and shared by every
// entry of every popup that shows it: a bitmap's pixels never change, and a
// handle never names another bitmap once its own is deleted. Sharing keeps
// the pixmaps, and what Qt caches of them as drawn, to one set per picture.
// An icon outlives its bitmap only until the next bitmap is first shown; all
// go with the application, while Qt can still release them.
class KBitmapIcons {
public:
    QIcon Get(HBITMAP bitmap, const KImage& image) {
        if (auto at = m_icons.find(bitmap.Value()); at != m_icons.end()) {
            return at->second;
        }
        std::erase_if(m_icons, [](const auto& entry) {
            return kgdi::BitmapImage(HBITMAP::FromValue(entry.first)) == nullptr;
        });
        if (!m_releaseRegistered) {
            qAddPostRoutine(&KBitmapIcons::Release);
            m_releaseRegistered = true;
        }
        return m_icons.emplace(bitmap.Value(), MakeBitmapIcon(image)).first->second;
    }

    static KBitmapIcons& Instance() {
        static KNoDestructor<KBitmapIcons> icons;
        return *icons;
    }

private:
    static void Release() {
        Instance().m_icons.clear();
        Instance().m_releaseRegistered = false;
    }

    std::unordered_map<std::uint32_t, QIcon> m_icons;
    bool m_releaseRegistered = false;
};

} // namespace

QImage KQtImage(const KImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
        return QImage();
    }
    QImage out(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(out.scanLine(y),
                    image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                    static_cast<std::size_t>(image.width) * sizeof(std::uint32_t));
    }
    return out;
}

QIcon KQtBitmapIcon(HBITMAP bitmap) {
    const KImage* image = kgdi::BitmapImage(bitmap);
    if (!image) {
        return QIcon();
    }
    return KBitmapIcons::Instance().Get(bitmap, *image);
}

QIcon KQtIcon(HICON icon) {
    const KIconInfo* info = kgdi::IconInfo(icon);
    if (!info) {
        return QIcon();
    }
    if (info->systemIcon != 0) {
        return QApplication::style()->standardIcon(SystemIconOf(info->systemIcon).pixmap);
    }
    if (info->fileBytes && info->fileSize > 0) {
        // Every size the file holds, so that the icon stays crisp where it is
        // drawn larger (a scale factor of 2).
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(info->fileBytes),
                                                   static_cast<qsizetype>(info->fileSize));
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "ICO");
        QIcon sizes;
        for (int i = 0; i < reader.imageCount(); ++i) {
            if (reader.jumpToImage(i)) {
                const QImage one = reader.read();
                if (!one.isNull()) {
                    sizes.addPixmap(QPixmap::fromImage(one));
                }
            }
        }
        if (!sizes.isNull()) {
            return sizes;
        }
    }
    const QImage pixels = KQtImage(info->image);
    return pixels.isNull() ? QIcon() : QIcon(QPixmap::fromImage(pixels));
}

QString KQtIconName(HICON icon) {
    const KIconInfo* info = kgdi::IconInfo(icon);
    if (!info || info->systemIcon == 0) {
        return QString();
    }
    return QString::fromLatin1(SystemIconOf(info->systemIcon).themeName);
}
