/*
 * Produces repeatable profile data for the benchmarks. profiles() draws from a fixed table of
 * component families with a generator seeded by the count. writePictures() paints placeholder PNGs
 * whose names can be fed back into profiles(). fileBytes() and writeFile() serialize the result as
 * a JSON document with a profiles array and a types list.
 */
#include "bench/profilegen.h"

#include "profiles/profilestore.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

namespace ProfileGen {

namespace {

// One component type with the packages and values its profiles combine into names.
struct Family
{
    const char *type;
    QStringList packages;
    QStringList values;
};

const QList<Family> &families()
{
    // Built once on first use; the order matters, since profiles() treats the first five entries
    // as common and the last five as rare.
    static const QList<Family> list = {
        {"Резистор",
         {"0201", "0402", "0603", "0805", "1206", "2512"},
         {"10 Ом", "100 Ом", "1 кОм", "4.7 кОм", "10 кОм", "100 кОм", "1 МОм"}},
        {"Конденсатор",
         {"0402", "0603", "0805", "1206", "Танталовый B", "Электролит 6.3x5.4"},
         {"100 нФ", "1 мкФ", "10 мкФ", "22 пФ", "47 мкФ"}},
        {"Диод", {"SOD-123", "SOD-323", "SMA", "SMB", "MiniMELF"}, {"1N4148", "SS14", "BAT54", "LL4148"}},
        {"Транзистор", {"SOT-23", "SOT-323", "SOT-223", "D-PAK", "TO-252"}, {"BC847", "AO3400", "IRLML2502"}},
        {"Микросхема",
         {"SOIC-8", "SOIC-16", "TSSOP-20", "QFN-32", "TQFP-44", "LQFP-64", "BGA-256"},
         {"STM32F103", "ATmega328", "CH340G", "LM358", "ESP32"}},
        {"Выводной компонент",
         {"DIP-8", "DIP-14", "TO-220", "Штырь 2.54"},
         {"колодка", "реле", "стабилизатор"}},
        {"Разъём", {"USB-C", "micro-USB", "JST-XH", "IDC-10", "RJ-45"}, {"угловой", "прямой", "SMD"}},
        // The operator's own types.
        {"Кварц", {"HC-49S", "3225", "2016"}, {"8 МГц", "16 МГц", "32.768 кГц"}},
        {"Индуктивность", {"0805", "1210", "CD54"}, {"10 мкГн", "4.7 мкГн", "100 мкГн"}},
        {"Светодиод", {"0603", "0805", "1206", "5050"}, {"красный", "зелёный", "белый", "RGB"}},
    };
    return list;
}

} // namespace

QList<Profile> profiles(int count, const QStringList &pictureNames)
{
    // Seeding from the count makes the same count yield the same profiles on every run, while
    // different counts give different collections.
    QRandomGenerator random(20241212u + quint32(count));
    const QList<Family> &all = families();
    QList<Profile> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Common types far more often than the operator's own ones.
        const int pick = int(random.bounded(100));
        // Picks 0–79 map onto the first five families, 16 % each; picks 80–99 map onto 5 + pick
        // mod 5, so each later family gets 4 %.
        const Family &family = all.at(pick < 80 ? pick % 5 : 5 + pick % (int(all.size()) - 5));
        Profile p;
        p.package = family.packages.at(random.bounded(int(family.packages.size())));
        p.name = p.package + QLatin1Char(' ') + family.values.at(random.bounded(int(family.values.size()))) +
                 QStringLiteral(" v") + QString::number(i);
        p.type = QString::fromUtf8(family.type);
        p.group = random.bounded(100) < 60 ? QStringLiteral("Паста") : QStringLiteral("Флюс");
        // One draw past the list's end leaves the picture empty: with four names, about one
        // profile in five has none, and an empty list always gives an empty name.
        const int picture = int(random.bounded(int(pictureNames.size()) + 1));
        p.imageName = picture < pictureNames.size() ? pictureNames.at(picture) : QString();
        p.isDefault = false;
        const int steps = 1 + int(random.bounded(3));
        for (int s = 0; s < steps; ++s)
            p.steps.append({int(100 + random.bounded(2000)), int(1 + random.bounded(5))});
        p.boostEnabled = random.bounded(4) == 0;
        p.boostCount = 1 + int(random.bounded(3));
        p.boostMultiplier = 1.5;
        // Pad sizes are 0.2 plus tenths from 0 to 3.9, so 0.2 to 4.1.
        p.padWidth = 0.2 + random.bounded(40) / 10.0;
        p.padHeight = 0.2 + random.bounded(40) / 10.0;
        out.append(p);
    }
    return out;
}

QStringList writePictures(const QString &folder, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        QImage image(256, 256, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, 256, 256);
        // Hues step by 67 degrees per picture, and the second stop lies 120 degrees further;
        // picture 1 runs from hue 67 to 187.
        gradient.setColorAt(0, QColor::fromHsv((i * 67) % 360, 200, 230));
        gradient.setColorAt(1, QColor::fromHsv((i * 67 + 120) % 360, 160, 90));
        painter.setBrush(gradient);
        painter.setPen(QPen(Qt::black, 6));
        painter.drawRoundedRect(QRectF(24, 48, 208, 160), 18, 18);
        for (int pin = 0; pin < 6; ++pin) {
            painter.fillRect(QRectF(40 + pin * 32, 20, 14, 28), Qt::gray);
            painter.fillRect(QRectF(40 + pin * 32, 208, 14, 28), Qt::gray);
        }
        // Painting has to end before the image is saved.
        painter.end();
        const QString name = QStringLiteral("package_%1.png").arg(i + 1);
        // A picture that fails to save is left out, so the list can be shorter than count; names
        // run from package_1.png upwards.
        if (image.save(folder + QLatin1Char('/') + name))
            names << name;
    }
    return names;
}

QStringList builtInPictures()
{
    return {QStringLiteral("resistor.png"), QStringLiteral("capacitor.png"), QStringLiteral("sot-323.png"),
            QStringLiteral("d-pak.png")};
}

QByteArray fileBytes(const QList<Profile> &profiles)
{
    QJsonArray array;
    for (const Profile &p : profiles)
        array.append(p.toJson());
    // Starts from the built-in types and appends each profile type not yet present, in first-seen
    // order, so the list holds no duplicates.
    QStringList types = ProfileStore::builtInTypes();
    for (const Profile &p : profiles) {
        if (!types.contains(p.type))
            types << p.type;
    }
    const QJsonObject root{{QLatin1String("profiles"), array},
                           {QLatin1String("types"), QJsonArray::fromStringList(types)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool writeFile(const QString &path, const QList<Profile> &profiles)
{
    QFile file(path);
    const QByteArray bytes = fileBytes(profiles);
    // True only when the file opened and every byte was written; an existing file is truncated
    // first.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace ProfileGen
