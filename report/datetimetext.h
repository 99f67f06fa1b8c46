#pragma once

#include <QDateTime>
#include <QString>

namespace vek {

// A date and time as the report shows them: the user's short date with a
// four-digit year, a blank, and the long time without the time zone.
QString DateTimeText(const QDateTime& when);

} // namespace vek
