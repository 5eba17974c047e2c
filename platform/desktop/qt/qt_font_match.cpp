#include "platform/desktop/qt/qt_font_match.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

QString StringOf(const FcPattern& pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(&pattern, object, 0, &value) != FcResultMatch || !value) {
        return QString();
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

} // namespace

QString KQtMatchedFamily(const QString& face) {
    if (face.isEmpty()) {
        return face;
    }
    // The family alone, as a pattern of its own: parsed as a font name, a
    // face with a '-' or a ':' in it would be read as a size or a property.
    const Pattern asked(FcPatternCreate());
    if (!asked) {
        return face;
    }
    const QByteArray name = face.toUtf8();
    FcPatternAddString(asked.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcConfigSubstitute(nullptr, asked.get(), FcMatchPattern);
    FcDefaultSubstitute(asked.get());
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(nullptr, asked.get(), &result));
    if (!match) {
        return face;
    }
    const QString family = StringOf(*match, FC_FAMILY);
    if (family.isEmpty()) {
        return face;
    }
    const QString foundry = StringOf(*match, FC_FOUNDRY);
    const QString withFoundry = family + QStringLiteral(" [") + foundry + QStringLiteral("]");
    if (!foundry.isEmpty() && QFontDatabase::families().contains(withFoundry)) {
        return withFoundry;
    }
    return family;
}
