#include "report/datetimetext.h"

#include <QLocale>
#include <QRegularExpression>

namespace vek {

QString DateTimeText(const QDateTime& when)
{
    const QLocale locale;
    QString date = locale.dateFormat(QLocale::ShortFormat);
    if (!date.contains(QLatin1String("yyyy"))) {
        const auto yy = date.indexOf(QLatin1String("yy"));
        if (yy >= 0)
            date.insert(yy, QLatin1String("yy"));
    }
    // Qt's long time names the time zone; the report shows the clock only.
    QString time = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    time.remove(zone);
    return locale.toString(when.date(), date) + QLatin1Char(' ') + locale.toString(when.time(), time);
}

} // namespace vek
