#include "fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace ui {

namespace {

const QStringList& songFamilies() {
    static const QStringList families = {QStringLiteral("宋体"),
                                         QStringLiteral("SimSun"),
                                         QStringLiteral("NSimSun"),
                                         QStringLiteral("Noto Serif CJK SC"),
                                         QStringLiteral("AR PL UMing CN"),
                                         QStringLiteral("Noto Sans CJK SC"),
                                         QStringLiteral("WenQuanYi Micro Hei")};
    return families;
}

// The first of the families that the system has, so that text layout matches
// one face directly instead of walking the list for every string it shapes.
// Fontconfig's own fallback still covers characters the face lacks.
QString firstAvailable(const QStringList& families) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : families) {
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    }
    return families.value(0);
}

QFont withFamilies(const QStringList& families, double points, int weight) {
    QFont f;
    f.setFamilies({firstAvailable(families)});
    f.setPointSizeF(points);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

} // namespace

QFont defaultFont() {
    // The layout was drawn for 宋体, whose Latin letters and blanks are half
    // as wide as a Chinese character; the stand-ins keep that proportion, so
    // captions such as "将地址       改为" still hold the box over their blanks.
    return withFamilies({QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                         QStringLiteral("Noto Sans Mono CJK SC"),
                         QStringLiteral("WenQuanYi Micro Hei Mono"),
                         QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")},
                        9, QFont::Normal);
}

QFont bigButtonFont() {
    return withFamilies(songFamilies(), 14.25, QFont::Bold);
}

QFont valueFont() {
    return withFamilies(songFamilies(), 36, QFont::Normal);
}

QFont unitFont() {
    // Perpetua has no Chinese; the Chinese of the captions set in it comes
    // from the song face, as with the window's other captions, rather than
    // from whichever face fontconfig's generic fallback would pick.
    QFont f = withFamilies({QStringLiteral("Perpetua Titling MT"), QStringLiteral("Perpetua"),
                            QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif")},
                           18, QFont::Light);
    f.setFamilies({f.families().value(0), firstAvailable(songFamilies())});
    return f;
}

} // namespace ui
